// Options.h.
#include "server/daemon/Options.h"

namespace oskra::server {

// Turns the argument list into a DaemonOptions value or an error text, and supplies the help text
// printed beside such errors. The parser makes one pass from left to right, and options that take
// a value consume the following argument by moving the shared index. A repeated option overwrites
// the earlier value. Whether --dir was given is checked after the pass, so options may come in any
// order.
std::string usageText()
{
    return "Usage: oskrad --dir DIR [--port 5000] [--bind 127.0.0.1]\n"
           "       oskrad --dir DIR --set-password USER\n"
           "\n"
           "The bundled Oskra server. The first start creates the installation in DIR\n"
           "(mgr/oskra.ini, mgr/oskradb.ini, nat/nat.ini, the databases in db/ and the log\n"
           "mgr/oskra.log) and then serves the tools on the port. --port 0 picks a free port.\n"
           "It listens on the loopback address unless --bind names another; SIGTERM or\n"
           "SIGINT stops it cleanly.\n"
           "\n"
           "  --set-password USER  store a password for USER (read from the terminal or\n"
           "                       standard input) and turn the tools' login on\n"
           "  --help               this text\n"
           "  --version            the version\n";
}

std::optional<DaemonOptions> parseOptions(const std::vector<std::string>& args, std::string* error)
{
    DaemonOptions o;
    // Lets each error path set the text and return in one statement. A null error pointer is
    // accepted and the text is then dropped.
    auto fail = [&](const std::string& text) -> std::optional<DaemonOptions> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Captures i by reference: on success it steps onto the value, and the loop's own ++i then
        // moves past it. A missing or empty value leaves i and out untouched.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        // Parsing goes on after this flag, so a bad argument later in the list still fails the
        // whole call.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--dir") {
            if (!value(o.dir))
                return fail("--dir needs a directory");
        } else if (a == "--bind") {
            if (!value(o.bind))
                return fail("--bind needs an address");
        } else if (a == "--set-password") {
            if (!value(o.setPasswordUser))
                return fail("--set-password needs a user name");
        } else if (a == "--port") {
            // The order of the tests matters: the length and digit checks come first so that
            // std::stoul cannot throw. "65536" passes both and is refused by the range test;
            // "123456" is refused by length alone.
            if (!value(v) || v.size() > 5 ||
                v.find_first_not_of("0123456789") != std::string::npos || std::stoul(v) > 65535)
                return fail("--port needs a number from 0 to 65535");
            o.port = static_cast<std::uint16_t>(std::stoul(v));
        } else {
            return fail("unknown argument: " + a);
        }
    }
    // Help and version are exempt because they need no installation directory.
    if (!o.help && !o.version && o.dir.empty())
        return fail("--dir is required");
    return o;
}

} // namespace oskra::server
