// The global import: reads the pairs of a global file in the layout the user names and
// writes every pair MayImportGlobal lets through into the connection's namespace. Each
// reference must be a global reference with constant subscripts; it is sent in the form
// formatLiteralReference gives, so nothing in the file is ever evaluated by the server. A
// reference of any other form stops the import with an error naming it (the nodes before
// it stay written), and so does an item that is neither a reference nor the end of the
// data (a line of a value that held a line break, a file in another layout). Nodes go to the server
// in batches through $$gset^%srv when the server offers it, else one Write each; the result on the
// server is the same.
#pragma once

#include "transfer/GlobalFile.h"
#include "transfer/TransferMonitor.h"
#include "transfer/TransferServer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace oskra::transfer {

struct GlobalImportOptions
{
    GlobalFormat format = GlobalFormat::CacheVariableLength;
    bool batched = true; // use the batch write when the server has it
    // Which references to take besides MayImportGlobal; empty takes all.
    std::function<bool(const std::string& reference)> wanted;
};

struct GlobalImportResult
{
    std::uint64_t written = 0;
    std::uint64_t skipped = 0; // refused by MayImportGlobal
    bool cancelled = false;
    bool batched = false;      // the batch write was used
    std::size_t longLines = 0; // stream lines cut at 32 768 bytes
};

// nspace: the connection's current namespace, for MayImportGlobal. Throws TransferError
// for a file that cannot be read, a truncated file, a stray item, a refused reference or
// a server error.
GlobalImportResult ImportGlobals(TransferServer& server, const std::string& fileName,
                                 const std::string& nspace, const GlobalImportOptions& options,
                                 TransferMonitor& monitor);

// The first two items of a file in a layout, for the confirmation dialog.
GlobalFileHeader ReadGlobalFileHeader(const std::string& fileName, GlobalFormat format);

} // namespace oskra::transfer
