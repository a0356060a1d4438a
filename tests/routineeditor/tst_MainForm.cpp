// The Routine Editor's main window end to end against a real oskrad with SAMPLES: opening,
// editing, saving and reopening each routine type with the exact requests, the change
// check, Reload, Save As, invalid names, Close All, the recently-used list, Other Source,
// label navigation and Reconnect after a server restart. Offscreen; dialogs are driven by
// the harness, message boxes answered through the platform's seam.
#include "tests/routineeditor/MainFormFixture.h"

#include "platform/ByteText.h"
#include "platform/DropDownComboBox.h"
#include "platform/RecentlyUsedList.h"
#include "routineeditor/RoutineStorage.h"
#include "routineeditor/SetupEditor.h"
#include "savedconnections/DatabaseLoginDialog.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using oskra::platform::toQString;

namespace {

std::string node(const std::string& name, const std::string& type, const std::string& rest = "")
{
    return "^|\"SAMPLES\"|" + RoutineGlobal(type) + "(\"" + name + "\"" + rest + ")";
}

} // namespace

TEST_F(MainFormTest, OpensEditsSavesAndReopensEachType)
{
    for (const char* typeText : {"INT", "MAC", "INC"}) {
        const std::string type = typeText;
        putRoutine("EDT", type, {"EDT ; first", " q"});
        formRecorder->requests.clear();
        TChildForm* window = openRoutine("EDT", type);
        ASSERT_NE(window, nullptr) << type;
        const std::string start = "^|\"SAMPLES\"|" + RoutineGlobal(type) + "(\"EDT\"";
        const std::vector<std::string> opened = {
            "R $d(" + start + "))",
            "T s i=0 f  s i=$o(" + start + ",i)) q:i=\"\"  w " + start + ",i),!",
            "R $g(" + start + ",0))",
        };
        EXPECT_EQ(formRecorder->requests, opened) << type;
        EXPECT_EQ(window->Lines(), (std::vector<std::string>{"EDT ; first", " q"}));
        EXPECT_FALSE(window->Modified());
        EXPECT_FALSE(window->ReadOnly());
        EXPECT_EQ(window->Lexer->highlighter(),
                  type == "INT" ? static_cast<TSynCustomHighlighter*>(window->SynMumps.get())
                                : window->SynMumpsMAC.get());

        // Edit: a new empty line and a new last line, then Save.
        window->SynEdit->setCursorPosition(1, 0);
        window->SynEdit->insert("\n");
        window->SynEdit->append(" w 1\n");
        EXPECT_TRUE(window->Modified());
        window->SynEdit->setFocus();
        formRecorder->requests.clear();
        form->miSave->trigger();
        EXPECT_FALSE(window->Modified()) << type;
        const std::vector<std::string> saved = {
            "K " + node("EDT", type),  "W " + start + ",1)=EDT ; first",
            "W " + start + ",2)= ",    "W " + start + ",3)= q",
            "W " + start + ",4)= w 1", "W " + node("EDT", type) + "=4,18",
            "X s " + start + ",0)=$h", "R $g(" + start + ",0))",
        };
        EXPECT_EQ(formRecorder->requests, saved) << type;
        EXPECT_EQ(connect.Read(node("EDT", type, ",2")), " ");
        EXPECT_EQ(connect.Read(node("EDT", type)), "4,18");

        // Reopen in a fresh window: the empty line reads back empty.
        window->SubWindow()->close();
        QApplication::processEvents();
        TChildForm* again = openRoutine("EDT", type);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Lines(), (std::vector<std::string>{"EDT ; first", "", " q", " w 1"}));
        again->SubWindow()->close();
        QApplication::processEvents();
    }
}

