// RoutineImport.h.
#include "transfer/RoutineImport.h"

#include "transfer/RoutineNames.h"
#include "transfer/TransferQueries.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace oskra::transfer {

namespace {

// Imports selected routines from a transfer file into the server, and summarises or lists such a
// file beforehand. The import pass goes through the file header by header: a wanted routine is
// gathered in memory, staged on the server and then put in place by one command, while others are
// read past. Compiling waits until the whole file is read, since only then are the MAC names in it
// and the refused routines known. Questions, messages and cancelling go through the monitor;
// outcomes gather in one shared result.
std::ifstream openForReading(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw TransferError("cannot open " + fileName);
    return in;
}

std::string itemOf(const RoutineHeader& header)
{
    return header.name + "." + header.type;
}

// The import pass proper; returns false when it ended early (cancel, or Cancel answered).
class ImportPass
{
public:
    // Server, options, monitor and result are held by reference and must outlive the pass. Only
    // the selection is copied, into a set of "NAME.TYPE" items for lookup.
    ImportPass(TransferServer& server, const RoutineImportOptions& options,
               TransferMonitor& monitor, RoutineImportResult& result)
        : m_server(server), m_options(options), m_monitor(monitor), m_result(result),
          m_selected(options.selected.begin(), options.selected.end())
    {
    }

    bool run(const std::string& fileName)
    {
        std::ifstream in = openForReading(fileName);
        RoutineFileReader file(in, m_options.format, RoutineFileReader::Pass::Import);
        file.skipHeader();
        TransferProgress progress;
        std::error_code ec;
        progress.bytesTotal = static_cast<std::uint64_t>(std::filesystem::file_size(fileName, ec));
        // On failure file_size returns the largest value of its type, which would make the
        // progress total absurd, so it is put back to 0.
        if (ec)
            progress.bytesTotal = 0;
        progress.itemsKnown = m_selected.size();
        while (std::optional<RoutineHeader> header = file.nextHeader()) {
            if (interrupted())
                return false;
            // This is noted before the selection is looked at, because compile() must also know of
            // MAC routines that are in the file but were not selected.
            if (header->type == "MAC")
                m_macNames.insert(header->name);
            // The name is checked here, before exists() and store() build server commands from it.
            const bool wanted =
                m_selected.count(itemOf(*header)) > 0 && IsValidRoutineName(header->name);
            bool import = wanted;
            // A routine already stored is replaced outright only under OverwriteAll. Ask lets the
            // answer decide, and any other mode leaves the stored one alone.
            if (wanted && exists(*header)) {
                import = m_options.overwrite == OverwriteMode::OverwriteAll;
                if (m_options.overwrite == OverwriteMode::Ask) {
                    const OverwriteAnswer answer = m_monitor.askOverwrite(
                        "Routine \"" + itemOf(*header) + "\" already exists. Owerwrite?");
                    // Cancel ends the whole pass, so nothing is compiled, but routines stored
                    // before it stay on the server.
                    if (answer == OverwriteAnswer::Cancel) {
                        m_result.longLines = file.reader().longLines();
                        m_monitor.message("All done.");
                        return false;
                    }
                    import = answer == OverwriteAnswer::Yes;
                }
            }
            if (import) {
                // The user may have cancelled while the overwrite question was open, so this is
                // tested again before anything of the routine is sent.
                if (interrupted())
                    return false;
                store(file, *header);
            } else {
                // A routine that is not imported must still be read to its end, or nextHeader()
                // would take its next source line for a header.
                while (file.nextLine()) {
                }
            }
            progress.bytesDone = file.reader().bytesRead();
            progress.itemsDone = m_result.imported.size();
            m_monitor.progress(progress);
        }
        m_result.longLines = file.reader().longLines();
        if (interrupted())
            return false;
        if (m_options.compile && !compile())
            return false;
        m_monitor.message("All done.");
        return true;
    }

private:
    bool interrupted()
    {
        if (!m_monitor.cancelled())
            return false;
        m_result.cancelled = true;
        m_monitor.message("Routine import interrupted.");
        return true;
    }

    bool exists(const RoutineHeader& header)
    {
        // An empty reply counts as "not there", just like "0".
        const std::string reply =
            m_server.read(queries::RoutineExists(RoutineGlobal(header.type), header.name));
        return !reply.empty() && reply != "0";
    }

