// The Global Editor's window against a real oskrad where what the user sees must be what
// the server does: the box acts on exactly the typed text, Kill asks first and shows a
// refusal, a database switch is checked and leaves nothing of the old database, "As List"
// writes back the very bytes it showed, text without bytes is refused, an error ends the
// global list, damaged settings fall back, references that read are accepted, a
// failed Reconnect ends without saving, and a value being edited outlives a server
// killed or stalled in the middle of its Write.
#include "tests/globaleditor/GlobalEditorFormFixture.h"

#include "connection/ServerReply.h"
#include "globaleditor/GlobalBrowse.h"
#include "mvalue/MList.h"
#include "platform/Settings.h"
#include "tests/harness/MessageBoxScript.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace oskra::mvalue;

using namespace oskra::globaleditor;
using namespace oskra::connection;
using namespace oskra::platform;
using namespace oskra::savedconnections;
using namespace std::string_literals;

namespace {

// Drives a real TForm1 against the running server and compares what the window shows with what is
// stored. A test seeds globals through connect, opens a form with startForm, works its widgets as
// a user would, then reads the server back with value or connect.Read. Where it matters which
// requests go out, record puts a recorder between the form and its access. The server's data
// outlives a form, so tests that count or miss nodes kill their globals before they put new ones.
// A MessageBoxScript has to exist, with its answers queued, before the action that opens a box.
class GlobalEditorSafetyTest : public GlobalEditorFormTest
{
protected:
    // Routes the window's requests through a recorder for the rest of the test.
    RecordingAccess& record(TForm1& form)
    {
        // Dropping the previous recorder first makes Access() give the form's own access.
        // Otherwise a second call would wrap the old recorder, which the assignment below
        // destroys, and leave the new one with a dangling reference.
        form.SetAccess(nullptr);
        m_recording = std::make_unique<RecordingAccess>(form.Access());
        form.SetAccess(m_recording.get());
        // The reference holds until the next call of record, which replaces the recorder.
        return *m_recording;
    }

    // True when any recorded request mentions text.
    static bool mentions(const RecordingAccess& recording, const std::string& text)
    {
        // This is a plain substring search: "^GEPre" is also found in "^GEPrefix", so a test that
        // must tell the two apart has to look for the longer name as well.
        return std::any_of(recording.requests.begin(), recording.requests.end(),
                           [&](const std::string& r) { return r.find(text) != std::string::npos; });
    }