TEST_F(MainFormTest, SaveWritesANewStamp)
{
    putRoutine("STAMP", "INT", {"STAMP q"});
    TChildForm* window = openRoutine("STAMP", "INT");
    ASSERT_NE(window, nullptr);
    connect.Write("^ROUTINE(\"STAMP\",0)", "1,1");
    window->TimeStamp = "1,1";
    window->SynEdit->append(" q\n");
    window->SynEdit->setFocus();
    form->miSave->trigger();
    EXPECT_NE(window->TimeStamp, "1,1");
    EXPECT_GT(StampDayCount(window->TimeStamp), 1);
    EXPECT_EQ(window->TimeStamp, connect.Read("^ROUTINE(\"STAMP\",0)"));
}

TEST_F(MainFormTest, AnotherSessionsChangeAsksAndReloads)
{
    putRoutine("CHG", "INT", {"CHG ; one"});
    TChildForm* window = openRoutine("CHG", "INT");
    ASSERT_NE(window, nullptr);
    // A second session stores a new text with a later stamp.
    putRoutine("CHG", "INT", {"CHG ; two", " q"});
    connect.Execute("s ^ROUTINE(\"CHG\",0)=($p($h,\",\")+1)_\",1\"");
    const std::string newStamp = connect.Read("^ROUTINE(\"CHG\",0)");
    {
        MessageBoxScript boxes;
        boxes.answer(QMessageBox::Yes);
        form->CheckUpdateTimer();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.calls()[0].text.toStdString(),
                  "Routine CHG.INT has been changed.\nReload from database?");
        EXPECT_EQ(boxes.calls()[0].icon, QMessageBox::Question);
    }
    EXPECT_EQ(window->Lines(), (std::vector<std::string>{"CHG ; two", " q"}));
    EXPECT_EQ(window->TimeStamp, newStamp);
    {
        // Nothing changed since: no question.
        MessageBoxScript boxes;
        form->CheckUpdateTimer();
        EXPECT_EQ(boxes.count(), 0);
    }
    // No keeps the text and asks no more about that stamp.
    connect.Execute("s ^ROUTINE(\"CHG\",0)=($p($h,\",\")+2)_\",1\"");
    {
        MessageBoxScript boxes;
        boxes.answer(QMessageBox::No);
        form->CheckUpdateTimer();
        form->CheckUpdateTimer();
        EXPECT_EQ(boxes.count(), 1);
    }
    // A stamp whose day count is zero never asks.
    connect.Write("^ROUTINE(\"CHG\",0)", "0,5");
    MessageBoxScript boxes;
    form->CheckUpdateTimer();
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(MainFormTest, ReloadReplacesTheTextWithoutAsking)
{
    putRoutine("RLD", "INT", {"RLD ; one"});
    TChildForm* window = openRoutine("RLD", "INT");
    ASSERT_NE(window, nullptr);
    window->SynEdit->append(" w 2\n");
    putRoutine("RLD", "INT", {"RLD ; two"});
    MessageBoxScript boxes;
    form->sbReload->click();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(window->Lines(), std::vector<std::string>{"RLD ; two"});
    EXPECT_FALSE(window->Modified());
}

TEST_F(MainFormTest, SaveAsToAnExistingNameAsks)
{
    putRoutine("SASRC", "INT", {"SASRC q"});
    putRoutine("SATGT", "INT", {"SATGT ; keep"});
    TChildForm* window = openRoutine("SASRC", "INT");
    ASSERT_NE(window, nullptr);
    {
        MessageBoxScript boxes;
        boxes.answer(QMessageBox::No);
        boxes.answer(QMessageBox::Cancel);
        ModalScript dialogs;
        dialogs.expect("SaveRoutineForm", chooseRoutine("SATGT", "INT"));
        dialogs.expect("SaveRoutineForm", chooseRoutine("SATGT", "INT"));
        form->miSaveAs->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.calls()[0].text.toStdString(),
                  "Routine \"SATGT.INT\" already exists. Overwrite?");
    }
    // No showed the dialog again; Cancel left the window and the server alone.
    EXPECT_EQ(window->RoutineName, "SASRC");
    EXPECT_EQ(connect.Read("^ROUTINE(\"SATGT\",1)"), "SATGT ; keep");

    MessageBoxScript yes;
    yes.answer(QMessageBox::Yes);
    ModalScript again;
    again.expect("SaveRoutineForm", chooseRoutine("SATGT", "INT"));
    form->miSaveAs->trigger();
    EXPECT_EQ(window->RoutineName, "SATGT");
    EXPECT_EQ(connect.Read("^ROUTINE(\"SATGT\",1)"), "SASRC q");
}

