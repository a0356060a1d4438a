// The listener and sessions over real loopback sockets, with a fake RequestHandler in
// place of the M engine: the handshake (bare and session-create, token check), every
// request form byte-exactly, chunked and terminal replies, error frames, a failed commit,
// store and reopen, server events (only between replies, capped for a client that does
// not read) and callbacks, cancelling a stream from a second connection, and malformed or
// vanishing clients.
#include "server/net/Listener.h"
#include "server/net/NetCounters.h"

#include "RawClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <thread>

using namespace oskra::server;
using namespace oskra::server::test;

namespace {

// Locals per session; a few expressions with fixed behaviour for the tests.
class FakeHandler : public RequestHandler
{
public:
    explicit FakeHandler(std::string nspace) : m_nspace(std::move(nspace)) {}

    std::string evaluate(std::string_view e, ReplyChannel& channel) override
    {
        std::string expr(e);
        if (expr == "ns")
            return m_nspace;
        if (expr == "client")
            return m_client;
        if (expr == "big")
            return bigValue();
        if (expr == "undef")
            throw RequestError("<UNDEFINED> *x");
        if (expr == "forever") {
            while (!m_interrupted && channel.sendChunk("tick"))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            throw RequestError("<INTERRUPT>");
        }
        auto it = m_locals.find(expr);
        if (it == m_locals.end())
            throw RequestError("<UNDEFINED> *" + expr);
        return it->second;
    }
    void execute(std::string_view c, ReplyChannel& channel) override
    {
        std::string cmd(c);
        if (cmd == "halt")
            throw SessionHalted();
        if (cmd == "stream") { // three values, the middle one empty
            channel.sendChunk("A");
            channel.sendChunk("");
            channel.sendChunk("C");
            return;
        }
        if (cmd.rfind("w ", 0) == 0) {
            channel.writeOutput(cmd.substr(2));
            return;
        }
        if (cmd == "fail after output") {
            channel.writeOutput("partial");
            throw RequestError("<DIVIDE>");
        }
        if (cmd.rfind("ask ", 0) == 0) { // "ask <limitMs> <wanted>": a terminal read
            std::size_t blank = cmd.find(' ', 4);
            long limit = std::stol(cmd.substr(4, blank - 4));
            std::string answer;
            auto status = channel.askInput(
                cmd.substr(blank + 1), limit, [this] { return m_interrupted.load(); }, answer);
            if (status == ReplyChannel::InputStatus::Gone ||
                status == ReplyChannel::InputStatus::Stopped)
                throw SessionHalted();
            channel.writeOutput(std::to_string(static_cast<int>(status)) + ":" + answer);
            return;
        }
        if (cmd.rfind("event ", 0) == 0) { // another session raises an event meanwhile
            channel.eventQueue()->push(cmd.substr(6));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            channel.sendChunk("after");
            return;
        }
        if (cmd.rfind("callback ", 0) == 0) {
            std::optional<std::string> answer = channel.callback(cmd.substr(9));
            channel.sendChunk(answer ? "answer:" + *answer : "no answer");
            return;
        }
        if (cmd == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return;
        }
    }
    void set(std::string_view ref, const std::string& value) override
    {
        m_locals[std::string(ref)] = value;
    }
    void kill(std::string_view ref) override { m_locals.erase(std::string(ref)); }
    void setClientAddress(const std::string& address) override { m_client = address; }
    // While the local "commit fails" exists, the job's writes cannot be kept.
    void commit() override
    {
        if (m_locals.count("commit fails"))
            throw RequestError("<SYSTEM>disk full");
    }
    void interrupt() override { m_interrupted = true; }
    void executeConsole(std::string_view c, ReplyChannel& channel) override
    {
        if (!channel.interactive())
            throw RequestError("<CONSOLE>channel not interactive");
        execute(c, channel);
    }

