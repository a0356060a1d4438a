#include "debugger/ConsoleLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace oskra::debugger {

namespace {

// The console beside this program (an installed or built tree), else the one on PATH.
QString consoleProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + "/oskra";
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString built = QCoreApplication::applicationDirPath() + "/../console/oskra";
    if (QFileInfo(built).isExecutable())
        return QDir::cleanPath(built);
    return "oskra";
}

} // namespace

QStringList ConsoleArguments(const QString& nameSpace, const QString& option)
{
    return QStringList{"-nspace", nameSpace} + QProcess::splitCommand(option);
}

QString StartConsole(const QString& nameSpace, const QString& option)
{
    const QStringList arguments = ConsoleArguments(nameSpace, option);
    const QString terminal = QStandardPaths::findExecutable("x-terminal-emulator");
    if (!terminal.isEmpty() &&
        QProcess::startDetached(terminal, QStringList{"-e", consoleProgram()} + arguments))
        return {};
    if (QProcess::startDetached(consoleProgram(), arguments))
        return "No terminal emulator (x-terminal-emulator) was found: the Oskra console runs "
               "without a window, so it cannot read from the keyboard.";
    return "The Oskra console program could not be started.";
}

} // namespace oskra::debugger
