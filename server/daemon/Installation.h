// Creating and reading an installation directory (layout in ServerPaths.h). create()
// writes what is missing — oskra.ini with every key the configuration dialog reads and the
// server's limits, oskradb.ini defining %SYS, USER, TEMP and SAMPLES, nat/nat.ini — and
// never overwrites an existing file. databases() reads oskradb.ini back into the store's
// configuration. It does not open databases or fill them (SampleData.h does that).
#pragma once

#include "server/services/ServerPaths.h"
#include "server/storage/SqliteGlobalStore.h"

#include <string>
#include <vector>

namespace oskra::server {

class Installation
{
public:
    explicit Installation(ServerPaths paths) : m_paths(std::move(paths)) {}

    const ServerPaths& paths() const { return m_paths; }

    // Creates the folders and configuration files that are missing. Returns true when the
    // installation was new (oskradb.ini did not exist). Throws std::runtime_error when a
    // folder or file cannot be created.
    bool create();

    // The mounted databases of oskradb.ini, in file order, each with its root file, its
    // extents, their size limits and the read-only mark (relative names are taken from the server's
    // directory).
    std::vector<DatabaseConfig> databases() const;
    // The storage options of oskra.ini: [Process] DBCacheSize (bytes) shared evenly by the
    // files of the configured databases.
    DatabaseOptions databaseOptions() const;
    // [Process] Namespace of oskra.ini, "USER" when empty.
    std::string defaultNamespace() const;

    static std::string defaultServerIni();
    static std::string defaultNatIni();

private:
    std::string defaultDatabaseIni() const;

    ServerPaths m_paths;
};

} // namespace oskra::server
