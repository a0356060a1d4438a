// The server's listener: accepts connections on the configured port and runs the
// session handshake on each — a session-create request (or a bare connection that sends
// nothing) gets a new session and the redirect "<CONNECT>:port:token"; "MR:op" reopens a
// stored session; "MR:bfl" cancels a session's stream. Requests are never served here.
#pragma once

#include "server/net/RequestHandler.h"
#include "server/net/Socket.h"
#include "server/net/internal/SessionTable.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace oskra::server {

struct ListenerOptions
{
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 5000; // 0 picks a free port (tests)
    // A connection that sends nothing for this long is a bare connection: it gets a
    // session in the default namespace.
    int bareConnectionWaitMs = 200;
    // New sessions are refused while this many exist (stored ones included); 0: no limit.
    std::size_t maxSessions = 0;
    SessionOptions session; // its bindAddress is set from bindAddress
};

class Listener
{
public:
    Listener(RequestHandlerFactory& factory, SessionTable& sessions, ListenerOptions options);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds the port (throws std::system_error when it cannot) and starts accepting.
    void start();
    std::uint16_t port() const { return m_port; }
    // Stops accepting and waits for handshakes in progress; sessions are left running.
    void stop();

private:
    struct Handshake
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void run();
    void handshake(Fd conn);
    void refuseFull(const Fd& conn, const std::string& peer);
    void reapHandshakes(bool all);
    void log(const std::string& line) const;

    RequestHandlerFactory& m_factory;
    SessionTable& m_sessions;
    ListenerOptions m_options;
    Fd m_listen;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::list<Handshake> m_handshakes;
};

} // namespace oskra::server
