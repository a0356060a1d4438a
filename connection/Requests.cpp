// Request layouts. Pieces follow each other with nothing between them; a length is the
// byte count in decimal ASCII; "\0" is one NUL byte. Note that the write request has no
// separator between the reference and the value's length: the server splits by the
// first length.
#include "connection/Requests.h"

#include "mvalue/MList.h"

namespace oskra::connection {

namespace {

// length, NUL, bytes
std::string counted(const std::string& bytes)
{
    std::string out = std::to_string(bytes.size());
    out += '\0';
    out += bytes;
    return out;
}

std::string listOf(const std::vector<TMListValue>& values)
{
    return TMList().lb(values);
}

} // namespace

std::string sessionCreateRequest(const std::string& nameSpace, const std::string& userName,
                                 const std::string& password, const std::string& application)
{
    return "MR:cr:" + nameSpace + ":" + counted(listOf({userName, password, application}));
}

std::string logonRequest(const std::string& sessionToken)
{
    return "lg:" + sessionToken + std::string(1, '\0');
}

std::string clientAddressRequest(const std::string& clientIp)
{
    return "si:" + counted(listOf({clientIp}));
}

std::string sessionReopenRequest(const std::string& sessionId)
{
    return "MR:op:" + sessionId + std::string(1, '\0');
}

std::string sessionStoreRequest()
{
    return "st";
}

std::string readRequest(const std::string& expression)
{
    return std::string("r\0", 2) + counted(expression);
}

std::string writeRequest(const std::string& reference, const std::string& value)
{
    return std::string("w\0", 2) + counted(reference) + counted(value);
}

std::string executeRequest(const std::string& commandLine)
{
    return std::string("x\0", 2) + counted(commandLine);
}

std::string killRequest(const std::string& reference)
{
    return std::string("k\0", 2) + counted(reference);
}

std::string terminalRequest(const std::string& commandLine)
{
    return std::string("t\0", 2) + counted(commandLine);
}

std::string callbackAnswerRequest(const std::string& answer)
{
    return std::string("c\0", 2) + counted(answer);
}

std::string groupReadRequest(const std::string& expression)
{
    return "fl:" + counted(listOf({expression}));
}

std::string cancelGroupReadRequest(const std::string& sessionId)
{
    return "MR:bfl:" + sessionId + std::string(1, '\0');
}

std::string eventCallbackAnswer(const std::string& identifier, const std::string& answer)
{
    return "<CALLBACK>" + identifier + ":" + counted(answer);
}

} // namespace oskra::connection