    // Owned by the fixture rather than the test body, so it outlives the form that is local to the
    // test and points at it.
    std::unique_ptr<RecordingAccess> m_recording;
};

// The list holds ^GEPrefix while the user types the shorter ^GEPre. If the box completed the text,
// Enter would open the wrong global and Kill would delete it.
TEST_F(GlobalEditorSafetyTest, TypedPrefixOfAListedGlobalIsWhatEnterAndKillUse)
{
    // Both names are cleared so that ^GEPre has no data at all; the node put under ^GEPrefix is
    // the one that a completed name would destroy.
    connect.Kill("^GEPre");
    connect.Kill("^GEPrefix");
    put("^GEPrefix(1)", "long");
    auto form = startForm();
    // Filling the list before typing gives a completion something to match.
    form->cbGlobalsDropDown();
    ASSERT_GE(form->cbGlobals->findText("^GEPrefix"), 0);
    RecordingAccess& recording = record(*form);
    form->cbGlobals->lineEdit()->setFocus();
    // Real key events are needed here, because setting the text from code does not start a line
    // edit's completion.
    QTest::keyClicks(form->cbGlobals->lineEdit(), "^GEPre");
    EXPECT_EQ(form->cbGlobals->currentText(), "^GEPre");
    QTest::keyClick(form->cbGlobals->lineEdit(), Qt::Key_Return);
    ASSERT_FALSE(recording.requests.empty());
    EXPECT_EQ(recording.requests[0], "W getmp=^GEPre");
    // ^GEPre does not exist, so an empty tree confirms that the longer global was not opened in
    // its place.
    EXPECT_EQ(form->TreeModel->rowCount(), 0);

    MessageBoxScript messages;
    messages.answer(QMessageBox::Yes);
    form->KillData1->trigger();
    // This check alone would also pass for "K ^GEPrefix"; the next one rules that out.
    EXPECT_TRUE(mentions(recording, "K ^GEPre"));
    EXPECT_FALSE(mentions(recording, "^GEPrefix"));
    EXPECT_EQ(value("^GEPrefix(1)"), "long");
    form->SetAccess(nullptr);
}

// The question has to name the selected node and mention nodes below it just when there are some.
// Only ^GEAsk(2) has a child here, so only its question carries the longer wording.
TEST_F(GlobalEditorSafetyTest, KillAsksNamingTheNodeAndWhetherItHasNodesBelow)
{
    connect.Kill("^GEAsk");
    put("^GEAsk(1)", "v1");
    put("^GEAsk(2)", "v2");
    put("^GEAsk(2,\"x\")", "below");
    put("^GEAsk(3)", "v3");
    auto form = startForm("^GEAsk");
    EXPECT_EQ(form->KillData1->shortcut(), QKeySequence("Ctrl+K"));
    const QModelIndex top = treeRow(*form->TreeModel, {0});
    ASSERT_EQ(form->TreeModel->rowCount(top), 3);

    struct Case
    {
        // Row below the top node, counted from 0: child 1 is ^GEAsk(2).
        int child;
        QMessageBox::StandardButton answer;
        const char* question;
        const char* reference;
        bool killed;
    };
    // Both refusals come before the Yes, because the kill removes a row and later row numbers
    // would then mean other nodes.
    const Case cases[] = {
        {1, QMessageBox::No, "Kill ^GEAsk(\"2\") and everything below it?", "^GEAsk(2)", false},
        {2, QMessageBox::No, "Kill ^GEAsk(\"3\")?", "^GEAsk(3)", false},
        {1, QMessageBox::Yes, "Kill ^GEAsk(\"2\") and everything below it?", "^GEAsk(2)", true},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case keeps the requests of the case before out of the check
        // for "K ".
        RecordingAccess& recording = record(*form);
        form->TreeView->setCurrentIndex(form->TreeModel->index(c.child, 0, top));
        MessageBoxScript messages;
        messages.answer(c.answer);
        form->KillData1->trigger();
        ASSERT_EQ(messages.count(), 1) << c.question;
        const MessageBoxCall& call = messages.calls()[0];
        EXPECT_EQ(call.text, c.question);
        EXPECT_EQ(call.icon, QMessageBox::Question);
        EXPECT_EQ(call.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(mentions(recording, "K "), c.killed) << c.question;
        // $d gives "0" only when a node has neither a value nor descendants, so for ^GEAsk(2) this
        // also proves that ^GEAsk(2,"x") went with it.
        EXPECT_EQ(connect.Read(std::string("$d(") + c.reference + ")") == "0", c.killed);
        EXPECT_EQ(form->TreeModel->rowCount(top), c.killed ? 2 : 3);
    }
    // The sibling survives, so the kill did not reach beyond the selected node.
    EXPECT_EQ(value("^GEAsk(3)"), "v3");
    form->SetAccess(nullptr);
}

// The tree may drop a node only after the server has carried out the Kill. The selected node is
// ^GEKeep(2) while the box names ^GEKeep(2/0), so removing the selection regardless of the reply
// would show at once.
TEST_F(GlobalEditorSafetyTest, ARefusedKillShowsTheErrorAndKeepsTheTree)
{
    connect.Kill("^GEKeep");
    for (const char* s : {"1", "2", "3"})
        put(std::string("^GEKeep(") + s + ")", s);
    auto form = startForm("^GEKeep");
    const QModelIndex top = treeRow(*form->TreeModel, {0});
    ASSERT_EQ(form->TreeModel->rowCount(top), 3);
    form->TreeView->setCurrentIndex(form->TreeModel->index(1, 0, top));
    // A reference the server cannot evaluate: the Kill comes back as an error reply.
    form->cbGlobals->setEditText("^GEKeep(2/0)");
    MessageBoxScript messages;
    messages.answer(QMessageBox::Yes);
    form->sbKill->click();
    // Call 0 is the question answered with Yes, call 1 the server's error.
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.calls()[1].icon, QMessageBox::Critical);
    EXPECT_FALSE(messages.calls()[1].text.isEmpty());
    EXPECT_EQ(form->TreeModel->rowCount(top), 3);
    EXPECT_EQ(form->TreeView->currentIndex(), form->TreeModel->index(1, 0, top));
    EXPECT_EQ(value("^GEKeep(2)"), "2");
}

// A switch that the server refuses must put back the box, the connection's NameSpace and the tree
// together; if one of them moved alone, the user would edit a different database from the one
// shown.
TEST_F(GlobalEditorSafetyTest, AFailedDatabaseSwitchSaysSoAndChangesNothing)
{
    auto form = startForm("^Person");
    // The name is added by hand because the server does not list a database that it does not have.
    form->cbDatabases->addItem("GENOSUCHDB");
    form->cbDatabases->setCurrentIndex(form->cbDatabases->findText("GENOSUCHDB"));
    MessageBoxScript messages;
    form->cbDatabasesChange();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.calls()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(form->cbDatabases->currentText(), "SAMPLES");
    EXPECT_EQ(form->Connection().NameSpace, "SAMPLES");
    // $znspace asks the server process itself where it is, independently of the NameSpace field
    // checked above.
    EXPECT_EQ(form->Connection().Read("$znspace"), "SAMPLES");
    EXPECT_EQ(form->TreeModel->rowCount(), 1);
}

// Tree, global list, box and both memos are filled from SAMPLES first, so each has something to
// lose when the database changes. A leftover reference could otherwise be written or killed in
// USER.
TEST_F(GlobalEditorSafetyTest, ASwitchedDatabaseShowsNothingOfTheOldOne)
{
    auto form = startForm("^Person");
    form->TreeView->setCurrentIndex(treeRow(*form->TreeModel, {0, 0}));
    ASSERT_FALSE(form->memoString->toPlainText().isEmpty());
    form->cbGlobalsDropDown();
    ASSERT_GT(form->cbGlobals->count(), 0);
    form->cbGlobals->setEditText("^Person(\"1\")");

    form->cbDatabases->setCurrentIndex(form->cbDatabases->findText("USER"));
    form->cbDatabasesChange();
    EXPECT_EQ(form->Connection().Read("$znspace"), "USER");
    EXPECT_EQ(form->TreeModel->rowCount(), 0);
    EXPECT_EQ(form->cbGlobals->count(), 0);
    EXPECT_EQ(form->cbGlobals->currentText(), "");
    EXPECT_TRUE(form->memoString->toPlainText().isEmpty());
    EXPECT_TRUE(form->memoList->toPlainText().isEmpty());

    // Recording starts after the switch, so what the switch itself sends is not counted.
    RecordingAccess& recording = record(*form);
    MessageBoxScript messages;
    // With Yes queued, a Kill that still held the old reference would go through and be recorded
    // instead of stopping at its question.
    messages.answer(QMessageBox::Yes);
    form->WriteData1->trigger();
    form->KillData1->trigger();
    form->Reload1->trigger();
    form->FetchNext1->trigger();
    EXPECT_FALSE(mentions(recording, "^Person"));
    form->SetAccess(nullptr);
}

// Selecting a node and pressing Write without editing must leave the value unchanged byte for
// byte. A value that is not shown as $LB(...) has to come back just as exactly from whatever form
// it is shown in.
TEST_F(GlobalEditorSafetyTest, AsListWriteBackStoresTheOriginalBytes)
{
    const TMList builder;
    struct Case
    {
        std::string value;
        bool shownAsList;
    };
    // The values shown as lists hold integers, strings and a nested list. The others include lists
    // with decimals or an omitted element, and plain text that resembles a list: "\r\nHello World"
    // is 13 bytes long and begins with byte 13, so its first byte equals its length. The value
    // with a NUL passes its length of 4, since a C string would end at the NUL.
    const Case cases[] = {
        {builder.lb({std::int64_t{12}, std::int64_t{-3}, std::int64_t{0}}), true},
        {builder.lb({std::int64_t{123456789012345}}), true},
        {builder.lb({"Ann"s, "x\"y"s, ""s}), true},
        {builder.lb({builder.lb({"x"s, "y\r"s}), "z"s}), true},
        {builder.lb({1.5, -0.25}), false},
        {builder.lb({std::int64_t{1}, 2.5}), false},
        {"\r\nHello World", false},
        {"\x03\x09x\x02\x01", false},
        {builder.lb({std::monostate{}, "a"s}), false},
        {TMList::MakeStringList("12"), false},
        {std::string("\x04\x04\x05\x00", 4), false},
        {"plain text", false},
    };
    connect.Kill("^GEList");
    // Case i is stored under subscript i+1. Numeric subscripts sort by number, so ^GEList(10)
    // follows ^GEList(9) and case i is also row i of the tree.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        put("^GEList(" + std::to_string(i + 1) + ")", cases[i].value);
    auto form = startForm("^GEList");
    const QModelIndex top = treeRow(*form->TreeModel, {0});
    ASSERT_EQ(form->TreeModel->rowCount(top), static_cast<int>(std::size(cases)));
    // Write must take its text from the list page, so that page is made current before the loop.
    form->ValuePages->setCurrentWidget(form->memoList);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string reference = "^GEList(" + std::to_string(i + 1) + ")";
        form->TreeView->setCurrentIndex(treeRow(*form->TreeModel, {0, static_cast<int>(i)}));
        const std::string shown = toBytes(form->memoList->toPlainText());
        EXPECT_EQ(shown.rfind("$LB(", 0) == 0, cases[i].shownAsList) << reference << " " << shown;
        // Removing the node first means that a Write which stored nothing leaves it empty, instead
        // of passing on the old value.
        connect.Kill(reference);
        form->sbWrite->click();
        EXPECT_EQ(value(reference), cases[i].value) << reference << " shown as " << shown;
    }
}

