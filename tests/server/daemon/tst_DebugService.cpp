// The debugger's requests $v("dbg",1000..1016) against a real oskrad over the raw
// protocol, sent as the Routine Editor sends them: catching a JOBbed job and a new
// session, breakpoints, the stack, watches and system variables of a stopped job,
// stepping, run to cursor, pause, detach, reset, and the release of held jobs when the
// debugging session goes away.
#include "tests/support/OskradSuite.h"

#include "server/net/Request.h"
#include "tests/server/net/RawClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using oskra::testing::OskradProcess;
using namespace oskra::server::test;

namespace {

// One session over the raw protocol, read and execute as the client sends them.
class Session
{
public:
    explicit Session(const OskradProcess& server)
    {
        m_ok = !m_raw.openSession(server.port()).empty();
    }
    bool ok() const { return m_ok; }
    RawClient& raw() { return m_raw; }

    // The value of expression; an error frame's header when it failed.
    std::string read(const std::string& expression)
    {
        m_raw.send(dataRequest('r', expression));
        return collect().value_or(m_error);
    }
    // Runs a command line; the values wo^%srv sent, or nullopt (see error()) on failure.
    std::optional<std::vector<std::string>> execute(const std::string& commandLine)
    {
        m_raw.send(dataRequest('x', commandLine));
        return chunks();
    }
    const std::string& error() const { return m_error; }
    int pid() { return std::stoi(read("$j")); }

