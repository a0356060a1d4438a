// Applying a saved connection to a TOskConnect; see ApplyConnection.h.
#include "savedconnections/ApplyConnection.h"

#include "connection/Oskconnect.h"
#include "platform/ByteText.h"

namespace oskra::savedconnections {

using namespace platform;
using namespace connection;

void applyConnection(const TConnection& connection, TOskConnect& connect)
{
    bool ok = false;
    const int port = connection.Port.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError("'" + toBytes(connection.Port) + "' is not a valid integer value");
    connect.SetHost(toBytes(connection.Host));
    connect.SetServerAddress(toBytes(connection.Address));
    connect.SetServerPort(port);
    connect.NameSpace = toBytes(connection.Database);
}

} // namespace oskra::savedconnections
