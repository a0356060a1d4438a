// The bytes of every request the connection component sends: the session messages
// (create, logon, client address, reopen, store) and the data requests (read, write,
// execute, kill, terminal execute, console execute, callback answers, group read and its
// cancel).
// Pure functions of their arguments; sending and reply handling live in TOskConnect.
#pragma once

#include <string>

namespace oskra::connection {

std::string sessionCreateRequest(const std::string& nameSpace, const std::string& userName,
                                 const std::string& password, const std::string& application);
std::string logonRequest(const std::string& sessionToken);
std::string clientAddressRequest(const std::string& clientIp);
std::string sessionReopenRequest(const std::string& sessionId);
std::string sessionStoreRequest();

std::string readRequest(const std::string& expression);
std::string writeRequest(const std::string& reference, const std::string& value);
std::string executeRequest(const std::string& commandLine);
std::string killRequest(const std::string& reference);
std::string terminalRequest(const std::string& commandLine);
std::string consoleRequest(const std::string& commandLine);
std::string callbackAnswerRequest(const std::string& answer);
std::string groupReadRequest(const std::string& expression);
std::string cancelGroupReadRequest(const std::string& sessionId);
// The answer to an unsolicited "<CALLBACK>"/"<ONMSGCALLBACK>" frame.
std::string eventCallbackAnswer(const std::string& identifier, const std::string& answer);

} // namespace oskra::connection
