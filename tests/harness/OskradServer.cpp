// The oskrad fixture; see OskradServer.h.
#include "tests/harness/OskradServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

OskradServer::OskradServer() = default;

OskradServer::~OskradServer()
{
    stop();
}

QString OskradServer::executable()
{
    const QString fromEnvironment = qEnvironmentVariable("OSKRAD");
    if (!fromEnvironment.isEmpty())
        return QFileInfo(fromEnvironment).isExecutable() ? fromEnvironment : QString();
#ifdef OSKRA_OSKRAD_PATH
    const QString built = QStringLiteral(OSKRA_OSKRAD_PATH);
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return {};
}

bool OskradServer::start()
{
    m_error.clear();
    const QString program = executable();
    if (program.isEmpty() || !m_dir.isValid()) {
        m_error = QStringLiteral("no oskrad executable or no temporary directory");
        return false;
    }
    m_process.setProgram(program);
    m_process.setArguments({QStringLiteral("--dir"), m_dir.path(), QStringLiteral("--port"),
                            QStringLiteral("0"), QStringLiteral("--bind"),
                            QStringLiteral("127.0.0.1")});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // "oskrad: listening on 127.0.0.1:PORT"
    static const QRegularExpression listening(QStringLiteral("listening on [^:\\s]+:(\\d+)"));
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(output));
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
    }
    m_error = QStringLiteral("oskrad did not report its port: ") +
              QString::fromLocal8Bit(output + m_process.readAllStandardError());
    stop();
    return false;
}

void OskradServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool OskradServer::setPassword(const QString& user, const QString& password)
{
    QProcess tool;
    tool.start(executable(),
               {QStringLiteral("--dir"), m_dir.path(), QStringLiteral("--set-password"), user});
    if (!tool.waitForStarted(10000))
        return false;
    tool.write(password.toUtf8() + '\n');
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished(5000);
        return false;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(tool.readAllStandardError());
        return false;
    }
    return true;
}

bool OskradServer::setConfigValue(const QString& section, const QString& key, const QString& value)
{
    // The server keeps its configuration in its manager folder.
    const QDir root(m_dir.path());
    QString path = root.filePath(QStringLiteral("mgr/oskra.ini"));
    if (!QFile::exists(path))
        path = root.filePath(QStringLiteral("oskra.ini"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    file.close();

    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    int sectionStart = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.compare(header, Qt::CaseInsensitive) == 0) {
            sectionStart = i;
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (line.startsWith(QLatin1Char('[')))
            break;
        const QString name = line.section(QLatin1Char('='), 0, 0).trimmed();
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = key + QLatin1Char('=') + value;
            sectionStart = -2; // replaced
            break;
        }
    }
    if (sectionStart == -1)
        lines << header << key + QLatin1Char('=') + value;
    else if (sectionStart >= 0)
        lines.insert(sectionStart + 1, key + QLatin1Char('=') + value);

    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(lines.join(QLatin1Char('\n')).toLocal8Bit());
    return true;
}
