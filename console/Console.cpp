// Console.h.
#include "console/Console.h"

#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace oskra::console {

namespace {

// Writes straight to standard output: the user must see WRITE output before a READ.
void writeOut(std::string_view bytes)
{
    // The loop below bypasses the stream's buffer, so text still held in std::cout must go out
    // first to keep the order.
    std::cout.flush();
    // write() may take only part of the data: if it accepts 4 of 10 bytes, the next pass sends the
    // remaining 6.
    while (!bytes.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

std::optional<std::string> askTerminal(const std::string& prompt, bool secret)
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    // The question goes to standard error, so redirected standard output holds no prompts.
    std::cerr << prompt << std::flush;
    termios saved{};
    const bool quiet = secret && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string answer;
    char c = 0;
    ssize_t n = 0;
    // Reading single bytes with read() leaves whatever follows the newline for later readers of
    // standard input.
    while ((n = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n')
        answer.push_back(c);
    if (quiet) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // With echo off the user's Enter did not show, so the cursor is still on the prompt's
        // line.
        std::cerr << "\n";
    }
    // End of input counts as no answer only when nothing was typed: "abc" without a newline is
    // returned, and a bare Enter gives an empty string.
    if (n != 1 && answer.empty())
        return std::nullopt;
    return answer;
}

// HALT counts as success here. An M error is printed as it stands, while a lost connection gets
// the program's prefix and its own status.
int runOnce(ConsoleSession& session, const std::string& code, std::ostream& errors)
{
    LineResult result = session.run(code);
    switch (result.kind) {
    case LineResult::Kind::Ok:
    case LineResult::Kind::Halted:
        return ExitOk;
    case LineResult::Kind::Error:
        errors << result.text << "\n";
        return ExitMError;
    case LineResult::Kind::Disconnected:
        errors << "oskra: " << result.text << "\n";
        return ExitConnection;
    }
    return ExitOk;
}

int runInteractive(ConsoleSession& session, LineEditor& editor, std::ostream& output,
                   std::ostream& errors)
{
    std::string nspace = session.currentNamespace();
    auto newLine = [&] {
        if (!session.atLineStart())
            output << "\r\n" << std::flush;
        session.noteLineStart();
    };
    for (;;) {
        newLine();
        std::optional<std::string> line = editor.readLine(nspace + ">");
        // End of input leaves the loop with the same status as HALT.
        if (!line) {
            output << "\n" << std::flush;
            return ExitOk;
        }
        // Lines that are empty or all spaces are not sent to the server and skip the namespace
        // query below.
        if (line->find_first_not_of(' ') == std::string::npos)
            continue;
        LineResult result = session.run(*line);
        switch (result.kind) {
        case LineResult::Kind::Ok:
            break;
        case LineResult::Kind::Error:
            newLine();
            output << result.text << "\r\n" << std::flush;
            break;
        case LineResult::Kind::Halted:
            return ExitOk;
        case LineResult::Kind::Disconnected:
            errors << "oskra: " << result.text << "\n";
            return ExitConnection;
        }
        // ZN may have changed the namespace.
        if (std::string now = session.currentNamespace(); !now.empty())
            nspace = now;
    }
}

int runConsole(const std::vector<std::string>& args, const EnvironmentLookup& environment)
{
    ParsedArguments parsed = parseConsoleArguments(args, environment);
    if (!parsed.options) {
        std::cerr << "oskra: " << parsed.error << "\n" << consoleUsage() << "\n";
        return ExitNoSession;
    }
    // The session holds a reference to this reader, so it is declared first and destroyed last.
    TerminalReader terminal(STDIN_FILENO);
    ConsoleSession session(writeOut, terminal);
    try {
        session.open(*parsed.options, environment, askTerminal);
    } catch (const ConsoleError& e) {
        std::cerr << "oskra: " << e.what() << "\n";
        return ExitNoSession;
    }
    if (parsed.options->code)
        return runOnce(session, *parsed.options->code, std::cerr);
    // Created only for interactive mode, so a -x run never sets up line-editing history.
    LineEditor editor;
    return runInteractive(session, editor, std::cout, std::cerr);
}

} // namespace oskra::console
