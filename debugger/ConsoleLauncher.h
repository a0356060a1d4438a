// Starts the console program "oskra -nspace NS <option>" where the user can see and type
// to it: in the desktop's terminal emulator (x-terminal-emulator) when there is one,
// otherwise without a window, which the returned text explains.
#pragma once

#include <QString>
#include <QStringList>

namespace oskra::debugger {

// The console's arguments: the option text split as a shell would, without a shell.
QStringList ConsoleArguments(const QString& nameSpace, const QString& option);

// Empty when the console runs in a terminal window; otherwise what the user must know.
QString StartConsole(const QString& nameSpace, const QString& option);

} // namespace oskra::debugger
