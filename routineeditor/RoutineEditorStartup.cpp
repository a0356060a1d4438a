// Start-up of the Routine Editor; see RoutineEditorStartup.h. The connection check
// (ConnectTimer) is armed with every activation; it opens "-name" or looks at "-debug"
// once the connection is up.
#include "routineeditor/RoutineEditorStartup.h"

#include "platform/ByteText.h"
#include "platform/LeadingNumber.h"
#include "platform/MessageBox.h"
#include "platform/TimerSuspension.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineQueries.h"
#include "savedconnections/ApplyConnection.h"
#include "savedconnections/ConnectForm.h"
#include "savedconnections/LoginToServer.h"

#include <QTimer>

namespace oskra::routineeditor {

using platform::showMessage;
using platform::toBytes;
using platform::toQString;
using namespace savedconnections;

const std::vector<std::string>& routineEditorOptions()
{
    static const std::vector<std::string> options{"-name",    "-debug", "-host",
                                                  "-address", "-port",  "-database"};
    return options;
}

RECommandLine ParseRECommandLine(const QStringList& arguments)
{
    RECommandLine line;
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const std::string value = toBytes(arguments[i + 1]);
        if (option == "-name")
            line.Name = value;
        else if (option == "-debug")
            line.Debug = value;
        else if (option == "-host")
            line.Host = value;
        else if (option == "-address")
            line.Address = value;
        else if (option == "-port")
            line.Port = platform::leadingNumber(arguments[i + 1]);
        else if (option == "-database")
            line.Database = value;
    }
    return line;
}

bool ActivateConnection(TMainForm& form)
{
    TOskConnect& connection = form.Connection();
    try {
        connection.SetActive(true);
    } catch (const std::exception&) {
        // Judged below by whether the connection is active.
    }
    // Armed once the activation has returned: timers run while it waits for the server, and
    // a check that fired in the middle would find the connection not yet up.
    form.ConnectTimer->start();
    if (!connection.GetActive())
        return false;
    const std::string reply = RoutineQueries(form.Access()).switchNamespace(connection.NameSpace);
    if (!reply.empty())
        showMessage(&form, form.windowTitle(), toQString(reply), QMessageBox::Critical);
    form.SetCaption();
    return true;
}

bool LoginAfterConnect(TMainForm& form)
{
    // The timers would send their requests while the login dialog waits, before the
    // server lets anything but the login through; the connection check (opening "-name",
    // attaching "-debug") runs once the login is done, and not at all after a refusal.
    const bool checkArmed = form.ConnectTimer->isActive();
    platform::TimerSuspension suspended{form.CheckUpdate, form.DebugWait};
    form.ConnectTimer->stop();
    TOskConnect& connection = form.Connection();
    if (!LoginToServer(connection, connection.NameSpace, &form))
        return false;
    if (checkArmed)
        form.ConnectTimer->start();
    return true;
}

bool ConnectTo(TMainForm& form, const TConnection& record)
{
    applyConnection(record, form.Connection());
    return ActivateConnection(form);
}

bool StartRoutineEditor(TMainForm& form, const QStringList& arguments)
{
    TOskConnect& connection = form.Connection();
    try {
        if (arguments.size() < 2) {
            form.NoArguments = arguments.isEmpty();
            TConnectForm dialog(&form);
            for (;;) {
                if (dialog.exec() != QDialog::Accepted)
                    return false;
                TConnection record;
                if (!dialog.GetConnection(record))
                    break;
                if (ConnectTo(form, record)) {
                    if (!LoginAfterConnect(form))
                        return false;
                    break;
                }
                form.ConnectTimer->stop();
                showMessage(nullptr, form.windowTitle(), "Failed to connect to " + record.Name,
                            QMessageBox::Critical);
            }
            form.Timer1->start();
            return true;
        }
        form.NoArguments = false;
        const RECommandLine line = ParseRECommandLine(arguments);
        form.StartRoutineName = line.Name;
        form.StartDebugProcess = line.Debug;
        if (line.Host)
            connection.SetHost(*line.Host);
        if (line.Address)
            connection.SetServerAddress(*line.Address);
        if (line.Port)
            connection.SetServerPort(*line.Port);
        if (line.Database)
            connection.NameSpace = *line.Database;
        if (!ActivateConnection(form)) {
            form.ConnectTimer->stop();
            const std::string& server =
                connection.GetHost().empty() ? connection.GetServerAddress() : connection.GetHost();
            showMessage(nullptr, form.windowTitle(), "Failed to connect to " + toQString(server),
                        QMessageBox::Critical);
            return false;
        }
        return LoginAfterConnect(form);
    } catch (const std::exception& error) {
        platform::showException(&form, error);
        return false;
    }
}

} // namespace oskra::routineeditor
