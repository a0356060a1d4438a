// The session thread of Session.h.
//
// A session's life:
//
//     Created --start()--> AwaitingLogon --right token--> Serving --"st"--> Stored
//                              |    ^                       |                |
//             time-out, stop   |    +------- reopen() ("MR:op") -------------+
//                              v                            v                |
//                            Ended <-- client closed, HALT, stop <-----------+ time-out
//
// AwaitingLogon: the session port accepts connections until one sends "lg:" with the
// token; while Serving, the port stays open but is not served (one logon per token).
// Serving: requests are read with RequestReader and answered in order; each reply is
// built in an Exchange that buffers frames and sends them when large, every few
// milliseconds, or when the request ends. Stored: the connection is closed but the
// handler (the job with its locals) is kept; the session port answers "MR:op:id" (the
// client sends it there) with a fresh token, and so does the listener through reopen().
//
// Within Serving, a console request ("e") may stop to wait for terminal input:
//
//     Serving --READ of the principal device--> "<CALLBACK>READ" sent, awaiting "c"
//        ^                                          |         |           |
//        +---- answer, or no answer in time --------+   client closed,  stop
//                                                        job halted: the job ends, Ended
//
// While it waits, no other request is served (the console sends none); a time-out of
// the READ bounds the wait, so a silent client cannot hold the job past it. A plain
// request's $$Callback^%srv waits the same way for the client's "c" answer.
//
// The login gate: while a workstation login is asked for and this session has not yet
// passed it, only the login exchange runs (LoginGate.h); anything else gets an error frame
// and a line in the log. A refused login's answer waits as the shared LoginThrottle says.
//
// Limits: a serving session with no request for idleTimeoutMs ends; a client that takes
// nothing of a reply for sendTimeoutMs is dropped and its request stopped, so a client
// that does not read never holds a job (and what it locked) for ever.
//
// Server events: other sessions push them into this session's EventQueue at any time;
// the session sends them as "<ONMSGCALLBACK>" frames only while Serving and idle (no
// request, not even part of one, received), without waiting on a client that does not
// read: the queue's cap then drops the oldest. A frame begun is finished before the next
// reply, so an event never lands inside a reply.
#include "server/net/internal/Session.h"
#include "server/net/NetCounters.h"

#include "protocol/ConsoleInput.h"
#include "protocol/Protocol.h"
#include "server/net/internal/Frame.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <sys/random.h>

