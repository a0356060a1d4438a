// Routine transfer files in the ANSI, MSM and Cache layouts:
//   line 1   ANSI, MSM: a description, maybe followed by "~Format=ANSI.S~" / "~Format=MSM.S~";
//            Cache: "^"-separated fields, the third the export header, and "~Format=Cache.S~"
//   line 2   ANSI, MSM: the export header; Cache: the export information
//   then     routines: a header line, the source lines, an empty line
//   end      an empty line where a routine header would stand, or the end of the file.
// A routine header is split at "." when it has one, else at "^": name, type, a third field
// and the saved $HOROLOG stamp. The lone-dot rule of the Cache layout: a line "." followed
// by an empty line ends the routine and is not stored; "." followed by a non-empty line is
// an ordinary line. In ANSI and MSM files "." is always an ordinary line, except when
// only listing, where "." and an empty line end the routine in every layout.
#pragma once

#include "transfer/TransferItems.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace oskra::transfer {

enum class RoutineFormat
{
    Ansi,
    Msm,
    Cache
};

// "ANSI", "MSM", "Cache": the names the dialogs show.
std::string RoutineFormatName(RoutineFormat format);
// The format named (letter case ignored: "ansi", "MSM", "cache"); nullopt when unknown.
std::optional<RoutineFormat> RoutineFormatFromName(std::string name);
// The format a file's first line declares with its "~Format=" marker; nullopt without one.
std::optional<RoutineFormat> DetectRoutineFormat(const std::string& firstLine);

// The two texts shown for a file's first two lines.
struct RoutineFileHeader
{
    std::string header; // "Routines exported with header:"
    std::string info;   // "Export information:"
};
RoutineFileHeader ReadRoutineFileHeader(const std::string& line1, const std::string& line2,
                                        RoutineFormat format);

struct RoutineHeader
{
    std::string name;
    std::string type; // INT, MAC or INC
    std::string date; // $HOROLOG stamp; empty when the header has none
};
RoutineHeader SplitRoutineHeader(const std::string& line);

struct FileRoutine
{
    RoutineHeader header;
    std::vector<std::string> lines;
};

// Reads the routines of a file one after the other; the caller has read the two header
// lines through reader() already (or calls skipHeader()).
class RoutineFileReader
{
public:
    enum class Pass
    {
        List,  // the lone-dot rule of every layout
        Import // the lone-dot rule of the Cache layout only
    };
    RoutineFileReader(std::istream& in, RoutineFormat format, Pass pass);

    void skipHeader();
    // The next routine's header; nullopt at the end of the routines.
    std::optional<RoutineHeader> nextHeader();
    // The current routine's next line; nullopt at the line that ends it.
    std::optional<std::string> nextLine();
    // Reads every remaining line of the current routine.
    void skipRoutine();
    ItemReader& reader() { return m_reader; }

private:
    ItemReader m_reader;
    RoutineFormat m_format;
    Pass m_pass;
    std::optional<std::string> m_pending; // a line read ahead past a lone "."
};

// What the writer puts on the first two lines.
struct RoutineFileOptions
{
    RoutineFormat format = RoutineFormat::Ansi;
    bool autoLoad = false;  // the loader line; forces the ANSI layout
    std::string header;     // the header text typed by the user
    std::string exportTime; // "h:nn d-mmm-yyyy", see ExportTimeText
    std::string program = "Oskra Routine Editor export";
    std::string cacheInfo;        // Cache line 2: the server's "%RO on ..." text
    std::string nspace;           // Cache: the database named by an empty header
    std::size_t routineCount = 0; // Cache: counted in an empty header's text
};

// The M line that, run by a process reading the file as its current device, loads every
// routine of the rest of the file into ^ROUTINE.
extern const char* const RoutineLoaderLine;

class RoutineFileWriter
{
public:
    RoutineFileWriter(std::ostream& out, const RoutineFileOptions& options);
    // Writes the two header lines.
    void begin();
    // One routine: its header, its lines (an empty one written as one blank) and the
    // empty line that ends it. date is the routine's stamp, used by the Cache layout.
    void write(const std::string& name, const std::string& type, const std::string& date,
               const std::vector<std::string>& lines);
    // The three empty lines after the last routine.
    void end();

private:
    std::ostream& m_out;
    RoutineFileOptions m_options;
};

} // namespace oskra::transfer
