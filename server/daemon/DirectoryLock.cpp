// DirectoryLock.h.
#include "server/daemon/DirectoryLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace oskra::server {

namespace {

// The process id the holder wrote, "" when the file holds none.
std::string holderOf(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string pid(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    return pid;
}

} // namespace

DirectoryLock::DirectoryLock(const ServerPaths& paths)
{
    std::error_code ec;
    std::filesystem::create_directories(paths.serverDirectory(), ec);
    const std::filesystem::path file = paths.serverDirectory() / FileName;
    // Close-on-exec: a program started from the holder must not inherit the lock.
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string holder = holderOf(m_fd);
        ::close(m_fd);
        m_fd = -1;
        if (error != EWOULDBLOCK)
            throw std::runtime_error("cannot lock " + file.string() + ": " + std::strerror(error));
        throw DirectoryInUse("the installation " + paths.installation().string() +
                             " is in use by another process" +
                             (holder.empty() ? std::string() : " (" + holder + ")"));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, pid.data(), pid.size(), 0) < 0) {
        // The id only makes the message of a refused process more helpful.
    }
}

DirectoryLock::~DirectoryLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor releases the lock
}

} // namespace oskra::server
