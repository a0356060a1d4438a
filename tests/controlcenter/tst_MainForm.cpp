// The Control Center's main window against a real oskrad: the tree after connecting,
// selection and double-clicks, the stored view styles and mask lists, Delete only from a
// list, Reconnect, a database the server does not know, and Restart Server.
#include "tests/controlcenter/MainFormFixture.h"
#include "tests/harness/MessageBoxScript.h"

#include "controlcenter/DatabaseNames.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/ObjectListView.h"
#include "controlcenter/monitor/MonitorPages.h"
#include "platform/Settings.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using oskra::platform::SettingsKey;

// A payload that counts the commands it is given.
class ProbeNode : public TBaseNode
{
public:
    void ExportCSV(std::vector<std::string>& lines, char, bool) override { lines.clear(); }
    void Activate() override {}
    int GetImageIndex() const override { return NodeImage::Job; }
    // The counters tell whether a command of the window reached the selected node, without any
    // request to the server.
    void Refresh() override { ++refreshed; }
    void Delete() override { ++deleted; }
    int refreshed = 0;
    int deleted = 0;
};

TEST_F(MainFormTest, TreeAfterConnectingListsEveryDatabaseWithItsObjectsThenTheMonitors)
{
    // The database is saved in lower case while the tree shows USER, so the selection checked at
    // the end depends on a match without regard to case.
    saved("Local", "user", sharedServer().port());
    ModalScript dialogs;
    // The answer is set up before FormShow, because the connection dialog is modal and the call
    // does not return until it is closed.
    dialogs.expect("ConnectForm", choose("Local"));
    TMainForm form;
    ASSERT_TRUE(form.FormShow());
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(form.windowTitle(), "Oskra Control Center @ 127.0.0.1");

    TOskConnect own;
    connectTo(own, sharedServer().port(), "USER");
    // The query turns the server's "*" separators into commas, the form parseDatabaseNames splits.
    // It also sorts the names, so they can be compared with the tree row by row.
    const std::vector<std::string> names =
        parseDatabaseNames(own.Read("$tr($v(\"db\",15),\"*\",\",\")"));
    ASSERT_GE(names.size(), 2u);

    TNodeTreeModel& tree = *form.TreeModel;
    ASSERT_EQ(tree.rowCount(), 5);
    const QStringList roots{"Databases", "Jobs", "Locks", "Log", "Performance"};
    // The images run parallel to the captions. Other tests address the top-level nodes by these
    // rows (1 Jobs, 2 Locks, 3 Log, 4 Performance), so a changed order affects them too.
    const int images[] = {NodeImage::DatabaseList, NodeImage::Job, NodeImage::Lock, NodeImage::Log,
                          NodeImage::Performance};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(tree.caption(tree.index(row, 0)), roots[row]);
        EXPECT_EQ(tree.payload(tree.index(row, 0))->GetImageIndex(), images[row]);
    }
    const QModelIndex databases = tree.index(0, 0);
    ASSERT_EQ(tree.rowCount(databases), static_cast<int>(names.size()));
    for (int row = 0; row < tree.rowCount(databases); ++row) {
        const QModelIndex database = tree.index(row, 0, databases);
        EXPECT_EQ(tree.caption(database).toStdString(), names[static_cast<size_t>(row)]);
        EXPECT_EQ(tree.payload(database)->GetImageIndex(), NodeImage::Database);
        ASSERT_EQ(tree.rowCount(database), 3);
        const QStringList objects{"Routines", "Globals", "Bytecode"};
        const int objectImages[] = {NodeImage::Routine, NodeImage::Global,
                                    NodeImage::CompiledRoutine};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tree.caption(tree.index(i, 0, database)), objects[i]);
            EXPECT_EQ(tree.payload(tree.index(i, 0, database))->GetImageIndex(), objectImages[i]);
        }
    }
    EXPECT_EQ(form.lvDatabases->topLevelItemCount(), static_cast<int>(names.size()));

    // The connection's database "user" selects the node "USER", expanded, on its page.
    EXPECT_EQ(selectedCaption(form), "USER");
    EXPECT_TRUE(form.TreeView->isExpanded(databases));
    EXPECT_TRUE(form.TreeView->isExpanded(form.TreeView->currentIndex()));
    EXPECT_EQ(form.NB->currentWidget(), form.tsDatabase);
    EXPECT_EQ(form.lvDatabase->topLevelItemCount(), 3);
}

