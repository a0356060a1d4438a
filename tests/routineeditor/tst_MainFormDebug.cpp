// The Routine Editor's debugger in the main window, offscreen against the test program's
// oskrad: routines come from the server, the debugged job is played by a script of the
// server's debug replies, so every stop is known in advance.
#include "tests/routineeditor/MainFormFixture.h"
#include "tests/routineeditor/ScriptedDebugAccess.h"

#include "debugger/AttachForm.h"
#include "debugger/Breakpoint.h"
#include "debugger/DebugViews.h"
#include "debugger/OskraDebugger.h"

#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QToolTip>
#include <QTreeWidget>

using namespace oskra::debugger;

namespace {

const std::vector<std::string> DebugRoutine{"DBGT ; routine of the debugger tests",
                                            " s x=1",
                                            "START s y=2",
                                            " d SUB",
                                            " s z=3",
                                            " q",
                                            "SUB s w=4",
                                            " q"};

class MainFormDebugTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        putRoutine("DBGT", "INT", DebugRoutine);
        script = std::make_unique<ScriptedDebugAccess>(*formRecorder);
        form->SetAccess(script.get());
        script->frames = {{"", "START+1^DBGT", " d SUB"}};
    }

    void TearDown() override
    {
        if (form)
            form->SetAccess(formRecorder.get());
        MainFormTest::TearDown();
    }

    // Attached to job 77 the way the Control Center hands a job over: "-debug 77".
    void attach()
    {
        form->StartDebugProcess = "77";
        form->ConnectTimerTimer();
        ASSERT_EQ(form->Debugger->State, dsPaused);
    }

    QAction* command(const char* name) { return form->DebugAction(name); }

    // The job stops where the script's frames now say; the poll notices.
    void stopAt(std::vector<std::vector<std::string>> frames)
    {
        script->frames = std::move(frames);
        script->replies["$v(\"dbg\",1000,\"77\")"] = "7";
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Debugger->State == dsPaused; }, 5000));
        script->replies.erase("$v(\"dbg\",1000,\"77\")");
    }

    TChildForm* activeWindow() { return form->ActiveChild(); }

    static int caretLine(TChildForm& window)
    {
        int line = 0;
        int column = 0;
        window.SynEdit->getCursorPosition(&line, &column);
        return line;
    }

    std::unique_ptr<ScriptedDebugAccess> script;
    MessageBoxScript boxes;
};

} // namespace

TEST_F(MainFormDebugTest, AttachShowsTheExecutionPointInTheRoutinesWindowWithItsGlyph)
{
    attach();
    TChildForm* window = activeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->RoutineName, "DBGT");
    EXPECT_EQ(caretLine(*window), 3);
    EXPECT_EQ(form->Debugger->ExecLine, 4);
    EXPECT_TRUE(window->ReadOnly());
    form->UpdateDebugMarks();
    const unsigned markers = window->SynEdit->markersAtLine(3);
    EXPECT_TRUE(markers & (1u << GutterGlyph::ExecutionPoint));
    EXPECT_TRUE(window->SynEdit->markersAtLine(0) & (1u << GutterGlyph::SessionLine));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text.toStdString(), DebugText::Attached);
    EXPECT_EQ(script->requests.at(0), "R $v(\"dbg\",1001,\"77\")");
    // The commands follow the state; the change check waits for the session's end.
    EXPECT_TRUE(command("miRun")->isEnabled());
    EXPECT_FALSE(command("miPause")->isEnabled());
    EXPECT_FALSE(command("miAttach")->isEnabled());
    EXPECT_FALSE(form->CheckUpdate->isActive());
    EXPECT_TRUE(form->StackForm);
}

