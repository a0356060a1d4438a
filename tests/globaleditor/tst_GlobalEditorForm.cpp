// The Global Editor's window end to end against a real oskrad, offscreen: start-up from
// the command line with "-name", the database list, values written back byte for byte
// from "As String" and kept a list from "As List", Kill moving to the next sibling, the
// illegal-reference message, Data Options, and the "..." marker by double-click.
#include "tests/globaleditor/GlobalEditorFormFixture.h"

#include "globaleditor/DataOptionsForm.h"
#include "globaleditor/DropDownComboBox.h"
#include "globaleditor/GlobalBrowse.h"
#include "globaleditor/GlobalEditorForm.h"
#include "globaleditor/GlobalEditorStartup.h"
#include "globaleditor/GlobalReference.h"
#include "mvalue/MList.h"
#include "platform/Settings.h"
#include "tests/harness/IsolatedSettings.h"
#include "tests/harness/MessageBoxScript.h"
#include "tests/harness/ModalScript.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace oskra::mvalue;

using namespace oskra::globaleditor;
using namespace oskra::connection;
using namespace oskra::platform;
using namespace oskra::savedconnections;

namespace {

// Each test starts a whole window with startForm, works its controls as a user would, and checks
// the result in the window, in the stored settings or on the server through the fixture's separate
// connection. Nodes are stored before the window starts, because the reference given at start is
// read then. Selecting a row fills the reference box and the value pages; Write and Kill then act
// on the reference in that box. Answers to message boxes and dialogs are scripted before the click
// that opens them, since a modal dialog holds up the test until it closes.
TEST_F(GlobalEditorFormTest, CommandLineNameShowsTheGlobalAtOnce)
{
    auto form = startForm("^Wide41");
    EXPECT_EQ(form->windowTitle(), "Oskra Global Editor");
    ASSERT_EQ(form->TreeModel->rowCount(), 1);
    const QModelIndex top = treeRow(*form->TreeModel, {0});
    EXPECT_EQ(caption(top), "^Wide41");
    EXPECT_EQ(form->TreeModel->rowCount(top), 42);
    EXPECT_EQ(caption(form->TreeModel->index(41, 0, top)), "...");
    EXPECT_EQ(form->cbDatabases->currentText(), "SAMPLES");
    // The list offers databases other than the connected one.
    EXPECT_GE(form->cbDatabases->findText("USER"), 0);
}

// The window system gives a key typed into the name box to the combo box, which hands it
// on to its line edit: Enter opens the reference however the key arrives.
TEST_F(GlobalEditorFormTest, EnterInTheNameBoxOpensTheReference)
{
    auto form = startForm();
    for (QWidget* target : {static_cast<QWidget*>(form->cbGlobals),
                            static_cast<QWidget*>(form->cbGlobals->lineEdit())}) {
        SCOPED_TRACE(target->metaObject()->className());
        // Without this, the row opened in the first pass would satisfy the checks of the second.
        form->TreeModel->clear();
        form->cbGlobals->setEditText("^Wide41");
        QTest::keyClick(target, Qt::Key_Return);
        ASSERT_EQ(form->TreeModel->rowCount(), 1);
        EXPECT_EQ(caption(treeRow(*form->TreeModel, {0})), "^Wide41");
    }
}

TEST(GECommandLine, PairsOfOptionAndValue)
{
    // Arguments are read in pairs: the unknown "-x" takes "skipped" with it, so "-port" is still
    // seen as an option, and the final "-host" has no value and leaves Host unset.
    const GECommandLine line = ParseGECommandLine(
        {"-name", "^A", "-x", "skipped", "-port", "5001", "-database", "USER", "-host"});
    EXPECT_EQ(line.Name, "^A");
    EXPECT_EQ(line.Port, 5001);
    EXPECT_EQ(line.Database, "USER");
    EXPECT_FALSE(line.Host.has_value());
    EXPECT_EQ(ParseGECommandLine({"-port", "x"}).Port, 0);
    // The port is read from its leading digits: the space before and the letter after are passed
    // over, and text with no digits gives 0.
    EXPECT_EQ(ParseGECommandLine({"-port", " 5002x"}).Port, 5002);
    // Option names are case-sensitive.
    EXPECT_FALSE(ParseGECommandLine({"-Name", "^A"}).Name.size());
}

TEST_F(GlobalEditorFormTest, StringPageRoundTripsControlBytesQuotesAndHighBytes)
{
    // Ten bytes, with "end" joined separately because the e straight after \x01 would be taken as
    // another hex digit of the escape.
    const std::string original = std::string("a\"b\r\nc\x7f\xa0\xff\x01", 10) + "end";
    put("^GEValue(\"cr\")", original);
    auto form = startForm("^GEValue");
    const QModelIndex node = treeRow(*form->TreeModel, {0, 0});
    ASSERT_TRUE(node.isValid());
    form->TreeView->setCurrentIndex(node);
    EXPECT_EQ(form->cbGlobals->currentText(), "^GEValue(\"cr\")");
    const std::string shown = toBytes(form->memoString->toPlainText());
    EXPECT_NE(shown.find("$C(13,10)"), std::string::npos) << shown;
    // The page is written back unedited, so whatever the display form cannot carry would show as a
    // changed value.
    form->sbWrite->click();
    EXPECT_EQ(value("^GEValue(\"cr\")"), original);
    // toPlainText turns a no-break space (U+00A0) into an ordinary space, so the raw text is
    // compared.
    EXPECT_EQ(toBytes(form->memoString->document()->toRawText()), ViewAsText(original));
}

TEST_F(GlobalEditorFormTest, SubscriptWithControlBytesSurvivesTheReferenceBox)
{
    connect.Kill("^GETab");
    put("^GETab(\"a\ttab\")", "tabbed");
    auto form = startForm("^GETab");
    const QModelIndex node = treeRow(*form->TreeModel, {0, 0});
    ASSERT_TRUE(node.isValid());
    form->TreeView->setCurrentIndex(node);
    EXPECT_EQ(toBytes(form->cbGlobals->currentText()), "^GETab(\"a\ttab\")");
    // The page holds a quoted expression, not the bare value: the outer quotes are not stored.
    form->memoString->setPlainText("\"changed\"");
    form->sbWrite->click();
    EXPECT_EQ(value("^GETab(\"a\ttab\")"), "changed");
    // No subscript follows this one and, by the next check, none precedes it, so the write changed
    // the existing node and did not create a second under an altered name.
    EXPECT_EQ(connect.Read("$o(^GETab(\"a\ttab\"))"), "");
    EXPECT_EQ(connect.Read("$o(^GETab(\"\"))"), "a\ttab");
}

TEST_F(GlobalEditorFormTest, ListPageWritesAListBack)
{
    const std::string original =
        TMList::MakeStringList("Ann") + TMList::MakeStringList("x\"y") + TMList::MakeStringList("");
    put("^GEValue(\"list\")", original);
    // Started on the subscripted reference, the tree has the node itself as its top row.
    auto form = startForm("^GEValue(\"list\")");
    form->TreeView->setCurrentIndex(treeRow(*form->TreeModel, {0}));
    EXPECT_EQ(form->memoList->toPlainText(), "$LB(\"Ann\",\"x\"\"y\",\"\")");
    // Write takes the value from the page in front, so the list page must be chosen first.
    form->ValuePages->setCurrentWidget(form->memoList);
    form->memoList->setPlainText("$LB(\"Bo\",\"x\"\"y\",\"\")");
    form->sbWrite->click();
    // The stored bytes are parsed as a list: three elements, counted from 1, prove that the $LB
    // text was converted and not stored as typed.
    const TMList written(value("^GEValue(\"list\")"));
    ASSERT_EQ(written.GetLength(), 3);
    EXPECT_EQ(written.GetList(1), "Bo");
    EXPECT_EQ(written.GetList(2), "x\"y");
    // The first 17 characters are the reference and the "=", which shows that the row now carries
    // a value, whatever form the list takes after it.
    EXPECT_EQ(treeRow(*form->TreeModel, {0}).data().toString().left(17), "^GEValue(\"list\")=");
}

TEST_F(GlobalEditorFormTest, KillSelectsTheNextSibling)
{
    // Nodes left from an earlier run would change the row counts below.
    connect.Kill("^GEKill");
    for (const char* s : {"1", "2", "3"})
        put(std::string("^GEKill(") + s + ")", std::string("v") + s);
    auto form = startForm("^GEKill");
    const QModelIndex top = treeRow(*form->TreeModel, {0});
    ASSERT_EQ(form->TreeModel->rowCount(top), 3);
    form->TreeView->setCurrentIndex(form->TreeModel->index(1, 0, top));
    MessageBoxScript messages;
    messages.answer(QMessageBox::Yes);
    form->sbKill->click();
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(connect.Read("$d(^GEKill(2))"), "0");
    EXPECT_EQ(connect.Read("$d(^GEKill(3))"), "1");
    ASSERT_EQ(form->TreeModel->rowCount(top), 2);
    // With "2" gone, "3" moves up from row 2 to row 1, so the current row number is unchanged
    // while the node under it is the next sibling.
    EXPECT_EQ(form->TreeView->currentIndex(), form->TreeModel->index(1, 0, top));
    EXPECT_EQ(caption(form->TreeModel->index(1, 0, top)), "^GEKill(\"3\")=v3");
}

TEST_F(GlobalEditorFormTest, IllegalReferencesAreRefusedWithTheMessage)
{
    auto form = startForm("^Person");
    // The recorder wraps the window's own access, so a request sent by Enter, Write or Kill would
    // be logged.
    RecordingAccess recording(form->Access());
    form->SetAccess(&recording);
    MessageBoxScript messages;
    enter(*form, "^|\"X\"|A");
    EXPECT_EQ(form->TreeModel->rowCount(), 0);
    form->sbWrite->click();
    form->sbKill->click();
    // One message each for Enter, Write and Kill: the refused text stays in the box, and both
    // buttons check it again.
    ASSERT_EQ(messages.count(), 3);
    for (const MessageBoxCall& call : messages.calls()) {
        EXPECT_EQ(call.text.toStdString(), IllegalReferenceMessage);
        EXPECT_EQ(call.caption, "Oskra Global Editor");
        EXPECT_EQ(call.icon, QMessageBox::Critical);
    }
    messages.clear();
    // An empty reference is passed over in silence by all three, and still nothing is sent.
    enter(*form, "");
    form->sbWrite->click();
    form->sbKill->click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(recording.requests.empty());
    // The recorder is destroyed before the window, which must not be left pointing to it.
    form->SetAccess(nullptr);
}

TEST_F(GlobalEditorFormTest, DataOptionsFetchCountTenGivesPagesOfEleven)
{
    auto form = startForm();
    ModalScript dialogs;
    dialogs.expect("DataOptionsForm", [](QDialog* dialog) {
        auto* options = static_cast<TDataOptionsForm*>(dialog);
        EXPECT_EQ(options->FetchEdit->value(), 40);
        EXPECT_EQ(options->LenEdit->value(), 200);
        options->FetchEdit->setValue(10);
        options->btnOk->click();
    });
    form->Options1->trigger();
    // Nothing pending means the dialog did come up and its checks ran.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(form->DisplayOptions.Times, 10);
    enter(*form, "^Wide");
    const QModelIndex top = treeRow(*form->TreeModel, {0});
    ASSERT_EQ(form->TreeModel->rowCount(top), 12);
    // Double-click on the marker fetches the next page after it.
    form->TreeViewDblClick(form->TreeModel->index(11, 0, top));
    ASSERT_EQ(form->TreeModel->rowCount(top), 23);
    // The current row is the first node of the new page, in the place where the marker stood, and
    // the reference box follows it.
    EXPECT_EQ(form->TreeView->currentIndex(), form->TreeModel->index(11, 0, top));
    EXPECT_EQ(form->cbGlobals->currentText(), "^Wide(\"12\")");
    form->close();
    // The default of 0 differs from the chosen 10, so the value must have been stored.
    EXPECT_EQ(SettingsKey("GlobalViewer").readInteger("FetchTimes", 0), 10);
}

TEST_F(GlobalEditorFormTest, StoredSettingsApplyAfterShowAndAFirstStartKeepsTheSize)
{
    {
        // Nothing is stored yet, so these are the built-in size and page setting. The scope ends
        // this window before the settings below are written.
        auto form = startForm();
        EXPECT_EQ(form->size(), QSize(640, 560));
        EXPECT_EQ(form->DisplayOptions.Times, 40);
    }
    SettingsKey key("GlobalViewer");
    key.writeInteger("FetchTimes", 5);
    key.writeInteger("MaxLen", 4);
    key.writeInteger("Width", 700);
    key.writeInteger("Height", 500);
    auto form = startForm("^Wide");
    EXPECT_EQ(form->DisplayOptions.Times, 5);
    EXPECT_EQ(form->DisplayOptions.MaxLen, 4);
    EXPECT_EQ(form->size(), QSize(700, 500));
    const QModelIndex top = treeRow(*form->TreeModel, {0});
    ASSERT_TRUE(top.isValid());
    // FetchTimes 5 gives six nodes and the marker.
    EXPECT_EQ(form->TreeModel->rowCount(top), 7);
    // MaxLen 4 cuts "item 1" to "item" and adds dots to show the cut.
    EXPECT_EQ(caption(form->TreeModel->index(0, 0, top)), "^Wide(\"1\")=item...");
}

TEST_F(GlobalEditorFormTest, GlobalListAndNamespaceSwitch)
{
    auto form = startForm();
    form->cbGlobals->setEditText("^Person");
    form->cbGlobalsDropDown();
    // Dropping the list down clears the typed text.
    EXPECT_EQ(form->cbGlobals->currentText(), "");
    EXPECT_GE(form->cbGlobals->findText("^Person"), 0);
    EXPECT_GE(form->cbGlobals->findText("^Wide41"), 0);
    EXPECT_LT(form->cbGlobals->findText("^Person"), form->cbGlobals->findText("^Wide"));

    const int user = form->cbDatabases->findText("USER");
    ASSERT_GE(user, 0);
    form->cbDatabases->setCurrentIndex(user);
    // Setting the index in code does not emit Qt's activated signal, so the handler is called
    // directly.
    form->cbDatabasesChange();
    EXPECT_EQ(form->Connection().NameSpace, "USER");
    // The server is asked as well, since the window's own NameSpace could change without the
    // session following.
    EXPECT_EQ(form->Connection().Read("$znspace"), "USER");
}

TEST_F(GlobalEditorFormTest, ReconnectSwitchesToTheChosenConnection)
{
    auto form = startForm("^Person");
    EXPECT_TRUE(reconnectTo(
        *form, {"Local", "127.0.0.1", "", QString::number(sharedServer().port()), "USER"}));
    ASSERT_TRUE(form->Connection().GetActive());
    EXPECT_EQ(form->Connection().Read("$znspace"), "USER");
    // The old rows belong to the previous connection, so they are dropped.
    EXPECT_EQ(form->TreeModel->rowCount(), 0);
    // The database list may be filled after the reconnect has returned, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->cbDatabases->count() > 0; }, 10000));
    EXPECT_EQ(form->cbDatabases->currentText(), "USER");
}

TEST_F(GlobalEditorFormTest, ReconnectThatFailsSaysSoAndEnds)
{
    auto form = startForm();
    MessageBoxScript messages;
    reconnectTo(*form, {"Nowhere", "127.0.0.1", "", "1", "USER"});
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.calls()[0].text, "Failed to connect to Nowhere");
    EXPECT_EQ(messages.calls()[0].icon, QMessageBox::Critical);
    // A failed reconnect closes the window. The quit request this can leave behind is cleared by
    // the next startForm.
    EXPECT_FALSE(form->isVisible());
}

TEST_F(GlobalEditorFormTest, ExpandingLoadsTheLevelAndNextExtendsIt)
{
    auto form = startForm("^Person");
    const QModelIndex first = treeRow(*form->TreeModel, {0, 0});
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(caption(first), "^Person(\"1\")=Ann Lee");
    // Expanding in the view is enough to load the level; no separate call is made.
    form->TreeView->expand(first);
    EXPECT_EQ(form->TreeModel->rowCount(first), 3);
    form->TreeView->setCurrentIndex(first);
    EXPECT_EQ(form->memoString->toPlainText(), "\"Ann Lee\"");
    enter(*form, "^Wide");
    // The button and the menu action below page alike: 41 nodes grow to 82 and a marker, then to
    // all 100 with none.
    form->sbNext->click();
    EXPECT_EQ(form->TreeModel->rowCount(treeRow(*form->TreeModel, {0})), 83);
    form->FetchNext1->trigger();
    EXPECT_EQ(form->TreeModel->rowCount(treeRow(*form->TreeModel, {0})), 100);
}

} // namespace