TEST_F(MainFormTest, InvalidNamesAreRefusedWithoutARequest)
{
    form->miNew->trigger();
    TChildForm* window = form->ActiveChild();
    ASSERT_NE(window, nullptr);
    window->SynEdit->setText("X q\n");
    MessageBoxScript boxes;
    ModalScript dialogs;
    for (const QString& bad : {QString("A_B"), QString(" ABC"), QString(33, 'Q')})
        dialogs.expect("SaveRoutineForm", chooseRoutine(bad, "INT"));
    dialogs.expect("SaveRoutineForm", cancelDialog);
    formRecorder->requests.clear();
    window->SynEdit->setFocus();
    form->miSave->trigger();
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.calls()[0].text.toStdString(), "\"A_B\"\n\n is not valid routine name.");
    EXPECT_EQ(boxes.calls()[0].icon, QMessageBox::Critical);
    // Only the dialog's own listing went to the server.
    for (const std::string& request : formRecorder->requests)
        EXPECT_EQ(request.rfind("L ", 0), 0u) << request;
    EXPECT_TRUE(window->RoutineName.empty());

    // A namespace holding a quote is never spliced into M either.
    formRecorder->requests.clear();
    EXPECT_THROW(form->OpenRoutine("ABC", "INT", "SAM\"PLES"), ERoutineRefused);
    EXPECT_TRUE(formRecorder->requests.empty());
}

TEST_F(MainFormTest, CloseAllWithOneModifiedWindowAsksOnce)
{
    putRoutine("CLA", "INT", {"CLA q"});
    putRoutine("CLB", "INT", {"CLB q"});
    openRoutine("CLA", "INT");
    TChildForm* modified = openRoutine("CLB", "INT");
    ASSERT_NE(modified, nullptr);
    modified->SynEdit->append(" w 1\n");
    MessageBoxScript boxes;
    boxes.answer(QMessageBox::No);
    EXPECT_TRUE(form->miCloseAllClick());
    QApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text.toStdString(), "Routine text has been changed. Save routine?");
    EXPECT_TRUE(form->ChildForms().isEmpty());
    EXPECT_EQ(connect.Read("^ROUTINE(\"CLB\")"), "1,5");
    // Both names went to the recently-used list, the last closed first.
    EXPECT_EQ(form->MRUManager->entries().mid(0, 2), (QStringList{"CLB.INT", "CLA.INT"}));
}

TEST_F(MainFormTest, CancelOnCloseAllKeepsTheWindowAndWithdrawsExit)
{
    putRoutine("CLC", "INT", {"CLC q"});
    TChildForm* window = openRoutine("CLC", "INT");
    ASSERT_NE(window, nullptr);
    window->SynEdit->append(" w 1\n");
    MessageBoxScript boxes;
    boxes.answer(QMessageBox::Cancel);
    form->CloseAllowed = 1;
    EXPECT_FALSE(form->miCloseAllClick());
    EXPECT_EQ(form->CloseAllowed, 0);
    EXPECT_EQ(form->ChildForms().size(), 1);
}

