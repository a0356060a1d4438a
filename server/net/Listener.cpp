// Listener.h. The accept loop polls in short slices so stop() is prompt; each accepted
// connection gets a short-lived handshake thread so that a slow or silent client never
// holds up the others. The password of a session-create request is read and dropped.
#include "server/net/Listener.h"

#include "protocol/Protocol.h"
#include "server/net/internal/Frame.h"
#include "server/net/internal/RequestReader.h"

#include <chrono>

namespace oskra::server {

namespace {
// Longest wait before the accept loop, or a handshake reading its request, looks at m_stop again.
constexpr int PollSliceMs = 100;
constexpr int HandshakeTimeoutMs = 5000;
} // namespace

Listener::Listener(RequestHandlerFactory& factory, SessionTable& sessions, ListenerOptions options)
    : m_factory(factory), m_sessions(sessions), m_options(std::move(options))
{
    // The session options are handed to each session created, so sessions share the listener's
    // address and this one throttle.
    m_options.session.bindAddress = m_options.bindAddress;
    if (!m_options.session.loginThrottle)
        m_options.session.loginThrottle = std::make_shared<LoginThrottle>();
}

Listener::~Listener()
{
    stop();
}

void Listener::log(const std::string& line) const
{
    if (m_options.session.log)
        m_options.session.log(line);
}

// Binding happens on the caller's thread, so a failure reaches the caller and port() is valid on
// return, also when port 0 was asked for.
void Listener::start()
{
    m_listen = listenTcp(m_options.bindAddress, m_options.port);
    m_port = localPort(m_listen.get());
    m_thread = std::thread([this] { run(); });
}

void Listener::stop()
{
    // The order matters: once the accept thread is joined no handshake can be added, so the
    // reaping that follows misses none, and the listening socket is closed only when nothing polls
    // it. m_stop is never cleared, so a stopped listener cannot be started again.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    reapHandshakes(true);
    m_listen.reset();
}

void Listener::reapHandshakes(bool all)
{
    // Entries move to a local list under the lock and are joined outside it, so a slow handshake
    // does not keep the mutex held. Without all, only threads that have set done are taken, and
    // their joins return almost at once.
    std::list<Handshake> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_handshakes.begin(); it != m_handshakes.end();) {
            // Taken before the splice, after which it would walk the finished list instead.
            auto next = std::next(it);
            if (all || it->done->load())
                finished.splice(finished.end(), m_handshakes, it);
            it = next;
        }
    }
    for (auto& h : finished)
        h.thread.join();
}

void Listener::run()
{
    while (!m_stop) {
        reapHandshakes(false);
        m_sessions.reap();
        if (!waitReadable(m_listen.get(), PollSliceMs))
            continue;
        Fd conn = acceptConnection(m_listen.get());
        if (!conn.valid())
            continue;
        // Shared by the thread and its list entry; setting it is the thread's last step.
        auto done = std::make_shared<std::atomic<bool>>(false);
        int fd = conn.release();
        std::thread t([this, fd, done] {
            handshake(Fd(fd));
            *done = true;
        });
        std::lock_guard lock(m_mutex);
        m_handshakes.push_back({std::move(t), done});
    }
}

void Listener::refuseFull(const Fd& conn, const std::string& peer)
{
    const std::string limit = std::to_string(m_options.maxSessions);
    log("listener: refused a session for " + peer + ": the limit of " + limit +
        " sessions is reached");
    // The tools read the marker ("Can't create new job."); the rest says why.
    sendAll(conn.get(), plainFrame(std::string(protocol::NoJobMarker) + " the server's limit of " +
                                   limit + " sessions is reached"));
}

