// Tests of the workstation login against a scripted loopback peer, byte for byte: what
// is sent in which order (an empty user name sends nothing; %password is killed after
// every attempt), how the reply is judged, what the user sees (the dialog again with the
// name kept and the password empty, the message), Cancel and connection failures.
#include "savedconnections/LoginToServer.h"

#include "connection/Requests.h"
#include "savedconnections/DatabaseLoginDialog.h"
#include "tests/connection/ConnectTestSupport.h"
#include "tests/harness/MessageBoxScript.h"
#include "tests/harness/ModalScript.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace oskra::platform;
using namespace oskra::connection;
using namespace oskra::savedconnections;

using namespace oskra::testing;
using namespace std::string_literals;
using oskra::connection::killRequest;
using oskra::connection::readRequest;
using oskra::connection::writeRequest;

namespace {

// The scripted server hands this expression out as its login check. It refers to both session
// variables, so they must be written before it is evaluated.
const std::string Judge = "$$check^%LOGIN(%username,%password)";

// An empty value is sent as no chunk at all, just the end marker. The s suffix keeps the NUL in
// the marker: "<OK>\0"s has five characters, while a conversion from a plain literal would stop
// after four.
std::string okWith(const std::string& value)
{
    return (value.empty() ? ""s : chunk(value)) + "<OK>\0"s;
}

// One attempt as the server sees it: the two writes, the evaluation, the kill.
void scriptAttempt(ScriptedPeer& peer, const std::string& user, const std::string& password,
                   const std::string& reply)
{
    // These calls only queue steps; the peer plays them after activate() starts it. The kill is
    // expected whatever the reply is, so a refused password is removed from the session as well.
    peer.expect(writeRequest("%username", user))
        .send(okWith(""))
        .expect(writeRequest("%password", password))
        .send(okWith(""))
        .expect(readRequest(Judge))
        .send(okWith(reply))
        .expect(killRequest("%password"))
        .send(okWith(""));
}

struct Seen
{
    QString database;
    QString user;
    QString password;
};

// Answers the Database Login dialog: records what it showed, types, presses a button.
ModalScript::Action answerLogin(Seen* seen, const QString& user, const QString& password,
                                bool ok = true)
{
    // The handler runs after answerLogin has returned, so it captures by copy. Only the pointer
    // seen refers outside, and its target must live until the dialog has been answered. The fields
    // are recorded before they are overwritten.
    return [=](QDialog* dialog) {
        auto* login = qobject_cast<DatabaseLoginDialog*>(dialog);
        ASSERT_NE(login, nullptr);
        if (seen)
            *seen = {login->lblDatabaseName->text(), login->edtUserName->text(),
                     login->edtPassword->text()};
        login->edtUserName->setText(user);
        login->edtPassword->setText(password);
        QTest::mouseClick(ok ? login->btnOK : login->btnCancel, Qt::LeftButton);
    };
}

// Every test shares the opening of the script: SetUp queues the connection and the request for the
// login expression. The test adds the reply and any attempts, calls activate(), and only then runs
// LoginToServer. TearDown checks how the script ended.
class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setApplicationDisplayName(QStringLiteral("Oskra Global Editor"));
        acceptDirectly(m_peer).expect(readRequest(LoginExpressionRequest));
    }

    void TearDown() override
    {
        // An empty string is expected from the peer, so a wrong request makes a test fail even if
        // its dialogs and messages looked right.
        EXPECT_EQ(m_peer.finish(), "");
        QApplication::setApplicationDisplayName(QString());
    }

    void activate()
    {
        // The connection needs the peer's address before it is activated, and the peer must be
        // running by then to accept it.
        pointAt(m_connect, m_peer);
        m_peer.start();
        m_connect.SetActive(true);
        ASSERT_TRUE(m_connect.GetActive());
    }

    ScriptedPeer m_peer;
    TOskConnect m_connect;
    MessageBoxScript m_boxes;
    ModalScript m_modal;
};

} // namespace

TEST_F(LoginTest, NoExpressionMeansNoLoginAndNoDialog)
{
    m_peer.send(okWith(""));
    activate();
    EXPECT_TRUE(LoginToServer(m_connect, "USER"));
    EXPECT_EQ(m_modal.handled(), 0);
    EXPECT_EQ(m_boxes.count(), 0);
}