    static std::string bigValue()
    {
        std::string v(100000, 'b');
        for (std::size_t i = 0; i < v.size(); i += 1000)
            v[i] = '\0';
        return v;
    }

private:
    std::string m_nspace;
    std::string m_client;
    std::map<std::string, std::string> m_locals;
    std::atomic<bool> m_interrupted{false};
};

class FakeFactory : public RequestHandlerFactory
{
public:
    std::unique_ptr<RequestHandler> createHandler(const SessionRequest& request) override
    {
        if (request.nspace == "NOPE")
            throw RequestError("<NAMESPACE>");
        return std::make_unique<FakeHandler>(request.nspace.empty() ? "USER" : request.nspace);
    }
};

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ListenerOptions options;
        options.port = 0;
        options.bareConnectionWaitMs = 100;
        options.session.logonTimeoutMs = 2000;
        options.session.maxRequestLength = 1 << 16;
        options.session.log = [this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log += line + "\n";
        };
        m_listener = std::make_unique<Listener>(m_factory, m_sessions, options);
        m_listener->start();
    }
    void TearDown() override
    {
        m_listener->stop();
        m_sessions.stopAll();
    }

    std::uint16_t port() const { return m_listener->port(); }

    // A session opened through the listener; its id in *id when asked.
    RawClient open(std::string* id = nullptr, const std::string& create = {})
    {
        RawClient c;
        std::string sid = c.openSession(port(), create);
        EXPECT_FALSE(sid.empty());
        if (id)
            *id = sid;
        return c;
    }

    static void expectOk(RawClient& c)
    {
        auto f = c.readFrame();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->header, "<OK>");
    }

    // The server still opens sessions and answers them.
    void expectHealthy()
    {
        RawClient c = open();
        ASSERT_TRUE(c.send(dataRequest('r', "ns")));
        auto f = c.readFrame();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->payload, "USER");
        expectOk(c);
    }

    FakeFactory m_factory;
    SessionTable m_sessions;
    std::unique_ptr<Listener> m_listener;
    std::mutex m_logMutex;
    std::string m_log;
};

} // namespace

TEST_F(SessionTest, BareConnectionAndSessionCreateBothGetASession)
{
    RawClient bare = open();
    ASSERT_TRUE(bare.send(dataRequest('r', "ns")));
    EXPECT_EQ(payloadOf(bare.readFrame()), "USER");

    RawClient named = open(nullptr, "MR:cr:SAMPLES:13" + nul() + listOf({"bob", "pw", "ge"}));
    ASSERT_TRUE(named.send(dataRequest('r', "ns")));
    EXPECT_EQ(payloadOf(named.readFrame()), "SAMPLES");
    std::lock_guard lock(m_logMutex);
    EXPECT_NE(m_log.find("user bob"), std::string::npos);
    EXPECT_EQ(m_log.find("pw"), std::string::npos) << "the password must never be logged";
}

TEST_F(SessionTest, UnknownNamespaceGetsNoSession)
{
    RawClient c;
    ASSERT_TRUE(c.connectTo(port()));
    c.send("MR:cr:NOPE:3" + nul() + listOf({"u"}));
    auto f = c.readFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->header, "<NO SESSION>");
}

TEST_F(SessionTest, SessionPortAcceptsOnlyItsToken)
{
    RawClient c;
    ASSERT_TRUE(c.connectTo(port()));
    auto redirect = c.readFrame();
    ASSERT_TRUE(redirect);
    std::string rest = redirect->header.substr(10);
    auto sessionPort = static_cast<std::uint16_t>(std::stoi(rest.substr(0, rest.find(':'))));
    std::string token = rest.substr(rest.find(':') + 1);
    EXPECT_EQ(token.size(), 32u);

    RawClient wrong;
    ASSERT_TRUE(wrong.connectTo(sessionPort));
    wrong.send("lg:" + std::string(32, '0') + nul());
    EXPECT_EQ(headerOf(wrong.readFrame()), "<NO SESSION>");

    RawClient right;
    ASSERT_TRUE(right.connectTo(sessionPort));
    right.send("lg:" + token + nul());
    auto ok = right.readFrame();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->header.rfind("<OK>:", 0), 0u);
}