TEST_F(MainFormTest, DoubleClicksInTheDatabaseListsSelectTheNodeOfThatCaption)
{
    auto form = startForm("SAMPLES");
    // Moving to the Databases node first puts its page in front, so the later change to tsDatabase
    // comes from the double-click.
    form->TreeView->setCurrentIndex(form->TreeModel->index(0, 0));
    EXPECT_EQ(form->NB->currentWidget(), form->tsDatabases);

    const auto user = form->lvDatabases->findItems("USER", Qt::MatchExactly);
    ASSERT_EQ(user.size(), 1);
    // The signal is emitted by hand, which does not move the current item as a real double-click
    // would, so it is set first.
    form->lvDatabases->setCurrentItem(user.first());
    emit form->lvDatabases->itemDoubleClicked(user.first(), 0);
    EXPECT_EQ(selectedCaption(*form), "USER");
    EXPECT_EQ(form->NB->currentWidget(), form->tsDatabase);

    const auto globals = form->lvDatabase->findItems("Globals", Qt::MatchExactly);
    ASSERT_EQ(globals.size(), 1);
    form->lvDatabase->setCurrentItem(globals.first());
    emit form->lvDatabase->itemDoubleClicked(globals.first(), 0);
    EXPECT_EQ(selectedCaption(*form), "Globals");
    // Every database has a child named Globals, so the caption alone would not tell USER's from
    // that of SAMPLES; the parent does.
    EXPECT_EQ(form->TreeModel->caption(form->TreeView->currentIndex().parent()), "USER");
    EXPECT_EQ(form->NB->currentWidget(), form->tsGlobals);
}

TEST_F(MainFormTest, ARightClickSelectsTheNodeUnderThePointer)
{
    auto form = startForm();
    const QModelIndex locks = form->TreeModel->index(2, 0);
    // visualRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the tree widget itself.
    const QRect rect = form->TreeView->visualRect(locks);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(form->TreeView->viewport(), Qt::RightButton, {}, rect.center());
    EXPECT_EQ(selectedCaption(*form), "Locks");
    EXPECT_EQ(form->NB->currentWidget(), static_cast<QWidget*>(form->Monitor.Locks));
}

TEST_F(MainFormTest, TheRoutinePageStartsWithAllTypesAndTheMonitorNodesShowTheirPages)
{
    auto form = startForm();
    EXPECT_EQ(form->cbRoutineType->currentIndex(), 4);
    EXPECT_EQ(form->cbRoutineType->currentText(), "ALL Types");
    const QModelIndex log = form->TreeModel->index(3, 0);
    form->TreeView->setCurrentIndex(log);
    EXPECT_EQ(form->NB->currentWidget(), static_cast<QWidget*>(form->Monitor.Log));
    // Any node but the performance one stops the performance timer.
    form->PerfMonTimer().start();
    form->TreeView->setCurrentIndex(form->TreeModel->index(1, 0));
    EXPECT_FALSE(form->PerfMonTimer().isActive());
    // The timer was stopped by the Jobs node, so it is started again to show that selecting
    // Performance leaves it running.
    form->PerfMonTimer().start();
    form->TreeView->setCurrentIndex(form->TreeModel->index(4, 0));
    EXPECT_TRUE(form->PerfMonTimer().isActive());
}

