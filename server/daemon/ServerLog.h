// The server's log file (oskra.log in the server's directory): one line per event with
// its local date and time, appended and flushed at once so that a crash loses nothing
// written before it. Thread-safe. Callers never pass secrets; this class cannot tell.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace oskra::server {

class ServerLog
{
public:
    explicit ServerLog(const std::filesystem::path& file);
    bool isOpen() const { return m_out.is_open(); }
    void write(const std::string& line);

private:
    std::mutex m_mutex;
    std::ofstream m_out;
};

} // namespace oskra::server