TEST_F(MainFormDebugTest, StepsAndRunToCursorMoveTheExecutionPoint)
{
    attach();
    script->replies["$v(\"dbg\",1010,\"77\")"] = "0";
    // F8 over a one-frame stack sends level 0.
    command("miStepOver")->trigger();
    EXPECT_EQ(script->count("R $v(\"dbg\",1004,77,0,\"\",-1,-1,\"\",\"\")"), 1);
    EXPECT_EQ(form->Debugger->State, dsRunning);
    EXPECT_TRUE(form->DebugWait->isActive());
    EXPECT_TRUE(command("miPause")->isEnabled());
    stopAt({{"", "START+2^DBGT", " s z=3"}});
    EXPECT_EQ(form->Debugger->ExecLine, 5);
    EXPECT_EQ(caretLine(*activeWindow()), 4);
    EXPECT_EQ(script->count("R $v(\"dbg\",1005,77,-1,\"\",\"\")"), 1);

    // F7 into SUB: two frames.
    command("miStepInto")->trigger();
    EXPECT_EQ(script->count("R $v(\"dbg\",1004,77,-1,\"\",-1,-1,\"\",\"\")"), 1);
    stopAt({{"", "START+1^DBGT", " d SUB"}, {"", "SUB^DBGT", "SUB s w=4"}});
    EXPECT_EQ(form->Debugger->ExecLine, 7);
    EXPECT_EQ(form->StackForm->lwStack->topLevelItemCount(), 2);

    // F4 on the last line sends a temporary breakpoint at SUB+1.
    activeWindow()->SynEdit->setCursorPosition(7, 0);
    command("miRunToCursor")->trigger();
    EXPECT_EQ(script->count("R $v(\"dbg\",1004,77,-2,\"SUB\",1,8,\"SAMPLES\",\"DBGT\")"), 1);
    stopAt({{"", "START+1^DBGT", " d SUB"}, {"", "SUB+1^DBGT", " q"}});
    EXPECT_EQ(form->Debugger->ExecLine, 8);
    EXPECT_FALSE(form->Debugger->CursorBreakpoint.has_value());
    EXPECT_EQ(script->count("R $v(\"dbg\",1005,77,8,\"SAMPLES\",\"DBGT\")"), 1);
}

TEST_F(MainFormDebugTest, WatchesShowTheirValuesInThreeStylesAndUpdateAtEveryStop)
{
    attach();
    command("miViewWatches")->trigger();
    ASSERT_TRUE(form->WatchesForm);
    script->replies["$v(\"dbg\",1006,\"77\",\"x\")"] = "0";
    script->replies["dbg"] = "a\"b";
    const TWatchViewStyle styles[] = {TWatchViewStyle::AsIs, TWatchViewStyle::AsString,
                                      TWatchViewStyle::AsList};
    for (TWatchViewStyle style : styles) {
        form->WatchesForm->RunDialog = [style](TWatchEditForm& dialog) {
            dialog.edtExpression->setText("  x ");
            dialog.SetStyle(style);
            return true;
        };
        form->WatchesForm->miAdd->trigger();
    }
    QTreeWidget* list = form->WatchesForm->lwWatches;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "x");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "a\"b");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "\"a\"\"b\"");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "\"a\"\"b\"");

    script->replies["$v(\"dbg\",1010,\"77\")"] = "0";
    command("miRun")->trigger();
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Process is not accessible.");
    script->replies["dbg"] = "2";
    stopAt({{"", "START+2^DBGT", " s z=3"}});
    EXPECT_EQ(list->topLevelItem(0)->text(1), "2");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "\"2\"");
}

TEST_F(MainFormDebugTest, SystemVariablesShowFifteenRowsInOrderWithEmptyValues)
{
    script->systemValues = {"", "1", "",  "/dev/null", "77", "",  "/dev/null", "",
                            "", "1", "1", "0",         "0",  "0", ""};
    attach();
    command("miViewSysVars")->trigger();
    ASSERT_TRUE(form->SVNForm);
    QTreeWidget* list = form->SVNForm->lwSVN;
    ASSERT_EQ(list->topLevelItemCount(), 15);
    for (int row = 0; row < 15; ++row) {
        EXPECT_EQ(list->topLevelItem(row)->text(0).toStdString(), SystemVariableNames[row]);
        EXPECT_EQ(list->topLevelItem(row)->text(1).toStdString(), script->systemValues[row]);
    }
}

TEST_F(MainFormDebugTest, AJobKilledElsewhereEndsTheSessionWithTheMessage)
{
    attach();
    boxes.clear();
    script->replies["$v(\"dbg\",1010,\"77\")"] = "0";
    command("miRun")->trigger();
    script->replies["$v(\"dbg\",1000,\"77\")"] = "1";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Debugger->State == dsDetached; }, 5000));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "Debugged process does not exists.\r\nDebugger detached.");
    EXPECT_EQ(boxes.calls()[0].icon, QMessageBox::Information);
    EXPECT_FALSE(form->DebugWait->isActive());
    EXPECT_FALSE(activeWindow()->ReadOnly());
    EXPECT_EQ(form->StackForm->lwStack->topLevelItem(0)->text(1), "Process is not accessible");
}