TEST_F(MainFormTest, TheListNodesExportTheirListsAsShownAndTheOthersCannot)
{
    auto form = startForm();
    TNodeTreeModel& tree = *form->TreeModel;
    TBaseNode* databases = tree.payload(tree.index(0, 0));
    ASSERT_TRUE(databases->CanExportCSV());
    // The old line must be gone after the export: the expected size is one header plus the rows,
    // so appending to the vector would make it one too long.
    std::vector<std::string> lines{"left over"};
    databases->ExportCSV(lines, ';', true);
    ASSERT_EQ(static_cast<int>(lines.size()), 1 + form->lvDatabases->topLevelItemCount());
    EXPECT_EQ(lines[0], "DatabaseName");
    EXPECT_EQ(lines[1], form->lvDatabases->topLevelItem(0)->text(0).toStdString());
    databases->ExportCSV(lines, ';', false);
    EXPECT_EQ(static_cast<int>(lines.size()), form->lvDatabases->topLevelItemCount());

    const QModelIndex user = tree.findChild(tree.index(0, 0), "USER");
    EXPECT_FALSE(tree.payload(user)->CanExportCSV());
    TBaseNode* globals = tree.payload(tree.findChild(user, "Globals"));
    ASSERT_TRUE(globals->CanExportCSV());
    globals->ExportCSV(lines, ';', true);
    // The globals page has not been opened, so its list has no rows and the export gives the
    // header alone. A title with a space is quoted, unlike DatabaseName above.
    EXPECT_EQ(lines, std::vector<std::string>{"\"Global Name\""});
    TBaseNode* routines = tree.payload(tree.findChild(user, "Routines"));
    routines->ExportCSV(lines, ';', true);
    EXPECT_EQ(lines, std::vector<std::string>{"\"Routine Name\";\"Date Change\""});
    EXPECT_FALSE(tree.payload(tree.index(3, 0))->CanExportCSV()); // Log
    EXPECT_FALSE(tree.payload(tree.index(4, 0))->CanExportCSV()); // Performance
}

TEST_F(MainFormTest, AboutShowsTheProgramAndItsVersion)
{
    auto form = startForm();
    ModalScript dialogs;
    // The script runs while the dialog is open and has to close it, or the trigger below would not
    // return.
    dialogs.expect("AboutBox", [](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "About Oskra Control Center");
        EXPECT_EQ(dialog->findChild<QLabel*>("lblVersion")->text(), "Version 1.32");
        dialog->accept();
    });
    form->miAbout->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(MainFormTest, ViewButtonsSwitchTheListAndAreStoredForTheNextWindow)
{
    {
        // The inner scope closes and destroys the first window before the settings are read and a
        // second window is made from them.
        auto form = startForm();
        EXPECT_TRUE(form->sbRoutinesViewReport->isChecked());
        EXPECT_EQ(form->lvRoutines->currentView(), form->lvRoutines->reportView());
        form->sbRoutinesViewList->click();
        EXPECT_EQ(form->lvRoutines->viewStyle(), ListViewStyle::List);
        EXPECT_EQ(form->lvRoutines->currentView(), form->lvRoutines->plainView());
        // This ends on the report view again, yet the choice is stored, while the globals view,
        // whose buttons are not touched, leaves no value. Storing follows the click, not a
        // difference from the default.
        form->sbDatabasesViewList->click();
        form->sbDatabasesViewReport->click();
        form->close();
    }
    const SettingsKey key(ControlCenterKey);
    // The list view is stored as 0 and the report view as 1; -1 would mean that the value is
    // missing.
    EXPECT_EQ(key.readInteger("RoutinesView", -1), 0);
    EXPECT_EQ(key.readInteger("DatabasesView", -1), 1);
    EXPECT_FALSE(key.hasValue("GlobalsView"));

    // This window is neither shown nor connected, so the stored styles must already be applied by
    // its constructor.
    TMainForm again;
    EXPECT_TRUE(again.sbRoutinesViewList->isChecked());
    EXPECT_EQ(again.lvRoutines->viewStyle(), ListViewStyle::List);
    EXPECT_TRUE(again.sbDatabasesViewReport->isChecked());
    EXPECT_TRUE(again.sbGlobalsViewReport->isChecked());
    EXPECT_EQ(again.lvGlobals->viewStyle(), ListViewStyle::Report);
}

