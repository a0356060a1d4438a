// ConsoleSession.h.
#include "console/ConsoleSession.h"

#include "connection/WipeSecret.h"
#include "console/ConsoleQueries.h"
#include "protocol/ConsoleInput.h"
#include "protocol/Protocol.h"

#include <algorithm>

namespace oskra::console {

namespace {

// The server's verdict on a login: the reply's leading digits, any value but 0 accepts.
bool loginAccepted(const std::string& reply)
{
    // Only the digits at the front count: "1" and "10" accept, while "0", "00", an empty reply and
    // "<ERROR>..." refuse, the last because it starts with no digit.
    const auto end =
        std::find_if(reply.begin(), reply.end(), [](char c) { return c < '0' || c > '9'; });
    return std::any_of(reply.begin(), end, [](char c) { return c != '0'; });
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// A failed request of the tools' kind comes back as "<ERROR>text" NUL.
std::optional<std::string> errorOf(const std::string& reply)
{
    if (!startsWith(reply, protocol::ErrorMarker))
        return std::nullopt;
    std::string text = reply.substr(protocol::ErrorMarker.size());
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

} // namespace

ConsoleSession::ConsoleSession(Output output, TerminalReader& terminal)
    : m_output(std::move(output)), m_terminal(terminal)
{
    // Both handlers capture this, which the deleted copy operations keep valid. m_connection is
    // declared last and so destroyed first, while the output function and the reader they use
    // still exist.
    m_connection.OnTerminalOutput = [this](connection::TOskConnect*, const std::string& bytes) {
        m_output(bytes);
    };
    m_connection.OnCallback = [this](connection::TOskConnect*, const std::string& command,
                                     std::string& answer) {
        std::optional<protocol::ConsoleRead> request = protocol::decodeConsoleRead(command);
        protocol::ConsoleAnswer typed;
        if (request)
            typed = m_terminal.read(*request);
        // The terminal echoed the line end of a line read.
        if (request && request->kind == protocol::ConsoleRead::Kind::Line &&
            typed.end == protocol::ConsoleAnswer::End::Complete)
            m_atLineStart = true;
        else
            typed.end = protocol::ConsoleAnswer::End::EndOfInput; // a request we cannot serve
        answer = protocol::encodeConsoleAnswer(typed);
    };
}

ConsoleSession::~ConsoleSession() = default;

// Sets host, port, namespace and authorization before SetActive, which uses them to connect, then
// runs the workstation login. Failures of either step reach the caller as ConsoleError.
void ConsoleSession::open(const ConsoleOptions& options, const EnvironmentLookup& environment,
                          const AnswerPrompt& prompt)
{
    m_connection.SetHost(options.host);
    m_connection.SetServerPort(options.port);
    // The session-create request carries the namespace; an empty one gets the server's
    // default. The bundled server judges logins by the workstation login below.
    m_connection.NameSpace = options.nspace;
    m_connection.Authorization.Active = true;
    m_connection.Authorization.UserName = options.user;
    m_connection.Authorization.Application = "oskra";
    try {
        m_connection.SetActive(true);
    } catch (const std::exception& e) {
        throw ConsoleError(e.what());
    }
    // SetActive can also return without throwing and leave the connection inactive; MError then
    // supplies the reason if it has one.
    if (!m_connection.GetActive())
        throw ConsoleError(m_connection.MError.empty() ? "cannot connect to the server"
                                                       : m_connection.MError);
    login(options, environment, prompt);
}

// The server first returns an M expression, which is then evaluated in the same session to judge
// the user name and password stored there as variables.
void ConsoleSession::login(const ConsoleOptions& options, const EnvironmentLookup& environment,
                           const AnswerPrompt& prompt)
{
    try {
        const std::string expression = m_connection.Read(queries::LoginExpression);
        if (std::optional<std::string> error = errorOf(expression))
            throw ConsoleError("cannot read the login rule: " + *error);
        // No expression configured means that no workstation login is required.
        if (expression.empty())
            return;
        std::string user = options.user;
        if (user.empty() && prompt)
            user = prompt("User name: ", false).value_or("");
        if (user.empty())
            throw ConsoleError("the server requires a login: give -user or OSKRA_USER");
        // A variable that is set but empty still counts as a password, so the prompt appears only
        // when OSKRA_PASSWORD is absent.
        std::optional<std::string> password =
            environment ? environment("OSKRA_PASSWORD") : std::nullopt;
        if (!password && prompt)
            password = prompt("Password: ", true);
        if (!password)
            throw ConsoleError("the server requires a password: set OSKRA_PASSWORD");
        // Both variables must exist in the session before the expression is read, since its
        // evaluation refers to them.
        m_connection.Write(queries::UserNameVariable, user);
        std::string reply;
        try {
            m_connection.Write(queries::PasswordVariable, *password);
            // The local copy is not needed once it has been sent, so it is overwritten before the
            // wait for the verdict.
            connection::wipeSecret(*password);
            reply = m_connection.Read(expression);
        } catch (...) {
            connection::wipeSecret(*password);
            // The password variable can be removed from the job only while the connection is still
            // up.
            if (m_connection.GetActive())
                m_connection.Kill(queries::PasswordVariable);
            throw;
        }
        // Removed before the verdict is checked, so a refused login does not leave the variable
        // behind either.
        m_connection.Kill(queries::PasswordVariable);
        if (!loginAccepted(reply))
            throw ConsoleError("Password is not valid.");
    } catch (const ConsoleError&) {
        // Passes messages made above through unchanged; the next handler converts the connection's
        // own exceptions.
        throw;
    } catch (const std::exception& e) {
        throw ConsoleError(e.what());
    }
}

// The reply's leading marker decides the result. An exception from the connection becomes
// Disconnected, so callers need no handler for it.
LineResult ConsoleSession::run(const std::string& commandLine)
{
    std::string reply;
    try {
        reply = m_connection.ExecuteConsole(commandLine);
    } catch (const std::exception& e) {
        return {LineResult::Kind::Disconnected, e.what()};
    }
    if (startsWith(reply, protocol::OkMarker))
        return {};
    if (startsWith(reply, protocol::HaltedMarker)) {
        // The job has ended on the server, so this side of the connection is ended too.
        m_connection.Quit();
        return {LineResult::Kind::Halted, {}};
    }
    if (std::optional<std::string> error = errorOf(reply))
        return {LineResult::Kind::Error, *error};
    // Checked after the markers, so a reply that carries one is still reported by its own kind.
    if (reply.empty() || !m_connection.GetActive())
        return {LineResult::Kind::Disconnected, "the server closed the connection"};
    // Text without a known marker is shown as an error, less one trailing NUL.
    std::string text = reply;
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return {LineResult::Kind::Error, text};
}

std::string ConsoleSession::currentNamespace()
{
    try {
        std::string value = m_connection.Read(queries::CurrentNamespace);
        // An error reply must not be returned as a name, or it would end up in the prompt.
        return errorOf(value) ? std::string() : value;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace oskra::console