TEST_F(MainFormDebugTest, BreakpointsToggleFromTheMenuAndListWithLabelAndOffset)
{
    attach();
    TChildForm* window = activeWindow();
    window->SynEdit->setCursorPosition(4, 0);
    command("miToggleBreakpoint")->trigger();
    EXPECT_EQ(script->count("R $v(\"dbg\",1004,77,-3,\"START\",2,5,\"SAMPLES\",\"DBGT\")"), 1);
    command("miViewBreakpoints")->trigger();
    ASSERT_TRUE(form->BreakpointsForm);
    QTreeWidget* list = form->BreakpointsForm->lwBreakpoints;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "START+2");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "DBGT");
    form->UpdateDebugMarks();
    EXPECT_TRUE(window->SynEdit->markersAtLine(4) & (1u << GutterGlyph::Breakpoint));
    list->setCurrentItem(list->topLevelItem(0));
    form->BreakpointsForm->miDelete->trigger();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(script->count("R $v(\"dbg\",1005,77,5,\"SAMPLES\",\"DBGT\")"), 1);
}

TEST_F(MainFormDebugTest, ClosingTheMainWindowWhilePausedDetachesTheJob)
{
    attach();
    form->close();
    EXPECT_EQ(script->count("R $v(\"dbg\",1002,\"77\")"), 1);
    EXPECT_EQ(form->Debugger->State, dsDetached);
}

// A click in the gutter is a press and a release at most 12 square pixels apart, the press
// left of the gutter's edge less 2 pixels; the row under it names the line.
TEST_F(MainFormDebugTest, AGutterClickTogglesABreakpointOnlyWhenPressAndReleaseStayClose)
{
    attach();
    TChildForm* window = activeWindow();
    QsciScintilla& editor = *window->SynEdit;
    const int height = static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
    const int gutter = editor.marginWidth(0) + editor.marginWidth(1);
    ASSERT_GT(gutter, 8);
    const QPoint row5(gutter - 6, 4 * height + height / 2); // line 5, " d SUB"
    struct Case
    {
        const char* what;
        QPoint press;
        QPoint release;
        bool toggles;
    };
    const Case cases[] = {
        {"in place", row5, row5, true},
        {"10 square pixels apart", row5, row5 + QPoint(-3, 1), true},
        {"13 square pixels apart", row5, row5 + QPoint(-3, 2), false},
        {"a drag down the gutter", row5, row5 + QPoint(0, 2 * height), false},
        {"pressed on the gutter's edge", QPoint(gutter - 2, row5.y()), QPoint(gutter - 2, row5.y()),
         false},
        {"below the text", QPoint(row5.x(), 20 * height), QPoint(row5.x(), 20 * height), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, c.press);
        QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, c.release);
        ASSERT_EQ(form->Debugger->Breakpoints.size(), c.toggles ? 1u : 0u);
        if (!c.toggles)
            continue;
        EXPECT_EQ(form->Debugger->Breakpoints[0].Line, 5);
        QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, c.press);
        QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, c.release);
        EXPECT_TRUE(form->Debugger->Breakpoints.empty());
    }
    EXPECT_EQ(script->count("R $v(\"dbg\",1004,77,-3,\"START\",2,5,\"SAMPLES\",\"DBGT\")"), 2);
}

// The coloured lines carry white text over their whole length, the others none.
TEST_F(MainFormDebugTest, ExecutionAndBreakpointLinesHaveWhiteText)
{
    attach();
    TChildForm* window = activeWindow();
    window->SynEdit->setCursorPosition(6, 0);
    command("miToggleBreakpoint")->trigger();
    form->UpdateDebugMarks();
    QsciScintilla& editor = *window->SynEdit;
    auto white = [&](int line, int index) {
        const long position = editor.positionFromLineIndex(line, index);
        return editor.SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, 20UL, position) != 0;
    };
    for (int line = 0; line < editor.lines(); ++line) {
        SCOPED_TRACE(line);
        const bool coloured = line == 3 || line == 6; // the execution point, the breakpoint
        EXPECT_EQ(white(line, 0), coloured);
        EXPECT_EQ(white(line, editor.lineLength(line) - 2), coloured);
    }
}

