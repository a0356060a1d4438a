// What the programs ask of the desktop shell: start another program by name, open a
// document or a link with its default application, and flash a window to draw the
// user's attention. Programs are started directly with an argument list, never through
// a command interpreter, so no argument is ever read as shell syntax.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace oskra::platform {

// The program file for a name, "" when there is none. A Windows suffix (".exe") is
// dropped; the folder of the running executable is searched first, then PATH.
QString findProgram(const QString& name);

// Starts the named program with its arguments and does not wait for it. False when the
// program cannot be found or started.
bool startProgram(const QString& name, const QStringList& arguments);

// Opens a document or a link with the desktop's default application. A text that is not
// a URL is a file path; a relative path is taken from the current directory.
bool openDocument(const QString& pathOrUrl);

// Flashes the window (its task-bar entry) until the user turns to it.
void flashWindow(QWidget* window);

} // namespace oskra::platform
