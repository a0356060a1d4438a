// The layout of an installation directory and the one rule for file names that M code
// hands to the server's services: relative names are taken from the server's directory,
// and nothing outside the installation may be reached. Layout:
//
//     DIR/mgr/   the server's directory ($v("proc",6)): oskra.ini, oskradb.ini, oskra.log
//     DIR/nat/   nat.ini (reached from the server's directory as "../nat/nat.ini")
//     DIR/db/    the database files (the default data directory, "db" beside mgr)
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace oskra::server {

class ServerPaths
{
public:
    explicit ServerPaths(const std::filesystem::path& installation);

    const std::filesystem::path& installation() const { return m_root; }
    std::filesystem::path serverDirectory() const { return m_root / "mgr"; }
    std::filesystem::path databaseDirectory() const { return m_root / "db"; }
    std::filesystem::path natDirectory() const { return m_root / "nat"; }
    std::filesystem::path configFile() const { return serverDirectory() / "oskra.ini"; }
    std::filesystem::path databaseConfigFile() const { return serverDirectory() / "oskradb.ini"; }
    std::filesystem::path logFile() const { return serverDirectory() / "oskra.log"; }
    // The server's directory as M sees it: absolute, ending with "/".
    std::string serverDirectoryText() const;

    // A file name from M: relative to the server's directory, "." and ".." resolved and
    // symbolic links followed. nullopt when the result lies outside the installation.
    std::optional<std::filesystem::path> resolve(const std::string& name) const;

private:
    std::filesystem::path m_root; // absolute and canonical
};

} // namespace oskra::server
