// The workstation login; see LoginToServer.h.
#include "savedconnections/LoginToServer.h"

#include "connection/Oskconnect.h"
#include "connection/WipeSecret.h"
#include "platform/ByteText.h"
#include "platform/MessageBox.h"
#include "savedconnections/DatabaseLoginDialog.h"

#include <QString>

#include <algorithm>

namespace oskra::savedconnections {

using namespace platform;
using namespace connection;

namespace {

void wipe(std::string& secret)
{
    wipeSecret(secret);
}

void wipe(QString& secret)
{
    // Filling comes before clear(), because clear() by itself gives the buffer up without
    // overwriting its characters.
    secret.fill(QChar(u'\0'));
    secret.clear();
}

// One attempt: the answers go into the session, the expression is evaluated, and the
// password variable is killed whatever happened in between.
std::string judge(TOskConnect& connection, const std::string& expression,
                  const std::string& userName, std::string& password)
{
    connection.Write("%username", userName);
    std::string reply;
    try {
        connection.Write("%password", password);
        // The bytes are not needed once they are sent, so they go before the expression is
        // evaluated. The wipe in the handler covers a Write that threw before reaching this line.
        wipe(password);
        reply = connection.Read(expression);
    } catch (...) {
        wipe(password);
        try {
            // A failed request may have closed the connection, and then no Kill can be sent.
            if (connection.GetActive())
                connection.Kill("%password");
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    // A failure of this Kill is not swallowed: it leaves judge() and makes LoginToServer return
    // false, even if the reply would have been accepted.
    connection.Kill("%password");
    return reply;
}

} // namespace

bool loginReplyAccepted(const std::string& reply)
{
    return protocol::loginReplyAccepted(reply);
}

bool LoginToServer(TOskConnect& connection, const std::string& databaseName, QWidget* parent)
{
    try {
        // Fetched once and reused for each attempt. An empty expression means that no login is
        // needed.
        const std::string expression = connection.Read(LoginExpressionRequest);
        if (expression.empty())
            return true;

        const QString database = toQString(databaseName);
        // Declared outside the loop so that a second attempt shows the name again; the password is
        // declared inside and starts empty. The dialog then puts the focus on the password.
        QString userName;
        for (;;) {
            QString password;
            if (!askDatabaseLogin(parent, database, userName, password))
                return false;
            // An empty user name brings the dialog back without a message and without a request to
            // the server.
            if (userName.isEmpty())
                continue;
            std::string passwordBytes = toBytes(password);
            wipe(password);
            const std::string reply =
                judge(connection, expression, toBytes(userName), passwordBytes);
            // A reply of "1" ends the login here; "0" or "" falls through to the message and
            // another round.
            if (loginReplyAccepted(reply))
                return true;
            showMessage(parent, applicationTitle(),
                        QStringLiteral("Password is not valid. Try again."), QMessageBox::Critical,
                        QMessageBox::Ok);
        }
    } catch (const std::exception& error) {
        showException(parent, error);
        return false;
    }
}

} // namespace oskra::savedconnections
