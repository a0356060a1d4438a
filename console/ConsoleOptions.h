// The command line of the console program and the environment variables that stand in
// for absent options:
//
//   oskra [-host H] [-port P] [-nspace NS] [-user U] [-x "M code"]
//
// -host and -port default to OSKRA_HOST and OSKRA_PORT, then to 127.0.0.1 and 5000;
// -user to OSKRA_USER. The password never appears on the command line (other users can
// read it from the process list): it comes from OSKRA_PASSWORD or is asked for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oskra::console {

inline constexpr const char* DefaultHost = "127.0.0.1";
inline constexpr int DefaultPort = 5000;

struct ConsoleOptions
{
    std::string host = DefaultHost;
    int port = DefaultPort;
    std::string nspace; // empty: the server's default namespace
    std::string user;
    std::optional<std::string> code; // -x: run this and exit
};

// Reads an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment.
std::optional<std::string> processEnvironment(const std::string& name);

struct ParsedArguments
{
    std::optional<ConsoleOptions> options; // nullopt: error holds why
    std::string error;
};

// args without the program name.
ParsedArguments parseConsoleArguments(const std::vector<std::string>& args,
                                      const EnvironmentLookup& environment);

// The one-line usage text for errors.
std::string consoleUsage();

} // namespace oskra::console
