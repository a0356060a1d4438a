// The debugger's console attach mode: the console's command line and where the program is
// found, the waiting dialog that ends by itself, and, against the test program's oskrad
// (never on the console's default port), a console job caught and attached end to end.
#include "tests/routineeditor/MainFormFixture.h"

#include "debugger/AttachWaitForm.h"
#include "debugger/ConsoleLauncher.h"
#include "debugger/OskraDebugger.h"

#if defined(OSKRA_CONSOLE_PATH) && defined(OSKRA_ROUTINE_EDITOR_DIR)

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace oskra::debugger;

namespace {

QString consoleDir()
{
    return QFileInfo(QStringLiteral(OSKRA_CONSOLE_PATH)).absolutePath();
}

// The built console is the only program on PATH (so no terminal emulator is found and
// the console runs without a window) while the scope lives.
class ConsoleOnlyPath
{
public:
    ConsoleOnlyPath() : m_saved(qgetenv("PATH")) { qputenv("PATH", consoleDir().toLocal8Bit()); }
    ~ConsoleOnlyPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

} // namespace

TEST(ConsoleLauncherTest, TheConsoleIsToldTheServerThePortAndTheNamespace)
{
    const ConsoleTarget target{"db.example", 5123, "SAMPLES"};
    struct Case
    {
        QString option;
        QStringList tail;
    } cases[] = {
        {"", {}},
        {"-x \"d Label^Routine(1,2)\"", {"-x", "d Label^Routine(1,2)"}},
        {"-x \"s a=1 d A^B(a)\" -user ANN", {"-x", "s a=1 d A^B(a)", "-user", "ANN"}},
    };
    for (const Case& c : cases) {
        const QStringList expected =
            QStringList{"-host", "db.example", "-port", "5123", "-nspace", "SAMPLES"} + c.tail;
        EXPECT_EQ(ConsoleArguments(target, c.option), expected) << c.option.toStdString();
    }
}

TEST(ConsoleLauncherTest, TheConsoleIsFoundBesideTheBuiltRoutineEditor)
{
    // Without the console on PATH, only the folder of the program counts.
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", QByteArray("/nonexistent"));
    const QString found = ConsoleProgram(QStringLiteral(OSKRA_ROUTINE_EDITOR_DIR));
    const QString elsewhere = ConsoleProgram(QDir::tempPath());
    qputenv("PATH", saved);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(QFileInfo(found).canonicalFilePath(),
              QFileInfo(QStringLiteral(OSKRA_CONSOLE_PATH)).canonicalFilePath());
    EXPECT_TRUE(elsewhere.isEmpty());
}

TEST(ConsoleLauncherTest, AProcessThatEndedIsNotRunningEvenBeforeItIsReaped)
{
    EXPECT_TRUE(ProcessRunning(::getpid()));
    EXPECT_FALSE(ProcessRunning(0));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_TRUE(ProcessRunning(child));
    ::kill(child, SIGKILL);
    // A zombie until reaped.
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    EXPECT_FALSE(ProcessRunning(child));
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(ProcessRunning(child));
}

TEST(ConsoleLauncherTest, AConsoleThatCannotBeFoundIsReportedNotStarted)
{
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", QByteArray("/nonexistent"));
    TConsoleProcess console;
    const bool started = console.Start({"127.0.0.1", 5000, "USER"}, "", QDir::tempPath());
    qputenv("PATH", saved);
    EXPECT_FALSE(started);
    EXPECT_TRUE(console.Problem.contains("oskra"));
    EXPECT_EQ(console.Pid, 0);
}

// The waiting dialog with a server that never catches anything (or catches job 12).
TEST(AttachWaitFormTest, TheWatchOrTheBoundEndsTheWaitingAndTheServerStopsWaiting)
{
    struct Case
    {
        const char* name;
        std::string caught;
        bool consoleEnds;
        int boundMs;
        int pid;
        QString reason;
    } cases[] = {
        {"caught", "12", true, 100, 12, ""},
        {"console ended", "0", true, 0, 0, "ended"},
        {"bound", "0", false, 150, 0, "bound"},
    };
    for (const Case& c : cases) {
        int cancels = 0;
        int polls = 0;
        TAttachWaitForm dialog(
            [&] {
                ++polls;
                return c.caught;
            },
            [&] { ++cancels; });
        dialog.SetWatch([&] { return c.consoleEnds && polls > 2 ? QString("ended") : QString(); },
                        c.boundMs, "bound");
        // A dialog that keeps waiting is closed by this guard, and the case fails.
        QTimer::singleShot(5000, &dialog, &QDialog::reject);
        EXPECT_EQ(dialog.Run(), c.pid) << c.name;
        EXPECT_EQ(dialog.StopReason, c.reason) << c.name;
        EXPECT_EQ(cancels, c.pid == 0 ? 1 : 0) << c.name;
    }
}

namespace {

// A routine the console's job runs until ^CONJ("stop") is set.
class ConsoleAttachServerTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string probe;
        try {
            probe = connect.Read("$v(\"dbg\",1001,\"999999\")");
        } catch (const std::exception& error) {
            probe = error.what();
        }
        if (probe != "1")
            GTEST_SKIP() << "the server has no debug service (1001 gave \"" << probe << "\")";
        putRoutine("CONJ", "INT",
                   {"CONJ ; job of the console attach tests", " s ^CONJ(\"started\")=$j",
                    "LOOP h 0.01 g:'$g(^CONJ(\"stop\")) LOOP", " q"});
        connect.Kill("^CONJ");
        form->ConsoleAttachBound = 20000;
    }

