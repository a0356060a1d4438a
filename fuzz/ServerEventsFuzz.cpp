// The client's handler of unsolicited frames ("<CALLBACK>", "<ONMSGCALLBACK>") on an
// unconnected component, fed in two notifications so a frame split across them is kept.
// An answer cannot be sent without a connection: the component reports that by exception
// (a socket or connection error), as it does a malformed callback identifier.
#include "connection/Oskconnect.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    oskra::connection::TOskConnect connect;
    connect.OnCallback = [](oskra::connection::TOskConnect*, const std::string& command,
                            std::string& result) { result = command; };
    const std::size_t half = bytes.size() / 2;
    try {
        connect.ServerEventHandler(bytes.substr(0, half));
        connect.ServerEventHandler(bytes.substr(half));
    } catch (const oskra::connection::EMConnectError&) {
    } catch (const oskra::connection::ESocketError&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