// A character that cannot be turned into a byte must stop Write, Enter and Kill alike, whether it
// stands in the memo or in the box. Four attempts give four errors, and Kill does not get as far
// as its question.
TEST_F(GlobalEditorSafetyTest, TextWithoutBytesIsRefusedNamingTheCharacter)
{
    put("^GEUni(1)", "kept");
    auto form = startForm("^GEUni");
    form->TreeView->setCurrentIndex(treeRow(*form->TreeModel, {0, 0}));
    RecordingAccess& recording = record(*form);
    MessageBoxScript messages;

    form->memoString->setPlainText(QString::fromUtf8("\"price 5\u20AC\""));
    form->sbWrite->click();
    form->cbGlobals->setEditText(QString::fromUtf8("^GEUni(\"\u20AC\")"));
    QTest::keyClick(form->cbGlobals->lineEdit(), Qt::Key_Return);
    form->sbKill->click();
    // The memo may still hold the euro text, but the message has to name the character in the box.
    // U+1F600 takes two UTF-16 units in a QString, so it also shows that the whole code point is
    // reported and not one half.
    form->cbGlobals->setEditText(QString::fromUtf8("^GEUni(\"\U0001F600\")"));
    form->sbWrite->click();

    ASSERT_EQ(messages.count(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(messages.calls()[i].text.contains(QString::fromUtf8("\"\u20AC\"")));
        EXPECT_TRUE(messages.calls()[i].text.contains("U+20AC"));
        EXPECT_EQ(messages.calls()[i].icon, QMessageBox::Critical);
    }
    EXPECT_TRUE(messages.calls()[3].text.contains("U+1F600"));
    // Each refusal comes before the first request; not even the reference was assigned on the
    // server.
    EXPECT_TRUE(recording.requests.empty());
    EXPECT_EQ(value("^GEUni(1)"), "kept");
    EXPECT_EQ(form->TreeModel->rowCount(), 1);
    form->SetAccess(nullptr);
}

// The real access with every step of the global list answered by an error reply of the
// server, as a server stuck on one error would; it stops answering after many steps so
// a loop that does not end cannot hang the test.
class ErrorListAccess : public GlobalAccess
{
public:
    // Keeps only a reference, so the wrapped access must outlive this object.
    explicit ErrorListAccess(GlobalAccess& inner) : m_inner(inner) {}

    std::string Read(const std::string& e) override
    {
        // Only the requests that step through the global names are caught; everything else reaches
        // the real server.
        if (e.rfind("$o(^$g(", 0) != 0)
            return m_inner.Read(e);
        ++listSteps;
        // Reading 1/0 fetches a genuine error reply. Steps 1 to 50 get it, and from step 51 on the
        // empty answer ends the list.
        return listSteps > 50 ? std::string() : m_inner.Read("1/0");
    }
    std::string Write(const std::string& r, const std::string& v) override
    {
        return m_inner.Write(r, v);
    }
    std::string Execute(const std::string& c) override { return m_inner.Execute(c); }
    std::string Kill(const std::string& r) override { return m_inner.Kill(r); }

    int listSteps = 0;

private:
    GlobalAccess& m_inner;
};

// An error reply is not an empty string, so a loop that waits only for the empty answer would take
// it for a global name and ask again. One step, no entries and one message show that the reply was
// recognised.
TEST_F(GlobalEditorSafetyTest, AnErrorReplyEndsTheGlobalListAndIsShownOnce)
{
    auto form = startForm();
    // Fetched beforehand to compare with: the message has to be the text that ServerErrorText
    // takes from this same kind of reply.
    const std::string error = connect.Read("1/0");
    ASSERT_FALSE(error.empty());
    ErrorListAccess failing(form->Access());
    form->SetAccess(&failing);
    MessageBoxScript messages;
    form->cbGlobalsDropDown();
    EXPECT_EQ(failing.listSteps, 1);
    EXPECT_EQ(form->cbGlobals->count(), 0);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(toBytes(messages.calls()[0].text), *ServerErrorText(error));
    EXPECT_EQ(messages.calls()[0].icon, QMessageBox::Critical);
    // The form was created before the local access and is destroyed after it, so its pointer must
    // be cleared here.
    form->SetAccess(nullptr);
}

// A refusal reads as the M error: neither the reply's marker nor its frame's NUL shows.
TEST_F(GlobalEditorSafetyTest, AnUnknownDatabaseAtStartShowsTheMError)
{
    clearQuitRequest();
    // The error appears while the editor starts, so the script has to be in place before that
    // call.
    MessageBoxScript messages;
    TForm1 form;
    EXPECT_FALSE(
        StartGlobalEditor(form, {"-host", "127.0.0.1", "-port",
                                 QString::number(sharedServer().port()), "-database", "NOSUCH"}));
    ASSERT_EQ(messages.count(), 1);
    const QString text = messages.calls()[0].text;
    EXPECT_TRUE(text.startsWith("<NAMESPACE>")) << text.toStdString();
    EXPECT_TRUE(text.contains("NOSUCH")) << text.toStdString();
    EXPECT_FALSE(text.contains("<ERROR>")) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0))) << text.toStdString();
    EXPECT_EQ(messages.calls()[0].icon, QMessageBox::Critical);
}