TEST_F(SessionTest, EveryRequestFormIsAnswered)
{
    RawClient c = open();
    // si: reply <OK>, the address is kept.
    c.send("si:11" + nul() + listOf({"192.0.2.1"}));
    expectOk(c);
    c.send(dataRequest('r', "client"));
    EXPECT_EQ(payloadOf(c.readFrame()), "192.0.2.1");
    expectOk(c);
    // w then r, the value holding every byte sort; then k, and r fails.
    const std::string value("q\"\0\x01\r\n", 6);
    c.send(writeRequest("v", value));
    expectOk(c);
    c.send(dataRequest('r', "v"));
    EXPECT_EQ(payloadOf(c.readFrame()), value);
    expectOk(c);
    c.send(dataRequest('k', "v"));
    expectOk(c);
    c.send(dataRequest('r', "v"));
    EXPECT_EQ(headerOf(c.readFrame()), "<ERROR><UNDEFINED> *v");
    // An empty value is a bare <OK>.
    c.send(writeRequest("e", ""));
    expectOk(c);
    c.send(dataRequest('r', "e"));
    expectOk(c);
    // x streams chunks, an empty one included, then <OK>.
    c.send(dataRequest('x', "stream"));
    for (const char* expected : {"A", "", "C"}) {
        auto f = c.readFrame();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->header, "<GO ON>:" + std::to_string(std::strlen(expected)));
        EXPECT_EQ(f->payload, expected);
    }
    expectOk(c);
    // x drops WRITE output.
    c.send(dataRequest('x', "w dropped"));
    expectOk(c);
    // fl evaluates the list's first element.
    c.send("fl:4" + nul() + listOf({"ns"}));
    EXPECT_EQ(payloadOf(c.readFrame()), "USER");
    expectOk(c);
}

