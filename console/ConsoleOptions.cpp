// ConsoleOptions.h.
#include "console/ConsoleOptions.h"

#include <charconv>
#include <cstdlib>

namespace oskra::console {

namespace {

// A TCP port: 1 to 65535, digits only.
std::optional<int> parsePort(const std::string& text)
{
    int port = 0;
    // from_chars must consume the whole text: "80x" stops at the x and is refused, "-5" parses but
    // falls below 1, and "70000" exceeds the upper limit.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 1 ||
        port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<std::string> processEnvironment(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

std::string consoleUsage()
{
    return "usage: oskra [-host H] [-port P] [-nspace NS] [-user U] [-x \"M code\"]";
}

// Works in two passes: the arguments first, then the environment for options that were absent.
// parsed.options is set only at the end, so every early return leaves it empty beside the error
// text.
ParsedArguments parseConsoleArguments(const std::vector<std::string>& args,
                                      const EnvironmentLookup& environment)
{
    ParsedArguments parsed;
    ConsoleOptions options;
    std::optional<std::string> host, port, user;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name != "-host" && name != "-port" && name != "-nspace" && name != "-user" &&
            name != "-x") {
            parsed.error = "unknown option " + name;
            return parsed;
        }
        if (i + 1 >= args.size()) {
            parsed.error = "option " + name + " needs a value";
            return parsed;
        }
        // The next argument is taken as the value whatever it looks like, so "-x -host" runs
        // "-host" as code. A repeated option overwrites the earlier value.
        const std::string& value = args[++i];
        if (name == "-host")
            host = value;
        else if (name == "-port")
            port = value;
        else if (name == "-nspace")
            options.nspace = value;
        else if (name == "-user")
            user = value;
        else
            options.code = value;
    }
    // An option given with an empty value still counts as given and blocks the environment
    // variable.
    if (!host && environment)
        host = environment("OSKRA_HOST");
    if (!port && environment)
        port = environment("OSKRA_PORT");
    if (!user && environment)
        user = environment("OSKRA_USER");
    // An empty host falls back to the default set in ConsoleOptions.
    if (host && !host->empty())
        options.host = *host;
    // Unlike the host, an empty port is an error, even when it comes from OSKRA_PORT.
    if (port) {
        std::optional<int> number = parsePort(*port);
        if (!number) {
            parsed.error = "not a port number: " + *port;
            return parsed;
        }
        options.port = *number;
    }
    if (user)
        options.user = *user;
    parsed.options = std::move(options);
    return parsed;
}

} // namespace oskra::console
