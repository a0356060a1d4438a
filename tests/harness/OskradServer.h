// A real oskrad for the widget tests, in Qt's terms: the shared OskradProcess (a fresh
// temporary installation on a free loopback port, stopped with SIGTERM when the fixture
// ends) with QString at its surface. Helpers set a login password (the server's own
// --set-password, which also switches the tools' login on) and change a value of the
// server's oskra.ini.
#pragma once

#include "tests/support/OskradProcess.h"

#include <QString>

class OskradServer
{
public:
    OskradServer() = default;
    OskradServer(const OskradServer&) = delete;
    OskradServer& operator=(const OskradServer&) = delete;

    // The oskrad executable, "" when this build has none.
    static QString executable();
    static bool available() { return oskra::testing::OskradProcess::available(); }

    // Starts the server; false (with errorText()) when it did not come up in time.
    bool start() { return m_process.start(); }
    // SIGTERM, then a bounded wait; killed if it does not stop.
    void stop() { m_process.stop(); }
    bool isRunning() const { return m_process.running(); }
    // SIGKILL: the server dies at once, whatever it was doing.
    void kill() { m_process.kill(); }
    // SIGSTOP and SIGCONT: the server stalls with its connections open, then goes on;
    // each returns once the server has stopped or runs again (false when it did not).
    bool pause() { return m_process.pause(); }
    bool resume() { return m_process.resume(); }

    int port() const { return m_process.port(); }
    QString directory() const;
    QString errorText() const;

    // Stores a login (user, password) with oskrad --set-password; works on a stopped or
    // a running server, creating the installation when needed.
    bool setPassword(const QString& user, const QString& password);
    // Sets key=value in a section of the server's oskra.ini (the installation must
    // exist: after start() or setPassword()).
    bool setConfigValue(const QString& section, const QString& key, const QString& value);

private:
    oskra::testing::OskradProcess m_process;
};
