// The POSIX socket calls behind the connection component's Transport interface.
// Connect runs non-blocking with short poll slices (onWaitSlice between them) so a
// slow or unreachable host does not freeze a GUI that pumps in that hook; the kernel
// decides when the attempt times out. All sends use MSG_NOSIGNAL: a peer that went
// away is an error code, never a SIGPIPE. The descriptor itself stays non-blocking
// for its whole life: "blocking mode" is kept by waiting in poll before a call that
// would block, which saves two fcntl calls at every switch between busy and idle.
#include "connection/PosixTransport.h"

#include "connection/SocketErrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace oskra::connection {

namespace {

// Upper limit of one poll while connecting, and of one wait for send buffer space.
constexpr int ConnectSliceMs = 50;

// Accepts decimal digits only, from 1 to 65535. The five-character limit keeps the sum at 99999 or
// less, so it cannot overflow; "70000" passes the loop but fails the range check, and "+80" fails
// at its first character.
bool parsePort(const std::string& text, int& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    port = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        port = port * 10 + (c - '0');
    }
    return port > 0 && port < 65536;
}

} // namespace

PosixTransport::~PosixTransport()
{
    close();
}

void PosixTransport::setRemoteHost(const std::string& host)
{
    // A host or port change ends the current connection, so an open socket never belongs to
    // settings other than those stored.
    close();
    m_host = host;
}

void PosixTransport::setRemotePort(const std::string& port)
{
    close();
    m_port = port;
}

// The handler may throw, so callers release what they hold before calling this; the return after
// it counts only when the handler comes back.
void PosixTransport::fail(int code)
{
    if (onError)
        onError(code);
}

void PosixTransport::open()
{
    close();
    int port = 0;
    if (m_host.empty()) {
        fail(11001);
        return;
    }
    if (!parsePort(m_port, port)) {
        fail(10049);
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is already known to be a number, so no service name lookup is wanted.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const int gai = ::getaddrinfo(m_host.c_str(), m_port.c_str(), &hints, &list);
    if (gai != 0) {
        fail(socketCodeFromAddrInfo(gai, errno));
        return;
    }
    // Addresses are tried in the resolver's order until one connects, which resets this to 0. If
    // all fail, the error of the last one is reported, not the first.
    int lastError = ECONNREFUSED;
    for (addrinfo* a = list; a; a = a->ai_next) {
        lastError = connectOne(a->ai_addr, a->ai_addrlen, a->ai_family);
        if (lastError == 0)
            break;
    }
    ::freeaddrinfo(list);
    // Reported only after the address list is freed, because a throwing handler would leak it.
    if (lastError != 0)
        fail(socketCodeFromErrno(lastError));
}

// Returns 0 or an errno value. m_fd is set only on success; a failed attempt closes its own
// descriptor, so open() can go on to the next address.
int PosixTransport::connectOne(const void* address, unsigned addressLength, int family)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    int err = 0;
    if (::connect(fd, static_cast<const sockaddr*>(address), addressLength) != 0) {
        err = errno;
        // After EINTR the attempt carries on in the background just as after EINPROGRESS; calling
        // connect again would not restart it.
        if (err == EINPROGRESS || err == EINTR) {
            for (;;) {
                pollfd p{fd, POLLOUT, 0};
                const int n = ::poll(&p, 1, ConnectSliceMs);
                if (n > 0)
                    break;
                if (n < 0 && errno != EINTR) {
                    err = errno;
                    break;
                }
                // A signal that interrupts poll counts as a slice too, so the hook can run sooner
                // than 50 ms after the last call.
                if (onWaitSlice)
                    onWaitSlice();
            }
            // The socket turns writable on failure as well as on success. SO_ERROR tells them
            // apart and replaces the EINPROGRESS still held in err, with 0 for an established
            // connection.
            socklen_t len = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
        }
    }
    if (err != 0) {
        ::close(fd);
        return err;
    }
    // Without this, a small request could be held back until earlier data is acknowledged, which
    // slows an exchange of short requests and replies.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_fd = fd;
    m_connected = true;
    return 0;
}

void PosixTransport::close()
{
    // Makes repeated calls harmless; the setters, open() and the destructor all rely on that.
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
    m_connected = false;
}

void PosixTransport::setBlocking(bool blocking)
{
    m_blocking = blocking;
}