namespace oskra::server {

namespace {

constexpr int PollSliceMs = 100;
constexpr std::size_t FlushThreshold = 32768;
constexpr auto FlushInterval = std::chrono::milliseconds(20);

// The redirect to a session's own port: "<CONNECT>:port:token".
std::string connectHeader(int port, const std::string& token)
{
    return std::string(protocol::ConnectMarker) + ":" + std::to_string(port) + ":" + token;
}

std::string randomToken()
{
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
    std::string hex;
    char two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// Compares without an early exit, so the time taken tells nothing about the token.
bool sameToken(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The throttle is shared by the listener's sessions; a session made on its own gets its own.
SessionOptions withThrottle(SessionOptions options)
{
    if (!options.loginThrottle)
        options.loginThrottle = std::make_shared<LoginThrottle>();
    return options;
}

const char* requestKind(RequestType type)
{
    switch (type) {
    case RequestType::Read:
        return "read";
    case RequestType::Write:
        return "write";
    case RequestType::Execute:
        return "execute";
    case RequestType::Kill:
        return "kill";
    case RequestType::Terminal:
        return "terminal";
    case RequestType::Console:
        return "console";
    case RequestType::GroupRead:
        return "group read";
    default:
        return "other";
    }
}

} // namespace

// The reply of one request: frames are collected here and sent when the buffer is large
// or the request ends. Once a send fails the client is gone and everything is dropped.
// A console request streams its output at once and may ask the client for input.
class Session::Exchange : public ReplyChannel
{
public:
    enum class Mode
    {
        Plain,    // WRITE output dropped; chunks are the reply
        Terminal, // "t": WRITE output is the raw terminal stream before a NUL
        Console,  // "e": WRITE output and chunks go out as "<GO ON>" frames at once
    };

    Exchange(Session& session, std::atomic<bool>& cancel, Mode mode)
        : m_session(session), m_fd(session.m_conn.get()), m_cancel(cancel), m_mode(mode)
    {
    }

    bool sendChunk(std::string_view value) override
    {
        if (cancelled())
            return false;
        if (m_mode == Mode::Terminal) {
            writeOutput(value);
        } else {
            appendChunks(m_out, value);
            m_mode == Mode::Console ? (void)flush() : flushIfLarge();
        }
        return !m_gone;
    }

    void writeOutput(std::string_view bytes) override
    {
        if (m_gone || m_mode == Mode::Plain)
            return;
        if (m_mode == Mode::Console) {
            // The user watches the terminal: every WRITE goes out now.
            if (!bytes.empty()) {
                appendChunks(m_out, bytes);
                flush();
            }
            return;
        }
        // The terminal stream ends at the first NUL, so NUL bytes of the output are dropped.
        for (char c : bytes)
            if (c != '\0')
                m_out.push_back(c);
        flushIfLarge();
    }

    bool cancelled() const override { return m_gone || m_commitFailure || m_cancel.load(); }

    bool clientGone() override
    {
        if (!m_gone && peerClosed(m_fd))
            m_gone = true;
        return cancelled();
    }

    std::shared_ptr<EventQueue> eventQueue() const override { return m_session.m_events; }

    std::optional<std::string> callback(std::string_view command) override
    {
        // The terminal stream and the console's frames have no room for a question.
        if (m_mode != Mode::Plain || m_gone)
            return std::nullopt;
        m_out += callbackFrame(std::to_string(++m_session.m_callbacks), command);
        if (!flush())
            return std::nullopt;
        std::string answer;
        switch (m_session.awaitCallbackAnswer(-1, {}, answer)) {
        case InputStatus::Answered:
            return answer;
        case InputStatus::Gone:
            m_gone = true;
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    bool interactive() const override { return m_mode == Mode::Console && !m_gone; }

    InputStatus askInput(std::string_view wanted, long limitMs, const std::function<bool()>& stop,
                         std::string& answer) override
    {
        if (m_mode != Mode::Console)
            return InputStatus::Unavailable;
        if (m_gone)
            return InputStatus::Gone;
        m_out += callbackFrame(protocol::ReadCallbackId, wanted);
        if (!flush())
            return InputStatus::Gone;
        InputStatus status = m_session.awaitCallbackAnswer(limitMs, stop, answer);
        if (status == InputStatus::Gone)
            m_gone = true;
        return status;
    }

    void append(std::string_view bytes) { m_out += bytes; }
    // Sends what is buffered once the job's writes are committed. When they cannot be,
    // nothing more of this request goes out but its error: the producer is told to stop.
    bool flush()
    {
        if (!m_gone && !m_out.empty() && commitWrites() && !sendAll(m_fd, m_out))
            lose();
        m_out.clear();
        return !m_gone && !m_commitFailure;
    }
    bool commitWrites()
    {
        if (m_commitFailure)
            return false;
        try {
            m_session.m_handler->commit();
            return true;
        } catch (const RequestError& e) {
            m_commitFailure = e.what();
        } catch (const std::exception& e) {
            m_commitFailure = std::string("<SYSTEM>") + e.what();
        }
        m_session.log("commit failed: " + *m_commitFailure);
        return false;
    }
    // The text of the error that stopped the request's output, if one did.
    const std::optional<std::string>& commitFailure() const { return m_commitFailure; }
    void discard() { m_out.clear(); }
    // Sends what is buffered without a commit: replyFinal has settled it.
    void sendCommitted()
    {
        if (!m_gone && !m_out.empty() && !sendAll(m_fd, m_out))
            lose();
        m_out.clear();
    }
    bool gone() const { return m_gone; }
    Mode mode() const { return m_mode; }

private:
    // A send failed: the client closed, or it has not read for the send time-out.
    void lose()
    {
        const bool stalled = errno == EAGAIN || errno == EWOULDBLOCK;
        m_gone = true;
        if (stalled)
            m_session.noteSendStall();
    }

    // Large replies go out in blocks; a slow producer's chunks go out within a few
    // milliseconds, so the client sees a stream it may want to cancel.
    void flushIfLarge()
    {
        auto now = std::chrono::steady_clock::now();
        if (m_out.size() >= FlushThreshold || now - m_lastFlush >= FlushInterval) {
            flush();
            m_lastFlush = now;
        }
    }

    Session& m_session;
    int m_fd;
    std::atomic<bool>& m_cancel;
    Mode m_mode;
    bool m_gone = false;
    std::optional<std::string> m_commitFailure;
    std::string m_out;
    std::chrono::steady_clock::time_point m_lastFlush = std::chrono::steady_clock::now();
};

Session::Session(std::uint64_t id, std::unique_ptr<RequestHandler> handler, SessionOptions options)
    : m_id(id), m_handler(std::move(handler)), m_options(withThrottle(std::move(options))),
      m_reader(m_options.maxRequestLength),
      m_events(std::make_shared<EventQueue>(m_options.eventQueueCapacity)),
      m_gate(m_options.loginExpression ? m_options.loginExpression() : std::string())
{
}

Session::~Session()
{
    stop();
    join();
}

void Session::log(const std::string& line) const
{
    if (m_options.log)
        m_options.log("session " + std::to_string(m_id) + ": " + line);
}

std::string Session::openPortLocked()
{
    try {
        m_listen = listenTcp(m_options.bindAddress, 0);
    } catch (const std::exception& e) {
        log(std::string("cannot open a session port: ") + e.what());
        return {};
    }
    m_token = randomToken();
    m_port = localPort(m_listen.get());
    return connectHeader(m_port, m_token);
}

std::string Session::start()
{
    std::string reply;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Created)
            return {};
        reply = openPortLocked();
        if (reply.empty()) {
            m_state = State::Ended;
            m_ended = true;
            return {};
        }
        m_state = State::AwaitingLogon;
    }
    NetCounters::add(netCounters().sessions, 1);
    m_thread = std::thread([this] { run(); });
    return reply;
}

std::string Session::reopen()
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Stored || m_stop || !m_listen.valid())
        return {};
    m_token = randomToken();
    m_state = State::AwaitingLogon;
    log("session reopened");
    return connectHeader(m_port, m_token);
}

void Session::stop()
{
    m_stop = true;
    m_cancel = true;
    if (m_handler)
        m_handler->interrupt();
}

void Session::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Session::run()
{
    for (;;) {
        if (!awaitClient()) {
            std::lock_guard lock(m_mutex);
            log(m_stop                     ? "server stopping; session ended"
                : m_state == State::Stored ? "stored session not reopened in time; session ended"
                                           : "no logon on the session port; session dropped");
            break;
        }
        {
            std::lock_guard lock(m_mutex);
            m_state = State::Serving;
        }
        ServeEnd end = serve();
        if (end == ServeEnd::Stored) {
            // Stored before the client can see the close, so an immediate reopen finds it.
            {
                std::lock_guard lock(m_mutex);
                m_state = State::Stored;
            }
            m_conn.reset();
            log("session stored");
            continue;
        }
        m_conn.reset();
        log(end == ServeEnd::Halted        ? "job halted; session ended"
            : end == ServeEnd::Stopped     ? "server stopping; session ended"
            : end == ServeEnd::IdleTimeout ? "no request within the idle time-out; session ended"
            : end == ServeEnd::SendStalled
                ? "the client took no output within the send time-out; request stopped, "
                  "session ended"
                : "client closed the connection; session ended");
        break;
    }
    m_events->close();
    std::lock_guard lock(m_mutex);
    m_state = State::Ended;
    m_listen.reset();
    m_ended = true;
}

bool Session::awaitClient()
{
    using Clock = std::chrono::steady_clock;
    State seen = State::Created;
    Clock::time_point deadline;
    int listenFd;
    {
        std::lock_guard lock(m_mutex);
        listenFd = m_listen.get();
    }
    while (!m_stop) {
        {
            // Each state has its own time limit, counted from when it was entered.
            std::lock_guard lock(m_mutex);
            if (m_state != seen) {
                seen = m_state;
                deadline = Clock::now() + std::chrono::milliseconds(seen == State::Stored
                                                                        ? m_options.storedTimeoutMs
                                                                        : m_options.logonTimeoutMs);
            }
        }
        if (Clock::now() > deadline)
            return false;
        if (!waitReadable(listenFd, PollSliceMs))
            continue;
        Fd conn = acceptConnection(listenFd);
        if (!conn.valid())
            continue;
        Request request;
        const bool complete = readOneRequest(conn.get(), request);
        std::unique_lock lock(m_mutex);
        if (complete && request.type == RequestType::Logon && m_state == State::AwaitingLogon &&
            sameToken(request.first, m_token)) {
            lock.unlock();
            if (!sendAll(conn.get(),
                         plainFrame(std::string(protocol::OkMarker) + ":" + std::to_string(m_id))))
                continue;
            m_conn = std::move(conn);
            m_peer = peerAddress(m_conn.get());
            if (m_options.sendTimeoutMs > 0)
                setSendTimeout(m_conn.get(), m_options.sendTimeoutMs);
            m_reader = RequestReader(m_options.maxRequestLength);
            return true;
        }
        if (complete && request.type == RequestType::SessionReopen && m_state == State::Stored &&
            request.first == std::to_string(m_id)) {
            m_token = randomToken();
            m_state = State::AwaitingLogon;
            const std::string reply = connectHeader(m_port, m_token);
            lock.unlock();
            log("session reopened");
            sendAll(conn.get(), plainFrame(reply));
            continue;
        }
        lock.unlock();
        log("refused a connection without the session's token");
        sendAll(conn.get(), plainFrame(protocol::NoSessionMarker));
    }
    return false;
}

bool Session::readOneRequest(int fd, Request& request)
{
    using Clock = std::chrono::steady_clock;
    RequestReader reader(RequestReader::MaxHeaderLength);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    char buffer[512];
    while (!m_stop && Clock::now() < deadline) {
        if (!waitReadable(fd, PollSliceMs))
            continue;
        long n = receiveSome(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        reader.feed(buffer, static_cast<std::size_t>(n));
        RequestReader::Status st = reader.next(request);
        if (st != RequestReader::Status::NeedMore)
            return st == RequestReader::Status::Complete;
    }
    return false;
}

bool Session::deliverEvents()
{
    // A request already on its way (unread bytes) means the client is about to wait
    // for a reply: the events wait for the end of it.
    if (m_eventOut.empty() && waitReadable(m_conn.get(), 0))
        return true;
    for (;;) {
        if (m_eventOut.empty()) {
            std::optional<std::string> payload = m_events->pop();
            if (!payload)
                return true;
            m_eventOut = eventFrame(*payload);
        }
        const long sent = sendSome(m_conn.get(), m_eventOut);
        if (sent < 0)
            return false;
        m_eventOut.erase(0, static_cast<std::size_t>(sent));
        if (!m_eventOut.empty())
            return true; // the client is not reading now
    }
}

Session::ServeEnd Session::serve()
{
    using Clock = std::chrono::steady_clock;
    char buffer[65536];
    m_eventOut.clear(); // what a closed connection did not take is gone with it
    auto lastHeard = Clock::now();
    for (;;) {
        Request request;
        RequestReader::Status st = m_reader.next(request);
        if (st == RequestReader::Status::Complete) {
            if (!m_eventOut.empty() && !sendAll(m_conn.get(), m_eventOut))
                return ServeEnd::Closed;
            m_eventOut.clear();
            ServeEnd end = ServeEnd::Closed;
            if (handle(request, end))
                return m_sendStalled ? ServeEnd::SendStalled : end;
            lastHeard = Clock::now();
            continue;
        }
        if (st == RequestReader::Status::Error) {
            ProtocolError error = m_reader.error();
            log(error == ProtocolError::InvalidType ? "request of unknown type"
                : error == ProtocolError::TooLong   ? "request longer than the limit"
                                                    : "malformed request");
            std::string frame = error == ProtocolError::InvalidType ? invalidTypeFrame()
                                : error == ProtocolError::TooLong
                                    ? errorFrame("<MAXSTRING>request too long")
                                    : errorFrame("<PROTOCOL>malformed request");
            if (!sendAll(m_conn.get(), frame) || m_reader.mustClose())
                return ServeEnd::Closed;
            continue;
        }
        if (m_stop)
            return ServeEnd::Stopped;
        // Idle: no part of a request has come in, so the client is not inside a reply.
        const bool idle = m_reader.buffered() == 0;
        if (idle && !deliverEvents())
            return ServeEnd::Closed;
        if (idle && m_options.idleTimeoutMs > 0 &&
            Clock::now() - lastHeard > std::chrono::milliseconds(m_options.idleTimeoutMs))
            return ServeEnd::IdleTimeout;
        pollfd waits[2] = {
            {m_conn.get(), static_cast<short>(POLLIN | (idle && !m_eventOut.empty() ? POLLOUT : 0)),
             0},
            {m_events->wakeDescriptor(), POLLIN, 0},
        };
        if (::poll(waits, 2, PollSliceMs) <= 0)
            continue;
        if (waits[1].revents != 0)
            m_events->clearWake();
        if ((waits[0].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
            continue;
        long n = receiveSome(m_conn.get(), buffer, sizeof buffer);
        if (n <= 0)
            return ServeEnd::Closed;
        lastHeard = Clock::now();
        m_reader.feed(buffer, static_cast<std::size_t>(n));
    }
}

void Session::noteSendStall()
{
    if (m_sendStalled)
        return;
    m_sendStalled = true;
    log("the client has taken no output for " + std::to_string(m_options.sendTimeoutMs) +
        " ms; its request is stopped");
    m_handler->interrupt();
}

bool Session::pause(std::chrono::milliseconds delay)
{
    const auto until = std::chrono::steady_clock::now() + delay;
    while (!m_stop) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            left, std::chrono::milliseconds(PollSliceMs)));
    }
    return false;
}

void Session::settleLogin(const std::string& reply)
{
    const std::string who = (m_gate.userName().empty() ? std::string("an empty user name")
                                                       : "user " + m_gate.userName()) +
                            " from " + m_peer;
    if (m_gate.judge(reply)) {
        m_options.loginThrottle->accepted(m_peer);
        log("login accepted for " + who);
        return;
    }
    const LoginThrottle::Delay delay = m_options.loginThrottle->refused(m_peer);
    log("login refused for " + who + "; answer delayed " + std::to_string(delay.count()) + " ms");
    pause(delay);
}

ReplyChannel::InputStatus
Session::awaitCallbackAnswer(long limitMs, const std::function<bool()>& stop, std::string& answer)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
    char buffer[4096];
    for (;;) {
        Request request;
        RequestReader::Status st = m_reader.next(request);
        if (st == RequestReader::Status::Complete) {
            if (request.type == RequestType::CallbackAnswer) {
                answer = std::move(request.first);
                return ReplyChannel::InputStatus::Answered;
            }
            log("request while the job waits for terminal input; ignored");
            continue;
        }
        if (st == RequestReader::Status::Error)
            return ReplyChannel::InputStatus::Gone;
        if (m_stop || (stop && stop()))
            return ReplyChannel::InputStatus::Stopped;
        if (limitMs >= 0 && Clock::now() >= deadline)
            return ReplyChannel::InputStatus::NoAnswer;
        if (!waitReadable(m_conn.get(), PollSliceMs))
            continue;
        long n = receiveSome(m_conn.get(), buffer, sizeof buffer);
        if (n <= 0)
            return ReplyChannel::InputStatus::Gone;
        m_reader.feed(buffer, static_cast<std::size_t>(n));
    }
}

