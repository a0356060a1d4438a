// The command line of oskrad: --dir DIR (required), --port N (5000; 0 picks a free port,
// printed on standard output), --bind ADDRESS (127.0.0.1), --set-password USER,
// --help, --version. Parsing only; no side effects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oskra::server {

struct DaemonOptions
{
    std::string dir;
    std::uint16_t port = 5000;
    std::string bind = "127.0.0.1";
    std::string setPasswordUser; // non-empty: store a password and exit
    bool help = false;
    bool version = false;
};

// nullopt and an error text in *error when the arguments are wrong.
std::optional<DaemonOptions> parseOptions(const std::vector<std::string>& args, std::string* error);
std::string usageText();

} // namespace oskra::server
