// Every M text the debugger sends, in one place: the "dbg" requests of $VIEW by their
// numeric codes, the job list of the attach dialog, the job start of the job mode, and
// the reads of watches, the call stack and the system variables. Replies are handed back
// as the server gave them; what they mean is decided by TOskraDebugger. No Qt.
#pragma once

#include "routineeditor/RoutineAccess.h"

#include <string>
#include <vector>

namespace oskra::debugger {

using routineeditor::RoutineAccess;
using routineeditor::TextSink;

struct TBreakpoint;

// One row of the attach dialog's process list.
struct JobRow
{
    std::string Pid;
    std::string Database;
    std::string PrincipalDevice;
};

class DebugQueries
{
public:
    explicit DebugQueries(RoutineAccess& access) : m_access(access) {}

    std::string status(int pid);                                          // 1000
    std::string attach(const std::string& pid);                           // 1001, the text as given
    std::string detach(int pid);                                          // 1002
    std::string pause(int pid);                                           // 1003
    std::string sendBreakpoint(int pid, int level, const TBreakpoint& b); // 1004
    std::string clearBreakpoint(int pid, const TBreakpoint& b);           // 1005
    std::string reset(int pid);                                           // 1009
    std::string run(int pid);                                             // 1010
    std::string waitNextProcess();                                        // 1014
    std::string cancelWaiting();                                          // 1015
    std::string caughtProcess();                                          // 1016

    // Watch evaluation: 1006, then the locals it leaves behind in this session. These
    // replies come back as they are: any reply but "0" to 1006 means the job is not
    // accessible, and the value is the job's data, which may read like an error.
    std::string evaluate(int pid, const std::string& expression);
    std::string evaluationError() { return m_access.Read("dbgerr"); }
    std::string evaluationValue() { return m_access.Read("dbg"); }

    // The call stack: the innermost frame's number into the session's local count, then
    // one $LIST per frame through onFrame; each returns tmp ("1": the process is gone).
    std::string stackDepth(int pid);
    std::string stackFrames(int pid, const TextSink& onFrame);
    // The 15 system variables, one value each through onValue; returns tmp.
    std::string systemVariables(int pid, const TextSink& onValue);

    // The attach dialog's processes, without this session's own.
    std::vector<JobRow> jobs();
    // "j " + the user's job text; returns $zchild, the job started.
    std::string startJob(const std::string& option);

private:
    // A Read whose reply must not be an M error.
    std::string read(const std::string& expression);

    RoutineAccess& m_access;
};

} // namespace oskra::debugger
