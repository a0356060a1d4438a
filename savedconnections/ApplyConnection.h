// Puts a saved connection into a program's TOskConnect before it is activated: Host,
// ServerAddress, ServerPort (the port text read as a decimal number) and NameSpace.
// The one place the three programs do this; it does not activate the connection.
#pragma once

#include "savedconnections/Connection.h"

#include <stdexcept>

namespace oskra::connection {
class TOskConnect;
} // namespace oskra::connection

namespace oskra::savedconnections {

using connection::TOskConnect;

// Raised when the port text is not a decimal integer; the message names the text.
class EConvertError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Sets the four properties; throws EConvertError (nothing changed) for a bad port, and
// lets the connection's own error through when it is active.
void applyConnection(const TConnection& connection, TOskConnect& connect);

} // namespace oskra::savedconnections