// The value hint: over a name while paused, after the hint timer, a window of its own in the
// tooltip's colours shows the name's value; moving on hides it, a failed watch shows none.
TEST_F(MainFormDebugTest, TheValueHintShowsInItsOwnWindowAndHidesWhenTheMouseMovesOn)
{
    attach();
    TChildForm* window = activeWindow();
    QsciScintilla& editor = *window->SynEdit;
    script->replies["$v(\"dbg\",1006,\"77\",\"y\")"] = "0";
    script->replies["dbg"] = "2";
    const long position = editor.positionFromLineIndex(2, 8); // the y of "START s y=2"
    const QPoint overY(static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION,
                                                             0UL, position)) +
                           2,
                       static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION,
                                                             0UL, position)) +
                           3);
    auto moveTo = [&](const QPoint& point) {
        QMouseEvent move(QEvent::MouseMove, point, editor.viewport()->mapToGlobal(point),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &move);
    };

    moveTo(overY);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->HintWindow != nullptr; }, 5000));
    auto* hint = qobject_cast<QLabel*>(window->HintWindow);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), " y = \"2\" "); // the value as an M string literal
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->windowFlags().testFlag(Qt::ToolTip));
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(hint->pos(), editor.viewport()->mapToGlobal(overY + QPoint(14, 14)));
    EXPECT_EQ(script->count("R $v(\"dbg\",1006,\"77\",\"y\")"), 1);

    moveTo(overY + QPoint(6, -6)); // still within 6 pixels
    EXPECT_EQ(window->HintWindow, hint);
    moveTo(overY + QPoint(7, 0));
    EXPECT_EQ(window->HintWindow, nullptr);
    EXPECT_TRUE(window->HintTimer->isActive());

    // A watch that fails shows no hint.
    script->replies["dbgerr"] = "<UNDEFINED>";
    moveTo(overY);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->HintTimer->isActive(); }, 5000));
    EXPECT_EQ(window->HintWindow, nullptr);
    EXPECT_EQ(script->count("R $v(\"dbg\",1006,\"77\",\"y\")"), 2);

    // Leaving the editor hides a shown hint and stops the timer.
    script->replies.erase("dbgerr");
    moveTo(overY + QPoint(20, 0));
    moveTo(overY);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->HintWindow != nullptr; }, 5000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(editor.viewport(), &leave);
    EXPECT_EQ(window->HintWindow, nullptr);
    EXPECT_FALSE(window->HintTimer->isActive());
}

namespace {

const QString LostConnection = "Connect does not exist.";

} // namespace

// The connection breaks while a job is paused under the debugger (the server went away):
// every command of the debugger's views that asks the server, and a label reference into
// a routine not yet open, ends in one error box; the program goes on, and an editor
// window's unsaved text with it.
TEST_F(MainFormDebugTest, WindowCommandsEndInAnErrorBoxWhenTheConnectionIsGone)
{
    form->miNewClick();
    TChildForm* unsaved = activeWindow();
    ASSERT_NE(unsaved, nullptr);
    unsaved->SynEdit->setText("UNS ; typed, never saved\n q\n");
    const std::vector<std::string> typed = unsaved->Lines();
    attach();
    TChildForm* source = activeWindow();
    ASSERT_NE(source, unsaved);
    command("miViewWatches")->trigger();
    command("miViewBreakpoints")->trigger();
    ASSERT_TRUE(form->WatchesForm && form->BreakpointsForm);
    form->Debugger->AddWatch({"x", "", "", TWatchViewStyle::AsIs});
    for (int line : {3, 5})
        form->Debugger->ToggleBreakpoint("", "DBGT", line);
    QTreeWidget* watches = form->WatchesForm->lwWatches;
    QTreeWidget* breakpoints = form->BreakpointsForm->lwBreakpoints;
    form->WatchesForm->RunDialog = [](TWatchEditForm& dialog) {
        dialog.edtExpression->setText("y");
        return true;
    };

    // The debugger's requests now go to the server, which is gone.
    form->SetAccess(formRecorder.get());
    form->Connection().SetActive(false);
    boxes.clear();

    struct Case
    {
        const char* name;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"Watch List: Add", [&] { form->WatchesForm->miAdd->trigger(); }},
        {"Watch List: Edit",
         [&] {
             watches->setCurrentItem(watches->topLevelItem(0));
             form->WatchesForm->miEdit->trigger();
         }},
        {"Breakpoint List: Delete",
         [&] {
             breakpoints->setCurrentItem(breakpoints->topLevelItem(0));
             form->BreakpointsForm->miDelete->trigger();
         }},
        {"Breakpoint List: Delete All", [&] { form->BreakpointsForm->miDeleteAll->trigger(); }},
        {"editor: Go to a label of another routine",
         [&] {
             source->LabelReference = "START^OTHER";
             source->GoToLabel1->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        c.command();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.calls()[0].text, LostConnection);
        EXPECT_EQ(boxes.calls()[0].icon, QMessageBox::Critical);
        ASSERT_TRUE(form->ChildForms().contains(unsaved));
        EXPECT_EQ(unsaved->Lines(), typed);
        EXPECT_TRUE(unsaved->Modified());
    }
    // What a failed evaluation leaves is not mistaken for a value.
    EXPECT_EQ(watches->topLevelItem(0)->text(1), "Process is not accessible.");
}

