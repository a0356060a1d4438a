/*
 * Finds the console program, starts it detached and later reports whether it still runs and what
 * it last complained of. Start() tries a terminal emulator first and falls back to a windowless
 * start whose error output goes to a temporary file. Pid links the steps: Start() sets it and
 * Running() looks it up.
 */
#include "debugger/ConsoleLauncher.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>

namespace oskra::debugger {

QStringList ConsoleArguments(const ConsoleTarget& target, const QString& option)
{
    // Quotes in the option group words: -x "d Label^Routine(1)" adds two arguments, -x and d
    // Label^Routine(1).
    return QStringList{"-host",   target.Host,     "-port", QString::number(target.Port),
                       "-nspace", target.NameSpace} +
           QProcess::splitCommand(option);
}

QString ConsoleProgram(const QString& programDir)
{
    const QString beside = QStandardPaths::findExecutable("oskra", {programDir});
    if (!beside.isEmpty())
        return beside;
    return QStandardPaths::findExecutable("oskra");
}

bool ProcessRunning(qint64 pid)
{
    // For kill(), zero and negative numbers address process groups, not one process.
    if (pid <= 0)
        return false;
    // Signal 0 only tests for existence. EPERM means the process exists but belongs to someone
    // else.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // "pid (name) S ...": the state follows the last ")"; Z is a zombie, X a dead one.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    // Without a readable stat file the answer of kill() stands.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The name may itself contain ")", so the last one is sought: in "12 (a) b) Z 1" the state two
    // places after it is Z.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return true;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

// Defined here because the header only forward-declares QTemporaryFile, and unique_ptr needs the
// complete type to delete it.
TConsoleProcess::TConsoleProcess() = default;
TConsoleProcess::~TConsoleProcess() = default;

bool TConsoleProcess::Start(const ConsoleTarget& target, const QString& option,
                            const QString& programDir)
{
    Problem.clear();
    Notice.clear();
    Pid = 0;
    const QString program = ConsoleProgram(programDir);
    if (program.isEmpty()) {
        Problem = "The Oskra console program (oskra) was found neither beside this program "
                  "nor on the PATH.";
        return false;
    }
    const QStringList arguments = ConsoleArguments(target, option);
    // With a terminal, Pid is the terminal's process. If the terminal cannot be started, control
    // falls through to the windowless start.
    const QString terminal = QStandardPaths::findExecutable("x-terminal-emulator");
    if (!terminal.isEmpty() &&
        QProcess::startDetached(terminal, QStringList{"-e", program} + arguments, {}, &Pid))
        return true;
    // Without a window the console's complaints would go unseen: they are kept for the
    // message that tells why it ended.
    QProcess console;
    console.setProgram(program);
    console.setArguments(arguments);
    // Held as a member because destroying the object deletes the file, which ErrorOutput() still
    // has to read.
    m_errors = std::make_unique<QTemporaryFile>();
    if (m_errors->open())
        console.setStandardErrorFile(m_errors->fileName());
    if (console.startDetached(&Pid)) {
        Notice = "No terminal emulator (x-terminal-emulator) was found: the Oskra console runs "
                 "without a window, so it cannot read from the keyboard.";
        return true;
    }
    Problem = "The Oskra console program " + program + " could not be started.";
    return false;
}

bool TConsoleProcess::Running() const
{
    return ProcessRunning(Pid);
}

QString TConsoleProcess::ErrorOutput() const
{
    if (!m_errors)
        return {};
    QFile file(m_errors->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming first drops the final line break, so "a\nb\n" yields "b". Splitting empty output
    // still gives one empty element, so last() has something to return.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last().trimmed());
}

} // namespace oskra::debugger