    // The reads of the debugger's requests on job pid.
    std::string dbg(int code, int pid)
    {
        return read("$v(\"dbg\"," + std::to_string(code) + ",\"" + std::to_string(pid) + "\")");
    }
    std::string breakpoint(int pid, int level, const std::string& label, int offset, int line,
                           const std::string& nspace, const std::string& routine)
    {
        return read("$v(\"dbg\",1004," + std::to_string(pid) + "," + std::to_string(level) + ",\"" +
                    label + "\"," + std::to_string(offset) + "," + std::to_string(line) + ",\"" +
                    nspace + "\",\"" + routine + "\")");
    }
    std::string clearBreakpoint(int pid, int line, const std::string& nspace,
                                const std::string& routine)
    {
        return read("$v(\"dbg\",1005," + std::to_string(pid) + "," + std::to_string(line) + ",\"" +
                    nspace + "\",\"" + routine + "\")");
    }
    // The call stack as the editor reads it: one $LIST per level, frame 0 first.
    std::vector<std::vector<std::string>> stack(int pid)
    {
        const std::string p = "\"" + std::to_string(pid) + "\"";
        auto count = execute("s tmp=$v(\"dbg\",1008," + p + ",-1) s count=dbg");
        if (!count || read("tmp") == "1")
            return {};
        auto frames = execute("f i=0:1:count s tmp=$v(\"dbg\",1008," + p + ",i) d wo^%srv(dbg)");
        std::vector<std::vector<std::string>> out;
        for (const std::string& f : frames.value_or(std::vector<std::string>{}))
            out.push_back(oskra::server::decodeList(f));
        return out;
    }
    std::string innermostPlace(int pid)
    {
        auto s = stack(pid);
        return s.empty() || s.back().size() < 2 ? "(no stack)" : s.back()[1];
    }
    // A watch: the value, or "error: " and dbgerr, or "reply " and the reply.
    std::string watch(int pid, const std::string& expression)
    {
        std::string doubled;
        for (char c : expression)
            doubled += c == '"' ? std::string("\"\"") : std::string(1, c);
        std::string reply =
            read("$v(\"dbg\",1006,\"" + std::to_string(pid) + "\",\"" + doubled + "\")");
        if (reply != "0")
            return "reply " + reply;
        std::string error = read("dbgerr");
        return error.empty() ? read("dbg") : "error: " + error;
    }
    // Polls 1000 until it answers something other than "0" (a bounded wait, not a timing).
    std::string waitStatus(int pid)
    {
        std::string status;
        for (int i = 0; i < 500; ++i) {
            status = dbg(1000, pid);
            if (status != "0")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status;
    }

private:
    std::optional<std::vector<std::string>> chunks()
    {
        std::vector<std::string> out;
        for (;;) {
            auto frame = m_raw.readFrame(20000);
            if (!frame) {
                m_error = "(no frame)";
                return std::nullopt;
            }
            if (frame->header == "<OK>")
                return out;
            if (frame->header.rfind("<GO ON>:", 0) != 0) {
                m_error = frame->header;
                return std::nullopt;
            }
            out.push_back(frame->payload);
        }
    }
    std::optional<std::string> collect()
    {
        auto parts = chunks();
        if (!parts)
            return std::nullopt;
        std::string joined;
        for (const std::string& p : *parts)
            joined += p;
        return joined;
    }

    RawClient m_raw;
    bool m_ok = false;
    std::string m_error;
};

// The routine the debugged jobs run; each line's number is its line in the editor.
const std::vector<std::string> routineLines = {
    "DBGT ; debugger test routine",              // 1
    "main s a=1 k ^DBGT(\"done\")",              // 2
    " s b=$$sq(3)",                              // 3
    " d sub",                                    // 4
    " s ^DBGT(\"done\")=a+b+d+e",                // 5
    " q",                                        // 6
    "sq(n) q n*n",                               // 7
    "sub s d=4",                                 // 8
    " s e=5",                                    // 9
    " q",                                        // 10
    "loop f  d tick",                            // 11
    "tick s ^DBGT(\"n\")=$g(^DBGT(\"n\"))+1",    // 12
    " q",                                        // 13
    "twice k ^DBGT(\"twice\") f i=1:1:2 d once", // 14
    " s ^DBGT(\"twice\")=x",                     // 15
    " q",                                        // 16
    "once s x=i",                                // 17
    " q",                                        // 18
    "spin() f  s x=1",                           // 19
    "nap() h 100 q 1",                           // 20
    "hold() l ^DBGT(\"held\") q 1",              // 21
    "busy() s ^DBGT(\"busy\")=1 q $$spin",       // 22
    "busyLock() s ^DBGT(\"busy\")=1 q $$hold",   // 23
};

class DebugService : public oskra::testing::OskradSuite
{
protected:
    static void SetUpTestSuite()
    {
        OskradSuite::SetUpTestSuite();
        Session s(*s_server);
        ASSERT_TRUE(s.ok());
        ASSERT_TRUE(s.execute("k ^ROUTINE(\"DBGT\")"));
        int characters = 0;
        for (std::size_t i = 0; i < routineLines.size(); ++i) {
            s.raw().send(
                writeRequest("^ROUTINE(\"DBGT\"," + std::to_string(i + 1) + ")", routineLines[i]));
            ASSERT_EQ(headerOf(s.raw().readFrame()), "<OK>");
            characters += static_cast<int>(routineLines[i].size());
        }
        ASSERT_TRUE(s.execute("s ^ROUTINE(\"DBGT\",0)=$h,^ROUTINE(\"DBGT\")=\"" +
                              std::to_string(routineLines.size()) + "," +
                              std::to_string(characters) + "\""));
        ASSERT_EQ(s.read("$v(\"rou\",\"c\",\"DBGT\")"), "0");
    }

    void SetUp() override
    {
        ASSERT_TRUE(debugger.ok());
        ASSERT_TRUE(other.ok());
    }

