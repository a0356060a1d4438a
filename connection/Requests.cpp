// Request layouts. Pieces follow each other with nothing between them; a length is the
// byte count in decimal ASCII; "\0" is one NUL byte. Note that the write request has no
// separator between the reference and the value's length: the server splits by the
// first length.
#include "connection/Requests.h"

#include "mvalue/MList.h"
#include "protocol/Protocol.h"

namespace oskra::connection {

using namespace oskra::mvalue;

namespace {

// length, NUL, bytes
std::string counted(const std::string& bytes)
{
    std::string out = std::to_string(bytes.size());
    out += '\0';
    out += bytes;
    return out;
}

// A data request's letter and its NUL.
std::string dataRequest(char type)
{
    return {type, '\0'};
}

std::string listOf(const std::vector<TMListValue>& values)
{
    return TMList().lb(values);
}

} // namespace

std::string sessionCreateRequest(const std::string& nameSpace, const std::string& userName,
                                 const std::string& password, const std::string& application)
{
    return std::string(protocol::SessionCreatePrefix) + nameSpace + ":" +
           counted(listOf({userName, password, application}));
}

std::string logonRequest(const std::string& sessionToken)
{
    return std::string(protocol::LogonPrefix) + sessionToken + std::string(1, '\0');
}

std::string clientAddressRequest(const std::string& clientIp)
{
    return std::string(protocol::ClientAddressPrefix) + counted(listOf({clientIp}));
}

std::string sessionReopenRequest(const std::string& sessionId)
{
    return std::string(protocol::SessionReopenPrefix) + sessionId + std::string(1, '\0');
}

std::string sessionStoreRequest()
{
    return std::string(protocol::StoreRequest);
}

std::string readRequest(const std::string& expression)
{
    return dataRequest(protocol::ReadRequest) + counted(expression);
}

std::string writeRequest(const std::string& reference, const std::string& value)
{
    return dataRequest(protocol::WriteRequest) + counted(reference) + counted(value);
}

std::string executeRequest(const std::string& commandLine)
{
    return dataRequest(protocol::ExecuteRequest) + counted(commandLine);
}

std::string killRequest(const std::string& reference)
{
    return dataRequest(protocol::KillRequest) + counted(reference);
}

std::string terminalRequest(const std::string& commandLine)
{
    return dataRequest(protocol::TerminalRequest) + counted(commandLine);
}

std::string consoleRequest(const std::string& commandLine)
{
    return dataRequest(protocol::ConsoleRequest) + counted(commandLine);
}

std::string callbackAnswerRequest(const std::string& answer)
{
    return dataRequest(protocol::CallbackAnswerRequest) + counted(answer);
}

std::string groupReadRequest(const std::string& expression)
{
    return std::string(protocol::GroupReadPrefix) + counted(listOf({expression}));
}

std::string cancelGroupReadRequest(const std::string& sessionId)
{
    return std::string(protocol::CancelGroupReadPrefix) + sessionId + std::string(1, '\0');
}

std::string eventCallbackAnswer(const std::string& identifier, const std::string& answer)
{
    return std::string(protocol::CallbackMarker) + identifier + ":" + counted(answer);
}

} // namespace oskra::connection
