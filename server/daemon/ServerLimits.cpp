// ServerLimits.h.
#include "server/daemon/ServerLimits.h"

#include "server/services/IniFile.h"

#include <algorithm>
#include <optional>

namespace oskra::server {

namespace {

// A whole number of at most nine digits (larger values are capped there), or nullopt.
std::optional<long long> number(const IniFile& ini, const char* section, const char* key)
{
    const std::string text = ini.readString(section, key);
    // Signs, spaces and decimal points are refused too, so the result is never negative and the
    // casts to size_t below are sound.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // The length test keeps std::stoll from throwing on a number too long for it.
    return text.size() > 9 ? 999999999LL : std::stoll(text);
}

int milliseconds(std::optional<long long> seconds, int fallback)
{
    if (!seconds)
        return fallback;
    // The cap of 2000000 seconds gives 2000000000 ms, which still fits in a 32-bit int; the
    // multiplication itself is done in long long.
    return static_cast<int>(std::min<long long>(*seconds, 2000000) * 1000);
}

} // namespace

ServerLimits readServerLimits(const ServerPaths& paths)
{
    IniFile ini;
    ini.load(paths.configFile());
    ServerLimits limits;
    // Tests whether a number was read, not whether it is non-zero, so an explicit 0 is stored.
    if (auto sessions = number(ini, "Server", "ProcessLimit"))
        limits.maxSessions = static_cast<std::size_t>(*sessions);
    // The current member value is passed as the fallback, which leaves the struct as the one place
    // that defines the defaults.
    limits.idleTimeoutMs = milliseconds(number(ini, "Server", "IdleTimeout"), limits.idleTimeoutMs);
    limits.sendTimeoutMs = milliseconds(number(ini, "Server", "SendTimeout"), limits.sendTimeoutMs);
    if (auto frames = number(ini, "Process", "FrameCount"))
        limits.frameCount =
            std::max<std::size_t>(static_cast<std::size_t>(*frames), ServerLimits::MinFrameCount);
    // Shifting by 20 turns megabytes into bytes: 16 becomes 16777216.
    if (auto megabytes = number(ini, "Process", "Storage"))
        limits.localsBytes = static_cast<std::size_t>(*megabytes) << 20;
    return limits;
}

std::string readLoginExpression(const ServerPaths& paths)
{
    IniFile ini;
    ini.load(paths.configFile());
    return ini.readString("Login", "GUI");
}

} // namespace oskra::server