TEST_F(SessionTest, LongReplyComesInChunksThatFitTheBuffer)
{
    RawClient c = open();
    c.send(dataRequest('r', "big"));
    std::string joined;
    int frames = 0;
    for (;;) {
        auto f = c.readFrame();
        ASSERT_TRUE(f);
        if (f->header == "<OK>")
            break;
        ASSERT_EQ(f->header.rfind("<GO ON>:", 0), 0u);
        EXPECT_LE(f->header.size() + 1 + f->payload.size(), 32768u);
        joined += f->payload;
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(joined, FakeHandler::bigValue());
}

TEST_F(SessionTest, TerminalStreamIsRawThenNulThenFinalFrame)
{
    RawClient c = open();
    c.send(dataRequest('t', "w " + std::string("line1\r\nx\0y", 10)));
    EXPECT_EQ(c.readUntilNul(), std::string("line1\r\nxy")); // the NUL of the output dropped
    expectOk(c);
    c.send(dataRequest('t', "fail after output"));
    EXPECT_EQ(c.readUntilNul(), std::string("partial"));
    EXPECT_EQ(headerOf(c.readFrame()), "<ERROR><DIVIDE>");
    // A long terminal output passes whole.
    std::string longText(50000, 'z');
    c.send(dataRequest('t', "w " + longText));
    EXPECT_EQ(c.readUntilNul(), longText);
    expectOk(c);
}

TEST_F(SessionTest, MalformedRequestsGetErrorFramesAndNeverHurtTheServer)
{
    {
        RawClient c = open();
        c.send("zz" + nul());
        EXPECT_EQ(headerOf(c.readFrame()), "<INVALID TYPE>");
        c.send(dataRequest('r', "ns")); // the session goes on
        EXPECT_EQ(payloadOf(c.readFrame()), "USER");
        expectOk(c);
        c.send("lg:x" + nul()); // session requests are not served on a session port
        EXPECT_EQ(headerOf(c.readFrame()), "<INVALID TYPE>");
        // Oversize: refused, skipped, the session goes on.
        c.send(dataRequest('x', std::string(100000, 'x')) + dataRequest('r', "ns"));
        EXPECT_EQ(headerOf(c.readFrame()), "<ERROR><MAXSTRING>request too long");
        EXPECT_EQ(payloadOf(c.readFrame()), "USER");
        expectOk(c);
        // A length that is not a number: error frame, then the server closes.
        c.send("r" + nul() + "1x" + nul());
        EXPECT_EQ(headerOf(c.readFrame()), "<ERROR><PROTOCOL>malformed request");
        EXPECT_TRUE(c.closedByServer());
    }
    {
        // A client vanishing in the middle of a request.
        RawClient c = open();
        c.send("w" + nul() + "5" + nul() + "ab");
    }
    {
        // A client vanishing while its reply is being sent.
        RawClient c = open();
        c.send(dataRequest('r', "big"));
    }
    {
        // Garbage on the listener.
        RawClient c;
        ASSERT_TRUE(c.connectTo(port()));
        c.send("garbage" + nul());
        EXPECT_EQ(headerOf(c.readFrame()), "<INVALID TYPE>");
    }
    expectHealthy();
}

TEST_F(SessionTest, StoredSessionIsReopenedWithItsLocals)
{
    std::string id;
    RawClient c = open(&id);
    c.send(writeRequest("kept", "42"));
    expectOk(c);
    c.send("st");
    EXPECT_TRUE(c.closedByServer());

    // The client quotes the identifier with its own NUL, then the request's.
    RawClient again;
    ASSERT_TRUE(again.connectTo(port()));
    again.send("MR:op:" + id + nul() + nul());
    auto redirect = again.readFrame();
    ASSERT_TRUE(redirect);
    ASSERT_EQ(redirect->header.rfind("<CONNECT>:", 0), 0u) << redirect->header;
    std::string rest = redirect->header.substr(10);
    RawClient s;
    auto sessionPort = static_cast<std::uint16_t>(std::stoi(rest.substr(0, rest.find(':'))));
    ASSERT_TRUE(s.connectTo(sessionPort));
    s.send("lg:" + rest.substr(rest.find(':') + 1) + nul());
    EXPECT_EQ(headerOf(s.readFrame()), "<OK>:" + id);
    s.send(dataRequest('r', "kept"));
    EXPECT_EQ(payloadOf(s.readFrame()), "42");
    expectOk(s);

    // A session that is not stored cannot be reopened.
    RawClient third;
    ASSERT_TRUE(third.connectTo(port()));
    third.send("MR:op:" + id + nul() + nul());
    EXPECT_EQ(headerOf(third.readFrame()), "<NO SESSION>");
}

TEST_F(SessionTest, StoredSessionIsReopenedThroughItsOwnPort)
{
    std::string id;
    RawClient c = open(&id);
    const std::uint16_t sessionPort = c.sessionPort();
    c.send(writeRequest("kept", "7"));
    expectOk(c);
    c.send("st");
    EXPECT_TRUE(c.closedByServer());

    // A wrong identifier is refused; the right one gets a fresh token on the same port.
    RawClient wrong;
    ASSERT_TRUE(wrong.connectTo(sessionPort));
    wrong.send("MR:op:999" + nul() + nul());
    EXPECT_EQ(headerOf(wrong.readFrame()), "<NO SESSION>");

    RawClient again;
    ASSERT_TRUE(again.connectTo(sessionPort));
    again.send("MR:op:" + id + nul() + nul());
    auto redirect = again.readFrame();
    ASSERT_TRUE(redirect);
    ASSERT_EQ(redirect->header.rfind("<CONNECT>:" + std::to_string(sessionPort) + ":", 0), 0u)
        << redirect->header;
    std::string token = redirect->header.substr(redirect->header.rfind(':') + 1);
    RawClient s;
    ASSERT_TRUE(s.connectTo(sessionPort));
    s.send("lg:" + token + nul());
    EXPECT_EQ(headerOf(s.readFrame()), "<OK>:" + id);
    s.send(dataRequest('r', "kept"));
    EXPECT_EQ(payloadOf(s.readFrame()), "7");
    expectOk(s);
}

TEST_F(SessionTest, GroupReadIsCancelledFromASecondConnection)
{
    std::string id;
    RawClient c = open(&id);
    c.send("fl:9" + nul() + listOf({"forever"}));
    auto first = c.readFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->payload, "tick");

    RawClient cancel;
    ASSERT_TRUE(cancel.connectTo(port()));
    cancel.send("MR:bfl:" + id + nul() + nul());

    // The stream stops and the exchange ends with <OK>.
    for (;;) {
        auto f = c.readFrame();
        ASSERT_TRUE(f);
        if (f->header != "<GO ON>:4") {
            EXPECT_EQ(f->header, "<OK>");
            break;
        }
    }
    c.send(dataRequest('r', "ns"));
    EXPECT_EQ(payloadOf(c.readFrame()), "USER");
}

TEST_F(SessionTest, HaltEndsTheSession)
{
    RawClient c = open();
    c.send(dataRequest('x', "halt"));
    expectOk(c);
    EXPECT_TRUE(c.closedByServer());
}

