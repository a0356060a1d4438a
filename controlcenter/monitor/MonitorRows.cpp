/*
 * Turns the raw texts of jobs and locks into rows of strings, and such rows into CSV lines with
 * one comma-text call per line. Each function works on its arguments alone and keeps no state, so
 * the only order is that rows are built before they are exported. The debugger's argument list is
 * made separately, from the connection's options.
 */
#include "controlcenter/monitor/MonitorRows.h"

#include "mvalue/MList.h"
#include "mvalue/MPiece.h"
#include "mvalue/ValueDisplay.h"

namespace oskra::controlcenter {

JobRow jobRow(const std::string& pid, const std::string& info)
{
    const mvalue::TMList list(info);
    // The braces fill JobRow by position, and all its members are strings, so a changed order here
    // would still compile but show values in the wrong columns.
    return {pid, list.GetList(1), list.GetList(2), list.GetList(3), list.GetList(4)};
}

LockRow lockRow(const std::string& name, const std::string& info)
{
    // Pieces count from 0: "4711:2" gives job "4711" and count "2".
    const mvalue::TMPiece pieces(info, ':');
    return {name, pieces.GetPiece(0), pieces.GetPiece(1)};
}

std::vector<std::string> jobsCsv(const std::vector<JobRow>& rows, char separator, bool withHeader)
{
    std::vector<std::string> lines;
    if (withHeader)
        lines.push_back(mvalue::GetCommaText(
            {"Process", "Database", "Routine", "Device", "Last Global"}, separator));
    for (const JobRow& r : rows)
        lines.push_back(mvalue::GetCommaText(
            {r.process, r.database, r.routine, r.device, r.lastGlobal}, separator));
    return lines;
}

std::vector<std::string> locksCsv(const std::vector<LockRow>& rows, char separator, bool withHeader)
{
    std::vector<std::string> lines;
    if (withHeader)
        lines.push_back(mvalue::GetCommaText({"Name", "Job", "Count"}, separator));
    for (const LockRow& r : rows)
        lines.push_back(mvalue::GetCommaText({r.name, r.job, r.count}, separator));
    return lines;
}

std::vector<std::string> debugJobArguments(const ServerOptions& server, const std::string& database,
                                           const std::string& pid)
{
    std::vector<std::string> args;
    // An empty host name selects the address, so exactly one of the two switches is passed.
    if (!server.host.empty())
        args = {"-host", server.host};
    else
        args = {"-address", server.address};
    for (const std::string& a : {std::string("-port"), std::to_string(server.port),
                                 std::string("-database"), database, std::string("-debug"), pid})
        args.push_back(a);
    return args;
}

} // namespace oskra::controlcenter