TEST_F(MainFormTest, RecentlyUsedEntriesReopenAndSurviveTheProgram)
{
    putRoutine("MRUA", "MAC", {"MRUA q"});
    TChildForm* window = openRoutine("MRUA", "MAC");
    ASSERT_NE(window, nullptr);
    window->SubWindow()->close();
    QApplication::processEvents();
    EXPECT_EQ(form->MRUManager->entries().value(0), "MRUA.MAC");
    form->close();
    form->SetAccess(nullptr);
    form.reset();

    // A new program reads the list back and opens the entry with its type.
    form = startForm();
    EXPECT_EQ(form->MRUManager->entries().value(0), "MRUA.MAC");
    form->MRUManagerClick("MRUA.MAC");
    TChildForm* reopened = form->ActiveChild();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->RoutineName, "MRUA");
    EXPECT_EQ(reopened->RoutineType, "MAC");
    EXPECT_FALSE(form->MRUManager->entries().contains("MRUA.MAC"));
    EXPECT_EQ(form->LastRoutineType, "MAC");

    // An entry whose routine is gone offers to create it.
    MessageBoxScript boxes;
    boxes.answer(QMessageBox::Yes);
    form->MRUManagerClick("MRUGONE");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text.toStdString(),
              "\"MRUGONE.INT\" does not exist on server.\nCreate new routine text?");
    ASSERT_NE(form->ActiveChild(), nullptr);
    EXPECT_EQ(form->ActiveChild()->RoutineName, "MRUGONE");
    EXPECT_TRUE(form->ActiveChild()->Modified());
}

TEST_F(MainFormTest, OtherSourceSwitchesBetweenMacAndInt)
{
    putRoutine("PAIR", "MAC", {"PAIR ; macro source"});
    putRoutine("PAIR", "INT", {"PAIR ; compiled"});
    TChildForm* mac = openRoutine("PAIR", "MAC");
    ASSERT_NE(mac, nullptr);
    form->miViewOther->trigger();
    TChildForm* routine = form->ActiveChild();
    ASSERT_NE(routine, nullptr);
    EXPECT_EQ(routine->RoutineType, "INT");
    EXPECT_EQ(routine->Lines(), std::vector<std::string>{"PAIR ; compiled"});
    form->miViewOther->trigger();
    EXPECT_EQ(form->ActiveChild(), mac);
    EXPECT_EQ(form->ChildForms().size(), 2);

    // INC has no other source; an INT without a MAC opens nothing.
    putRoutine("LONE", "INT", {"LONE q"});
    openRoutine("LONE", "INT");
    form->miViewOther->trigger();
    EXPECT_EQ(form->ActiveChild()->RoutineName, "LONE");
    EXPECT_EQ(form->ChildForms().size(), 3);
}

TEST_F(MainFormTest, LabelBoxGoesToLabelPlusOffset)
{
    putRoutine("LBLS", "INT",
               {"LBLS ; top", " q", "ALPHA ; a", " s x=1", " s x=2", " q", "BETA q"});
    TChildForm* window = openRoutine("LBLS", "INT");
    ASSERT_NE(window, nullptr);
    form->cbLabelDropDown();
    QStringList labels;
    for (int i = 0; i < form->cbLabel->count(); ++i)
        labels << form->cbLabel->itemText(i);
    EXPECT_EQ(labels, (QStringList{"ALPHA", "BETA", "LBLS"}));
    const struct
    {
        const char* text;
        int line;
    } cases[] = {{"ALPHA+2", 4}, {"BETA", 6}, {"+2", 1}, {"ALPHA + 1", 3}};
    for (const auto& c : cases) {
        form->cbLabel->setEditText(c.text);
        QTest::keyClick(form->cbLabel->lineEdit(), Qt::Key_Return);
        int line = -1;
        int index = -1;
        window->SynEdit->getCursorPosition(&line, &index);
        EXPECT_EQ(line, c.line) << c.text;
    }
    // An unknown label leaves the caret where it is.
    form->cbLabel->setEditText("NOPE");
    QTest::keyClick(form->cbLabel->lineEdit(), Qt::Key_Return);
    int line = -1;
    int index = -1;
    window->SynEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
}

