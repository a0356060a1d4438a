// The debug session against scripted server replies: the exact requests of every command
// and what each reply leads to.
#include "debugger/OskraDebugger.h"
#include "mvalue/MList.h"
#include "routineeditor/RoutineQueries.h"
#include "tests/debugger/RecordingHost.h"
#include "tests/debugger/ScriptedAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace oskra::debugger;
using oskra::mvalue::TMList;

namespace {

// The scripted access finds replies and items by the exact request text, so these strings must
// match what the session sends character for character. The "7" in them is the process number the
// tests attach to.
const std::string StackCount = "s tmp=$v(\"dbg\",1008,\"7\",-1) s count=dbg";
const std::string StackLoop = "f i=0:1:count s tmp=$v(\"dbg\",1008,\"7\",i) d wo^%srv(dbg)";
// Indexes 0 to 14, which makes fifteen values.
const std::string VariableLoop = "f i=0:1:14 s tmp=$v(\"dbg\",1007,\"7\",i) d wo^%srv($g(dbg))";

// Packs one call stack item the way the session unpacks it: the context, the place as
// label+offset^routine, and the line of code.
std::string frame(const std::string& context, const std::string& place, const std::string& code)
{
    TMList list;
    list.SetList(1, context);
    list.SetList(2, place);
    list.SetList(3, code);
    return list.GetAllList();
}

class OskraDebuggerTest : public ::testing::Test
{
protected:
    // The order matters: the queries hold on to the access, and the debugger to the queries and
    // the host. Members are built from the top down and destroyed in reverse, so what is referred
    // to outlives its user.
    ScriptedAccess access;
    DebugQueries queries{access};
    RecordingHost host;
    TOskraDebugger debugger{queries, host};

    void SetUp() override
    {
        host.windows[{"USER", "ABC"}] = {"ABC ; test", " s x=1", "START s y=2", " d SUB",
                                         " s z=3",     " q",     "SUB s w=4",   " q"};
        // The outermost frame comes first. The last one stands at "@", outside a routine, so the
        // place to show is SUB^ABC, the frame before it.
        access.items(StackLoop, {frame("", "START+1^ABC", " d SUB"),
                                 frame("", "SUB^ABC", "SUB s w=4"), frame("x", "@", "s a=1")});
    }

    // Attached and stopped in process 7, the requests and events so far forgotten.
    void attached()
    {
        // No reply is scripted for the attach request, and the resulting "" is taken as accepted.
        debugger.Attach({amProcess, "", "7"});
        ASSERT_EQ(debugger.State, dsPaused);
        // Lets a test index the requests of its own command from 0.
        access.requests.clear();
        host.events.clear();
    }

    int count(const std::string& request) const
    {
        return static_cast<int>(std::ranges::count(access.requests, request));
    }
};

} // namespace

TEST_F(OskraDebuggerTest, AttachSendsBreakpointsReadsTheStackAndShowsTheExecutionPoint)
{
    // The windows are stored under "USER", so the lower-case name also shows that the session
    // brings the namespace to upper case before it looks up lines or compares.
    host.nameSpace = "user";
    // Set before there is a session, so the breakpoint is kept and goes to the server during the
    // attach.
    debugger.ToggleBreakpoint("USER", "ABC", 5);
    debugger.Attach({amProcess, "", "7"});

    const std::vector<std::string> expected{
        "R $v(\"dbg\",1001,\"7\")", "R $v(\"dbg\",1004,7,-3,\"START\",2,5,\"USER\",\"ABC\")",
        "X " + StackCount,          "R tmp",
        "L " + StackLoop,           "R tmp",
    };
    EXPECT_EQ(access.requests, expected);
    EXPECT_EQ(debugger.State, dsPaused);
    EXPECT_EQ(debugger.ProcessId, 7);
    EXPECT_EQ(debugger.FrameCount, 3);
    // The innermost frame outside a routine ("@") is passed over.
    EXPECT_EQ(debugger.CurrentPlace, "SUB^ABC");
    EXPECT_EQ(debugger.ExecRoutine, "ABC");
    EXPECT_EQ(debugger.ExecNameSpace, "USER");
    EXPECT_EQ(debugger.ExecLine, 7);
    EXPECT_TRUE(host.saw("lock"));
    EXPECT_TRUE(host.saw("caret 6"));
    EXPECT_TRUE(host.saw(std::string("info: ") + DebugText::Attached));
    // The marks are flags that add up. The namespace is compared without letter case, and a
    // routine of the same name in TEST gets neither the breakpoint nor the execution point.
    EXPECT_EQ(debugger.GetLineMarks("USER", "ABC", 7),
              LineMark::ExecutionPoint | LineMark::InSession);
    EXPECT_EQ(debugger.GetLineMarks("user", "ABC", 5), LineMark::Breakpoint | LineMark::InSession);
    EXPECT_EQ(debugger.GetLineMarks("TEST", "ABC", 7), LineMark::InSession);
}

