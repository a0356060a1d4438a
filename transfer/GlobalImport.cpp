// GlobalImport.h.
#include "transfer/GlobalImport.h"

#include "mvalue/LiteralReference.h"
#include "mvalue/ValueDisplay.h"
#include "transfer/ImportFilter.h"
#include "transfer/NodeWriter.h"

#include <filesystem>
#include <fstream>

namespace oskra::transfer {

namespace {

// Copies the pairs of a global file into a namespace on the server, or reads only the file's
// header. The import pulls one pair at a time, holds it until the next read shows what follows,
// filters it, rebuilds its reference from the parsed form and hands it to a NodeWriter, which may
// gather nodes into batches. The content errors raised here come after a flush of that writer, so
// the accepted nodes before them are already on the server.
std::ifstream openForReading(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw TransferError("cannot open " + fileName);
    return in;
}

std::uint64_t fileSize(const std::string& fileName)
{
    // The size only feeds the progress total, so a failure to get it gives 0 instead of stopping
    // the import.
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
    // The writer falls back to single writes when its probe fails, so the result reports the
    // writer's mode and not the requested one.
    result.batched = writer.batched();
    auto take = [&](const GlobalPair& pair) {
        // References the caller's filter turns down are not counted; skipped counts only what
        // MayImportGlobal refuses.
        if (options.wanted && !options.wanted(pair.reference))
            return;
        if (!MayImportGlobal(nspace, pair.reference)) {
            ++result.skipped;
            return;
        }
        mvalue::LiteralReferenceParse parsed = mvalue::parseLiteralReference(pair.reference);
        if (!parsed.reference) {
            // The writer's destructor does not flush, so without this call the accepted nodes
            // still waiting in a batch would be lost when the exception leaves.
            writer.flush();
            throw TransferError(
                "the reference " + pair.reference +
                " is not a global reference with constant subscripts: " + parsed.error);
        }
        writer.add(mvalue::formatLiteralReference(*parsed.reference), pair.value);
        ++result.written;
        // Progress once per batch-sized step keeps a terminal or window from flooding.
        if (result.written % 256 == 0) {
            progress.bytesDone = file.reader().bytesRead();
            progress.itemsDone = result.written;
            monitor.progress(progress);
        }
    };
    // Each pair is written once the item after it has been read: a stray line right after a
    // value is most likely the rest of that value, so that node is not written cut short.
    std::optional<GlobalPair> held;
    for (;;) {
        if (monitor.cancelled()) {
            result.cancelled = true;
            break;
        }
        std::optional<GlobalPair> pair = file.next();
        if (!pair)
            break;
        // The pair from the previous round is written only now that another pair has followed it.
        // The first round just fills held.
        if (held)
            take(*held);
        held = std::move(pair);
    }
    const std::optional<StrayItem>& stray = file.stray();
    // After a normal end, a truncation or a cancel the last held pair is still written; only a
    // stray item withholds it.
    if (held && !stray)
        take(*held);
    // This must come before the messages below, which state how many nodes were imported; until
    // then written also counts nodes still waiting in the batch.
    writer.flush();
    result.longLines = file.reader().longLines();
    progress.bytesDone = file.reader().bytesRead();
    progress.itemsDone = result.written;
    monitor.progress(progress);
    const std::string before =
        "; the " + std::to_string(result.written) + " nodes before it were imported";
    if (file.truncated())
        throw TransferError(fileName + " ends in the middle of a node" + before);
    if (stray) {
        const std::string where =
            std::string(IsStreamFormat(options.format) ? "line " : "record ") +
            std::to_string(stray->number) + " of " + fileName;
        const std::string withheld = held
                                         ? " (not " + mvalue::ViewAsCaption(held->reference, true) +
                                               ", whose value the line may belong to)"
                                         : "";
        throw TransferError(stray->text.empty()
                                ? where +
                                      " is empty where a global reference should stand, "
                                      "and the file goes on after it" +
                                      before + withheld
                                : where + " (" + mvalue::ViewAsCaption(stray->text, true) +
                                      ") is neither a global reference nor the end of the data" +
                                      before + withheld);
    }
    return result;
}

} // namespace oskra::transfer
