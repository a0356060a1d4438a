// The M text the Control Center's main window and database nodes send: switching the
// session to a database, the list of database names, and the restart of the server.
// Handlers call these and never build M text themselves.
#pragma once

#include <string>

namespace oskra::connection {
class TOskConnect;
}

namespace oskra::controlcenter {

class ControlCenterQueries
{
public:
    explicit ControlCenterQueries(connection::TOskConnect& connection) : m_connection(connection) {}

    // "zn" into the database: "" on success, else the M error text. A name that
    // holds a double quote is refused without a request, so it never becomes M code.
    std::string switchNamespace(const std::string& database);
    // The server's database names as comma text ($v("db",15) separates them by "*").
    std::string databaseNames();
    // Asks the server to restart in place; the session ends with it, so the reply (if
    // any) is not waited for by the caller's logic.
    void restartServer();

private:
    connection::TOskConnect& m_connection;
};

} // namespace oskra::controlcenter
