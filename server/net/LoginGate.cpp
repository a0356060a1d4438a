// LoginGate.h. The requests are compared exactly as the tools send them: a request that
// differs in any byte is not part of the exchange and waits for the login.
#include "server/net/internal/LoginGate.h"

#include "mvalue/MatchString.h"
#include "protocol/LoginExchange.h"

namespace oskra::server {

namespace {

// The length of the M string literal at the start of text (quotes doubled inside), or 0.
std::size_t stringLiteralLength(std::string_view text)
{
    if (text.empty() || text[0] != '"')
        return 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '"')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '"') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return 0;
}

// What a client may look at of its own answers before the login: whether each variable is
// there, and the user name it wrote. Both are this session's own locals; the password's
// value is never read back.
bool isLookAtOwnAnswers(std::string_view expression)
{
    static constexpr std::string_view Allowed[] = {
        "$d(%username)",
        "$d(%password)",
        "$g(%username)",
    };
    for (std::string_view allowed : Allowed)
        if (expression == allowed)
            return true;
    return false;
}

} // namespace

bool isLiteralNamespaceSwitch(std::string_view commandLine)
{
    const std::size_t blank = commandLine.find(' ');
    if (blank == std::string_view::npos)
        return false;
    const std::string_view command = commandLine.substr(0, blank);
    if (!mvalue::equalsIgnoringCase(command, "zn") &&
        !mvalue::equalsIgnoringCase(command, "znspace"))
        return false;
    const std::string_view argument = commandLine.substr(blank + 1);
    const std::size_t length = stringLiteralLength(argument);
    return length > 0 && length == argument.size();
}

LoginGate::LoginGate(std::string expression)
    : m_expression(std::move(expression)), m_open(m_expression.empty())
{
}

bool LoginGate::admits(const Request& request) const
{
    if (m_open)
        return true;
    switch (request.type) {
    case RequestType::Read:
        return request.first == protocol::LoginExpressionRequest || request.first == m_expression ||
               isLookAtOwnAnswers(request.first);
    case RequestType::Write:
        return request.first == protocol::LoginUserVariable ||
               request.first == protocol::LoginPasswordVariable;
    case RequestType::Kill:
        return request.first == protocol::LoginPasswordVariable;
    case RequestType::Execute:
        return isLiteralNamespaceSwitch(request.first);
    case RequestType::ClientAddress: // sent by the connection itself, runs no M
    case RequestType::Store:
    case RequestType::CallbackAnswer:
        return true;
    default:
        return false;
    }
}

bool LoginGate::isVerdict(const Request& request) const
{
    return !m_open && request.type == RequestType::Read && request.first == m_expression;
}

bool LoginGate::judge(std::string_view reply)
{
    if (protocol::loginReplyAccepted(reply))
        m_open = true;
    return m_open;
}

void LoginGate::noteRequest(const Request& request)
{
    if (request.type == RequestType::Write && request.first == protocol::LoginUserVariable)
        m_user = request.second;
}

} // namespace oskra::server
