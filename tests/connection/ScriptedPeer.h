// ScriptedPeer: a scripted TCP peer on 127.0.0.1 for byte-exact protocol tests. A test
// lists steps (accept a connection, expect exact bytes, send bytes whole or one byte
// per segment, pause, wait for the test to open a gate, close or reset), starts the
// script on a thread, drives the client under test, and then asks finish() what went
// wrong. Every wait is bounded, and a failed step closes all connections so a client
// waiting for a reply is released instead of hanging.
// Header-only so other test folders can reuse it; it knows nothing about TOskConnect.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oskra::testing {

// Bytes as readable text: printable ASCII as is, everything else as \xNN.
inline std::string escapeBytes(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// Waits until a descriptor is readable; false after timeoutMs.
inline bool waitReadable(int fd, int timeoutMs)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

class ScriptedPeer
{
public:
    static constexpr int StepTimeoutMs = 3000;

    ScriptedPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }

    ~ScriptedPeer()
    {
        finish();
        ::close(m_listener);
    }

    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int port() const { return m_port; }

    // ---- script steps (add them before start()) --------------------------------
    // Accepts the next connection; it becomes the current one.
    ScriptedPeer& accept()
    {
        return step("accept", [this] {
            if (!waitReadable(m_listener, StepTimeoutMs))
                return fail("no connection arrived");
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return fail("accept failed");
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_connections.push_back(fd);
            m_current = static_cast<int>(m_connections.size()) - 1;
            return true;
        });
    }

    // Makes an earlier accepted connection (0-based, in accept order) the current one.
    ScriptedPeer& onConnection(int index)
    {
        return step("switch connection", [this, index] {
            if (index >= static_cast<int>(m_connections.size()))
                return fail("no such connection");
            m_current = index;
            return true;
        });
    }

    // Reads exactly bytes.size() bytes and compares them.
    ScriptedPeer& expect(const std::string& bytes)
    {
        return step("expect " + escapeBytes(bytes), [this, bytes] {
            std::string got;
            if (!readExactly(bytes.size(), got))
                return fail("got only \"" + escapeBytes(got) + "\"");
            if (got != bytes)
                return fail("got \"" + escapeBytes(got) + "\"");
            return true;
        });
    }

    // Expects the client to close the connection (end of stream, nothing more).
    ScriptedPeer& expectEnd()
    {
        return step("expect end of stream", [this] {
            char byte;
            if (!waitReadable(fd(), StepTimeoutMs))
                return fail("connection still open");
            const ssize_t n = ::recv(fd(), &byte, 1, 0);
            if (n > 0)
                return fail("unexpected byte " + escapeBytes(std::string(1, byte)));
            return true;
        });
    }

    ScriptedPeer& send(const std::string& bytes)
    {
        return step("send " + escapeBytes(bytes), [this, bytes] { return sendAll(bytes); });
    }

    // One byte per TCP segment, with a short gap so each arrives on its own.
    ScriptedPeer& sendBytewise(const std::string& bytes)
    {
        return step("send bytewise " + escapeBytes(bytes), [this, bytes] {
            for (char c : bytes) {
                if (!sendAll(std::string(1, c)))
                    return false;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            return true;
        });
    }

    ScriptedPeer& pause(int milliseconds)
    {
        return step("pause", [milliseconds] {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return true;
        });
    }

    // Waits until the test calls openGate() (once per gate step).
    ScriptedPeer& gate()
    {
        return step("gate", [this] {
            std::unique_lock lock(m_mutex);
            if (!m_gateChanged.wait_for(lock, std::chrono::milliseconds(StepTimeoutMs),
                                        [this] { return m_gates > 0; }))
                return fail("gate never opened");
            --m_gates;
            return true;
        });
    }

    // Orderly close of the current connection (the client sees end of stream).
    ScriptedPeer& close()
    {
        return step("close", [this] {
            ::shutdown(fd(), SHUT_WR);
            return true;
        });
    }

    // Abortive close of the current connection (the client sees a reset).
    ScriptedPeer& reset()
    {
        return step("reset", [this] {
            const linger abort{1, 0};
            ::setsockopt(fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            ::close(fd());
            m_connections[static_cast<std::size_t>(m_current)] = -1;
            return true;
        });
    }

    // Runs any check or action on the peer's thread.
    ScriptedPeer& run(const std::string& what, std::function<bool()> action)
    {
        return step(what, std::move(action));
    }

    // ---- running ---------------------------------------------------------------
    void start()
    {
        m_thread = std::thread([this] { runScript(); });
    }

    void openGate()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_gates;
        }
        m_gateChanged.notify_all();
    }

    // Joins the script and returns its failures ("" when every step passed).
    std::string finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_connections)
            if (fd >= 0)
                ::close(fd);
        m_connections.clear();
        return m_failure;
    }

    // Waits until the script has run to its end (or failed); false after timeoutMs.
    bool waitDone(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_gateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [this] { return m_done; });
    }

private:
    struct Step
    {
        std::string what;
        std::function<bool()> action;
    };

    ScriptedPeer& step(const std::string& what, std::function<bool()> action)
    {
        m_steps.push_back({what, std::move(action)});
        return *this;
    }

    int fd() const
    {
        return m_current >= 0 ? m_connections[static_cast<std::size_t>(m_current)] : -1;
    }

    bool fail(const std::string& why)
    {
        m_stepFailure = why;
        return false;
    }

    bool sendAll(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return fail("send failed");
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool readExactly(std::size_t count, std::string& out)
    {
        char buffer[65536];
        while (out.size() < count) {
            if (!waitReadable(fd(), StepTimeoutMs))
                return false;
            const std::size_t want = std::min(sizeof buffer, count - out.size());
            const ssize_t n = ::recv(fd(), buffer, want, 0);
            if (n <= 0)
                return false;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    void runScript()
    {
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            m_stepFailure.clear();
            if (!m_steps[i].action()) {
                m_failure = "step " + std::to_string(i + 1) + " (" + m_steps[i].what +
                            "): " + m_stepFailure;
                // Release a client that may be waiting for a reply.
                for (int fd : m_connections)
                    if (fd >= 0)
                        ::shutdown(fd, SHUT_RDWR);
                break;
            }
        }
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_gateChanged.notify_all();
    }

    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_connections;
    int m_current = -1;
    std::vector<Step> m_steps;
    std::string m_stepFailure;
    std::string m_failure;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_gateChanged;
    int m_gates = 0;
    bool m_done = false;
};

} // namespace oskra::testing