TEST_F(MainFormTest, RightClickOffersTheLabelReferenceAndGoesThere)
{
    putRoutine("NAVT", "INT",
               {"NAVT ; target", " q", "LBL ; here", " s a=1", " s a=2", " s a=3", " q"});
    putRoutine("NAVS", "INT", {"NAVS d LBL+3^NAVT", " q"});
    TChildForm* source = openRoutine("NAVS", "INT");
    ASSERT_NE(source, nullptr);
    QsciScintilla& editor = *source->SynEdit;
    const int position = editor.positionFromLineIndex(0, 9);
    const int x = static_cast<int>(
        editor.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0L, long(position)));
    const int y = static_cast<int>(
        editor.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0L, long(position)));
    source->SynEditMouseDown(Qt::RightButton, QPoint(x + 2, y + 2));
    EXPECT_EQ(source->LabelReference, "LBL+3^NAVT");
    EXPECT_TRUE(source->GoToLabel1->isVisible());
    EXPECT_EQ(source->GoToLabel1->text(), "Go to 'LBL+3^NAVT' as Label");
    source->GoToLabel1->trigger();
    TChildForm* target = form->ActiveChild();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->RoutineName, "NAVT");
    int line = -1;
    int index = -1;
    target->SynEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 5);
    // A left click changes nothing; a click on a blank hides the item.
    source->SynEditMouseDown(Qt::LeftButton, QPoint(x + 2, y + 2));
    EXPECT_TRUE(source->GoToLabel1->isVisible());
    const int blank = editor.positionFromLineIndex(0, 4);
    source->SynEditMouseDown(Qt::RightButton,
                             QPoint(static_cast<int>(editor.SendScintilla(
                                        QsciScintilla::SCI_POINTXFROMPOSITION, 0L, long(blank))) +
                                        2,
                                    y + 2));
    EXPECT_FALSE(source->GoToLabel1->isVisible());
    EXPECT_TRUE(source->LabelReference.isEmpty());
}

TEST_F(MainFormTest, OpenDialogOpensSeveralAndOffersToCreate)
{
    putRoutine("OPA", "INT", {"OPA q"});
    putRoutine("OPB", "INT", {"OPB q"});
    MessageBoxScript boxes;
    boxes.answer(QMessageBox::Cancel);
    ModalScript dialogs;
    dialogs.expect("OpenRoutineForm", chooseRoutine("OPA,OPGONE,OPB", "INT"));
    form->miOpen->trigger();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text.toStdString(),
              "\"OPGONE.INT\" does not exist on server.\nCreate new routine text?");
    // Cancel on the question left the third unopened.
    ASSERT_EQ(form->ChildForms().size(), 1);
    EXPECT_EQ(form->ChildForms()[0]->RoutineName, "OPA");
}

TEST_F(MainFormTest, ListDialogFiltersByMaskAndKeepsHistory)
{
    putRoutine("MASKA1", "INT", {"MASKA1 q"});
    putRoutine("MASKA2", "INT", {"MASKA2 q"});
    putRoutine("MASKB1", "INT", {"MASKB1 q"});
    ModalScript dialogs;
    QStringList listed;
    dialogs.expect("OpenRoutineForm", [&listed](QDialog* dialog) {
        auto* open = static_cast<TRoutinesForm*>(dialog);
        open->cbName->setEditText("MASKA*");
        open->btnOK->click();
        // The dialog stays open, listing the names that match.
        for (int i = 0; i < open->lwNames->count(); ++i)
            listed << open->lwNames->item(i)->text();
        open->btnCancel->click();
    });
    form->miOpen->trigger();
    EXPECT_EQ(listed, (QStringList{"MASKA1", "MASKA2"}));
    EXPECT_EQ(oskra::routineeditor::openSaveKey().readStringList("cbName.Items").value(0),
              "MASKA*");
}

TEST_F(MainFormTest, WindowOfAnotherNamespaceIsReadOnlyAndCaptioned)
{
    putRoutine("NSR", "INT", {"NSR q"});
    form->Connection().Execute("zn \"USER\"");
    form->Connection().NameSpace = "USER";
    TChildForm* window = form->OpenRoutine("NSR", "INT", "SAMPLES");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->ReadOnly());
    form->AppIdle();
    EXPECT_EQ(window->SubWindow()->windowTitle(), "|\"SAMPLES\"|NSR.INT");
    formRecorder->requests.clear();
    form->miSave->trigger();
    EXPECT_TRUE(formRecorder->requests.empty());
}