TEST_F(SessionTest, ConcurrentSessionsAreServedInParallel)
{
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            RawClient c;
            if (c.openSession(port()).empty())
                return;
            c.send(dataRequest('x', "sleep"));
            auto f = c.readFrame();
            c.send(writeRequest("n", std::to_string(i)));
            c.readFrame();
            c.send(dataRequest('r', "n"));
            auto v = c.readFrame();
            if (f && f->header == "<OK>" && v && v->payload == std::to_string(i))
                ++good;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, 4);
}

TEST_F(SessionTest, StopEndsSessionsThatAreBusy)
{
    RawClient c = open();
    c.send("fl:9" + nul() + listOf({"forever"}));
    ASSERT_TRUE(c.readFrame());
    m_listener->stop();
    m_sessions.stopAll();
    EXPECT_EQ(m_sessions.size(), 0u);
}

TEST_F(SessionTest, ConsoleRequestStreamsOutputAndAsksTheClientForInput)
{
    RawClient c = open();
    c.send(dataRequest('e', "w hello"));
    auto out = c.readFrame();
    EXPECT_EQ(headerOf(out), "<GO ON>:5");
    EXPECT_EQ(payloadOf(out), "hello");
    expectOk(c);

    c.send(dataRequest('e', "ask -1 L:0:-1"));
    auto ask = c.readFrame();
    EXPECT_EQ(headerOf(ask), "<CALLBACK>READ:6");
    EXPECT_EQ(payloadOf(ask), "L:0:-1");
    c.send(dataRequest('c', "1typed"));
    EXPECT_EQ(payloadOf(c.readFrame()), "1:1typed"); // Answered
    expectOk(c);

    // Outside a console request nobody can type: the tools' requests never ask.
    c.send(dataRequest('t', "ask -1 L:0:-1"));
    EXPECT_EQ(c.readUntilNul(), std::string("0:")); // Unavailable
    expectOk(c);
}

TEST_F(SessionTest, ConsoleInputWaitIsBoundedAndALateAnswerIsIgnored)
{
    RawClient c = open();
    c.send(dataRequest('e', "ask 200 L:0:0"));
    EXPECT_EQ(headerOf(c.readFrame()), "<CALLBACK>READ:5");
    EXPECT_EQ(payloadOf(c.readFrame()), "2:"); // NoAnswer, without any answer sent
    expectOk(c);
    c.send(dataRequest('c', "1late"));
    c.send(dataRequest('r', "ns"));
    EXPECT_EQ(payloadOf(c.readFrame()), "USER");
    expectOk(c);
}

