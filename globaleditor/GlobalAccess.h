// The four data commands the global browser sends to the server, as a small interface:
// the program hands the browser its TOskConnect through OskConnectAccess, and tests put
// a recording wrapper in between to see every request the browser makes. Nothing here
// knows about windows; the semantics of each call are those of TOskConnect.
#pragma once

#include "connection/Oskconnect.h"

#include <string>

namespace oskra::globaleditor {

using connection::TOskConnect;

class GlobalAccess
{
public:
    virtual ~GlobalAccess() = default;
    // The value of an M expression (server errors come back as reply text).
    virtual std::string Read(const std::string& Expression) = 0;
    // Sets a variable of the session to a value, byte for byte.
    virtual std::string Write(const std::string& Reference, const std::string& Value) = 0;
    // Runs one M command line.
    virtual std::string Execute(const std::string& CommandLine) = 0;
    // Kills a node and its descendants.
    virtual std::string Kill(const std::string& Reference) = 0;
};

// The browser's view of a real connection.
class OskConnectAccess : public GlobalAccess
{
public:
    explicit OskConnectAccess(TOskConnect& connect) : m_connect(connect) {}

    std::string Read(const std::string& e) override { return m_connect.Read(e); }
    std::string Write(const std::string& r, const std::string& v) override
    {
        return m_connect.Write(r, v);
    }
    std::string Execute(const std::string& c) override { return m_connect.Execute(c); }
    std::string Kill(const std::string& r) override { return m_connect.Kill(r); }

    TOskConnect& connect() { return m_connect; }

private:
    TOskConnect& m_connect;
};

} // namespace oskra::globaleditor
