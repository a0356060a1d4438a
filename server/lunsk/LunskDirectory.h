// Which installation directory the in-process engine opens: the settings record's first
// override text when it is not empty, else the environment variable OSKRA_LUNSK_DIR when
// set and not empty, else "oskra/lunsk" under the user's data directory
// ($XDG_DATA_HOME, or ~/.local/share when that is unset). The directory has the layout
// of an oskrad installation (ServerPaths.h) and is created like one when it is new.
#pragma once

#include <filesystem>

namespace oskra::server {

inline constexpr const char* LunskDirectoryVariable = "OSKRA_LUNSK_DIR";

// Throws std::runtime_error when nothing names a directory (no override, no variable,
// neither XDG_DATA_HOME nor HOME).
std::filesystem::path lunskInstallation(const char* overrideText);

} // namespace oskra::server