    // Starts entry with JOB from the debugger's session and catches it as the editor's job
    // mode does: 1014, JOB, $zchild, then 1016 until it names the new job.
    int catchJob(const std::string& entry)
    {
        EXPECT_EQ(debugger.read("$v(\"dbg\",1014)"), "0");
        EXPECT_TRUE(debugger.execute("j " + entry)) << debugger.error();
        const std::string child = debugger.read("$zchild");
        std::string caught = "0";
        for (int i = 0; i < 500 && caught == "0"; ++i) {
            caught = debugger.read("$v(\"dbg\",1016)");
            if (caught == "0")
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(caught, child);
        return std::stoi(child);
    }
    // A JOBbed job that runs on its own (no debugger waits).
    int startJob(const std::string& entry)
    {
        EXPECT_TRUE(other.execute("j " + entry)) << other.error();
        return std::stoi(other.read("$zchild"));
    }
    bool jobExists(int pid) { return other.read("$d(^$J(" + std::to_string(pid) + "))") != "0"; }
    // Waits (bounded) until the job has ended.
    bool jobEnds(int pid)
    {
        for (int i = 0; i < 500; ++i) {
            if (!jobExists(pid))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The editor's step: the reset step breakpoint at a level, then Run and the stop.
    std::string step(int pid, int level)
    {
        EXPECT_EQ(debugger.breakpoint(pid, level, "", -1, -1, "", ""), "0");
        EXPECT_EQ(debugger.dbg(1010, pid), "0");
        std::string status = debugger.waitStatus(pid);
        EXPECT_EQ(debugger.clearBreakpoint(pid, -1, "", ""), "0");
        return status;
    }

    Session debugger{*s_server};
    Session other{*s_server};
};

} // namespace

TEST_F(DebugService, CatchesAJobAndStopsAtABreakpointWithItsStackWatchesAndVariables)
{
    const int pid = catchJob("main^DBGT");
    EXPECT_EQ(debugger.dbg(1000, pid), "7");
    EXPECT_EQ(debugger.innermostPlace(pid), "main^|\"USER\"|DBGT");

    EXPECT_EQ(debugger.breakpoint(pid, -3, "sub", 1, 9, "USER", "DBGT"), "0");
    EXPECT_EQ(debugger.dbg(1010, pid), "0");
    ASSERT_EQ(debugger.waitStatus(pid), "7");

    // Level 0 is the command line JOB runs, then the DO of main and the DO of sub.
    const std::vector<std::vector<std::string>> expected = {
        {"", "@", "D main^DBGT"},
        {"DO", "main+2^|\"USER\"|DBGT", " d sub"},
        {"DO", "sub+1^|\"USER\"|DBGT", " s e=5"},
    };
    EXPECT_EQ(debugger.stack(pid), expected);

    EXPECT_EQ(debugger.watch(pid, "d"), "4");
    EXPECT_EQ(debugger.watch(pid, "a+b+d"), "14");
    EXPECT_EQ(debugger.watch(pid, "$l(\"a\"\"b\")"), "3");
    EXPECT_EQ(debugger.watch(pid, "e").rfind("error: <UNDEFINED>", 0), 0u);

    auto variables = debugger.execute("f i=0:1:14 s tmp=$v(\"dbg\",1007,\"" + std::to_string(pid) +
                                      "\",i) d wo^%srv($g(dbg))");
    ASSERT_TRUE(variables) << debugger.error();
    ASSERT_EQ(variables->size(), 15u);
    EXPECT_EQ((*variables)[4], std::to_string(pid)); // $JOB
    EXPECT_EQ((*variables)[9], "2");                 // $STACK
    EXPECT_EQ((*variables)[5], "");                  // $KEY: empty, in its place
    EXPECT_EQ(debugger.read("tmp"), "0");
    // Nothing of the watches is left in the debugger's session but dbg and dbgerr.
    EXPECT_EQ(debugger.read("$d(d)"), "0");

    // Detached, the job finishes its work.
    EXPECT_EQ(debugger.dbg(1002, pid), "0");
    EXPECT_TRUE(jobEnds(pid));
    EXPECT_EQ(other.read("^DBGT(\"done\")"), "19");
    EXPECT_EQ(debugger.dbg(1000, pid), "1");
    EXPECT_EQ(debugger.dbg(1001, pid), "1");
}

// Watches that call code that never ends (an endless FOR, a HANG, a LOCK another job
// holds) are stopped after their budget with an error in dbgerr; the job stands on where
// it stood, with its stack and $ECODE as they were, and still answers and runs.
TEST_F(DebugService, AWatchThatNeverEndsIsStoppedAndTheJobStandsOn)
{
    ASSERT_TRUE(other.execute("l +^DBGT(\"held\")")) << other.error();
    const int pid = catchJob("main^DBGT");
    ASSERT_EQ(debugger.dbg(1000, pid), "7");
    for (const char* expression : {"$$spin^DBGT", "$$nap^DBGT", "$$hold^DBGT"}) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(debugger.watch(pid, expression).rfind("error: <INTERRUPT>", 0), 0u);
        EXPECT_EQ(debugger.dbg(1000, pid), "7");
        EXPECT_EQ(debugger.stack(pid).size(), 2u);
        EXPECT_EQ(debugger.innermostPlace(pid), "main^|\"USER\"|DBGT");
        EXPECT_EQ(debugger.watch(pid, "$ecode_\"|\"_$stack"), "|1");
    }
    ASSERT_TRUE(other.execute("l -^DBGT(\"held\")")) << other.error();
    EXPECT_EQ(debugger.watch(pid, "$$hold^DBGT"), "1");

    EXPECT_EQ(debugger.dbg(1002, pid), "0");
    EXPECT_TRUE(jobEnds(pid));
    EXPECT_EQ(other.read("^DBGT(\"done\")"), "19");
}

TEST_F(DebugService, StepIntoEntersCalledLabelsAndStepOverDoesNot)
{
    const int pid = catchJob("main^DBGT");
    struct Step
    {
        const char* what;
        bool over;
        const char* place;
    };
    const Step steps[] = {
        {"into the next line", false, "main+1^|\"USER\"|DBGT"},
        {"over $$sq", true, "main+2^|\"USER\"|DBGT"},
        {"into d sub", false, "sub^|\"USER\"|DBGT"},
        {"over a plain line", true, "sub+1^|\"USER\"|DBGT"},
        {"over the last line", true, "sub+2^|\"USER\"|DBGT"},
        {"over the QUIT, back in the caller", true, "main+3^|\"USER\"|DBGT"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Step over sends the innermost level: the number of stack rows minus one.
        const int level = s.over ? static_cast<int>(debugger.stack(pid).size()) - 1 : -1;
        ASSERT_EQ(step(pid, level), "7");
        EXPECT_EQ(debugger.innermostPlace(pid), s.place);
    }
    EXPECT_EQ(debugger.watch(pid, "b"), "9");
    EXPECT_EQ(debugger.dbg(1010, pid), "0");
    EXPECT_EQ(debugger.waitStatus(pid), "1"); // ran to its end: nothing stopped it again
    EXPECT_EQ(other.read("^DBGT(\"done\")"), "19");
}

TEST_F(DebugService, RunToCursorStopsOnceAndIsGone)
{
    const int pid = catchJob("twice^DBGT");
    EXPECT_EQ(debugger.breakpoint(pid, -2, "once", 0, 17, "USER", "DBGT"), "0");
    EXPECT_EQ(debugger.dbg(1010, pid), "0");
    ASSERT_EQ(debugger.waitStatus(pid), "7");
    EXPECT_EQ(debugger.innermostPlace(pid), "once^|\"USER\"|DBGT");
    EXPECT_EQ(debugger.watch(pid, "i"), "1");
    // The second pass over the line does not stop: the job runs to its end.
    EXPECT_EQ(debugger.dbg(1010, pid), "0");
    EXPECT_EQ(debugger.waitStatus(pid), "1");
    EXPECT_EQ(other.read("^DBGT(\"twice\")"), "2");
}

TEST_F(DebugService, PausesAJobInAnEndlessLoopAndDetachLetsItRunOn)
{
    // The pause may come before the loop's first count: the counter must exist already.
    ASSERT_TRUE(other.execute("s ^DBGT(\"n\")=0"));
    const int pid = startJob("loop^DBGT");
    EXPECT_EQ(debugger.dbg(1001, pid), "0");
    EXPECT_EQ(debugger.dbg(1000, pid), "7");
    EXPECT_EQ(other.dbg(1001, pid), "2"); // debugged elsewhere
    EXPECT_EQ(other.dbg(1000, pid), "1"); // nor may another session drive it
    const std::string place = debugger.innermostPlace(pid);
    EXPECT_TRUE(place == "tick^|\"USER\"|DBGT" || place == "tick+1^|\"USER\"|DBGT" ||
                place == "loop^|\"USER\"|DBGT")
        << place;

    EXPECT_EQ(debugger.dbg(1010, pid), "0");
    EXPECT_EQ(debugger.dbg(1003, pid), "0");
    EXPECT_EQ(debugger.dbg(1000, pid), "7");
    // While it stands the loop counts nothing.
    const std::string counted = other.read("^DBGT(\"n\")");
    EXPECT_EQ(debugger.watch(pid, "^DBGT(\"n\")"), counted);
    EXPECT_EQ(other.read("^DBGT(\"n\")"), counted);

    EXPECT_EQ(debugger.dbg(1002, pid), "0");
    EXPECT_EQ(debugger.dbg(1000, pid), "1"); // no longer this session's
    bool counting = false;
    for (int i = 0; i < 500 && !counting; ++i) {
        counting = other.read("^DBGT(\"n\")") != counted;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(counting);
    EXPECT_TRUE(other.execute("k ^$J(" + std::to_string(pid) + ")"));
    EXPECT_TRUE(jobEnds(pid));
}

TEST_F(DebugService, ResetEndsTheJobWhereItStands)
{
    ASSERT_TRUE(other.execute("k ^DBGT(\"done\")"));
    const int pid = catchJob("main^DBGT");
    EXPECT_EQ(debugger.dbg(1009, pid), "0");
    EXPECT_TRUE(jobEnds(pid));
    EXPECT_EQ(other.read("$d(^DBGT(\"done\"))"), "0");
}

TEST_F(DebugService, CatchesANewSessionThatRunsCode)
{
    EXPECT_EQ(debugger.read("$v(\"dbg\",1014)"), "0");
    Session late(*s_server);
    ASSERT_TRUE(late.ok());
    const int pid = late.pid(); // a command line alone is not caught
    EXPECT_EQ(debugger.read("$v(\"dbg\",1016)"), "0");
    late.raw().send(dataRequest('x', "d main^DBGT"));
    std::string caught = "0";
    for (int i = 0; i < 500 && caught == "0"; ++i) {
        caught = debugger.read("$v(\"dbg\",1016)");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(caught, std::to_string(pid));
    EXPECT_EQ(debugger.dbg(1000, pid), "7");
    EXPECT_EQ(debugger.innermostPlace(pid), "main^|\"USER\"|DBGT");
    // Run: the request ends and the session goes on; it has not ended, so it is not gone.
    EXPECT_EQ(debugger.dbg(1010, pid), "0");
    EXPECT_EQ(headerOf(late.raw().readFrame(20000)), "<OK>");
    EXPECT_EQ(debugger.dbg(1000, pid), "0");
    EXPECT_EQ(debugger.dbg(1002, pid), "0");
}

TEST_F(DebugService, OneDebuggerWaitsForTheNextJobAtATime)
{
    EXPECT_EQ(debugger.read("$v(\"dbg\",1014)"), "0");
    EXPECT_EQ(other.read("$v(\"dbg\",1014)"), "2");
    EXPECT_EQ(debugger.read("$v(\"dbg\",1016)"), "0");
    EXPECT_EQ(debugger.read("$v(\"dbg\",1015)"), "0");
    EXPECT_EQ(other.read("$v(\"dbg\",1014)"), "0");
    EXPECT_EQ(other.read("$v(\"dbg\",1015)"), "0");
    // A job started now is not caught by anyone.
    const int pid = startJob("main^DBGT");
    EXPECT_TRUE(jobEnds(pid));
    EXPECT_EQ(other.read("^DBGT(\"done\")"), "19");
}

TEST_F(DebugService, AttachRefusesItselfAndAnEndedJob)
{
    EXPECT_EQ(debugger.dbg(1001, debugger.pid()), "2");
    EXPECT_EQ(debugger.dbg(1001, 999999), "1");
    EXPECT_EQ(debugger.dbg(1000, 999999), "1");
    EXPECT_EQ(debugger.dbg(1010, 999999), "1");
    EXPECT_EQ(debugger.breakpoint(999999, -3, "main", 0, 2, "USER", "DBGT"), "1");
    EXPECT_EQ(debugger.watch(999999, "1"), "reply 1");
}

// The debugging session goes away while it holds a stopped job: by closing its
// connection, or killed from another session.
class DebugServiceRelease : public DebugService, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DebugServiceRelease, HeldJobRunsOnWhenTheDebuggerGoesAway)
{
    const bool killed = GetParam();
    const int pid = startJob("loop^DBGT");
    const int debuggerPid = debugger.pid();
    ASSERT_EQ(debugger.dbg(1001, pid), "0");
    ASSERT_EQ(debugger.dbg(1000, pid), "7");
    const std::string counted = other.read("^DBGT(\"n\")");
    if (killed)
        EXPECT_TRUE(other.execute("k ^$J(" + std::to_string(debuggerPid) + ")"));
    else
        debugger.raw().close();

    bool counting = false;
    for (int i = 0; i < 500 && !counting; ++i) {
        counting = other.read("^DBGT(\"n\")") != counted;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(counting);
    // Free again: another session attaches at once.
    EXPECT_EQ(other.dbg(1001, pid), "0");
    EXPECT_EQ(other.dbg(1002, pid), "0");
    EXPECT_TRUE(other.execute("k ^$J(" + std::to_string(pid) + ")"));
    EXPECT_TRUE(jobEnds(pid));
}

INSTANTIATE_TEST_SUITE_P(ClosedOrKilled, DebugServiceRelease, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Killed" : "Closed"; });

// The debugging session goes away while a watch it asked for runs in the stopped job and
// would not end by itself (an endless FOR, a LOCK another session holds): the watch is cut
// short, the session ends, and the job it held runs on and finishes its work.
struct WatchInFlight
{
    bool killed;
    const char* watch;
    const char* name;
};

class DebugServiceReleaseWatching : public DebugService,
                                    public ::testing::WithParamInterface<WatchInFlight>
{
};

TEST_P(DebugServiceReleaseWatching, HeldJobRunsOnWhenTheDebuggerGoesAwayDuringAWatch)
{
    const WatchInFlight& p = GetParam();
    ASSERT_TRUE(other.execute("k ^DBGT(\"done\"),^DBGT(\"busy\") l +^DBGT(\"held\")"))
        << other.error();
    const int pid = catchJob("main^DBGT");
    ASSERT_EQ(debugger.dbg(1000, pid), "7");
    const int debuggerPid = debugger.pid();
    debugger.raw().send(
        dataRequest('r', "$v(\"dbg\",1006,\"" + std::to_string(pid) + "\",\"" + p.watch + "\")"));
    // The watch runs in the job once it has marked so (a bounded wait).
    bool busy = false;
    for (int i = 0; i < 500 && !busy; ++i) {
        busy = other.read("$g(^DBGT(\"busy\"))") == "1";
        if (!busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(busy);
    if (p.killed)
        EXPECT_TRUE(other.execute("k ^$J(" + std::to_string(debuggerPid) + ")"));
    else
        debugger.raw().close();

    EXPECT_TRUE(jobEnds(pid));
    EXPECT_EQ(other.read("$g(^DBGT(\"done\"))"), "19");
    if (!p.killed) { // how a killed session ends is the kill's business, not this test's
        EXPECT_FALSE(jobExists(debuggerPid));
    }
    EXPECT_TRUE(other.execute("l -^DBGT(\"held\")")) << other.error();
}

INSTANTIATE_TEST_SUITE_P(ClosedOrKilled, DebugServiceReleaseWatching,
                         ::testing::Values(WatchInFlight{false, "$$busy^DBGT", "ClosedInALoop"},
                                           WatchInFlight{true, "$$busy^DBGT", "KilledInALoop"},
                                           WatchInFlight{false, "$$busyLock^DBGT", "ClosedInALock"},
                                           WatchInFlight{true, "$$busyLock^DBGT", "KilledInALock"}),
                         [](const auto& info) { return std::string(info.param.name); });