TEST_F(SessionTest, ConsoleGoneOrHaltedMidReadEndsTheSession)
{
    {
        RawClient c = open();
        c.send(dataRequest('e', "ask -1 L:0:-1"));
        EXPECT_EQ(headerOf(c.readFrame()), "<CALLBACK>READ:6");
    } // the console goes away without answering: the job ends with its session
    auto logged = [this](const std::string& text) {
        std::lock_guard lock(m_logMutex);
        return m_log.find(text) != std::string::npos;
    };
    for (int i = 0; i < 250 && !logged("session ended"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(logged("session ended"));

    RawClient c = open();
    c.send(dataRequest('e', "halt"));
    EXPECT_EQ(headerOf(c.readFrame()), "<HALTED>");
    EXPECT_TRUE(c.closedByServer());
    expectHealthy();
}

TEST_F(SessionTest, FailedCommitIsTheReplyAndNothingOfTheRequestGoesOut)
{
    RawClient c = open();
    c.send(writeRequest("commit fails", "1"));
    EXPECT_EQ(headerOf(c.readFrame()), "<ERROR><SYSTEM>disk full");
    // Neither chunks (a short stream, a long value that is sent in blocks) nor terminal
    // output reach the client before the error.
    for (const char* reply : {"stream", "big"}) {
        c.send(dataRequest(reply == std::string("big") ? 'r' : 'x', reply));
        EXPECT_EQ(headerOf(c.readFrame()), "<ERROR><SYSTEM>disk full") << reply;
    }
    c.send(dataRequest('t', "w " + std::string(50000, 'z')));
    EXPECT_EQ(c.readUntilNul(), "");
    EXPECT_EQ(headerOf(c.readFrame()), "<ERROR><SYSTEM>disk full");
    // Once commits work again, so do the replies.
    c.send(dataRequest('k', "commit fails"));
    expectOk(c);
    c.send(dataRequest('x', "stream"));
    EXPECT_EQ(payloadOf(c.readFrame()), "A");
    std::lock_guard lock(m_logMutex);
    EXPECT_NE(m_log.find("commit failed: <SYSTEM>disk full"), std::string::npos);
}

TEST_F(SessionTest, EventsWaitForTheEndOfTheReplyAndReachAnIdleClient)
{
    std::string id;
    RawClient c = open(&id);
    // Raised while the request runs: the whole reply comes first.
    c.send(dataRequest('x', "event during"));
    auto first = c.readFrame();
    EXPECT_EQ(headerOf(first), "<GO ON>:5");
    EXPECT_EQ(payloadOf(first), "after");
    expectOk(c);
    auto during = c.readFrame();
    EXPECT_EQ(headerOf(during), "<ONMSGCALLBACK>0:6");
    EXPECT_EQ(payloadOf(during), "during");

    // Raised while the client is idle: sent at once, in order.
    std::shared_ptr<Session> session = m_sessions.find(id);
    ASSERT_TRUE(session);
    session->events()->push("one");
    session->events()->push(std::string("t\0o", 3));
    EXPECT_EQ(payloadOf(c.readFrame()), "one");
    EXPECT_EQ(payloadOf(c.readFrame()), std::string("t\0o", 3));
    c.send(dataRequest('r', "ns"));
    EXPECT_EQ(payloadOf(c.readFrame()), "USER");
    expectOk(c);
}

TEST_F(SessionTest, AClientThatNeverReadsCostsOnlyItsCappedQueue)
{
    std::string id;
    RawClient c = open(&id);
    std::shared_ptr<Session> session = m_sessions.find(id);
    ASSERT_TRUE(session);
    const std::shared_ptr<EventQueue> queue = session->events();
    const std::uint64_t droppedBefore = netCounters().eventsDropped.load();
    // Far more than the socket buffers and the queue hold together.
    const int raised = 2000;
    const std::string filler(30000, 'e');
    for (int i = 0; i < raised; ++i)
        queue->push(std::to_string(i) + ":" + filler);
    EXPECT_LE(queue->size(), queue->capacity());
    EXPECT_GT(queue->dropped(), 0u);
    EXPECT_EQ(netCounters().eventsDropped.load() - droppedBefore, queue->dropped());
    expectHealthy(); // other sessions are served meanwhile

    // When the client reads at last, it gets whole frames, the newest event last, and
    // the reply to its request (between two events, never inside one).
    c.send(dataRequest('r', "ns"));
    int received = 0;
    std::string last;
    bool replied = false;
    while (!replied || last != std::to_string(raised - 1)) {
        auto frame = c.readFrame();
        ASSERT_TRUE(frame) << received << " events, last " << last;
        if (frame->header == "<GO ON>:4") {
            EXPECT_EQ(frame->payload, "USER");
            expectOk(c);
            replied = true;
            continue;
        }
        ASSERT_EQ(frame->header.rfind("<ONMSGCALLBACK>0:", 0), 0u) << frame->header;
        ASSERT_EQ(frame->payload.size() - frame->payload.find(':') - 1, filler.size());
        last = frame->payload.substr(0, frame->payload.find(':'));
        ++received;
    }
    EXPECT_EQ(static_cast<std::uint64_t>(received) + queue->dropped(),
              static_cast<std::uint64_t>(raised));
}

TEST_F(SessionTest, CallbackAsksTheClientInsideThePlainRequest)
{
    RawClient c = open();
    c.send(dataRequest('x', "callback which?"));
    auto ask = c.readFrame();
    EXPECT_EQ(headerOf(ask), "<CALLBACK>1:6");
    EXPECT_EQ(payloadOf(ask), "which?");
    c.send(dataRequest('c', "this one"));
    EXPECT_EQ(payloadOf(c.readFrame()), "answer:this one");
    expectOk(c);
    // The terminal stream has no room for a question.
    c.send(dataRequest('t', "callback which?"));
    EXPECT_EQ(c.readUntilNul(), "no answer");
    expectOk(c);
}
