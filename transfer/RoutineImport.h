// The routine import in its two passes. The list pass names the routines of a file (with
// the invalid names apart, never imported); the import pass writes the chosen ones into
// the connection's namespace (^ROUTINE, ^rMAC or ^rINC by type, the header node
// "lines,characters" and the stamp), asks about existing ones by the overwrite mode, and
// then compiles: MAC routines through the macro preprocessor and the compiler, INT routines
// unless a MAC of the same name was in the file, INC never. A routine is checked before
// anything of it is written (a line longer than the server holds refuses it, and the
// import goes on with the next) and is then replaced in one step, whole or not at all.
// Every result line goes to the monitor's message(), as the import dialog shows them in
// its memo.
#pragma once

#include "transfer/RoutineFile.h"
#include "transfer/TransferMonitor.h"
#include "transfer/TransferServer.h"

#include <string>
#include <vector>

namespace oskra::transfer {

struct RoutineListing
{
    std::vector<std::string> items;   // "NAME.TYPE" in file order
    std::vector<std::string> invalid; // "NAME.TYPE" of the names refused
};

// Throws TransferError when the file cannot be read.
RoutineListing ListRoutines(const std::string& fileName, RoutineFormat format);

// The first line's declared layout and the texts of the first two lines.
struct RoutineFileSummary
{
    std::optional<RoutineFormat> declared;
    std::string line1, line2;
};
RoutineFileSummary ReadRoutineFileSummary(const std::string& fileName);

struct RoutineImportOptions
{
    RoutineFormat format = RoutineFormat::Ansi;
    std::vector<std::string> selected; // the checked "NAME.TYPE" items, in list order
    OverwriteMode overwrite = OverwriteMode::OverwriteAll;
    bool compile = true;
};

// The longest routine line the server stores.
inline constexpr std::size_t MaxRoutineLineLength = MaxServerString;

struct RoutineImportResult
{
    std::vector<std::string> imported; // "NAME.TYPE"
    // Routines left as they were because a line is too long to be stored, with the
    // message that said so for each.
    std::vector<std::string> refused;
    std::vector<std::string> problems;
    bool cancelled = false;    // Cancel pressed: "Routine import interrupted."
    std::size_t longLines = 0; // lines cut at 32 768 bytes
};

// Throws TransferError on a file or server failure (the routines before stay written).
RoutineImportResult ImportRoutines(TransferServer& server, const std::string& fileName,
                                   const RoutineImportOptions& options, TransferMonitor& monitor);

} // namespace oskra::transfer
