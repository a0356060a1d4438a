// PosixTransport: the connection component's TCP client on POSIX sockets. Connects to a
// host name or dotted address (every address getaddrinfo offers, in order), sends and
// receives in blocking mode during requests, waits for data with poll, and turns errno
// and getaddrinfo failures into Windows Sockets codes for onError.
// It knows nothing about frames or sessions; see Transport.h for the contract.
#pragma once

#include "connection/Transport.h"

namespace oskra::connection {

class PosixTransport final : public Transport
{
public:
    PosixTransport() = default;
    ~PosixTransport() override;
    PosixTransport(const PosixTransport&) = delete;
    PosixTransport& operator=(const PosixTransport&) = delete;

    void setRemoteHost(const std::string& host) override;
    void setRemotePort(const std::string& port) override;
    std::string remoteHost() const override { return m_host; }
    std::string remotePort() const override { return m_port; }

    void open() override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    bool isConnected() const override { return m_fd >= 0 && m_connected; }
    void setBlocking(bool blocking) override;

    long send(const char* data, std::size_t length) override;
    long receive(char* buffer, std::size_t length) override;
    long receiveNow(char* buffer, std::size_t length) override;
    long peek(char* buffer, std::size_t length) override;
    WaitResult waitForData(int timeoutMs) override;
    std::string receiveAvailable() override;

    int descriptor() const override { return m_fd; }
    std::string localAddress() const override;

private:
    // Reports a failure: onError with the mapped code.
    void fail(int code);
    // recv without waiting: the count, 0 at the end of the stream, -1 when nothing.
    long receiveWithFlags(char* buffer, std::size_t length, int flags);
    // One connect attempt to one address; returns 0 or an errno value.
    int connectOne(const void* address, unsigned addressLength, int family);

    std::string m_host;
    std::string m_port;
    int m_fd = -1;
    bool m_connected = false;
    bool m_blocking = true;
};

} // namespace oskra::connection
