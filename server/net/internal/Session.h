// One client session: a thread of its own, a port of its own that accepts exactly one
// logon carrying the session's token, then the request loop that runs each request
// through the session's RequestHandler and frames the reply. A stored session ("st")
// keeps its handler (the job and its locals) until it is reopened or its time runs out.
// Server events for the client wait in an EventQueue and go out between requests.
// Not the listener: the listener creates sessions and hands them reopen and cancel calls.
#pragma once

#include "server/net/EventQueue.h"
#include "server/net/RequestHandler.h"
#include "server/net/Socket.h"
#include "server/net/internal/LoginGate.h"
#include "server/net/internal/LoginThrottle.h"
#include "server/net/internal/RequestReader.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace oskra::server {

struct SessionOptions
{
    std::string bindAddress = "127.0.0.1"; // the session port binds here (port 0)
    int logonTimeoutMs = 30000;            // to wait for the logon on the session port
    int storedTimeoutMs = 10 * 60 * 1000;  // a stored session waits this long for "op"
    std::size_t maxRequestLength = RequestReader::DefaultMaxLength;
    std::size_t eventQueueCapacity = EventQueue::DefaultCapacity; // server events kept
    int idleTimeoutMs = 0; // a serving session without a request this long ends; 0: never
    // A client that takes none of a reply for this long is dropped and its request stopped;
    // 0: wait for ever.
    int sendTimeoutMs = 0;
    // The workstation login's judging expression, asked once per new session; empty (or
    // no function) lets the session run anything from the start.
    std::function<std::string()> loginExpression;
    // Failed logins slow down per client address; shared by the sessions (the listener
    // makes one when none is given).
    std::shared_ptr<LoginThrottle> loginThrottle;
    std::function<void(const std::string&)> log; // one line per event; may be empty
};

class Session
{
public:
    Session(std::uint64_t id, std::unique_ptr<RequestHandler> handler, SessionOptions options);
    ~Session(); // stops the session and joins its thread
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::uint64_t id() const { return m_id; }
    // The server events waiting for this session's client.
    const std::shared_ptr<EventQueue>& events() const { return m_events; }

    // Opens the session port with a fresh token and starts the thread. Returns the
    // redirect header "<CONNECT>:port:token", or "" when no port could be opened.
    std::string start();
    // A stored session issues a fresh token on its port and waits for the logon; returns
    // the redirect header, or "" when the session is not stored.
    std::string reopen();
    // Cancels the stream of the request in progress (a group read); harmless otherwise.
    void cancelStream() { m_cancel = true; }
    // Asks the session to end (server stop); join() waits for it.
    void stop();
    void join();
    bool ended() const { return m_ended; }

private:
    enum class State
    {
        Created,
        AwaitingLogon,
        Serving,
        Stored,
        Ended
    };
    enum class ServeEnd
    {
        Closed,
        Stored,
        Halted,
        Stopped,
        IdleTimeout,
        SendStalled
    };
    class Exchange;

    std::string openPortLocked();
    void run();
    // Serves the session port until a logon with the token succeeds (true), answering
    // "MR:op" while stored; false on time-out or stop.
    bool awaitClient();
    ServeEnd serve();
    // Sends queued events while the client's socket takes them without waiting; a frame
    // the socket took only in part stays in m_eventOut. false when the client is gone.
    bool deliverEvents();
    // Runs one request and replies; returns true when the session must leave serve().
    bool handle(const Request& request, ServeEnd& end);
    void replyFinal(Exchange& exchange, const std::string& frame);
    // The judging expression's reply in a session not yet logged in: opens the gate, or
    // makes the answer wait as long as the throttle says for the client's address.
    void settleLogin(const std::string& reply);
    // A reply went untaken for sendTimeoutMs: the request is stopped, the session ends.
    void noteSendStall();
    // Sleeps in short slices; false when the session was stopped meanwhile.
    bool pause(std::chrono::milliseconds delay);
    // Reads requests until the client's callback answer arrives (a console's terminal
    // input); other requests meanwhile are dropped.
    ReplyChannel::InputStatus awaitCallbackAnswer(long limitMs, const std::function<bool()>& stop,
                                                  std::string& answer);
    // One request from a fresh connection within a few seconds; false otherwise.
    bool readOneRequest(int fd, Request& request);
    void log(const std::string& line) const;

    const std::uint64_t m_id;
    std::unique_ptr<RequestHandler> m_handler;
    const SessionOptions m_options;

    std::mutex m_mutex;
    State m_state = State::Created;
    Fd m_listen;              // the session port, open for the session's whole life
    std::string m_token;      // the token that port accepts
    std::uint16_t m_port = 0; // the session port's number
    Fd m_conn;                // the client connection while serving
    RequestReader m_reader;
    std::shared_ptr<EventQueue> m_events;
    std::string m_eventOut;        // the rest of an event frame the socket took only in part
    std::uint64_t m_callbacks = 0; // identifiers of the callbacks sent to the client
    LoginGate m_gate;
    std::string m_peer;         // the client's address, from its logon on the session port
    bool m_sendStalled = false; // a reply went untaken for sendTimeoutMs

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};

} // namespace oskra::server
