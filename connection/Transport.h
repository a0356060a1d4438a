// The TCP client the connection component talks through: the small set of socket
// operations it needs (connect by host name or dotted address, blocking send and
// receive, a short wait for data, peek, close) behind an interface, so the component's
// protocol code does not touch POSIX calls directly. PosixTransport is the one
// implementation; this header holds no protocol knowledge.
//
// Errors: every failing call fires onError with a Windows Sockets code (see
// SocketErrors.h) before it returns; the component's handler closes the connection and
// throws, so a call that "returns after an error" only happens with no handler bound.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace oskra::connection {

class Transport
{
public:
    // What a wait for incoming data saw.
    enum class WaitResult
    {
        Data,     // readable: bytes, the end of the stream, or an error the next
                  // receive/peek reports (0 for the end, onError for an error)
        TimedOut, // nothing arrived within the interval
        Closed,   // the socket is gone (after onError when no handler threw)
    };

    virtual ~Transport() = default;

    // Remote end for the next open(); changing either closes an open socket.
    virtual void setRemoteHost(const std::string& host) = 0;
    virtual void setRemotePort(const std::string& port) = 0;
    virtual std::string remoteHost() const = 0;
    virtual std::string remotePort() const = 0;

    // Creates the socket and connects. Failure: onError, then isOpen() is false.
    virtual void open() = 0;
    // Shuts down both directions and closes; nothing happens when not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // False once the peer has ended the stream or the connection failed.
    virtual bool isConnected() const = 0;

    // Blocking mode during requests (receive and send wait until they can act);
    // non-blocking while idle, when the GUI watches the descriptor and receive returns
    // 0 at once with isConnected() still true when nothing is there.
    virtual void setBlocking(bool blocking) = 0;

    // Sends all bytes; returns the count sent, or -1 after onError.
    virtual long send(const char* data, std::size_t length) = 0;
    // Receives up to length bytes; returns the count (0 when the peer ended the
    // stream, after which isConnected() is false), or -1 after onError.
    virtual long receive(char* buffer, std::size_t length) = 0;
    // Receives up to length bytes that are already there, without waiting: the count,
    // 0 at the end of the stream, -1 when nothing is there (or after onError).
    virtual long receiveNow(char* buffer, std::size_t length) = 0;
    // Copies up to length bytes that are already there without consuming them;
    // returns the count, 0 at end of stream, -1 when nothing is there yet.
    virtual long peek(char* buffer, std::size_t length) = 0;
    // Waits at most timeoutMs for data.
    virtual WaitResult waitForData(int timeoutMs) = 0;
    // Every byte that is available now, without waiting (idle side).
    virtual std::string receiveAvailable() = 0;

    // The socket's descriptor, -1 when not open.
    virtual int descriptor() const = 0;
    // The local host's first IPv4 address as dotted text ("" when there is none).
    virtual std::string localAddress() const = 0;

    // Fired with a Windows Sockets code by every failing call, before it returns.
    std::function<void(int code)> onError;
    // Called between short waits inside a long connect, so a GUI can repaint.
    std::function<void()> onWaitSlice;
};

} // namespace oskra::connection