TEST_F(MainFormTest, ReconnectsAfterTheServerRestarted)
{
    putRoutine("RECO", "INT", {"RECO q"});
    OskradServer& server = sharedServer();
    server.stop();
    ASSERT_TRUE(server.start());
    reconnect(*form, server);
    ASSERT_TRUE(form->Connection().GetActive());
    EXPECT_EQ(form->windowTitle().toStdString(), "Oskra Routine Editor @ 127.0.0.1 : SAMPLES");
    TChildForm* window = openRoutine("RECO", "INT");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Lines(), std::vector<std::string>{"RECO q"});
}

namespace {

// How a server fails a Save in the middle: what the user is asked and told, and how
// the server comes back for the Reconnect.
struct SaveFaultCase
{
    const char* name;
    const char* routine;
    // Starts the fault on a paused server while the Save waits; sets the question
    // box's answers first.
    std::function<void(OskradServer&, MessageBoxScript&)> strike;
    std::vector<std::string> errors; // the error shown is one of these
    std::function<bool(OskradServer&)> recover;
};

std::string shownText(const MessageBoxScript& boxes, int index)
{
    return boxes.calls()[index].text.toStdString();
}

} // namespace

// The server fails while a Save waits for its answer: the error is shown, the text
// stays (also through a Reconnect cancelled while the server is away), and after the
// server is back Reconnect keeps the window, whose Save then stores the text. Killed:
// the reset; killed before the Save was sent (a slow start on a loaded machine): the
// connection is already gone. Stalled: after each silent TimeOut the user is asked,
// and "No" gives up with the time-out error.
TEST_F(MainFormTest, UnsavedTextOutlivesAServerFailingInTheMiddleOfASave)
{
    const SaveFaultCase cases[] = {
        // The stalled case first: the killed one ends the fixture's own session.
        {"stalled",
         "FAULTS",
         [](OskradServer&, MessageBoxScript& boxes) {
             boxes.answer(QMessageBox::Yes); // one more wait, then give up
             boxes.answer(QMessageBox::No);
         },
         {"Windows socket error. Code 10060: Connection timed out."},
         [](OskradServer& server) { return server.resume(); }},
        {"killed",
         "FAULTK",
         [](OskradServer& server, MessageBoxScript&) {
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             server.kill();
         },
         {"Windows socket error. Code 10054: Connection reset by peer.", "Connect does not exist."},
         [](OskradServer& server) { return server.start(); }},
    };
    for (const SaveFaultCase& test : cases) {
        SCOPED_TRACE(test.name);
        const bool stalled = std::string(test.name) == "stalled";
        putRoutine(test.routine, "INT", {std::string(test.routine) + " ; saved", " q"});
        TChildForm* window = openRoutine(test.routine, "INT");
        ASSERT_NE(window, nullptr);
        window->SynEdit->append(" w \"unsaved\"\n");
        const std::vector<std::string> edited = window->Lines();
        ASSERT_TRUE(window->Modified());

        OskradServer& server = sharedServer();
        form->Connection().SetTimeOutMilliseconds(stalled ? 200 : 10000);
        MessageBoxScript boxes;
        ASSERT_TRUE(server.pause());
        std::thread fault([&] { test.strike(server, boxes); });
        if (stalled)
            fault.join(); // the answers are set before the Save starts
        form->miSave->trigger();
        if (fault.joinable())
            fault.join();
        const int questions = stalled ? 2 : 0;
        ASSERT_EQ(boxes.count(), questions + 1);
        for (int i = 0; i < questions; ++i) {
            EXPECT_EQ(boxes.calls()[i].caption, form->windowTitle());
            EXPECT_EQ(shownText(boxes, i),
                      "The server has not answered for 1 second.\nKeep waiting?");
            EXPECT_EQ(boxes.calls()[i].buttons, QMessageBox::Yes | QMessageBox::No);
        }
        const std::string error = shownText(boxes, questions);
        EXPECT_NE(std::find(test.errors.begin(), test.errors.end(), error), test.errors.end())
            << error;
        EXPECT_FALSE(form->Connection().GetActive());
        EXPECT_EQ(form->Connection().GetBlockedDepth(), 0);
        EXPECT_TRUE(window->Modified());
        EXPECT_EQ(window->Lines(), edited);

        // Cancel in the connect dialog would end the program: with unsaved text it stays,
        // unconnected, and the window with it.
        cancelReconnect(*form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->Connection().GetActive());
        ASSERT_TRUE(form->ChildForms().contains(window));
        EXPECT_TRUE(window->Modified());
        EXPECT_EQ(window->Lines(), edited);

        ASSERT_TRUE(test.recover(server));
        form->Connection().SetTimeOutMilliseconds(10000);
        reconnect(*form, server);
        ASSERT_TRUE(form->Connection().GetActive());
        ASSERT_TRUE(form->ChildForms().contains(window));
        EXPECT_EQ(window->Lines(), edited);
        EXPECT_TRUE(window->Modified());

        form->miSave->trigger();
        EXPECT_FALSE(window->Modified());
        EXPECT_EQ(boxes.count(), questions + 1);
        oskra::connection::TOskConnect check;
        check.SetHost("127.0.0.1");
        check.SetServerPort(server.port());
        check.NameSpace = "SAMPLES";
        check.SetActive(true);
        EXPECT_EQ(check.Read(node(test.routine, "INT", ",3")), " w \"unsaved\"");
    }
}