TEST_F(LoginTest, WrongPasswordThenRightOne)
{
    m_peer.send(okWith(Judge));
    scriptAttempt(m_peer, "bob", "wrong", "0");
    // The accented letter is expected as the single byte E9, its Latin-1 form; UTF-8 would send
    // the two bytes C3 A9 and fail the comparison.
    scriptAttempt(m_peer, "bob", "s3cret \xE9", "1");
    activate();

    Seen first, second, third;
    // Three dialogs are answered but only two attempts are scripted, because the empty name sends
    // nothing to the server.
    m_modal.expect("DatabaseLoginDialog", answerLogin(&first, "", "ignored"));
    m_modal.expect("DatabaseLoginDialog", answerLogin(&second, "bob", "wrong"));
    m_modal.expect("DatabaseLoginDialog",
                   answerLogin(&third, "bob", QString::fromLatin1("s3cret \xE9")));
    EXPECT_TRUE(LoginToServer(m_connect, "SAMPLES"));

    EXPECT_EQ(first.database, QStringLiteral("SAMPLES"));
    EXPECT_EQ(first.user, QString());
    EXPECT_EQ(second.user, QString()); // an empty name came back without a word
    EXPECT_EQ(third.user, QStringLiteral("bob"));
    EXPECT_EQ(third.password, QString());

    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_EQ(m_boxes.calls().at(0).caption, QStringLiteral("Oskra Global Editor"));
    EXPECT_EQ(m_boxes.calls().at(0).text, QStringLiteral("Password is not valid. Try again."));
    EXPECT_EQ(m_boxes.calls().at(0).icon, QMessageBox::Critical);
}

TEST_F(LoginTest, CancelReturnsFalseWithoutAMessage)
{
    m_peer.send(okWith(Judge));
    // An empty reply counts as a refusal, just like "0". Nothing is scripted for the second
    // dialog, since Cancel must not send anything.
    scriptAttempt(m_peer, "bob", "x", "");
    activate();
    m_modal.expect("DatabaseLoginDialog", answerLogin(nullptr, "bob", "x"));
    m_modal.expect("DatabaseLoginDialog", answerLogin(nullptr, "bob", "y", false));
    EXPECT_FALSE(LoginToServer(m_connect, "USER"));
    EXPECT_EQ(m_boxes.count(), 1); // the refusal of the first attempt only
}

TEST_F(LoginTest, ConnectionFailureIsShownOnceAndReturnsFalse)
{
    // The peer drops the connection instead of answering the password write, so neither the
    // evaluation nor the kill is expected. A single dialog is registered: the failure ends the
    // login without another try.
    m_peer.send(okWith(Judge))
        .expect(writeRequest("%username", "bob"))
        .send(okWith(""))
        .expect(writeRequest("%password", "pw"))
        .reset();
    activate();
    m_modal.expect("DatabaseLoginDialog", answerLogin(nullptr, "bob", "pw"));
    EXPECT_FALSE(LoginToServer(m_connect, "USER"));
    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_EQ(m_boxes.calls().at(0).icon, QMessageBox::Critical);
    EXPECT_EQ(m_boxes.calls().at(0).caption, QStringLiteral("Oskra Global Editor"));
    EXPECT_NE(m_boxes.calls().at(0).text, QStringLiteral("Password is not valid. Try again."));
}

TEST(LoginReply, LeadingDigitsDecide)
{
    struct Case
    {
        std::string reply;
        bool accepted;
    };
    // The digits before the first other character are read as a number, and anything but zero
    // accepts. "007" gives 7 and passes, "0x1" stops at the x with 0, and " 1" and "-1" have no
    // leading digit. The last value does not fit in 64 bits and must still count as nonzero.
    const Case cases[] = {
        {"1", true},
        {"1abc", true},
        {"0", false},
        {"", false},
        {"abc", false},
        {"00", false},
        {"007", true},
        {"0x1", false},
        {" 1", false},
        {"-1", false},
        {"99999999999999999999999", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loginReplyAccepted(c.reply), c.accepted) << '"' << c.reply << '"';
}

TEST(DatabaseLoginDialog, LayoutAndMaskedPassword)
{
    DatabaseLoginDialog dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("DatabaseLoginDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Database Login"));
    EXPECT_EQ(dialog.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(dialog.btnOK->isDefault());
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel"));
    QStringList captions;
    // The captions are collected from all labels and only looked up, so neither their order nor
    // further labels matter.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        captions << label->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Database:")));
    EXPECT_TRUE(captions.contains(QStringLiteral("&User Name:")));
    EXPECT_TRUE(captions.contains(QStringLiteral("&Password:")));
}