TEST_F(MainFormTest, EnterInAMaskBoxRefreshesAndRemembersTheMask)
{
    QStringList stored;
    for (int i = 0; i < 32; ++i)
        stored << QString("G%1*").arg(i);
    // The list is stored before the window is created, because the mask boxes are filled from the
    // settings then. With 32 masks the box is at its limit.
    SettingsKey(ControlCenterKey).writeString("GlobalsFilter", stored.join('\n'));

    auto form = startForm();
    ASSERT_EQ(form->cbGlobalsFilter->count(), 32);
    EXPECT_EQ(form->cbGlobalsFilter->itemText(0), "G0*");
    // The raw pointer is taken before the node moves into the tree, which owns it from then on.
    // With the probe selected, a refresh ends in its counter.
    auto probe = std::make_unique<ProbeNode>();
    ProbeNode* node = probe.get();
    form->TreeView->setCurrentIndex(form->TreeModel->addNode({}, "Probe", std::move(probe)));

    auto enter = [&](const QString& mask) {
        // An editable combo box takes its keys in the inner line edit, so the Return key is sent
        // there.
        form->cbGlobalsFilter->setEditText(mask);
        QTest::keyClick(form->cbGlobalsFilter->lineEdit(), Qt::Key_Return);
    };
    // The mask is trimmed and put first. The box held G0* to G31*, so with the count kept at 32
    // the last one, G31*, drops out.
    enter(" Person* ");
    EXPECT_EQ(node->refreshed, 1);
    ASSERT_EQ(form->cbGlobalsFilter->count(), 32);
    EXPECT_EQ(form->cbGlobalsFilter->itemText(0), "Person*");
    EXPECT_EQ(form->cbGlobalsFilter->currentIndex(), 0);
    EXPECT_EQ(form->cbGlobalsFilter->findText("G31*"), -1);

    // A mask already in the list moves to the front instead of being added twice. Only the entries
    // before its old place shift, so G30* stays at index 31 and nothing drops out.
    enter("G5*");
    EXPECT_EQ(node->refreshed, 2);
    EXPECT_EQ(form->cbGlobalsFilter->count(), 32);
    EXPECT_EQ(form->cbGlobalsFilter->itemText(0), "G5*");
    EXPECT_EQ(form->cbGlobalsFilter->itemText(1), "Person*");
    EXPECT_EQ(form->cbGlobalsFilter->findText("G30*"), 31);

    const QStringList now = SettingsKey(ControlCenterKey).readString("GlobalsFilter").split('\n');
    EXPECT_EQ(now.size(), 32);
    EXPECT_EQ(now.mid(0, 2), (QStringList{"G5*", "Person*"}));
    // The other boxes keep their own lists.
    EXPECT_FALSE(SettingsKey(ControlCenterKey).hasValue("RoutinesFilter"));
}

TEST_F(MainFormTest, DeleteActsOnlyFromAListView)
{
    auto form = startForm();
    // A widget gets the keyboard focus only in an active window, and the focus decides here
    // whether Delete acts.
    form->activateWindow();
    auto probe = std::make_unique<ProbeNode>();
    ProbeNode* node = probe.get();
    form->TreeView->setCurrentIndex(form->TreeModel->addNode({}, "Probe", std::move(probe)));

    // The probe is the selected node, so the count of 0 is due to the focus being in the tree and
    // not to a missing target.
    form->TreeView->setFocus();
    QApplication::processEvents();
    form->miDelete->trigger();
    EXPECT_EQ(node->deleted, 0);

    // The Delete key in a list of the routines, globals or bytecode page starts it, in
    // either view of the list.
    form->NB->setCurrentWidget(form->tsRoutines);
    // The page was brought to the front without selecting its node, so the probe stays the target
    // and no routine is deleted. Two views, each with the key and the menu item, bring the count
    // to 4.
    int expected = 0;
    for (ListViewStyle style : {ListViewStyle::Report, ListViewStyle::List}) {
        form->lvRoutines->setViewStyle(style);
        form->lvRoutines->setFocus();
        QApplication::processEvents();
        // The two styles use different widgets, so the key has to go to the one now in front.
        QTest::keyClick(form->lvRoutines->currentView(), Qt::Key_Delete);
        EXPECT_EQ(node->deleted, ++expected);
        form->miDelete->trigger();
        EXPECT_EQ(node->deleted, ++expected);
    }
}

TEST_F(MainFormTest, ReconnectCancelledKeepsTheSessionAndTree)
{
    auto form = startForm();
    // The address is kept just for comparison: a rebuilt tree would have new nodes, so the same
    // address at the same row speaks for an untouched tree.
    const TBaseNode* before = form->TreeModel->payload(form->TreeModel->index(0, 0));
    // $j is the number of the server's job for this session, so an equal value afterwards shows
    // the same session and not a new one to the same database.
    const std::string job = form->Connection().Read("$j");
    ModalScript dialogs;
    dialogs.expect("ConnectForm", [](QDialog* dialog) { dialog->reject(); });
    form->miReconnect->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_FALSE(form->Ended());
    ASSERT_TRUE(form->Connection().GetActive());
    EXPECT_EQ(form->Connection().Read("$j"), job);
    EXPECT_EQ(form->TreeModel->payload(form->TreeModel->index(0, 0)), before);
}

