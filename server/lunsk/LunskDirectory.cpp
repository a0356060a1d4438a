// LunskDirectory.h.
#include "server/lunsk/LunskDirectory.h"

#include <cstdlib>
#include <stdexcept>

namespace oskra::server {

namespace {

// Turns null and "" alike into nullptr, so an empty setting falls through to the next source.
const char* nonEmpty(const char* text)
{
    return text && *text ? text : nullptr;
}

} // namespace

std::filesystem::path lunskInstallation(const char* overrideText)
{
    // The override and the variable name the directory itself and are returned unchanged; the two
    // sources below name a parent. XDG_DATA_HOME=/data gives /data/oskra/lunsk.
    if (const char* dir = nonEmpty(overrideText))
        return dir;
    if (const char* dir = nonEmpty(std::getenv(LunskDirectoryVariable)))
        return dir;
    if (const char* data = nonEmpty(std::getenv("XDG_DATA_HOME")))
        return std::filesystem::path(data) / "oskra" / "lunsk";
    if (const char* home = nonEmpty(std::getenv("HOME")))
        return std::filesystem::path(home) / ".local" / "share" / "oskra" / "lunsk";
    throw std::runtime_error(std::string("no installation directory: set ") +
                             LunskDirectoryVariable + " or HOME");
}

} // namespace oskra::server
