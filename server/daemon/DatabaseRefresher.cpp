// DatabaseRefresher.h. A configuration that cannot be opened (a file elsewhere in use, a
// directory in place of a file) is logged and tried again after the next change.
#include "server/daemon/DatabaseRefresher.h"

namespace oskra::server {

DatabaseRefresher::DatabaseRefresher(const Installation& installation, SqliteGlobalStore& store,
                                     ServerLog& log)
    : m_installation(installation), m_store(store), m_log(log)
{
    std::error_code ec;
    m_seen = std::filesystem::last_write_time(installation.paths().databaseConfigFile(), ec);
    m_seenSize = std::filesystem::file_size(installation.paths().databaseConfigFile(), ec);
}

void DatabaseRefresher::operator()()
{
    const std::filesystem::path file = m_installation.paths().databaseConfigFile();
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(file, ec);
    if (ec)
        return;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || (stamp == m_seen && size == m_seenSize))
        return;
    m_seen = stamp;
    m_seenSize = size;
    try {
        m_store.mount(m_installation.databases());
    } catch (const std::exception& e) {
        m_log.write(std::string("database configuration not applied: ") + e.what());
    }
}

} // namespace oskra::server