// A job running under the debugger, then the connection is gone: the poll fails once, says
// so once, and waits for the user instead of failing again every 50 ms.
TEST_F(MainFormDebugTest, APollThatFailsIsShownOnceAndNotRepeated)
{
    attach();
    script->replies["$v(\"dbg\",1010,\"77\")"] = "0";
    command("miRun")->trigger();
    ASSERT_EQ(form->Debugger->State, dsRunning);
    form->SetAccess(formRecorder.get());
    form->Connection().SetActive(false);
    boxes.clear();
    runEventLoop(600);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, LostConnection);
    EXPECT_FALSE(form->DebugWait->isActive());
}

// The job belongs to the connection: Reconnect lets it go first (told while the connection
// works, on this side alone when it does not), and so does Exit, also when a question on
// the way withdraws the Exit. Afterwards no command of a session is offered and the views
// show no job.
TEST_F(MainFormDebugTest, ReconnectAndExitLetTheDebuggedJobGoFirst)
{
    struct Case
    {
        const char* name;
        bool connectionLost;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"Reconnect", false, [&] { reconnect(*form, sharedServer()); }},
        {"Reconnect after the connection was lost", true,
         [&] { reconnect(*form, sharedServer()); }},
        {"Exit, withdrawn at the question about unsaved text", false,
         [&] {
             form->miNewClick();
             activeWindow()->SynEdit->setText("NEW ; unsaved\n");
             boxes.answer(QMessageBox::Cancel);
             form->miExit->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attach();
        // Not attached again by the connection check that follows a Reconnect.
        form->StartDebugProcess.clear();
        if (c.connectionLost)
            form->Connection().SetActive(false);
        script->requests.clear();
        boxes.clear();
        c.command();
        EXPECT_EQ(form->Debugger->State, dsDetached);
        EXPECT_EQ(script->count("R $v(\"dbg\",1002,\"77\")"), c.connectionLost ? 0 : 1);
        for (const char* name : {"miRun", "miStepOver", "miStepInto", "miPause", "miDetach"})
            EXPECT_FALSE(command(name)->isEnabled()) << name;
        ASSERT_TRUE(form->StackForm);
        ASSERT_EQ(form->StackForm->lwStack->topLevelItemCount(), 1);
        EXPECT_EQ(form->StackForm->lwStack->topLevelItem(0)->text(1), "Process is not accessible");
        EXPECT_TRUE(form->isVisible());
        for (const auto& call : boxes.calls())
            EXPECT_NE(call.text, LostConnection);
        for (TChildForm* window : form->ChildForms())
            window->SetModified(false);
    }
}

// Waiting for the next job to attach, the connection breaks: the waiting dialog closes,
// the error is shown once, and no session begins.
TEST_F(MainFormDebugTest, TheWaitForTheNextJobEndsInAnErrorBoxWhenTheConnectionIsGone)
{
    ModalScript dialogs;
    dialogs.expect("AttachForm", [](QDialog* dialog) {
        auto* attach = static_cast<TAttachForm*>(dialog);
        attach->rbAttachNextRun->click();
        attach->btnOkClick();
    });
    dialogs.expect("AttachWaitForm", [this](QDialog* dialog) {
        // Still waiting: nothing caught yet.
        QTest::qWait(150);
        ASSERT_TRUE(dialog->isVisible());
        form->SetAccess(formRecorder.get());
        form->Connection().SetActive(false);
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 3000));
    });
    command("miAttach")->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, LostConnection);
    EXPECT_EQ(form->Debugger->State, dsDetached);
    EXPECT_TRUE(form->isVisible());
}