TEST_F(OskraDebuggerTest, RefusedAttachesBeginNoSession)
{
    struct Case
    {
        const char* reply;
        std::string message;
    };
    const Case cases[] = {{"1", DebugText::Terminated}, {"2", DebugText::Debugged}};
    for (const Case& c : cases) {
        // Everything is built anew for each reply, so the full event and request lists can be
        // compared.
        ScriptedAccess script;
        DebugQueries scriptQueries{script};
        RecordingHost recorder;
        TOskraDebugger session{scriptQueries, recorder};
        script.reply("$v(\"dbg\",1001,\"12\")", {c.reply});
        session.Attach({amProcess, "", "12"});
        EXPECT_EQ(session.State, dsDetached) << c.reply;
        EXPECT_EQ(recorder.events, std::vector<std::string>{"error: " + c.message}) << c.reply;
        // A refused attach sends neither breakpoints nor a detach request, as there is no session
        // to end.
        EXPECT_EQ(script.requests.size(), 1u);
    }
}

TEST_F(OskraDebuggerTest, CommandLineAttachNamesTheProcessAndRefusesNonNumbers)
{
    access.reply("$v(\"dbg\",1001,\"44\")", {"1"});
    debugger.AttachFromCommandLine("44");
    EXPECT_TRUE(host.saw("error: The process number 44 already is terminated."));
    // This text would close the quoted string in the request and add code of its own. The count
    // stays at the one request of the first call, so it is turned down before anything is sent.
    debugger.AttachFromCommandLine("4\")_$$^X(\"");
    EXPECT_EQ(access.requests.size(), 1u);
    EXPECT_EQ(debugger.State, dsDetached);
}

TEST_F(OskraDebuggerTest, StepsSendTheResetStepBreakpointAtTheirLevelThenRun)
{
    attached();
    // Reply 0 to the run request means that the process is running.
    access.reply("$v(\"dbg\",1010,\"7\")", {"0"});
    debugger.StepOver();
    // The step breakpoint goes out before the run request, or the process would run on without it.
    // Step over passes 2 where step into below passes -1; the label and routine are empty, and the
    // offset and line are -1.
    EXPECT_EQ(access.requests.at(0), "R $v(\"dbg\",1004,7,2,\"\",-1,-1,\"\",\"\")");
    EXPECT_EQ(access.requests.at(1), "R $v(\"dbg\",1010,\"7\")");
    EXPECT_EQ(debugger.State, dsRunning);
    // No line is marked as the execution point while the process runs.
    EXPECT_EQ(debugger.ExecLine, -1);
    // No step while running; after the stop the step breakpoint is withdrawn.
    access.requests.clear();
    debugger.StepInto();
    EXPECT_TRUE(access.requests.empty());
    access.reply("$v(\"dbg\",1000,\"7\")", {"7"});
    debugger.DebugWaitTick();
    EXPECT_EQ(access.requests.at(1), "R $v(\"dbg\",1005,7,-1,\"\",\"\")");
    EXPECT_EQ(debugger.State, dsPaused);
    EXPECT_EQ(debugger.ExecLine, 7);

    access.requests.clear();
    debugger.StepInto();
    EXPECT_EQ(access.requests.at(0), "R $v(\"dbg\",1004,7,-1,\"\",-1,-1,\"\",\"\")");
}

