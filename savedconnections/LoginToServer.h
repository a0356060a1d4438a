// LoginToServer: the workstation login every program runs after it has connected and
// switched to its database. The server decides whether a login is needed and judges the
// answers; the client fetches the judging expression, puts the user's name and password
// into the session variables %username and %password, evaluates the expression and
// kills %password again. The password is held only in memory and never logged.
#pragma once

#include "protocol/LoginExchange.h"

#include <string>

class QWidget;

namespace oskra::connection {
class TOskConnect;
} // namespace oskra::connection

namespace oskra::savedconnections {

using connection::TOskConnect;

// The path of the judging expression on the server: key GUI of section Login in the
// server's oskra.ini.
inline constexpr const char* LoginExpressionRequest = protocol::LoginExpressionRequest.data();

// True when the program may go on (no login required, or the server accepted the
// user); false when the user cancelled or a request failed (the failure is shown).
bool LoginToServer(TOskConnect& connection, const std::string& databaseName,
                   QWidget* parent = nullptr);

// The server's verdict: the reply read as a decimal integer from its leading digits
// ("" or a reply without leading digits is 0); any value but 0 accepts.
bool loginReplyAccepted(const std::string& reply);

} // namespace oskra::savedconnections
