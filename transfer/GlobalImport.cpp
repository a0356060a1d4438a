// GlobalImport.h.
#include "transfer/GlobalImport.h"

#include "mvalue/LiteralReference.h"
#include "transfer/ImportFilter.h"
#include "transfer/NodeWriter.h"

#include <filesystem>
#include <fstream>

namespace oskra::transfer {

namespace {

std::ifstream openForReading(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw TransferError("cannot open " + fileName);
    return in;
}

std::uint64_t fileSize(const std::string& fileName)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

} // namespace

GlobalFileHeader ReadGlobalFileHeader(const std::string& fileName, GlobalFormat format)
{
    std::ifstream in = openForReading(fileName);
    return GlobalFileReader(in, format).readHeader();
}

GlobalImportResult ImportGlobals(TransferServer& server, const std::string& fileName,
                                 const std::string& nspace, const GlobalImportOptions& options,
                                 TransferMonitor& monitor)
{
    std::ifstream in = openForReading(fileName);
    GlobalFileReader file(in, options.format);
    file.readHeader();
    TransferProgress progress;
    progress.bytesTotal = fileSize(fileName);
    GlobalImportResult result;
    NodeWriter writer(server, options.batched);
    result.batched = writer.batched();
    for (;;) {
        if (monitor.cancelled()) {
            result.cancelled = true;
            break;
        }
        std::optional<GlobalPair> pair = file.next();
        if (!pair)
            break;
        if (options.wanted && !options.wanted(pair->reference))
            continue;
        if (!MayImportGlobal(nspace, pair->reference)) {
            ++result.skipped;
            continue;
        }
        mvalue::LiteralReferenceParse parsed = mvalue::parseLiteralReference(pair->reference);
        if (!parsed.reference) {
            writer.flush();
            throw TransferError(
                "the reference " + pair->reference +
                " is not a global reference with constant subscripts: " + parsed.error);
        }
        writer.add(mvalue::formatLiteralReference(*parsed.reference), pair->value);
        ++result.written;
        // Progress once per batch-sized step keeps a terminal or window from flooding.
        if (result.written % 256 == 0) {
            progress.bytesDone = file.reader().bytesRead();
            progress.itemsDone = result.written;
            monitor.progress(progress);
        }
    }
    writer.flush();
    result.longLines = file.reader().longLines();
    progress.bytesDone = file.reader().bytesRead();
    progress.itemsDone = result.written;
    monitor.progress(progress);
    const std::string before =
        "; the " + std::to_string(result.written) + " nodes before it were imported";
    if (file.truncated())
        throw TransferError(fileName + " ends in the middle of a node" + before);
    if (const std::optional<StrayItem>& stray = file.stray()) {
        const std::string where =
            std::string(IsStreamFormat(options.format) ? "line " : "record ") +
            std::to_string(stray->number) + " of " + fileName;
        throw TransferError(stray->text.empty()
                                ? where +
                                      " is empty where a global reference should stand, "
                                      "and the file goes on after it" +
                                      before
                                : where + " (" + stray->text.substr(0, 80) +
                                      ") is neither a global reference nor the end of the data" +
                                      before);
    }
    return result;
}

} // namespace oskra::transfer
