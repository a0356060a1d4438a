// One console session: the connection to the server (listener redirect, logon, client
// address), the workstation login when the server asks for one, and the running of
// command lines in the session's job with this terminal as its principal device — WRITE
// output goes to the output function as it is written, READ is answered from the
// TerminalReader. Used by the program's one-shot (-x) and interactive modes alike.
#pragma once

#include "connection/Oskconnect.h"
#include "console/ConsoleOptions.h"
#include "console/TerminalReader.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace oskra::console {

// The session could not be opened (no server, refused login ...); what() says why.
class ConsoleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct LineResult
{
    enum class Kind
    {
        Ok,
        Error,       // text: the M error ("<UNDEFINED> *x")
        Halted,      // the job ended (HALT); the session is over
        Disconnected // the connection went away
    };
    Kind kind = Kind::Ok;
    std::string text;
};

// Asks the user for a login answer; secret answers are not echoed. nullopt: no answer
// can be had (no terminal, end of input).
using AnswerPrompt =
    std::function<std::optional<std::string>(const std::string& prompt, bool secret)>;

class ConsoleSession
{
public:
    using Output = std::function<void(std::string_view bytes)>;

    ConsoleSession(Output output, TerminalReader& terminal);
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // Connects, logs on and runs the login the server asks for. The password comes from
    // OSKRA_PASSWORD in environment, else from prompt. Throws ConsoleError.
    void open(const ConsoleOptions& options, const EnvironmentLookup& environment,
              const AnswerPrompt& prompt);
    LineResult run(const std::string& commandLine);
    // The job's namespace now (after ZN it changes); "" when it cannot be read.
    std::string currentNamespace();
    bool active() const { return m_connection.GetActive(); }
    // True when no output has come yet or the last output ended a line: the prompt and
    // error texts start on a line of their own.
    bool atLineStart() const { return m_atLineStart; }
    // The program itself ended a line on the output.
    void noteLineStart() { m_atLineStart = true; }
    // The session's connection, for programs that send their own requests over it.
    connection::TOskConnect& connection() { return m_connection; }

private:
    void login(const ConsoleOptions& options, const EnvironmentLookup& environment,
               const AnswerPrompt& prompt);

    Output m_output;
    TerminalReader& m_terminal;
    bool m_atLineStart = true;
    connection::TOskConnect m_connection;
};

} // namespace oskra::console