// Sends everything or reports an error and returns -1. The kernel may take less than offered: if
// it accepts 4096 of 10000 bytes, the next round offers the remaining 5904 from offset 4096.
long PosixTransport::send(const char* data, std::size_t length)
{
    if (m_fd < 0) {
        fail(10057);
        return -1;
    }
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::send(m_fd, data + done, length - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) { // idle (non-blocking) socket with a full send buffer
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, ConnectSliceMs);
            // The poll result is not needed: whether space appeared or the slice ran out, the next
            // send call finds out.
            continue;
        }
        fail(socketCodeFromErrno(errno));
        return -1;
    }
    return static_cast<long>(done);
}

// A result of 0 means either the end of the stream or, in non-blocking mode, no data yet; only the
// former clears m_connected.
long PosixTransport::receive(char* buffer, std::size_t length)
{
    if (m_fd < 0) {
        fail(10057);
        return -1;
    }
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, length, 0);
        if (n > 0)
            return static_cast<long>(n);
        if (n == 0) {
            // A zero-length read also returns 0 and says nothing about the peer.
            if (length > 0)
                m_connected = false;
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            if (!m_blocking)
                return 0;
            pollfd p{m_fd, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        fail(socketCodeFromErrno(errno));
        return -1;
    }
}

long PosixTransport::receiveNow(char* buffer, std::size_t length)
{
    return receiveWithFlags(buffer, length, MSG_DONTWAIT);
}

long PosixTransport::peek(char* buffer, std::size_t length)
{
    return receiveWithFlags(buffer, length, MSG_PEEK | MSG_DONTWAIT);
}

// Differs from receive(): -1 also stands for no data yet, and 0 is always taken as the end of the
// stream. The length must therefore be above 0.
long PosixTransport::receiveWithFlags(char* buffer, std::size_t length, int flags)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, length, flags);
        if (n > 0)
            return static_cast<long>(n);
        if (n == 0) {
            m_connected = false;
            return 0;
        }
        if (errno == EINTR)
            continue;
        // EAGAIN just means nothing has arrived, so it is not reported as an error.
        if (errno != EAGAIN)
            fail(socketCodeFromErrno(errno));
        return -1;
    }
}

Transport::WaitResult PosixTransport::waitForData(int timeoutMs)
{
    if (m_fd < 0) {
        fail(10057);
        return WaitResult::Closed;
    }
    pollfd p{m_fd, POLLIN, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0) {
        // A signal ends the wait early, so TimedOut may come before timeoutMs has passed.
        if (errno == EINTR)
            return WaitResult::TimedOut;
        fail(socketCodeFromErrno(errno));
        return WaitResult::Closed;
    }
    if (n == 0)
        return WaitResult::TimedOut;
    if (p.revents & POLLNVAL) {
        fail(10038);
        return WaitResult::Closed;
    }
    // Readable: data, the end of the stream or a pending error; the next receive or
    // peek tells which (0 for the end, onError for an error).
    return WaitResult::Data;
}

std::string PosixTransport::receiveAvailable()
{
    std::string bytes;
    if (m_fd < 0)
        return bytes;
    char chunk[16384];
    // Reads until the socket is empty; 40000 waiting bytes take at least three rounds. If the
    // stream ends meanwhile, the bytes collected so far are still returned and m_connected turns
    // false.
    for (;;) {
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) {
            m_connected = false;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            fail(socketCodeFromErrno(errno));
        break;
    }
    return bytes;
}

// Prefers the first IPv4 address the machine's own name resolves to, then the connection's local
// end, and returns an empty string when neither gives one.
std::string PosixTransport::localAddress() const
{
    char name[256] = {};
    // One byte is held back so that a name filling the buffer still ends in the NUL set by the
    // initializer.
    if (::gethostname(name, sizeof name - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (::getaddrinfo(name, nullptr, &hints, &list) == 0 && list) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            ::freeaddrinfo(list);
            return text;
        }
    }
    // No resolvable host name: the address this end of the connection uses.
    if (m_fd >= 0) {
        sockaddr_in in{};
        socklen_t len = sizeof in;
        // An IPv6 address does not fit this structure and is cut short, but the family field at
        // its start remains readable, and the check rejects it.
        if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&in), &len) == 0 &&
            in.sin_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
            return text;
        }
    }
    return {};
}

} // namespace oskra::connection