TEST_F(MainFormTest, ReconnectSwitchesToTheChosenDatabaseAndRebuildsTheTree)
{
    auto form = startForm("USER");
    saved("Samples", "SAMPLES", sharedServer().port());
    ModalScript dialogs;
    dialogs.expect("ConnectForm", choose("Samples"));
    form->miReconnect->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_TRUE(form->Connection().GetActive());
    EXPECT_EQ(form->Connection().Read("$znspace"), "SAMPLES");
    EXPECT_EQ(selectedCaption(*form), "SAMPLES");
}

TEST_F(MainFormTest, ReconnectToAServerThatIsDownThenCancelEndsTheProgram)
{
    auto form = startForm();
    // Nothing is expected to listen on port 1, so the attempt fails at the connection, before a
    // database is asked for.
    saved("Nowhere", "USER", 1);
    MessageBoxScript messages;
    ModalScript dialogs;
    dialogs.expect("ConnectForm", choose("Nowhere"));
    // The failed choice brings the dialog back. Cancelling now ends the program, unlike a cancel
    // in the first dialog, which keeps the running session.
    dialogs.expect("ConnectForm", [](QDialog* dialog) { dialog->reject(); });
    form->miReconnect->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.calls()[0].text, "Failed to connect to Nowhere");
    EXPECT_EQ(messages.calls()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(form->Ended());
    EXPECT_FALSE(form->isVisible());
}

// The server's refusal reads as an error: the M error text, never the frame's marker or
// its NUL.
void expectDatabaseRefused(const oskra::platform::MessageBoxCall& box, const QString& database)
{
    EXPECT_TRUE(box.text.startsWith("Cannot open database " + database + "."))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("<NAMESPACE>")) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains("<ERROR>")) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains(QChar(0))) << box.text.toStdString();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
}

TEST_F(MainFormTest, AnUnknownDatabaseOnTheCommandLineOffersTheConnectionDialog)
{
    saved("Local", "USER", sharedServer().port());
    MessageBoxScript messages;
    ModalScript dialogs;
    dialogs.expect("ConnectForm", choose("Local"));
    TMainForm form;
    // With a command line FormShow tries that connection first, so the scripted dialog is used
    // only after the refusal. Host and port are valid, which leaves the database as the one cause.
    CCCommandLine line;
    line.Host = "127.0.0.1";
    line.Port = sharedServer().port();
    line.Database = "NOSUCH";
    ASSERT_TRUE(form.FormShow(line));
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(messages.count(), 1);
    expectDatabaseRefused(messages.calls()[0], "NOSUCH");
    EXPECT_FALSE(form.Ended());
    ASSERT_TRUE(form.Connection().GetActive());
    EXPECT_EQ(form.Connection().Read("$znspace"), "USER");
    EXPECT_EQ(selectedCaption(form), "USER");
}

TEST_F(MainFormTest, AnUnknownDatabaseChosenInTheDialogOffersItAgain)
{
    // Both entries lead to the same running server, so they differ in nothing but the database.
    saved("Wrong", "NOSUCH", sharedServer().port());
    saved("Samples", "SAMPLES", sharedServer().port());
    const struct
    {
        bool reconnect;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        std::unique_ptr<TMainForm> form;
        // For the reconnect case the window is connected before the scripts exist, so the single
        // message counted below belongs to the reconnect alone.
        if (c.reconnect)
            form = startForm();
        MessageBoxScript messages;
        ModalScript dialogs;
        // The answers are used in order: the refused choice first, then the one that works. A
        // dialog not offered again would leave one pending.
        dialogs.expect("ConnectForm", choose("Wrong"));
        dialogs.expect("ConnectForm", choose("Samples"));
        if (c.reconnect) {
            form->miReconnect->trigger();
        } else {
            form = std::make_unique<TMainForm>();
            ASSERT_TRUE(form->FormShow());
        }
        EXPECT_EQ(dialogs.pending(), 0) << c.reconnect;
        ASSERT_EQ(messages.count(), 1) << c.reconnect;
        expectDatabaseRefused(messages.calls()[0], "NOSUCH");
        EXPECT_FALSE(form->Ended()) << c.reconnect;
        ASSERT_TRUE(form->Connection().GetActive()) << c.reconnect;
        EXPECT_EQ(form->Connection().Read("$znspace"), "SAMPLES") << c.reconnect;
        EXPECT_EQ(selectedCaption(*form), "SAMPLES") << c.reconnect;
    }
}

