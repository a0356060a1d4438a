// The connection store on SettingsKey; see ConnectionStore.h.
#include "savedconnections/ConnectionStore.h"

#include "platform/Settings.h"

namespace oskra::savedconnections {

using namespace platform;

namespace {

// Keeps each saved connection as a subkey of one settings key, with the connection's name as the
// key name and the other four fields as string values. Saving checks the name with
// connectionNameProblem, while loading and deleting use the looser isKeyName; a name that fails is
// passed over silently.
SettingsKey connectionsKey()
{
    return SettingsKey(QString::fromLatin1(ConnectionsKey));
}

// These are the stored value names: after a change here, fields saved earlier would no longer be
// found.
const QString HostValue = QStringLiteral("Host");
const QString AddressValue = QStringLiteral("Address");
const QString PortValue = QStringLiteral("Port");
const QString DatabaseValue = QStringLiteral("Database");

// A name that cannot address one key of its own is never looked up: an empty name
// would address the whole list and a separator a key below another connection.
bool isKeyName(const QString& name)
{
    const bool separator = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
    return !name.isEmpty() && !separator;
}

} // namespace

QStringList listConnectionNames()
{
    return connectionsKey().subKeys();
}

// A refused name gives the caller no sign; connectionNameProblem tells beforehand. An existing
// connection of that name is overwritten.
void saveConnection(const TConnection& connection)
{
    if (!connectionNameProblem(connection.Name).isEmpty())
        return;
    SettingsKey key = connectionsKey().subKey(connection.Name);
    key.writeString(HostValue, connection.Host);
    key.writeString(AddressValue, connection.Address);
    key.writeString(PortValue, connection.Port);
    key.writeString(DatabaseValue, connection.Database);
}

void loadConnection(const QString& name, TConnection& connection)
{
    if (!isKeyName(name))
        return;
    const SettingsKey key = connectionsKey().subKey(name);
    if (!key.exists())
        return;
    const auto read = [&key](const QString& value, QString& field) {
        // A missing value leaves the field as the caller passed it in.
        if (key.hasValue(value))
            field = key.readString(value);
    };
    read(HostValue, connection.Host);
    read(AddressValue, connection.Address);
    read(PortValue, connection.Port);
    read(DatabaseValue, connection.Database);
}

void deleteConnection(const QString& name)
{
    // Matters most here, as an empty name would otherwise aim the deletion at the whole list.
    if (!isKeyName(name))
        return;
    SettingsKey key = connectionsKey().subKey(name);
    if (key.exists())
        key.deleteKey();
}

QList<TConnection> loadAllConnections()
{
    QList<TConnection> connections;
    for (const QString& name : listConnectionNames()) {
        // A fresh record for each name, so missing values stay empty and are not carried over from
        // the previous one.
        TConnection connection;
        loadConnection(name, connection);
        // loadConnection does not fill in Name.
        connection.Name = name;
        connections.append(connection);
    }
    return connections;
}

QString connectionServerText(const TConnection& connection)
{
    return connection.Host.isEmpty() ? connection.Address : connection.Host;
}

QString connectionNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("Enter a connection name.");
    // A name of exactly the maximum length is accepted.
    if (name.size() > MaxConnectionNameLength)
        return QStringLiteral("A connection name can have at most %1 characters.")
            .arg(MaxConnectionNameLength);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("A connection name cannot contain \"/\" or \"\\\".");
    return {};
}

} // namespace oskra::savedconnections