TEST_F(OskraDebuggerTest, RunRepliesOtherThanRunningEndTheSession)
{
    struct Case
    {
        const char* reply;
        std::string message;
    };
    const Case cases[] = {{"1", DebugText::Gone}, {"-5", DebugText::Unidentified}};
    for (const Case& c : cases) {
        // The previous case ended its session, so the same debugger can attach again; this also
        // empties the lists that the counts below rely on.
        attached();
        access.reply("$v(\"dbg\",1010,\"7\")", {c.reply});
        debugger.Run();
        EXPECT_EQ(debugger.State, dsDetached) << c.reply;
        EXPECT_EQ(debugger.ProcessId, 0);
        // The detach request is sent once even when the reply says that the process is gone.
        EXPECT_EQ(count("R $v(\"dbg\",1002,\"7\")"), 1) << c.reply;
        EXPECT_TRUE(host.saw("error: " + c.message)) << c.reply;
        EXPECT_TRUE(host.saw("unlock"));
    }
}

TEST_F(OskraDebuggerTest, PollWaitsWhileRunningAndReportsAProcessGoneAsInformation)
{
    attached();
    access.reply("$v(\"dbg\",1010,\"7\")", {"0"});
    debugger.Run();
    // The first tick gets 3, which leaves the session running, and the second gets 1, which ends
    // it.
    access.reply("$v(\"dbg\",1000,\"7\")", {"3", "1"});
    debugger.DebugWaitTick();
    EXPECT_EQ(debugger.State, dsRunning);
    debugger.DebugWaitTick();
    EXPECT_EQ(debugger.State, dsDetached);
    // The same text that a failed run command shows as an error is information here, since a
    // process may simply finish while it is being polled.
    EXPECT_TRUE(host.saw(std::string("info: ") + DebugText::Gone));
    EXPECT_FALSE(host.saw(std::string("error: ") + DebugText::Gone));
    EXPECT_EQ(count("R $v(\"dbg\",1002,\"7\")"), 1);
}

TEST_F(OskraDebuggerTest, PauseAsksTheStatusWhenAccepted)
{
    attached();
    access.reply("$v(\"dbg\",1010,\"7\")", {"0"});
    debugger.Run();
    access.requests.clear();
    // Reply 0 accepts the pause. The status is then asked for at once instead of at the next tick,
    // so the session is paused when the call returns.
    access.reply("$v(\"dbg\",1003,\"7\")", {"0"});
    access.reply("$v(\"dbg\",1000,\"7\")", {"7"});
    debugger.Pause();
    EXPECT_EQ(access.requests.at(0), "R $v(\"dbg\",1003,\"7\")");
    EXPECT_EQ(access.requests.at(1), "R $v(\"dbg\",1000,\"7\")");
    EXPECT_EQ(debugger.State, dsPaused);
    EXPECT_TRUE(host.saw("focus stack"));
    EXPECT_EQ(debugger.ExecLine, 7);
}

TEST_F(OskraDebuggerTest, RunToCursorSendsATemporaryBreakpointUnlessTheLineHasOne)
{
    attached();
    access.reply("$v(\"dbg\",1010,\"7\")", {"0"});
    const auto& lines = host.windows[{"USER", "ABC"}];
    // An empty namespace stands for the connection's own, here USER. The request differs from an
    // ordinary breakpoint's in the -2 where that one has -3.
    debugger.RunToCursor("", "ABC", 5, lines);
    EXPECT_EQ(access.requests.at(0), "R $v(\"dbg\",1004,7,-2,\"START\",2,5,\"USER\",\"ABC\")");
    ASSERT_TRUE(debugger.CursorBreakpoint.has_value());

    // Stopped elsewhere: the temporary breakpoint goes all the same.
    access.reply("$v(\"dbg\",1000,\"7\")", {"7"});
    access.requests.clear();
    debugger.DebugWaitTick();
    EXPECT_EQ(count("R $v(\"dbg\",1005,7,5,\"USER\",\"ABC\")"), 1);
    EXPECT_FALSE(debugger.CursorBreakpoint.has_value());

    debugger.ToggleBreakpoint("user", "ABC", 5);
    access.requests.clear();
    debugger.RunToCursor("USER", "ABC", 5, lines);
    // The line's own breakpoint will stop the process there, so nothing but the run request is
    // sent. A temporary one would later be withdrawn by line, and that request does not tell the
    // two kinds apart.
    EXPECT_EQ(access.requests, std::vector<std::string>{"R $v(\"dbg\",1010,\"7\")"});
    EXPECT_FALSE(debugger.CursorBreakpoint.has_value());
}

