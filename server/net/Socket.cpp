// POSIX implementations of the socket helpers in Socket.h. Every send uses MSG_NOSIGNAL so
// that a client vanishing mid-reply shows up as a failed send, never as a signal.
#include "server/net/Socket.h"
#include "server/net/NetCounters.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <system_error>
#include <unistd.h>

namespace oskra::server {

// The old descriptor is closed before the new one is stored, and other is left at -1, so its
// destructor closes nothing.
Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int Fd::release()
{
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Fd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

Fd listenTcp(const std::string& address, std::uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // inet_pton parses only numeric addresses and resolves no names, hence the mapping of this one
    // name.
    std::string host = address == "localhost" ? std::string("127.0.0.1") : address;
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        throw std::system_error(EINVAL, std::generic_category(), "bad bind address " + address);
    // Owned from here on, so each throw below also closes the socket.
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        throw std::system_error(errno, std::generic_category(), "socket");
    // Lets a restarted server bind its port again while old connections linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "bind " + address + ":" + std::to_string(port));
    if (::listen(fd.get(), 64) != 0)
        throw std::system_error(errno, std::generic_category(), "listen");
    return fd;
}

// Reveals the port the system chose when listenTcp was given 0. The result is in host byte order,
// and 0 means the look-up failed.
std::uint16_t localPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

std::string peerAddress(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return text;
}

bool waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        // A poll failure other than an interrupt also gives false, just like a time-out.
        return n > 0;
    }
}

bool peerClosed(int fd)
{
    // POLLIN is left out on purpose: unread bytes alone then leave poll at 0. POLLHUP, POLLERR and
    // POLLNVAL are reported without being asked for.
    pollfd p{fd, POLLRDHUP, 0};
    for (;;) {
        int n = ::poll(&p, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
}

Fd acceptConnection(int listenFd)
{
    for (;;) {
        // Setting close-on-exec within the accept leaves no moment in which a program started by
        // another thread could inherit the connection.
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR)
            continue;
        if (fd >= 0) {
            // Turns off Nagle's algorithm, so a small reply is not held back waiting for an
            // acknowledgement.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return Fd(fd);
    }
}

// size must be above 0, since a zero-length receive returns 0 and would look like an orderly
// close.
long receiveSome(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        ssize_t n = ::recv(fd, buffer, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            NetCounters::add(netCounters().bytesIn, static_cast<std::uint64_t>(n));
        return static_cast<long>(n);
    }
}

bool sendAll(int fd, std::string_view bytes)
{
    // One send may take only part: if 4096 of 10000 bytes go out, the next round offers the other
    // 5904. After a false return the peer may hold a part of the block.
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        NetCounters::add(netCounters().bytesOut, static_cast<std::uint64_t>(n));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void setSendTimeout(int fd, int timeoutMs)
{
    timeval limit{};
    // For example, 1500 ms becomes 1 s and 500000 µs. A value of 0 removes the limit, so sends may
    // block indefinitely.
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = static_cast<suseconds_t>((timeoutMs % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

long sendSome(int fd, std::string_view bytes)
{
    for (;;) {
        // MSG_DONTWAIT applies to this call alone; the socket stays blocking for sendAll.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        NetCounters::add(netCounters().bytesOut, static_cast<std::uint64_t>(n));
        // The count can be less than bytes.size(), and the caller must keep the rest to offer
        // again.
        return static_cast<long>(n);
    }
}

NetCounters& netCounters()
{
    // Built on first use, which the language makes thread-safe, and shared by the whole process.
    static NetCounters counters;
    return counters;
}

} // namespace oskra::server