void Session::replyFinal(Exchange& exchange, const std::string& frame)
{
    // The final frame is sent only once the request's writes are committed; when they
    // cannot be, its output is dropped and the reply is the commit's error.
    const bool committed = exchange.commitWrites();
    if (!committed)
        exchange.discard();
    if (exchange.mode() == Exchange::Mode::Terminal)
        exchange.append(std::string_view("\0", 1));
    if (!committed)
        exchange.append(errorFrame(*exchange.commitFailure()));
    else // after a cancel the client has stopped reading the stream; "<OK>" is harmless
        exchange.append(m_cancel && !exchange.gone() ? okFrame() : frame);
    exchange.sendCommitted();
}

bool Session::handle(const Request& request, ServeEnd& end)
{
    switch (request.type) {
    case RequestType::Store:
        end = ServeEnd::Stored;
        return true;
    case RequestType::CallbackAnswer:
        return false; // no callback is ever outstanding
    case RequestType::SessionCreate:
    case RequestType::SessionReopen:
    case RequestType::CancelGroupRead:
    case RequestType::Logon:
        if (!sendAll(m_conn.get(), invalidTypeFrame())) {
            end = ServeEnd::Closed;
            return true;
        }
        return false;
    default:
        break;
    }
    if (!m_gate.admits(request)) {
        log(std::string("refused a ") + requestKind(request.type) + " request before login from " +
            m_peer);
        if (!sendAll(m_conn.get(), errorFrame(LoginGate::RefusalText))) {
            end = ServeEnd::Closed;
            return true;
        }
        return false;
    }
    m_gate.noteRequest(request);

    NetCounters::add(netCounters().requests, 1);
    m_cancel = false;
    Exchange exchange(*this, m_cancel,
                      request.type == RequestType::Terminal  ? Exchange::Mode::Terminal
                      : request.type == RequestType::Console ? Exchange::Mode::Console
                                                             : Exchange::Mode::Plain);
    std::string final = okFrame();
    bool halted = false;
    try {
        switch (request.type) {
        case RequestType::Read: {
            std::string value = m_handler->evaluate(request.first, exchange);
            if (m_gate.isVerdict(request))
                settleLogin(value);
            if (!value.empty())
                exchange.sendChunk(value);
            break;
        }
        case RequestType::GroupRead: {
            std::vector<std::string> items = decodeList(request.first);
            if (items.empty())
                throw RequestError("<PROTOCOL>group read without an expression");
            if (std::string value = m_handler->evaluate(items[0], exchange); !value.empty())
                exchange.sendChunk(value);
            break;
        }
        case RequestType::Write:
            m_handler->set(request.first, request.second);
            break;
        case RequestType::Kill:
            m_handler->kill(request.first);
            break;
        case RequestType::Execute:
        case RequestType::Terminal:
            m_handler->execute(request.first, exchange);
            break;
        case RequestType::Console:
            m_handler->executeConsole(request.first, exchange);
            break;
        case RequestType::ClientAddress: {
            std::vector<std::string> items = decodeList(request.first);
            m_handler->setClientAddress(items.empty() ? std::string() : items[0]);
            break;
        }
        default:
            break;
        }
    } catch (const RequestError& e) {
        final = errorFrame(e.what());
    } catch (const SessionHalted&) {
        halted = true;
        // A console must learn that its job is over; the tools just see the close.
        if (exchange.mode() == Exchange::Mode::Console)
            final = plainFrame(protocol::HaltedMarker);
    } catch (const std::exception& e) {
        log(std::string("request failed: ") + e.what());
        final = errorFrame(std::string("<SYSTEM>") + e.what());
    }
    replyFinal(exchange, final);
    if (exchange.gone()) {
        end = ServeEnd::Closed;
        return true;
    }
    if (halted || m_stop) {
        end = halted ? ServeEnd::Halted : ServeEnd::Stopped;
        return true;
    }
    return false;
}

} // namespace oskra::server
