// Starts the console program "oskra -host H -port P -nspace NS <option>" for the debugger's
// console attach mode, where the user can see and type to it: in the desktop's terminal
// emulator (x-terminal-emulator) when there is one, otherwise without a window, which the
// notice explains. The console reaches the server and namespace the editor is connected
// to; while the waiting dialog runs, TConsoleProcess tells whether it still runs.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryFile;

namespace oskra::debugger {

// The server and namespace the console is to reach.
struct ConsoleTarget
{
    QString Host;
    int Port = 0;
    QString NameSpace;
};

// The console's arguments: the target, then the option text split as a shell would,
// without a shell.
QStringList ConsoleArguments(const ConsoleTarget& target, const QString& option);

// The console program in programDir (the running program's folder), else on PATH; ""
// when there is none.
QString ConsoleProgram(const QString& programDir);

// True while a process of that number exists and has not ended (a finished process
// that nobody has reaped yet counts as ended).
bool ProcessRunning(qint64 pid);

class TConsoleProcess
{
public:
    TConsoleProcess();
    ~TConsoleProcess();

    // Starts the console found by ConsoleProgram(programDir). False when it could not be
    // started; Problem then says why.
    bool Start(const ConsoleTarget& target, const QString& option, const QString& programDir);
    // True while the started console (or the terminal window holding it) runs.
    bool Running() const;
    // The last line the console wrote to its error output ("" when it runs in a terminal
    // window, where the user sees it).
    QString ErrorOutput() const;

    QString Problem; // why the start failed
    QString Notice;  // what the user must know about a console started without a window
    qint64 Pid = 0;

private:
    std::unique_ptr<QTemporaryFile> m_errors;
};

} // namespace oskra::debugger
