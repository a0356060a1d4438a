/*
 * Turns requests into M text and sends it over the shared connection: Execute runs a command, Read
 * fetches the value of an expression.
 */
#include "controlcenter/ControlCenterQueries.h"

#include "connection/Oskconnect.h"
#include "connection/ServerReply.h"

namespace oskra::controlcenter {

std::string ControlCenterQueries::switchNamespace(const std::string& database)
{
    if (database.find('"') != std::string::npos)
        return "Invalid database name: " + database;
    // For a database named USER the command sent is zn "USER".
    return connection::ReplyMessageText(m_connection.Execute("zn \"" + database + "\""));
}

std::string ControlCenterQueries::databaseNames()
{
    return m_connection.Read("$tr($v(\"db\",15),\"*\",\",\")");
}

void ControlCenterQueries::restartServer()
{
    m_connection.Execute("d restart^%RESTART");
}

} // namespace oskra::controlcenter
