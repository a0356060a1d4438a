// The debugger end to end against the test program's oskrad: a real job started with JOB,
// caught at a breakpoint, shown, and let go when the editor closes. Skipped while the
// server has no debug service.
#include "tests/routineeditor/MainFormFixture.h"

#include "debugger/OskraDebugger.h"

#include <Qsci/qsciscintilla.h>

using namespace oskra::debugger;

namespace {

class MainFormDebugServerTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A debug service says "1" (no such process) for a job number nobody has.
        std::string probe;
        try {
            probe = connect.Read("$v(\"dbg\",1001,\"999999\")");
        } catch (const std::exception& error) {
            probe = error.what();
        }
        if (probe != "1")
            GTEST_SKIP() << "the server has no debug service (1001 gave \"" << probe << "\")";
        // The job loops until ^DBGJ("stop") is set.
        putRoutine("DBGJ", "INT",
                   {"DBGJ ; job of the debugger tests", "LOOP s n=$g(n)+1", " h 0.01",
                    " g:'$g(^DBGJ(\"stop\")) LOOP", " s ^DBGJ(\"done\")=n", " q"});
        connect.Kill("^DBGJ");
        connect.Execute("j LOOP^DBGJ");
        job = connect.Read("$zchild");
    }

    void TearDown() override
    {
        if (!job.empty()) {
            connect.Write("^DBGJ(\"stop\")", "1");
        }
        MainFormTest::TearDown();
    }

    std::string job;
    MessageBoxScript boxes;
};

} // namespace

TEST_F(MainFormDebugServerTest, AJobStopsAtABreakpointAndRunsOnWhenTheEditorCloses)
{
    TChildForm* window = openRoutine("DBGJ", "INT");
    ASSERT_NE(window, nullptr);
    form->Debugger->ToggleBreakpoint("", "DBGJ", 3);

    form->StartDebugProcess = job;
    form->ConnectTimerTimer();
    ASSERT_EQ(form->Debugger->State, dsPaused);
    form->DebugAction("miRun")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Debugger->State == dsPaused; }, 10000));
    EXPECT_EQ(form->Debugger->ExecRoutine, "DBGJ");
    EXPECT_EQ(form->Debugger->ExecLine, 3);
    EXPECT_EQ(form->ActiveChild(), window);

    connect.Write("^DBGJ(\"stop\")", "1");
    form->close();
    EXPECT_EQ(form->Debugger->State, dsDetached);
    EXPECT_TRUE(QTest::qWaitFor([&] { return connect.Read("$d(^DBGJ(\"done\"))") == "1"; }, 5000));
}
