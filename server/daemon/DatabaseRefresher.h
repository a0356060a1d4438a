// Keeps the open databases in step with oskradb.ini while the server runs: when the file
// changed since the last look, its mounted databases are read again and handed to
// SqliteGlobalStore::mount, so a database defined by the Control Center can be used from
// the next session without a restart, and new extents and size limits apply at once.
// Databases and extents that leave the file stay open until the server stops.
#pragma once

#include "server/daemon/Installation.h"
#include "server/daemon/ServerLog.h"

#include <filesystem>
#include <mutex>

namespace oskra::server {

class DatabaseRefresher
{
public:
    DatabaseRefresher(const Installation& installation, SqliteGlobalStore& store, ServerLog& log);

    // Cheap when the file is unchanged: one stat().
    void operator()();

private:
    const Installation& m_installation;
    SqliteGlobalStore& m_store;
    ServerLog& m_log;
    std::mutex m_mutex;
    std::filesystem::file_time_type m_seen;
    std::uintmax_t m_seenSize = 0;
};

} // namespace oskra::server
