// Routine, global and bytecode export from the connection's namespace into a new file, and
// the bytecode import. The file is created anew; on cancel it ends after the last complete
// routine, global or object, without its trailer (the readers take the end of the file as
// the end of the data). Names are checked before they are spliced into any request:
// routine names by IsValidRoutineName, global names "^" + IsValidGlobalName.
#pragma once

#include "transfer/GlobalFile.h"
#include "transfer/RoutineFile.h"
#include "transfer/TransferMonitor.h"
#include "transfer/TransferServer.h"

#include <ctime>
#include <string>
#include <vector>

namespace oskra::transfer {

// "h:nn d-mmm-yyyy" of a local time: hour without leading zero, day without one, the
// month's abbreviated English name.
std::string ExportTimeText(const std::tm& local);
std::string ExportTimeNow();

struct RoutineExportOptions
{
    RoutineFormat format = RoutineFormat::Ansi;
    bool autoLoad = false;
    std::string header;
    std::string program = "Oskra Routine Editor export"; // the autoload line 2's text
};

struct ExportResult
{
    std::size_t items = 0; // routines, nodes or objects written
    bool cancelled = false;
    // Nodes left out of a stream layout because their value holds a line feed, which a
    // line of the file cannot carry (a subscript's line feed is written as $C(10)).
    std::size_t brokenNodes = 0;
    // What was left out of the file and why, one line each ("^A(2): ..."); at most
    // MaxListedProblems lines, the count of the rest in the last.
    std::vector<std::string> problems;
};

inline constexpr std::size_t MaxListedProblems = 20;

// items: "NAME.TYPE" or "NAME" (INT). A routine that does not exist, or one with a line
// that holds a line feed, is left out and listed in problems. Throws TransferError for an
// invalid name, a file that cannot be written or a server error.
ExportResult ExportRoutines(TransferServer& server, const std::string& fileName,
                            const std::vector<std::string>& items,
                            const RoutineExportOptions& options, TransferMonitor& monitor);

struct GlobalExportOptions
{
    GlobalFormat format = GlobalFormat::CacheVariableLength;
    bool autoLoad = false; // stream layouts only
    std::string header;
    std::string tag = "OskraRE"; // the program tag of the information item
};

// globals: names with their caret ("^ABC").
ExportResult ExportGlobals(TransferServer& server, const std::string& fileName,
                           const std::vector<std::string>& globals,
                           const GlobalExportOptions& options, TransferMonitor& monitor);

// Objects of ^rOBJ; names without an object are left out.
ExportResult ExportBytecode(TransferServer& server, const std::string& fileName,
                            const std::vector<std::string>& names, const std::string& header,
                            TransferMonitor& monitor);

// The first pass of the bytecode import: the header and the names, every object checked.
// Throws TransferError "File <f> contains routine <n> with illegal CRC.\nImport filed."
// for the first object that is not sound; nothing is then imported.
struct BytecodeListing
{
    std::string header;
    std::vector<std::string> names;
};
BytecodeListing ListBytecode(const std::string& fileName);

// The second pass: writes the selected objects (existing ones by the overwrite mode).
ExportResult ImportBytecode(TransferServer& server, const std::string& fileName,
                            const std::vector<std::string>& selected, OverwriteMode overwrite,
                            TransferMonitor& monitor);

} // namespace oskra::transfer
