// The saved connections in the shared settings store: one key "Connections/<name>" per
// connection holding the text values "Host", "Address", "Port" and "Database". Also the
// plain rules the dialogs apply: what the "Server" column shows and which names can be
// stored. No widgets here; the dialogs call these functions.
#pragma once

#include "savedconnections/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace oskra::savedconnections {

// The key that holds one key per connection.
inline constexpr const char* ConnectionsKey = "Connections";
// The longest connection name that is stored.
inline constexpr int MaxConnectionNameLength = 87;

// Names of the saved connections in the store's order; empty when there are none.
QStringList listConnectionNames();
// Writes all four values (empty ones too) under the record's name, creating its key.
// A record whose name cannot be a key is not written.
void saveConnection(const TConnection& connection);
// Reads each of the four values that exists into the record; a missing value leaves
// its field as it was, a missing key leaves the whole record alone. The name is not set.
void loadConnection(const QString& name, TConnection& connection);
// Deletes the connection's key when it exists.
void deleteConnection(const QString& name);
// Every saved connection, its Name taken from its key, in the store's order.
QList<TConnection> loadAllConnections();

// The "Server" column: Host, or Address when Host is empty.
QString connectionServerText(const TConnection& connection);

// Why a name cannot be stored ("" when it can): empty, longer than 87 characters, or
// holding "/" or "\", which would split the settings key.
QString connectionNameProblem(const QString& name);

} // namespace oskra::savedconnections