void Listener::handshake(Fd conn)
{
    using Clock = std::chrono::steady_clock;
    const std::string peer = peerAddress(conn.get());
    RequestReader reader(64 * 1024);
    Request request;
    bool bare = false;
    RequestReader::Status st = RequestReader::Status::NeedMore;
    // A silent connection skips reading and leaves request unfilled, which is why each test of the
    // request below checks bare first.
    if (!waitReadable(conn.get(), m_options.bareConnectionWaitMs)) {
        bare = true;
    } else {
        // One deadline covers the whole request, not each read: a client sending a byte a second
        // is still given up after 5000 ms.
        const auto deadline = Clock::now() + std::chrono::milliseconds(HandshakeTimeoutMs);
        char buffer[4096];
        while (st == RequestReader::Status::NeedMore && !m_stop && Clock::now() < deadline) {
            if (!waitReadable(conn.get(), PollSliceMs))
                continue;
            // A closed or failed connection ends the handshake without a reply.
            long n = receiveSome(conn.get(), buffer, sizeof buffer);
            if (n <= 0)
                return;
            reader.feed(buffer, static_cast<std::size_t>(n));
            st = reader.next(request);
        }
        if (st == RequestReader::Status::NeedMore)
            return; // silent half-request or stop: nothing to answer
    }
    // A stop may arrive just after a request was completed; no session is made then.
    if (m_stop)
        return;

    if (!bare && st == RequestReader::Status::Error) {
        log("listener: malformed request from " + peer);
        sendAll(conn.get(), invalidTypeFrame());
        return;
    }

    if (!bare && request.type == RequestType::CancelGroupRead) {
        if (auto session = m_sessions.find(request.first))
            session->cancelStream();
        return; // no reply is read by the client
    }

    if (!bare && request.type == RequestType::SessionReopen) {
        std::string reply;
        // An unknown session and a reopen() that returns nothing both leave reply empty, so the
        // client gets the same marker for either.
        if (auto session = m_sessions.find(request.first))
            reply = session->reopen();
        if (reply.empty())
            log("listener: no stored session " + request.first + " to reopen for " + peer);
        sendAll(conn.get(), plainFrame(reply.empty() ? protocol::NoSessionMarker : reply));
        return;
    }

    if (!bare && request.type != RequestType::SessionCreate) {
        sendAll(conn.get(), invalidTypeFrame());
        return;
    }

    // Checked before a job is made for the session, and again when it is added.
    if (m_options.maxSessions > 0 && m_sessions.size() >= m_options.maxSessions) {
        refuseFull(conn, peer);
        return;
    }
    // For a bare connection only peer is filled in; the namespace, user and application stay
    // empty.
    SessionRequest wanted;
    wanted.peer = peer;
    if (!bare) {
        wanted.nspace = request.first;
        // The list holds user, password and application in that order; a shorter list leaves the
        // missing fields empty, so two items give a user but no application.
        std::vector<std::string> items = decodeList(request.second);
        if (!items.empty())
            wanted.user = items[0];
        if (items.size() > 2)
            wanted.application = items[2];
        // items[1], the password, goes no further.
    }
    std::unique_ptr<RequestHandler> handler;
    // The reason goes to the log only; the client sees just the marker.
    try {
        handler = m_factory.createHandler(wanted);
    } catch (const std::exception& e) {
        log("listener: no session for " + peer + " in namespace \"" + wanted.nspace +
            "\": " + e.what());
        sendAll(conn.get(), plainFrame(protocol::NoSessionMarker));
        return;
    }
    // Handshakes run in parallel, so two may both pass the earlier check with one place left. The
    // table gets the limit too, and the one that comes too late receives no session here.
    auto session = m_sessions.create(std::move(handler), m_options.session, m_options.maxSessions);
    if (!session) {
        refuseFull(conn, peer);
        return;
    }
    std::string reply = session->start();
    // A session that could not start is taken out of the table again, or it would go on counting
    // towards maxSessions.
    if (reply.empty()) {
        m_sessions.remove(session->id());
        sendAll(conn.get(), plainFrame(protocol::NoJobMarker));
        return;
    }
    log("session " + std::to_string(session->id()) + ": created for " + peer +
        (wanted.nspace.empty() ? std::string() : " in " + wanted.nspace) +
        (wanted.user.empty() ? std::string() : ", user " + wanted.user));
    // The client never got the redirect it needs to reach the session, so the session is stopped
    // rather than left waiting.
    if (!sendAll(conn.get(), plainFrame(reply)))
        session->stop();
}

} // namespace oskra::server
