// The debugger's request texts; see DebugQueries.h. Process numbers are written as
// integers, so nothing typed by a user reaches these texts unquoted except the job
// command of the job mode, whose running is the point of that mode.
#include "debugger/DebugQueries.h"

#include "debugger/Breakpoint.h"
#include "mvalue/MList.h"
#include "mvalue/ValueDisplay.h"
#include "protocol/Protocol.h"
#include "routineeditor/RoutineQueries.h"

namespace oskra::debugger {

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + mvalue::DoubleQuotas(text) + "\"";
}

std::string request(int code, int pid)
{
    return "$v(\"dbg\"," + std::to_string(code) + ",\"" + std::to_string(pid) + "\")";
}

void throwOnError(const std::string& reply)
{
    routineeditor::RoutineQueries::throwOnError(reply);
}

// A streamed list ends with the error frame of a failed request, which arrives like an
// item: it is not handed on. (A frame is a $LIST, whose second byte is never an "E".)
TextSink withoutErrorFrame(const TextSink& onItem)
{
    return [&onItem](const std::string& item) {
        if (!item.starts_with(protocol::ErrorMarker))
            onItem(item);
    };
}

} // namespace

std::string DebugQueries::read(const std::string& expression)
{
    std::string reply = m_access.Read(expression);
    throwOnError(reply);
    return reply;
}

std::string DebugQueries::status(int pid)
{
    return read(request(1000, pid));
}

std::string DebugQueries::attach(const std::string& pid)
{
    return read("$v(\"dbg\",1001," + quoted(pid) + ")");
}

std::string DebugQueries::detach(int pid)
{
    return m_access.Read(request(1002, pid));
}
// Pause and Run judge every reply themselves: anything unexpected, an error too, ends
// the session with its message.
std::string DebugQueries::pause(int pid)
{
    return m_access.Read(request(1003, pid));
}
std::string DebugQueries::reset(int pid)
{
    return m_access.Read(request(1009, pid));
}
std::string DebugQueries::run(int pid)
{
    return m_access.Read(request(1010, pid));
}
std::string DebugQueries::waitNextProcess()
{
    return read("$v(\"dbg\",1014)");
}
std::string DebugQueries::cancelWaiting()
{
    return m_access.Read("$v(\"dbg\",1015)");
}
std::string DebugQueries::caughtProcess()
{
    return read("$v(\"dbg\",1016)");
}

std::string DebugQueries::sendBreakpoint(int pid, int level, const TBreakpoint& b)
{
    // Names are quoted with their quotes doubled: a quote would otherwise end the literal.
    return read("$v(\"dbg\",1004," + std::to_string(pid) + "," + std::to_string(level) + "," +
                quoted(b.LabelName) + "," + std::to_string(b.Offset) + "," +
                std::to_string(b.Line) + "," + quoted(b.NameSpace) + "," + quoted(b.Routine) + ")");
}

std::string DebugQueries::clearBreakpoint(int pid, const TBreakpoint& b)
{
    return read("$v(\"dbg\",1005," + std::to_string(pid) + "," + std::to_string(b.Line) + "," +
                quoted(b.NameSpace) + "," + quoted(b.Routine) + ")");
}

std::string DebugQueries::evaluate(int pid, const std::string& expression)
{
    return m_access.Read("$v(\"dbg\",1006,\"" + std::to_string(pid) + "\"," + quoted(expression) +
                         ")");
}

std::string DebugQueries::stackDepth(int pid)
{
    throwOnError(
        m_access.Execute("s tmp=$v(\"dbg\",1008,\"" + std::to_string(pid) + "\",-1) s count=dbg"));
    return read("tmp");
}

std::string DebugQueries::stackFrames(int pid, const TextSink& onFrame)
{
    throwOnError(m_access.ExecuteList("f i=0:1:count s tmp=$v(\"dbg\",1008,\"" +
                                          std::to_string(pid) + "\",i) d wo^%srv(dbg)",
                                      withoutErrorFrame(onFrame)));
    return read("tmp");
}

std::string DebugQueries::systemVariables(int pid, const TextSink& onValue)
{
    // The values are the job's own and may be any text, "<ERROR>..." too: the stream is
    // handed on as it came and only tmp is judged.
    m_access.ExecuteList("f i=0:1:14 s tmp=$v(\"dbg\",1007,\"" + std::to_string(pid) +
                             "\",i) d wo^%srv($g(dbg))",
                         onValue);
    return read("tmp");
}

std::vector<JobRow> DebugQueries::jobs()
{
    const std::string own = read("$j");
    std::vector<JobRow> rows;
    for (std::string pid = read("$o(^$J(\"\"))"); !pid.empty();
         pid = read("$o(^$J(" + quoted(pid) + "))")) {
        if (pid == own)
            continue;
        JobRow row{pid, "", ""};
        const mvalue::TMList info(read("$G(^$J(" + quoted(pid) + "))"));
        row.Database = info.GetList(1);
        row.PrincipalDevice = info.GetList(3);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string DebugQueries::startJob(const std::string& option)
{
    throwOnError(m_access.Execute("j " + option));
    return read("$zchild");
}

} // namespace oskra::debugger