// Text that is no number must not be read as 0 or spoil the start: limits and window size come out
// as the defaults, and the tree still loads.
TEST_F(GlobalEditorSafetyTest, DamagedStoredValuesFallBackToTheDefaults)
{
    SettingsKey key("GlobalViewer");
    for (const char* name : {"FetchTimes", "MaxLen", "Width", "Height", "Left", "WindowState",
                             "FontSize", "FontStyle"})
        key.writeString(name, "damaged");
    // Top stays a proper number, so a position with one good and one damaged half is covered too.
    key.writeInteger("Top", 30);
    auto form = startForm("^Wide");
    EXPECT_EQ(form->DisplayOptions.Times, 40);
    EXPECT_EQ(form->DisplayOptions.MaxLen, 200);
    EXPECT_EQ(form->size(), QSize(640, 560));
    ASSERT_EQ(form->TreeModel->rowCount(), 1);
    EXPECT_EQ(form->TreeModel->rowCount(treeRow(*form->TreeModel, {0})), 42);
}

TEST_F(GlobalEditorSafetyTest, ReferencesThatOnlyReadAreShownWrittenAndKilled)
{
    connect.Kill("^GEExpr");
    // The only node. Both 1+1 and the length of "ab" come to 2 and lead to it, while the caption
    // keeps the expression as typed.
    put("^GEExpr(2)", "two");
    auto form = startForm();
    struct Case
    {
        const char* reference;
        const char* caption; // of the top node
    };
    const Case cases[] = {
        {"^GEExpr(1+1)", "^GEExpr(1+1)=two"},
        {"^GEExpr($L(\"ab\"))", "^GEExpr($L(\"ab\"))=two"},
        {"^Person(0+1)", "^Person(0+1)=Ann Lee"},
    };
    for (const Case& c : cases) {
        MessageBoxScript messages;
        enter(*form, c.reference);
        EXPECT_EQ(messages.count(), 0) << c.reference;
        ASSERT_EQ(form->TreeModel->rowCount(), 1) << c.reference;
        EXPECT_EQ(caption(treeRow(*form->TreeModel, {0})), c.caption);
    }

    // The bracketed namespace passes the check and goes to the server as typed.
    {
        RecordingAccess& recording = record(*form);
        MessageBoxScript messages;
        enter(*form, "^[\"SAMPLES\"]GEExpr(2)");
        EXPECT_EQ(messages.count(), 0);
        ASSERT_FALSE(recording.requests.empty());
        // The first request carries the text unchanged, with the namespace still in its brackets.
        EXPECT_EQ(recording.requests[0], "W getmp=^[\"SAMPLES\"]GEExpr(2)");
        form->SetAccess(nullptr);
    }

    MessageBoxScript messages;
    form->cbGlobals->setEditText("^GEExpr(1+2)");
    // The memo holds an expression, not a literal. $H starts with a day count, so $H>0 is true and
    // the server stores "1" under subscript 1+2, which is 3.
    form->memoString->setPlainText("$H>0");
    form->sbWrite->click();
    EXPECT_EQ(value("^GEExpr(3)"), "1");
    messages.answer(QMessageBox::Yes);
    form->cbGlobals->setEditText("^GEExpr(1+1)");
    form->sbKill->click();
    EXPECT_EQ(connect.Read("$d(^GEExpr(2))"), "0");
    // The one message is the Kill's question; the Write before it asked nothing.
    EXPECT_EQ(messages.count(), 1);

    // Refused for Write and Kill with the reason; nothing is sent.
    RecordingAccess& recording = record(*form);
    // Counting starts again. Each refused text is tried with Write and then Kill, so text n,
    // counted from 0, owns calls 2n and 2n+1: call 4 belongs to "(*)" and call 6 to the unclosed
    // reference.
    messages.clear();
    for (const char* refused : {"^GEExpr($$x^y)", "^GEExpr(@x)", "^GEExpr(*)", "^GEExpr(1"}) {
        form->cbGlobals->setEditText(refused);
        form->sbWrite->click();
        form->sbKill->click();
    }
    EXPECT_TRUE(recording.requests.empty());
    ASSERT_EQ(messages.count(), 8);
    EXPECT_TRUE(messages.calls()[0].text.contains("^GEExpr($$x^y)"));
    EXPECT_TRUE(messages.calls()[0].text.contains("$$"));
    EXPECT_TRUE(messages.calls()[4].text.contains("wildcard"));
    EXPECT_TRUE(messages.calls()[6].text.contains("not closed"));
    form->SetAccess(nullptr);
}