TEST_F(MainFormTest, StatusBarShowsCaretAndModeOfTheActiveWindow)
{
    putRoutine("STAT", "INT", {"STAT ; status", " q"});
    TChildForm* window = openRoutine("STAT", "INT");
    ASSERT_NE(window, nullptr);
    window->SynEdit->setCursorPosition(1, 1);
    window->SynEdit->append(" w 1\n");
    runEventLoop(50);
    EXPECT_EQ(form->StatusPanels[0]->text().toStdString(), "2 : 2");
    EXPECT_EQ(form->StatusPanels[1]->text().toStdString(), "Insert");
    EXPECT_EQ(window->SubWindow()->windowTitle().toStdString(), "STAT.INT *");
    window->SetReadOnly(true);
    runEventLoop(50);
    EXPECT_EQ(form->StatusPanels[1]->text().toStdString(), "Read only");
}

TEST_F(MainFormTest, OptionsReachTheOpenWindowsAtOnceAndCancelLeavesThem)
{
    putRoutine("OPTW", "INT", {"OPTW ; options", " q"});
    TChildForm* window = openRoutine("OPTW", "INT");
    ASSERT_NE(window, nullptr);
    const int tabBefore = window->SynEdit->tabWidth();
    const std::uint32_t commentBefore = window->SynMumps->attributeByName("Comment")->foreground;

    // Cancel after changing the tab size and a colour: the window keeps what it had.
    {
        ModalScript script;
        script.expect("OptionsForm", [](QDialog* dialog) {
            dialog->findChild<QSpinBox*>("edTabSize")->setValue(7);
            dialog->findChild<QCheckBox*>("cbLineNumbers")->setChecked(true);
            dialog->reject();
        });
        form->miOptions->trigger();
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_EQ(window->SynEdit->tabWidth(), tabBefore);
    EXPECT_EQ(window->SynEdit->marginWidth(LineNumberMargin), 0);

    // OK: the same changes reach the open window, its highlighters and the store.
    {
        ModalScript script;
        script.expect("OptionsForm", [](QDialog* dialog) {
            dialog->findChild<QSpinBox*>("edTabSize")->setValue(7);
            dialog->findChild<QCheckBox*>("cbLineNumbers")->setChecked(true);
            dialog->findChild<QCheckBox*>("cbBold")->setChecked(true); // "Comment", the first
            dialog->accept();
        });
        form->miOptions->trigger();
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_EQ(window->SynEdit->tabWidth(), 7);
    EXPECT_GT(window->SynEdit->marginWidth(LineNumberMargin), 0);
    EXPECT_EQ(window->SynMumps->attributeByName("Comment")->style & HighlighterAttribute::fsBold,
              HighlighterAttribute::fsBold);
    EXPECT_EQ(window->SynMumpsMAC->attributeByName("Comment")->style & HighlighterAttribute::fsBold,
              HighlighterAttribute::fsBold);
    EXPECT_EQ(window->SynMumps->attributeByName("Comment")->foreground, commentBefore);
    EXPECT_EQ(routineEditorKey().readInteger("TabSize", 0), 7);
}

// With the workstation login on, the start options wait for the login, however long its
// dialog stays open: "-name" opens its routine and "-debug" asks about its job only once
// the server lets the editor's requests through, and a refusal is not taken for an attach.
TEST_F(MainFormTest, StartOptionsWaitForTheWorkstationLogin)
{
    OskradServer server;
    ASSERT_TRUE(server.setPassword("ann", "pass-1"));
    ASSERT_TRUE(server.start()) << server.errorText().toStdString();
    struct Case
    {
        const char* name;
        QStringList options;
        std::function<void(TMainForm&, const MessageBoxScript&)> check;
    };
    const Case cases[] = {
        {"-name",
         {"-name", "SHAPES.MAC"},
         [](TMainForm& window, const MessageBoxScript& boxes) {
             EXPECT_EQ(boxes.count(), 0);
             TChildForm* opened = window.ActiveChild();
             ASSERT_NE(opened, nullptr);
             EXPECT_EQ(opened->RoutineEntry(), "SHAPES.MAC");
             EXPECT_EQ(opened->Lines().at(1), "SHAPES ; areas of simple shapes");
         }},
        {"-debug",
         {"-debug", "999999"},
         [](TMainForm& window, const MessageBoxScript& boxes) {
             ASSERT_EQ(boxes.count(), 1);
             EXPECT_EQ(boxes.calls()[0].text, "The process number 999999 already is terminated.");
             EXPECT_EQ(window.Debugger->State, oskra::debugger::dsDetached);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxScript boxes;
        ModalScript dialogs;
        dialogs.expect("DatabaseLoginDialog", [](QDialog* dialog) {
            auto* login = static_cast<oskra::savedconnections::DatabaseLoginDialog*>(dialog);
            login->edtUserName->setText("ann");
            login->edtPassword->setText("pass-1");
            // A user takes longer than the connection check's 200 ms to type.
            QTest::qWait(600);
            login->btnOK->click();
        });
        TMainForm window;
        QStringList arguments{"-host",     "127.0.0.1", "-port", QString::number(server.port()),
                              "-database", "SAMPLES"};
        ASSERT_TRUE(StartRoutineEditor(window, arguments << c.options));
        EXPECT_EQ(dialogs.pending(), 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.ConnectTimer->isActive(); }, 10000));
        c.check(window, boxes);
        for (TChildForm* child : window.ChildForms())
            child->SetModified(false);
        window.close();
    }
}

// The main window comes back where it was and as large as it was when it last closed.
TEST(MainWindowPlacementTest, TheWindowComesBackWhereItLastClosed)
{
    IsolatedSettings settings;
    struct Case
    {
        const char* name;
        QRect geometry;
        bool maximized;
    };
    const Case cases[] = {
        {"placed and sized", QRect(140, 90, 900, 640), false},
        {"maximized", QRect(60, 50, 700, 500), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TMainForm first;
            first.setGeometry(c.geometry);
            first.show();
            if (c.maximized)
                first.showMaximized();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
            first.close();
        }
        TMainForm second;
        second.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
        EXPECT_EQ(second.isMaximized(), c.maximized);
        if (!c.maximized) {
            EXPECT_EQ(second.geometry(), c.geometry);
        }
        EXPECT_TRUE(second.ToolBar->isVisible());
        second.close();
    }
}
