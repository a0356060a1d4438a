// How the Global Editor comes up: the command line ("-name", "-host", "-address",
// "-port", "-database"), applying a saved connection to the window's TOskConnect,
// switching the session to the database with the workstation login, and the whole
// start-up (command line or Select Connection dialog) that decides whether the window
// runs. Plain steps the main() and Reconnect call; no window of its own.
#pragma once

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace oskra::connection {
class TOskConnect;
}

namespace oskra::globaleditor {

using connection::TOskConnect;

class TForm1;

struct GECommandLine
{
    std::string Name; // "-name": the global shown when the window opens
    std::optional<std::string> Host;
    std::optional<std::string> Address;
    std::optional<int> Port;
    std::optional<std::string> Database;
};

// The options the program reads from its command line ("-name" and the four of the
// connection), taken out of argv before Qt sees it.
const std::vector<std::string>& globalEditorOptions();

// Pairs of an option and its value from the first parameter on (arguments without the
// program name); options compare exactly, unknown ones are skipped with their value, a
// last option without a value is ignored. The port is the leading decimal number of its
// text, 0 when there is none.
GECommandLine ParseGECommandLine(const QStringList& arguments);

// Sets what the command line gives.
void ApplyCommandLine(TOskConnect& connection, const GECommandLine& line);

// Switches the active session to its NameSpace ("zn") and runs the workstation login.
// False when the switch failed or the login was refused or cancelled.
bool OpenDatabase(TOskConnect& connection, QWidget* parent);

// The whole start-up on a created window: with fewer than two arguments the Select
// Connection dialog, else the command line; then activation, database and login.
// True when the window should run.
bool StartGlobalEditor(TForm1& form, const QStringList& arguments);

// The text of the command-line value of "-database" and friends as bytes.
std::string argumentBytes(const QString& argument);

} // namespace oskra::globaleditor