TEST_F(OskraDebuggerTest, BreakpointsMatchByNamespaceExceptPercentRoutines)
{
    debugger.ToggleBreakpoint("USER", "ABC", 5);
    debugger.ToggleBreakpoint("TEST", "ABC", 5);
    EXPECT_EQ(debugger.Breakpoints.size(), 2u);
    // For a percent routine the namespace is ignored: the first call adds a third breakpoint and
    // the second, from TEST, finds that one and removes it, leaving two.
    debugger.ToggleBreakpoint("USER", "%ABC", 5);
    debugger.ToggleBreakpoint("TEST", "%ABC", 5);
    EXPECT_EQ(debugger.Breakpoints.size(), 2u);
    EXPECT_TRUE(debugger.HasBreakpoint("", "ABC", 5));
    // Routine names are compared with their letter case, unlike namespaces.
    EXPECT_FALSE(debugger.HasBreakpoint("", "abc", 5));
    // No requests without a session; none at all without a server connection.
    EXPECT_TRUE(access.requests.empty());
    host.serverConnection = false;
    debugger.ToggleBreakpoint("USER", "XYZ", 1);
    EXPECT_EQ(debugger.Breakpoints.size(), 2u);
}

TEST_F(OskraDebuggerTest, ToggleDuringASessionSendsThenClearsAndFiresTheChange)
{
    std::vector<std::string> changes;
    debugger.OnBreakpointChange = [&](const std::string& ns, int line, const std::string& r) {
        changes.push_back(ns + " " + std::to_string(line) + " " + r);
    };
    attached();
    debugger.ToggleBreakpoint("", "ABC", 2);
    debugger.ToggleBreakpoint("", "ABC", 2);
    const std::vector<std::string> expected{"R $v(\"dbg\",1004,7,-3,\"ABC\",1,2,\"USER\",\"ABC\")",
                                            "R $v(\"dbg\",1005,7,2,\"USER\",\"ABC\")"};
    EXPECT_EQ(access.requests, expected);
    // The change is reported for setting and for removing alike, with the empty namespace already
    // replaced by USER.
    EXPECT_EQ(changes, (std::vector<std::string>{"USER 2 ABC", "USER 2 ABC"}));
    EXPECT_TRUE(debugger.Breakpoints.empty());
}

TEST_F(OskraDebuggerTest, BreakpointTakesItsLabelAndOffsetFromTheWindow)
{
    struct Case
    {
        int line;
        const char* label;
        int offset;
    };
    host.windows[{"USER", "NOLBL"}] = {" s a=1", " s b=2", "START s c=3",
                                       " s d=4", " s e=5", " s f=6"};
    const Case cases[] = {{6, "START", 3}, {3, "START", 0}, {2, "", 2}};
    for (const Case& c : cases) {
        debugger.ToggleBreakpoint("USER", "NOLBL", c.line);
        const TBreakpoint& b = debugger.Breakpoints.back();
        EXPECT_EQ(b.LabelName, c.label) << c.line;
        EXPECT_EQ(b.Offset, c.offset) << c.line;
    }
}