    void TearDown() override
    {
        if (connect.GetActive())
            connect.Write("^CONJ(\"stop\")", "1");
        MainFormTest::TearDown();
    }

    // Attaches in console mode; true when the waiting dialog ended by itself.
    bool attachConsole(const std::string& option)
    {
        ConsoleOnlyPath path;
        ModalScript modals;
        bool endedByItself = false;
        modals.expect("AttachWaitForm", [&](QDialog* dialog) {
            endedByItself = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 15000);
            if (!endedByItself)
                static_cast<TAttachWaitForm*>(dialog)->btnCancelClick();
        });
        form->Debugger->Attach({amConsole, option, ""});
        return endedByItself;
    }

    MessageBoxScript boxes;
};

} // namespace

TEST_F(ConsoleAttachServerTest, TheConsoleJobOnTheEditorsServerIsCaughtAndAttached)
{
    ASSERT_NE(sharedServer().port(), 5000);
    ASSERT_TRUE(attachConsole("-x \"d ^CONJ\""));
    ASSERT_EQ(form->Debugger->State, dsPaused);
    EXPECT_GT(form->Debugger->ProcessId, 0);
    EXPECT_EQ(form->Debugger->ExecRoutine, "CONJ");
    // Let go, the job runs on: the console's job is the one attached.
    form->Debugger->Run();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return connect.Read("$g(^CONJ(\"started\"))") ==
                   std::to_string(form->Debugger->ProcessId);
        },
        5000));
    form->Debugger->Detach();
}

TEST_F(ConsoleAttachServerTest, AConsoleThatEndsUncaughtEndsTheWaitingWithAMessage)
{
    // What the console said is part of the message.
    const std::pair<std::string, QString> cases[] = {
        {"-x \"d ^NOSUCHROUTINE\"", "<NOROUTINE>"},
        {"-port 1 -x \"d ^CONJ\"", "Connection refused"},
    };
    for (const auto& [option, said] : cases) {
        boxes.clear();
        EXPECT_TRUE(attachConsole(option)) << option;
        EXPECT_EQ(form->Debugger->State, dsDetached) << option;
        bool told = false;
        for (const auto& call : boxes.calls())
            told = told || (call.text.contains("console ended") && call.text.contains(said));
        EXPECT_TRUE(told) << option;
        // The server no longer waits on the editor's behalf.
        EXPECT_EQ(connect.Read("$v(\"dbg\",1014)"), "0") << option;
        connect.Read("$v(\"dbg\",1015)");
    }
}

#endif
