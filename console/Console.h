// The console program's two modes over a ConsoleSession: one command line and out
// (-x), or the direct-mode prompt "NS>" until HALT or the end of input. Both return the
// program's exit status.
#pragma once

#include "console/ConsoleOptions.h"
#include "console/ConsoleSession.h"
#include "console/LineEditor.h"

#include <ostream>

namespace oskra::console {

enum ExitStatus : int
{
    ExitOk = 0,
    ExitMError = 1,     // the -x code failed with an M error
    ExitNoSession = 2,  // bad arguments, no server, login refused
    ExitConnection = 3, // the connection went away while running
};

// The login questions, asked on the terminal (the password without echo); nullopt when
// standard input is no terminal. Other programs over ConsoleSession ask the same way.
std::optional<std::string> askTerminal(const std::string& prompt, bool secret);

// Runs code; its M error, if any, goes to errors.
int runOnce(ConsoleSession& session, const std::string& code, std::ostream& errors);

// Prompts with the job's namespace, runs each line, shows M errors on output.
int runInteractive(ConsoleSession& session, LineEditor& editor, std::ostream& output,
                   std::ostream& errors);

// The whole program: arguments, session, mode.
int runConsole(const std::vector<std::string>& args, const EnvironmentLookup& environment);

} // namespace oskra::console
