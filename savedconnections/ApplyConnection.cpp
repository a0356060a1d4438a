// Applying a saved connection to a TOskConnect; see ApplyConnection.h.
#include "savedconnections/ApplyConnection.h"

#include "connection/Oskconnect.h"
#include "platform/ByteText.h"
#include "platform/LeadingNumber.h"

namespace oskra::savedconnections {

using namespace platform;
using namespace connection;

// Copies a saved record into a connection object: the port text is parsed to a number first, then
// host, address, port and namespace are set, with the texts converted by toBytes. Name is not
// used.
void applyConnection(const TConnection& connection, TOskConnect& connect)
{
    const int port = leadingNumber(connection.Port);
    connect.SetHost(toBytes(connection.Host));
    connect.SetServerAddress(toBytes(connection.Address));
    connect.SetServerPort(port);
    connect.NameSpace = toBytes(connection.Database);
}

} // namespace oskra::savedconnections
