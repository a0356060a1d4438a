// Thin POSIX TCP helpers for the server's protocol layer: an owning descriptor, a
// listening socket on an address and port (0 picks an ephemeral one), accept and receive
// with a time-out, and sending a whole block. Blocking sockets with poll-based waits;
// no event loop and nothing that knows about frames or requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace oskra::server {

// Owns one file descriptor; closes it when destroyed.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// A listening TCP socket bound to address:port (IPv4 dotted or "localhost"); port 0 picks
// a free port. Throws std::system_error when it cannot bind or listen.
Fd listenTcp(const std::string& address, std::uint16_t port);
// The local port of a bound socket.
std::uint16_t localPort(int fd);
// The peer's address as dotted text ("" when unknown).
std::string peerAddress(int fd);

// Waits up to timeoutMs for the descriptor to become readable (or to report an error or
// hang-up, which a following read reveals). false on time-out.
bool waitReadable(int fd, int timeoutMs);
// Whether the peer closed its side of the connection (or it failed), seen now without
// reading anything; bytes the peer sent and nobody read yet do not count as a close.
bool peerClosed(int fd);
// Accepts one pending connection (call after waitReadable); invalid Fd on failure.
Fd acceptConnection(int listenFd);
// Receives what is there, at most size bytes: >0 bytes read, 0 orderly close, <0 error.
long receiveSome(int fd, char* buffer, std::size_t size);
// Sends every byte (never raises SIGPIPE); false when the peer is gone, or when a send
// time-out is set and the peer took nothing for that long (errno EAGAIN then).
bool sendAll(int fd, std::string_view bytes);
// Bounds how long one blocking send may wait for the peer to take any byte.
void setSendTimeout(int fd, int timeoutMs);
// Sends what the socket takes now without waiting: the count sent (0 when it takes
// nothing), -1 when the peer is gone.
long sendSome(int fd, std::string_view bytes);

} // namespace oskra::server
