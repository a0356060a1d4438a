// A real oskrad for end-to-end tests: started in a fresh temporary directory on a free
// loopback port (the server picks it and prints it), stopped with SIGTERM when the
// fixture ends. Helpers set a login password (the server's own --set-password, which
// also switches the tools' login on) and change a value of the server's oskra.ini.
// Test code only; the executable comes from the build tree (or $OSKRAD).
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class OskradServer
{
public:
    OskradServer();
    ~OskradServer();

    OskradServer(const OskradServer&) = delete;
    OskradServer& operator=(const OskradServer&) = delete;

    // The oskrad executable, "" when this build has none.
    static QString executable();
    static bool available() { return !executable().isEmpty(); }

    // Starts the server; false (with errorText()) when it did not come up in time.
    bool start();
    // SIGTERM, then a bounded wait; killed if it does not stop.
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    int port() const { return m_port; }
    QString directory() const { return m_dir.path(); }
    QString errorText() const { return m_error; }

    // Stores a login (user, password) with oskrad --set-password; works on a stopped or
    // a running server, creating the installation when needed.
    bool setPassword(const QString& user, const QString& password);
    // Sets key=value in a section of the server's oskra.ini (the installation must
    // exist: after start() or setPassword()).
    bool setConfigValue(const QString& section, const QString& key, const QString& value);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