    // Reads the routine's lines, checks that the server can hold every one, and only then
    // replaces the stored routine, in one step: a routine is replaced whole or not at all.
    void store(RoutineFileReader& file, const RoutineHeader& header)
    {
        const std::string G = RoutineGlobal(header.type);
        const std::string& N = header.name;
        std::vector<std::string> lines;
        long characters = 0;
        std::optional<std::size_t> tooLong;
        while (std::optional<std::string> line = file.nextLine()) {
            if (line->size() > MaxRoutineLineLength && !tooLong)
                tooLong = lines.size() + 1;
            characters += static_cast<long>(line->size());
            lines.push_back(std::move(*line));
        }
        if (tooLong) {
            const std::string why = "Routine " + itemOf(header) +
                                    " has not been imported: its line " + std::to_string(*tooLong) +
                                    " holds more than " + std::to_string(MaxRoutineLineLength) +
                                    " characters, the most a line can hold.";
            m_result.refused.push_back(itemOf(header));
            m_result.problems.push_back(why);
            m_monitor.message(why);
            return;
        }
        m_server.kill(queries::ImportLines);
        for (std::size_t i = 0; i < lines.size(); ++i)
            m_server.write(queries::ImportLine(static_cast<long>(i + 1)), lines[i]);
        // Source lines start at 1, which leaves 0 for the stamp. Without a stamp nothing is
        // written there, and the replace query below is told so by its date.empty() argument.
        if (!header.date.empty())
            m_server.write(queries::ImportLine(0), header.date);
        try {
            m_server.execute(queries::ReplaceRoutine(G, N, header.type != "INC",
                                                     header.date.empty(),
                                                     static_cast<long>(lines.size()), characters));
        } catch (const TransferError&) {
            // The transaction is open still when the line failed inside it.
            if (m_server.connection().GetActive()) {
                // A failing rollback is swallowed so that the caller gets the error that stopped
                // the replacement and not a later one.
                try {
                    m_server.execute(queries::RollbackOpenTransaction);
                } catch (const TransferError&) {
                }
            }
            throw;
        }
        // Reached only when the replacement raised no error, so imported never names a routine
        // that failed.
        m_result.imported.push_back(itemOf(header));
        m_monitor.message("Routine " + itemOf(header) + " has been imported.");
    }

    bool compile()
    {
        for (const std::string& item : m_options.selected) {
            if (interrupted())
                return false;
            // The last dot separates the type, so "A.B.MAC" gives the name A.B and the type MAC.
            // An item without a dot is taken whole as the name of an INT routine.
            const std::size_t dot = item.rfind('.');
            const std::string N = item.substr(0, dot);
            const std::string T = dot == std::string::npos ? "INT" : item.substr(dot + 1);
            // INC items are not compiled, and neither is A.INT when the file also holds A.MAC,
            // whether or not that MAC was selected.
            if (!IsValidRoutineName(N) || T == "INC" || (T == "INT" && m_macNames.count(N)))
                continue;
            // A refused routine is the old one still: there is nothing new to compile.
            if (std::find(m_result.refused.begin(), m_result.refused.end(), item) !=
                m_result.refused.end())
                continue;
            m_monitor.message("Compile routine " + item);
            if (interrupted())
                return false;
            std::string output;
            // A macro routine has to be preprocessed before it is compiled. The texts of both
            // steps are joined, and any text at all is shown in place of the success message.
            if (T == "MAC")
                output += m_server.executeTerminal(queries::PreprocessMacro(N));
            output += m_server.executeTerminal(queries::CompileRoutine(N));
            if (output.empty())
                m_monitor.message("Routine " + item + " compiled successfully.");
            else
                m_monitor.message(output);
        }
        return true;
    }

    TransferServer& m_server;
    const RoutineImportOptions& m_options;
    TransferMonitor& m_monitor;
    RoutineImportResult& m_result;
    std::set<std::string> m_selected;
    std::set<std::string> m_macNames;
};

} // namespace

RoutineFileSummary ReadRoutineFileSummary(const std::string& fileName)
{
    std::ifstream in = openForReading(fileName);
    // The layout is not known yet, and RoutineFileReader needs one, so the two lines are read with
    // the plain item reader.
    ItemReader reader(in);
    RoutineFileSummary summary;
    summary.line1 = reader.ReadFileLine();
    summary.line2 = reader.ReadFileLine();
    summary.declared = DetectRoutineFormat(summary.line1);
    return summary;
}

RoutineListing ListRoutines(const std::string& fileName, RoutineFormat format)
{
    std::ifstream in = openForReading(fileName);
    RoutineFileReader file(in, format, RoutineFileReader::Pass::List);
    file.skipHeader();
    RoutineListing listing;
    // Invalid names are listed apart; the import would pass over such a routine even if it were
    // selected.
    while (std::optional<RoutineHeader> header = file.nextHeader()) {
        (IsValidRoutineName(header->name) ? listing.items : listing.invalid)
            .push_back(itemOf(*header));
        // Each header must be followed by this call, since nextHeader() simply takes the next line
        // as a header.
        file.skipRoutine();
    }
    return listing;
}

RoutineImportResult ImportRoutines(TransferServer& server, const std::string& fileName,
                                   const RoutineImportOptions& options, TransferMonitor& monitor)
{
    RoutineImportResult result;
    // run()'s return value is not needed, as the details are in result. If it throws, result is
    // lost to the caller, though routines already replaced stay replaced.
    ImportPass(server, options, monitor, result).run(fileName);
    return result;
}

} // namespace oskra::transfer
