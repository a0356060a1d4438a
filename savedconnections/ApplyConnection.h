// Puts a saved connection into a program's TOskConnect before it is activated: Host,
// ServerAddress, ServerPort (the leading decimal number of the port text, 0 when there
// is none) and NameSpace. The one place the three programs do this; it does not
// activate the connection.
#pragma once

#include "savedconnections/Connection.h"

namespace oskra::connection {
class TOskConnect;
} // namespace oskra::connection

namespace oskra::savedconnections {

using connection::TOskConnect;

// Sets the four properties; lets the connection's own error through when it is active.
void applyConnection(const TConnection& connection, TOskConnect& connect);

} // namespace oskra::savedconnections