TEST_F(MainFormTest, CancellingTheFirstConnectionEndsTheProgram)
{
    ModalScript dialogs;
    dialogs.expect("ConnectForm", [](QDialog* dialog) { dialog->reject(); });
    TMainForm form;
    EXPECT_FALSE(form.FormShow());
    EXPECT_TRUE(form.Ended());
}

TEST_F(MainFormTest, ShowHintsIsStored)
{
    auto form = startForm();
    EXPECT_TRUE(form->miShowHints->isChecked());
    // The setting is read back while the window is still open, so it has to be stored on the click
    // and not on closing.
    form->miShowHints->trigger();
    EXPECT_FALSE(SettingsKey(ControlCenterKey).readBool("ShowHints", true));
    TMainForm again;
    EXPECT_FALSE(again.miShowHints->isChecked());
    // The hints are off by now and the texts are still set, so switching them off does not clear
    // them.
    EXPECT_EQ(form->sbRefresh->toolTip(), "Refresh");
    EXPECT_EQ(form->miRefresh->statusTip(), "Refresh current information on right panel");
}

TEST_F(MainFormTest, RestartServerComesBackOnTheSamePortWithEveryCommittedGlobal)
{
    // The test has a server of its own, because restarting the shared one would end the sessions
    // of other tests.
    OskradServer server;
    ASSERT_TRUE(server.start()) << server.errorText().toStdString();
    const int port = server.port();
    {
        // The scope ends the writer's session before the restart, so the values must be read from
        // what the server kept.
        TOskConnect writer;
        connectTo(writer, port, "USER");
        for (int i = 1; i <= 50; ++i)
            writer.Write("^CCRestart(" + std::to_string(i) + ")", "value " + std::to_string(i));
    }

    auto form = startForm("USER", port);
    // The menu item is hidden, so its handler is called directly below.
    EXPECT_FALSE(form->miRestartServer->isVisible());
    MessageBoxScript messages;
    // The answer is queued before the click, since the question is asked inside the handler and
    // only Yes starts the restart.
    messages.answer(QMessageBox::Yes);
    form->miRestartServerClick();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.calls()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(messages.calls()[0].text.startsWith("Are you sure to restart Oskra server?"));
    EXPECT_TRUE(form->Ended());

    // The server says in its log that it stopped for the restart and started again.
    QFile logFile(server.directory() + "/mgr/oskra.log");
    auto startsLogged = [&] {
        // A log that cannot be opened counts as no starts, so the wait simply tries again.
        if (!logFile.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray log = logFile.readAll();
        logFile.close();
        // The first start writes one such line and the restart a second, so 2 is reached only when
        // the server is up again on the same port.
        return static_cast<int>(log.count(" started on 127.0.0.1:" + QByteArray::number(port)));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return startsLogged() == 2; }, 20000)) << startsLogged();

    // The old session is gone; a new one reaches the same port.
    TOskConnect reader;
    reader.SetHost("127.0.0.1");
    reader.SetServerPort(port);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // While the server is not yet listening the attempt may throw; the exception is
            // dropped so that the wait can try again, and GetActive decides.
            try {
                reader.SetActive(true);
            } catch (...) {
            }
            return reader.GetActive();
        },
        20000));
    ASSERT_TRUE(reader.GetActive());
    // The reader names no database when it connects, so it has to switch to USER, where the
    // globals were written. An empty reply means no error.
    ASSERT_EQ(reader.Execute("zn \"USER\""), "");
    // The value 10 says that the global has subscripts below it but no value of its own.
    EXPECT_EQ(reader.Read("$d(^CCRestart)"), "10");
    int count = 0;
    // $o from the empty subscript gives the first key and after the last gives an empty text,
    // which ends the loop. The keys are numbers, so they go into the next query unquoted: 1 leads
    // to 2.
    for (std::string key = reader.Read("$o(^CCRestart(\"\"))"); !key.empty();
         key = reader.Read("$o(^CCRestart(" + key + "))")) {
        EXPECT_EQ(reader.Read("^CCRestart(" + key + ")"), "value " + key);
        ++count;
    }
    // The loop checks just the keys it finds, so a lost value shows up in this count.
    EXPECT_EQ(count, 50);
    EXPECT_TRUE(server.isRunning());
}

} // namespace
