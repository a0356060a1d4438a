// The login gate of one session. When the server asks for a workstation login (a judging
// expression is configured), a fresh session may run only the requests of the tools'
// login exchange: the namespace switch that precedes it ("zn" with a literal), the read
// of the judging expression's path and of the expression itself, the writes of
// %username and %password, the kill of %password, and a look at whether those variables
// are there ($d) and at the name written ($g(%username)). Every other request is refused
// until the expression, read in this session, has answered true; then the gate stays
// open for the session's life (also across store and reopen).
#pragma once

#include "server/net/Request.h"

#include <string>
#include <string_view>

namespace oskra::server {

class LoginGate
{
public:
    // expression empty: no login is asked for and the gate is open from the start.
    explicit LoginGate(std::string expression);

    bool open() const { return m_open; }
    // Whether request may run now.
    bool admits(const Request& request) const;
    // Whether request is the read of the judging expression while the gate is closed:
    // its reply is the verdict, handed to judge().
    bool isVerdict(const Request& request) const;
    // Takes the judging expression's reply; true (and the gate opens) when it accepts.
    bool judge(std::string_view reply);
    // Notes the user name the client wrote, for the log (the password is never kept).
    void noteRequest(const Request& request);
    const std::string& userName() const { return m_user; }

    // The error text of a refused request.
    static constexpr std::string_view RefusalText = "<PROTECT>login required";

private:
    std::string m_expression;
    bool m_open;
    std::string m_user;
};

// "zn" (or "znspace") followed by one M string literal and nothing else.
bool isLiteralNamespaceSwitch(std::string_view commandLine);

} // namespace oskra::server
