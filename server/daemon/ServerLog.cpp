// ServerLog.h.
#include "server/daemon/ServerLog.h"

#include <ctime>

namespace oskra::server {

// Appends stamped lines to a stream kept open for the object's life; the stamp is built in a local
// buffer, so the mutex covers just the write and flush.
ServerLog::ServerLog(const std::filesystem::path& file)
    : m_out(file, std::ios::binary | std::ios::app)
{
}

void ServerLog::write(const std::string& line)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::lock_guard lock(m_mutex);
    m_out << stamp << ' ' << line << '\n';
    m_out.flush();
}

} // namespace oskra::server