TEST_F(OskraDebuggerTest, WatchesEvaluateInThePausedJobWithTheirViewStyle)
{
    attached();
    // The expression travels inside a string literal, so its quotes are doubled: "," becomes
    // "","".
    const std::string request = "$v(\"dbg\",1006,\"7\",\"$p(x,\"\",\"\",2)\")";
    // The request's own reply says whether the process could be reached; dbgerr then holds an
    // error in the expression, and dbg the value.
    access.reply(request, {"0"});
    access.reply("dbgerr", {""});
    access.reply("dbg", {"ab\"c"});
    TWatch asString{"$p(x,\",\",2)", "", "", TWatchViewStyle::AsString};
    debugger.EvaluateWatch(asString);
    EXPECT_EQ(access.requests.at(0), "R " + request);
    // As a string, the value ab"c is put in quotes with its inner quote doubled; as is, it stays
    // untouched.
    EXPECT_EQ(asString.Value, "\"ab\"\"c\"");
    TWatch asIs{"$p(x,\",\",2)", "", "", TWatchViewStyle::AsIs};
    debugger.EvaluateWatch(asIs);
    EXPECT_EQ(asIs.Value, "ab\"c");
    EXPECT_EQ(asIs.ErrorText, "");

    access.reply("$v(\"dbg\",1006,\"7\",\"y\")", {"0"});
    // The variable dbg still answers with the earlier value, so the empty Value below shows that
    // neither it nor "old" is kept beside an error.
    access.reply("dbgerr", {"<UNDEFINED>y"});
    TWatch failing{"y", "old", "", TWatchViewStyle::AsString};
    debugger.EvaluateWatch(failing);
    EXPECT_EQ(failing.ErrorText, "<UNDEFINED>y");
    EXPECT_EQ(failing.Value, "");
    EXPECT_EQ(debugger.HintValue("y"), std::nullopt);
    // An error in the watched expression does not end the session; an unreachable process does, as
    // the next test shows.
    EXPECT_EQ(debugger.State, dsPaused);
}

TEST_F(OskraDebuggerTest, AWatchFindingTheJobGoneDetachesWithoutAMessage)
{
    attached();
    // Reply 1 means that the process is gone. The watch carries the message itself, so the detach
    // adds no event of its own to the host, neither an error nor information.
    access.reply("$v(\"dbg\",1006,\"7\",\"x\")", {"1"});
    TWatch watch{"x", "", "", TWatchViewStyle::AsString};
    debugger.EvaluateWatch(watch);
    EXPECT_EQ(watch.ErrorText, "Process is not accessible.");
    EXPECT_EQ(debugger.State, dsDetached);
    EXPECT_EQ(count("R $v(\"dbg\",1002,\"7\")"), 1);
    EXPECT_TRUE(std::ranges::none_of(host.events, [](const std::string& e) {
        return e.starts_with("error") || e.starts_with("info");
    }));
}

TEST_F(OskraDebuggerTest, SystemVariablesKeepFifteenValuesInOrderWithEmptyOnes)
{
    host.variablesOpen = true;
    // One value more than the fifteen that are kept: "extra" at index 15 must be dropped. The
    // empty ones must hold their places, or "7" would move from index 4 to the front.
    std::vector<std::string> values(16, "");
    values[4] = "7";
    values[9] = "2";
    values[15] = "extra";
    access.items(VariableLoop, values);
    attached();
    debugger.RefreshVariables();
    ASSERT_EQ(debugger.SystemValues.size(), 15u);
    EXPECT_EQ(debugger.SystemValues[4], "7");
    EXPECT_EQ(debugger.SystemValues[9], "2");
    EXPECT_EQ(debugger.SystemValues[0], "");

    // The code read from tmp after the loop now says that the process is gone, which ends the
    // session with an error instead of leaving old values on show.
    access.reply("tmp", {"1"});
    debugger.RefreshVariables();
    EXPECT_EQ(debugger.State, dsDetached);
    EXPECT_TRUE(host.saw(std::string("error: ") + DebugText::Gone));
}

