// What an import or export tells the window that runs it, and asks it: progress (bytes of
// the file read, or items done of items known), whether Cancel was pressed, the overwrite
// question, and the result lines a dialog shows in its memo. A dialog implements this over
// its widgets; the command-line program over the terminal. Every call comes from the
// thread that runs the transfer, between two server requests.
#pragma once

#include <cstdint>
#include <string>

namespace oskra::transfer {

struct TransferProgress
{
    std::uint64_t bytesDone = 0;  // of the file read (imports)
    std::uint64_t bytesTotal = 0; // the file's size; 0 when unknown
    std::uint64_t itemsDone = 0;  // routines, nodes or objects done
    std::uint64_t itemsKnown = 0; // of how many; 0 when not known in advance
};

enum class OverwriteAnswer
{
    Yes,
    No,
    Cancel
};

class TransferMonitor
{
public:
    virtual ~TransferMonitor() = default;
    // Polled before each item; true stops the transfer there.
    virtual bool cancelled() { return false; }
    virtual void progress(const TransferProgress&) {}
    // The question ("Routine "ABC.INT" already exists. Owerwrite?"); Yes when not asked.
    virtual OverwriteAnswer askOverwrite(const std::string&) { return OverwriteAnswer::Yes; }
    // One result line ("Routine ABC.INT has been imported.", compiler output, ...).
    virtual void message(const std::string&) {}
};

// How an existing routine or object is treated.
enum class OverwriteMode
{
    OverwriteAll,
    DontOverwrite,
    Ask
};

} // namespace oskra::transfer
