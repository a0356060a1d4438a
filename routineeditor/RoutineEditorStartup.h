// How the Routine Editor comes up: its command line ("-name", "-debug", "-host",
// "-address", "-port", "-database"), read before Qt sees argv; connecting the main window
// through the Select Connection dialog (offered again after a failure) or the command
// line; the namespace switch and the workstation login. Plain steps main() and Reconnect
// call; no window of its own.
#pragma once

#include "savedconnections/Connection.h"

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace oskra::routineeditor {

class TMainForm;

struct RECommandLine
{
    std::string Name;  // "-name": NAME or NAME.TYPE to open after connecting
    std::string Debug; // "-debug": a process to attach the debugger to
    std::optional<std::string> Host;
    std::optional<std::string> Address;
    std::optional<int> Port;
    std::optional<std::string> Database;
};

// The options the program takes out of argv before Qt sees it.
const std::vector<std::string>& routineEditorOptions();

// Pairs of a switch and its value (arguments without the program name); switches compare
// exactly, unknown ones are skipped with their value, a last switch without a value is
// ignored; the port is the leading decimal number of its text.
RECommandLine ParseRECommandLine(const QStringList& arguments);

// Activates the window's connection (an activation error is swallowed; the result says),
// switches to its NameSpace and sets the caption. False when it is not active.
bool ActivateConnection(TMainForm& form);
// The workstation login on the window's active connection, with the connection check and
// the other timers held until it is done. False when the user gave up or it failed.
bool LoginAfterConnect(TMainForm& form);
// Applies a saved connection, then ActivateConnection. False when it is not active.
bool ConnectTo(TMainForm& form, const savedconnections::TConnection& record);

// The whole start-up on a created window: with fewer than two arguments the Select
// Connection dialog (then the Welcome timer), else the command line; the login. True when
// the window should run.
bool StartRoutineEditor(TMainForm& form, const QStringList& arguments);

} // namespace oskra::routineeditor