TEST_F(OskraDebuggerTest, JobModeAttachesOnlyTheJobItStarted)
{
    struct Case
    {
        std::vector<std::string> caught;
        bool attaches;
    };
    // A reply of 0 means nothing is caught yet. 31 is the started job's number from $zchild and is
    // attached; 32 is some other process and is refused. The lone 0 is repeated for every poll, so
    // the session has to give up by itself.
    const Case cases[] = {{{"0", "0", "31"}, true}, {{"0", "32"}, false}, {{"0"}, false}};
    for (const Case& c : cases) {
        ScriptedAccess script;
        DebugQueries scriptQueries{script};
        RecordingHost recorder;
        TOskraDebugger session{scriptQueries, recorder};
        script.reply("$zchild", {"31"});
        script.reply("$v(\"dbg\",1016)", c.caught);
        session.Attach({amJob, "RUN^JOB(1)", ""});
        // Waiting is switched on before the job is started; the other way round, the job could run
        // past the point where it would be caught.
        EXPECT_EQ(script.requests.at(0), "R $v(\"dbg\",1014)");
        EXPECT_EQ(script.requests.at(1), "X j RUN^JOB(1)");
        EXPECT_EQ(session.State == dsPaused, c.attaches) << c.caught.size();
        EXPECT_EQ(session.ProcessId, c.attaches ? 31 : 0);
        // Waiting is called off in both failing cases, also when a foreign process was caught, so
        // that the server does not go on waiting for a session that gave up.
        const bool cancelled = std::ranges::count(script.requests, "R $v(\"dbg\",1015)") == 1;
        EXPECT_EQ(cancelled, !c.attaches);
        EXPECT_EQ(recorder.saw(std::string("error: ") + DebugText::JobFailed), !c.attaches);
    }
}

TEST_F(OskraDebuggerTest, AFailedJobStartShowsItsErrorAndStopsWaiting)
{
    // The job command itself raises an error after waiting was switched on, so the session must
    // call the waiting off before it returns.
    access.raiseOn("j BAD^", "<NOLINE>BAD^");
    debugger.Attach({amJob, "BAD^", ""});
    EXPECT_TRUE(host.saw("error: <NOLINE>BAD^"));
    EXPECT_EQ(count("R $v(\"dbg\",1015)"), 1);
    EXPECT_EQ(debugger.State, dsDetached);
}

TEST_F(OskraDebuggerTest, WaitingModesStartTheConsoleAndAttachWhatTheDialogCaught)
{
    // The first request is turned down because another session is waiting; the empty reply stays
    // for the later ones and accepts them.
    access.reply("$v(\"dbg\",1014)", {"2", ""});
    debugger.Attach({amNextRun, "", ""});
    EXPECT_TRUE(host.saw(std::string("error: ") + DebugText::AnotherWaits));
    EXPECT_FALSE(host.saw("waiting dialog"));

    host.events.clear();
    debugger.Attach({amConsole, "-x \"d A^B\"", ""});
    // The console is started before the dialog runs. The dialog catches nothing here, and that
    // ends the attempt without an error message.
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"console USER -x \"d A^B\"", "waiting dialog"}));
    EXPECT_EQ(debugger.State, dsDetached);

    host.waitingDialogResult = 7;
    debugger.Attach({amNextRun, "", ""});
    EXPECT_EQ(debugger.State, dsPaused);
    EXPECT_EQ(debugger.ProcessId, 7);
}

TEST_F(OskraDebuggerTest, AConsoleThatCannotStartStopsTheWaitingWithoutTheDialog)
{
    host.consoleStarts = false;
    debugger.Attach({amConsole, "", ""});
    // Neither the dialog nor an error message follows a failed start. The waiting was already
    // switched on by then, so it is called off again.
    EXPECT_EQ(host.events, (std::vector<std::string>{"console USER "}));
    EXPECT_EQ(count("R $v(\"dbg\",1014)"), 1);
    EXPECT_EQ(count("R $v(\"dbg\",1015)"), 1);
    EXPECT_EQ(debugger.State, dsDetached);
}

TEST_F(OskraDebuggerTest, EndingTheSessionWithdrawsTheTemporaryBreakpointOnce)
{
    attached();
    access.reply("$v(\"dbg\",1010,\"7\")", {"0"});
    debugger.RunToCursor("USER", "ABC", 4, host.windows[{"USER", "ABC"}]);
    // The job is gone by the time the breakpoint is withdrawn.
    access.reply("$v(\"dbg\",1005,7,4,\"USER\",\"ABC\")", {"1"});
    access.requests.clear();
    debugger.Detach();
    // Reply 1 to a request ends a session, and ending it withdraws the temporary breakpoint. The
    // count of one shows that this does not start the withdrawal over again while Detach is
    // already doing it.
    EXPECT_EQ(count("R $v(\"dbg\",1005,7,4,\"USER\",\"ABC\")"), 1);
    EXPECT_EQ(debugger.State, dsDetached);
    EXPECT_EQ(debugger.ProcessId, 0);
    EXPECT_EQ(debugger.ExecLine, -1);
}

