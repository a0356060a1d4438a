// A real oskrad for the Global Editor's benchmark: started in a temporary installation
// on a free loopback port (it creates the SAMPLES database on its first start), stopped
// with SIGTERM at the end. The program is the oskrad of this build (OSKRAD_PATH) unless
// $OSKRAD names another. The benchmark build has no test harness, hence this small copy.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <string>

class LocalOskrad
{
public:
    // Starts the server; port() is 0 when it did not come up (why() says why).
    LocalOskrad()
    {
        m_process.setProgram(
            qEnvironmentVariable("OSKRAD", QStringLiteral(OSKRAD_PATH)));
        m_process.setArguments({"--dir", m_dir.path() + "/oskra", "--port", "0"});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            m_why = "oskrad did not start: " + m_process.errorString().toStdString();
            return;
        }
        const QRegularExpression listening("listening on [^:\\s]+:(\\d+)");
        QByteArray seen;
        while (m_process.waitForReadyRead(30000)) {
            seen += m_process.readAllStandardOutput();
            const auto match = listening.match(QString::fromLatin1(seen));
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                return;
            }
        }
        m_why = "oskrad did not listen: " + seen.toStdString()
                + m_process.readAllStandardError().toStdString();
    }

    ~LocalOskrad()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    LocalOskrad(const LocalOskrad&) = delete;
    LocalOskrad& operator=(const LocalOskrad&) = delete;

    int port() const { return m_port; }
    const std::string& why() const { return m_why; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    std::string m_why;
};
