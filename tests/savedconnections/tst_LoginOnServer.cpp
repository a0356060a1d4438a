// LoginToServer against a real oskrad on a loopback port: no login configured means no
// dialog; with a password set through the server's own tool, an empty name never reaches
// the server, a wrong password is refused with the message and the name kept, the right
// one is accepted, Cancel gives up, and %password is gone from the session after every
// attempt while %username stays. Skipped when this build has no oskrad.
#include "savedconnections/LoginToServer.h"

#include "connection/Oskconnect.h"
#include "savedconnections/DatabaseLoginDialog.h"
#include "tests/harness/MessageBoxScript.h"
#include "tests/harness/ModalScript.h"
#include "tests/harness/OskradServer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace oskra::platform;
using namespace oskra::connection;
using namespace oskra::savedconnections;

namespace {

class LoginOnServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OskradServer::available())
            GTEST_SKIP() << "no oskrad in this build";
        QApplication::setApplicationDisplayName(QStringLiteral("Oskra Control Center"));
    }

    void TearDown() override
    {
        if (m_connect.GetActive())
            m_connect.SetActive(false);
        QApplication::setApplicationDisplayName(QString());
    }

    void startAndConnect()
    {
        ASSERT_TRUE(m_server.start()) << m_server.errorText().toStdString();
        m_connect.SetHost("127.0.0.1");
        m_connect.SetServerPort(m_server.port());
        m_connect.NameSpace = "USER";
        m_connect.SetActive(true);
        ASSERT_TRUE(m_connect.GetActive()) << m_connect.MError;
    }

    // Answers the login dialog: records the name it showed and the password it held,
    // runs a look at the server first (the dialog is up: no request is running).
    ModalScript::Action answer(const QString& user, const QString& password, bool ok = true,
                               std::function<void()> before = {})
    {
        return [=, this](QDialog* dialog) {
            if (before)
                before();
            auto* login = qobject_cast<DatabaseLoginDialog*>(dialog);
            ASSERT_NE(login, nullptr);
            m_shownNames << login->edtUserName->text();
            m_shownPasswords << login->edtPassword->text();
            m_shownDatabase = login->lblDatabaseName->text();
            login->edtUserName->setText(user);
            login->edtPassword->setText(password);
            QTest::mouseClick(ok ? login->btnOK : login->btnCancel, Qt::LeftButton);
        };
    }

    std::string defined(const std::string& name) { return m_connect.Read("$d(" + name + ")"); }

    OskradServer m_server;
    TOskConnect m_connect;
    MessageBoxScript m_boxes;
    ModalScript m_modal{20000};
    QStringList m_shownNames;
    QStringList m_shownPasswords;
    QString m_shownDatabase;
};

} // namespace

TEST_F(LoginOnServerTest, NoLoginConfiguredShowsNoDialog)
{
    startAndConnect();
    EXPECT_TRUE(LoginToServer(m_connect, m_connect.NameSpace));
    EXPECT_EQ(m_modal.handled(), 0);
    EXPECT_EQ(m_boxes.count(), 0);
}

TEST_F(LoginOnServerTest, WrongPasswordIsRefusedThenTheRightOneAccepted)
{
    ASSERT_TRUE(m_server.setPassword("bob", "s3cret")) << m_server.errorText().toStdString();
    startAndConnect();

    std::string usernameAfterEmptyName, passwordAfterFailure, usernameAfterFailure;
    m_modal.expect("DatabaseLoginDialog", answer("", "ignored"));
    m_modal.expect("DatabaseLoginDialog", answer("bob", "wrong", true, [&] {
                       usernameAfterEmptyName = defined("%username");
                   }));
    m_modal.expect("DatabaseLoginDialog", answer("bob", "s3cret", true, [&] {
                       passwordAfterFailure = defined("%password");
                       usernameAfterFailure = m_connect.Read("$g(%username)");
                   }));
    EXPECT_TRUE(LoginToServer(m_connect, m_connect.NameSpace));

    EXPECT_EQ(m_shownDatabase, QStringLiteral("USER"));
    EXPECT_EQ(m_shownNames, (QStringList{"", "", "bob"}));
    EXPECT_EQ(m_shownPasswords, (QStringList{"", "", ""}));
    EXPECT_EQ(usernameAfterEmptyName, "0"); // the empty name was never sent
    EXPECT_EQ(passwordAfterFailure, "0");
    EXPECT_EQ(usernameAfterFailure, "bob");
    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_EQ(m_boxes.calls().at(0).text, QStringLiteral("Password is not valid. Try again."));
    EXPECT_EQ(m_boxes.calls().at(0).caption, QStringLiteral("Oskra Control Center"));
    EXPECT_EQ(m_boxes.calls().at(0).icon, QMessageBox::Critical);

    // Accepted: the password is gone from the session, the name stays.
    EXPECT_EQ(defined("%password"), "0");
    EXPECT_EQ(m_connect.Read("$g(%username)"), "bob");
}

TEST_F(LoginOnServerTest, CancelGivesUpWithoutAMessage)
{
    ASSERT_TRUE(m_server.setPassword("bob", "s3cret"));
    startAndConnect();
    m_modal.expect("DatabaseLoginDialog", answer("bob", "s3cret", false));
    EXPECT_FALSE(LoginToServer(m_connect, m_connect.NameSpace));
    EXPECT_EQ(m_boxes.count(), 0);
    EXPECT_EQ(defined("%username"), "0");
}

TEST_F(LoginOnServerTest, ReplyIsJudgedByItsLeadingDigits)
{
    startAndConnect();
    // The judging expression is the server's; here a literal stands for its verdict.
    ASSERT_TRUE(m_server.setConfigValue("Login", "GUI", "\"1abc\""));
    m_modal.expect("DatabaseLoginDialog", answer("ann", "pw"));
    EXPECT_TRUE(LoginToServer(m_connect, m_connect.NameSpace));
    EXPECT_EQ(m_boxes.count(), 0);
    EXPECT_EQ(defined("%password"), "0");

    ASSERT_TRUE(m_server.setConfigValue("Login", "GUI", "\"abc1\""));
    m_modal.expect("DatabaseLoginDialog", answer("ann", "pw"));
    m_modal.expect("DatabaseLoginDialog", answer("ann", "pw", false));
    EXPECT_FALSE(LoginToServer(m_connect, m_connect.NameSpace));
    EXPECT_EQ(m_boxes.count(), 1);
    EXPECT_EQ(defined("%password"), "0");
}