TEST_F(OskraDebuggerTest, APlaceWithAnUnknownLabelOpensTheRoutineButMarksNoLine)
{
    attached();
    debugger.ShowSourcePlace("NOSUCH+1^|\"USER\"|ABC", true);
    EXPECT_TRUE(host.saw("open USER ABC"));
    EXPECT_EQ(debugger.ExecRoutine, "ABC");
    // This 7 is left over from the attach: a label that is not found leaves the line as it was.
    // Setting -1 and asking again shows that it was not worked out anew.
    EXPECT_EQ(debugger.ExecLine, 7);
    debugger.ExecLine = -1;
    debugger.ShowSourcePlace("NOSUCH+1^|\"USER\"|ABC", true);
    EXPECT_EQ(debugger.ExecLine, -1);
}

// A request the server answers with an M error (no login yet, no right to debug) has no
// answer: the command stops with that error for the window to show, and neither a session
// nor a job gone is read into it.
TEST_F(OskraDebuggerTest, AnErrorReplyStopsTheCommandInsteadOfPassingForAnAnswer)
{
    // The NUL is added as a character because inside the literal it would end the text. An error
    // reply is told from an answer by this form.
    const std::string refused = std::string("<ERROR><PROTECT>login required") + '\0';
    struct Case
    {
        const char* name;
        bool attachedFirst;
        std::string request;
        std::function<void(TOskraDebugger&)> command;
        // The state the command must leave: the one it began with, so a refused poll stays running
        // and a refused stack read stays paused.
        TDebugState after;
    };
    const Case cases[] = {
        {"attach from the command line", false, "$v(\"dbg\",1001,\"44\")",
         [](TOskraDebugger& d) { d.AttachFromCommandLine("44"); }, dsDetached},
        {"attach from the dialog", false, "$v(\"dbg\",1001,\"44\")",
         [](TOskraDebugger& d) {
             d.Attach({amProcess, "", "44"});
         },
         dsDetached},
        {"wait for the next job", false, "$v(\"dbg\",1014)",
         [](TOskraDebugger& d) {
             d.Attach({amNextRun, "", ""});
         },
         dsDetached},
        {"send a breakpoint", true, "$v(\"dbg\",1004,7,-3,\"START\",2,5,\"USER\",\"ABC\")",
         [](TOskraDebugger& d) { d.ToggleBreakpoint("USER", "ABC", 5); }, dsPaused},
        {"read the call stack", true, "tmp", [](TOskraDebugger& d) { d.RefreshStack(); }, dsPaused},
        {"poll the running job", true, "$v(\"dbg\",1000,\"7\")",
         [](TOskraDebugger& d) {
             // Set directly, so that the tick polls without a run request before it.
             d.State = dsRunning;
             d.DebugWaitTick();
         },
         dsRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAccess script;
        DebugQueries scriptQueries{script};
        RecordingHost recorder;
        recorder.windows = host.windows;
        // Were the dialog opened in spite of the refusal, it would hand over process 44 and a
        // session could begin, which the checks below would notice.
        recorder.waitingDialogResult = 44;
        TOskraDebugger session{scriptQueries, recorder};
        if (c.attachedFirst) {
            session.Attach({amProcess, "", "7"});
            ASSERT_EQ(session.State, dsPaused);
            recorder.events.clear();
        }
        // Scripted after the attach, because attaching reads tmp too and would fail on the refusal
        // before the command under test.
        script.reply(c.request, {refused});
        // The error leaves the command as an exception for the caller to show, so the session
        // itself must not report it as well; the loop below looks for such messages.
        EXPECT_THROW(c.command(session), oskra::routineeditor::ERoutineRequest);
        EXPECT_EQ(session.State, c.after);
        for (const std::string& event : recorder.events) {
            EXPECT_EQ(event.find("info:"), std::string::npos) << event;
            EXPECT_EQ(event.find("error:"), std::string::npos) << event;
            EXPECT_NE(event, "waiting dialog");
        }
    }
}
