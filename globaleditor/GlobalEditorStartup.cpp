// Start-up of the Global Editor: command line, saved connection, activation, the
// namespace switch and the login. A failed activation ends the program (no retry); an
// exception is shown in the standard exception box and ends it too.
#include "globaleditor/GlobalEditorStartup.h"

#include "connection/ServerReply.h"
#include "globaleditor/GlobalEditorForm.h"
#include "globaleditor/GlobalQueries.h"
#include "platform/ByteText.h"
#include "platform/LeadingNumber.h"
#include "platform/MessageBox.h"
#include "savedconnections/ApplyConnection.h"
#include "savedconnections/ConnectForm.h"
#include "savedconnections/LoginToServer.h"

namespace oskra::globaleditor {

using namespace oskra::platform;
using namespace oskra::savedconnections;
using namespace oskra::connection;

std::string argumentBytes(const QString& argument)
{
    return toBytes(argument);
}

// ParseGECommandLine compares with its own literals and not with this list, so a new option has to
// be added in both places.
const std::vector<std::string>& globalEditorOptions()
{
    static const std::vector<std::string> options{"-name", "-host", "-address", "-port",
                                                  "-database"};
    return options;
}

GECommandLine ParseGECommandLine(const QStringList& arguments)
{
    GECommandLine line;
    // Arguments are read as pairs from index 0, so the list must start with an option and not with
    // the program name. A last option without a value is dropped, an unknown one is skipped
    // together with its value, and of a repeated one the last wins.
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == "-name")
            line.Name = argumentBytes(value);
        else if (option == "-host")
            line.Host = argumentBytes(value);
        else if (option == "-address")
            line.Address = argumentBytes(value);
        else if (option == "-port")
            line.Port = leadingNumber(value);
        else if (option == "-database")
            line.Database = argumentBytes(value);
    }
    return line;
}

// Options that were not given leave the connection's own settings as they are. The database is
// only noted here; OpenDatabase makes the switch.
void ApplyCommandLine(TOskConnect& connection, const GECommandLine& line)
{
    if (line.Host)
        connection.SetHost(*line.Host);
    if (line.Address)
        connection.SetServerAddress(*line.Address);
    if (line.Port)
        connection.SetServerPort(*line.Port);
    if (line.Database)
        connection.NameSpace = *line.Database;
}

// Needs an active connection, as both StartGlobalEditor and Reconnect1Click see to beforehand. The
// login is tried only once the namespace switch has succeeded, and a refused switch has already
// been shown when this returns false.
bool OpenDatabase(TOskConnect& connection, QWidget* parent)
{
    OskConnectAccess access(connection);
    const std::string reply = GlobalQueries(access).switchNamespace(connection.NameSpace);
    if (!reply.empty()) {
        showMessage(parent, applicationTitle(), toQString(ReplyMessageText(reply)),
                    QMessageBox::Critical);
        return false;
    }
    return LoginToServer(connection, connection.NameSpace, parent);
}

bool StartGlobalEditor(TForm1& form, const QStringList& arguments)
{
    TOskConnect& connection = form.Connection();
    try {
        // Fewer than two arguments cannot hold an option with its value, so the user picks a saved
        // connection instead.
        if (arguments.size() < 2) {
            TConnectForm dialog(&form);
            TConnection record;
            if (dialog.exec() != QDialog::Accepted || !dialog.GetConnection(record))
                return false;
            applyConnection(record, connection);
        } else {
            const GECommandLine line = ParseGECommandLine(arguments);
            ApplyCommandLine(connection, line);
            // Only stored here; the form's StartTimerTimer opens it once the window is shown.
            form.InitialGlobal = line.Name;
        }
        connection.SetActive(true);
        // Activation can also fail without an exception, so the state is tested before the
        // connection is used.
        if (!connection.GetActive())
            return false;
        return OpenDatabase(connection, &form);
    } catch (const std::exception& error) {
        showException(&form, error);
        return false;
    }
}

} // namespace oskra::globaleditor