// The stored 5 and the changed 7 tell the two outcomes apart: a save on the way out would leave 7
// in the settings.
TEST_F(GlobalEditorSafetyTest, AFailedReconnectEndsWithoutSavingTheSettings)
{
    SettingsKey("GlobalViewer").writeInteger("FetchTimes", 5);
    auto form = startForm();
    ASSERT_EQ(form->DisplayOptions.Times, 5);
    form->DisplayOptions.Times = 7;
    MessageBoxScript messages;
    // Nothing is expected to listen on port 1, so the connection fails.
    reconnectTo(*form, {"Nowhere", "127.0.0.1", "", "1", "USER"});
    ASSERT_EQ(messages.count(), 1);
    EXPECT_FALSE(form->isVisible());
    const SettingsKey key("GlobalViewer");
    EXPECT_EQ(key.readInteger("FetchTimes", 0), 5);
    // The default of -1 comes back only if no Width was stored, so the window's size was not saved
    // either.
    EXPECT_EQ(key.readInteger("Width", -1), -1);
}

// A value being edited when the server fails in the middle of its Write stays in the
// memo, marked changed, through the error and the Reconnect, and is then stored.
// Stalled: after a silent TimeOut the user is asked and "No" gives up with the time-out
// error. Killed: the reset, or, killed before the Write was sent, the lost connection.
TEST_F(GlobalEditorSafetyTest, AnEditedValueOutlivesAServerFailingInTheMiddleOfAWrite)
{
    struct Case
    {
        const char* name;
        bool stalled;
        // Killing the server races with sending the Write, so more than one error can be right.
        std::vector<QString> errors; // the error shown is one of these
    };
    const Case cases[] = {
        {"stalled", true, {"Windows socket error. Code 10060: Connection timed out."}},
        {"killed",
         false,
         {"Windows socket error. Code 10054: Connection reset by peer.",
          "Connect does not exist."}},
    };
    // Other tests use this server too, so each case has to leave it running: resumed after the
    // stall, started again after the kill.
    OskradServer& server = sharedServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reference = "^GEFault(\""s + c.name + "\")";
        const QString edited = QString("\"edited while %1\"").arg(c.name);
        put(reference, "old");
        auto form = startForm(QString::fromStdString(reference));
        ASSERT_EQ(form->cbGlobals->currentText().toStdString(), reference);
        // Replacing the selection goes through editing and sets the modified flag; setPlainText
        // would have reset it.
        form->memoString->selectAll();
        form->memoString->insertPlainText(edited); // as typed: the memo is now changed
        ASSERT_TRUE(form->memoString->document()->isModified());

        // A stall should time out quickly, so 200 ms. For the kill the limit must lie well beyond
        // the 300 ms delay, or the time-out would come before the lost connection.
        form->Connection().SetTimeOutMilliseconds(c.stalled ? 200 : 10000);
        MessageBoxScript messages; // the question is closed with "No"
        // Paused before the click, the server cannot answer the Write, so the failure falls in the
        // middle of it.
        ASSERT_TRUE(server.pause());
        std::thread killer;
        // The click below blocks until the Write has ended, so the kill has to come from another
        // thread.
        if (!c.stalled)
            killer = std::thread([&server] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                server.kill();
            });
        form->sbWrite->click();
        // The kill must be finished before the server is started again further down.
        if (killer.joinable())
            killer.join();
        // Only the stalled case asks a question first; the number is also the index of the error
        // that follows.
        const int questions = c.stalled ? 1 : 0;
        ASSERT_EQ(messages.count(), questions + 1);
        if (c.stalled) {
            EXPECT_EQ(messages.calls()[0].caption, form->windowTitle());
            // The 200 ms limit is worded as 1 second.
            EXPECT_EQ(messages.calls()[0].text,
                      "The server has not answered for 1 second.\nKeep waiting?");
            EXPECT_TRUE(server.resume());
        } else {
            ASSERT_TRUE(server.start());
        }
        const QString error = messages.calls()[questions].text;
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), error), c.errors.end())
            << error.toStdString();
        EXPECT_FALSE(form->Connection().GetActive());
        EXPECT_EQ(form->memoString->toPlainText(), edited);

        // The 200 ms of the stalled case would be too tight for the reconnect and the second
        // Write.
        form->Connection().SetTimeOutMilliseconds(10000);
        ASSERT_TRUE(reconnectTo(
            *form, {"LOCALTEST", "127.0.0.1", "", QString::number(server.port()), "SAMPLES"}));
        ASSERT_TRUE(form->Connection().GetActive());
        // Work started by this timer could still refill the memo, so the checks wait until it has
        // stopped.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->StartTimer->isActive(); }, 10000));
        EXPECT_EQ(form->memoString->toPlainText(), edited);
        EXPECT_TRUE(form->memoString->document()->isModified());
        EXPECT_EQ(form->cbGlobals->currentText().toStdString(), reference);

        form->sbWrite->click();
        EXPECT_EQ(messages.count(), questions + 1);
        // Reading back over a new connection keeps the proof of storage apart from the form's
        // session and from connections opened before the server was restarted.
        TOskConnect check;
        check.SetHost("127.0.0.1");
        check.SetServerPort(server.port());
        check.NameSpace = "SAMPLES";
        check.SetActive(true);
        check.Execute("zn \"SAMPLES\"");
        // The quotes typed around the text make it a string literal for the server, so the stored
        // value has none.
        EXPECT_EQ(check.Read(reference), "edited while "s + c.name);
    }
}

} // namespace
