// Activation and the session handshake against scripted listeners: the redirect with
// logon and client address, the listener's direct accept, the session-open error
// replies in both error-handler modes, refused connections, property guards, TimeOut,
// session store and reopen.
#include "tests/connection/ConnectTestSupport.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace oskra::testing;

namespace {

// A port on which nothing listens (bound, never listening, so nobody else takes it).
class RefusingPort
{
public:
    // The port in the zeroed address stays 0, so bind() lets the kernel pick a free one, and
    // getsockname() reads back which it was. Because listen() is never called, a TCP connect to
    // that port is refused at once instead of waiting for an accept.
    RefusingPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // getsockname() takes the length as input and output: it must hold the buffer's size
        // before the call.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    // Closing the socket gives the port back to the system, so the object has to live until the
    // connection attempt is over.
    ~RefusingPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace

// Walks the longest activation path: the listener answers with a redirect, the component connects
// again to the session's port, logs on there and creates a session in the namespace with the given
// credentials.
TEST(Session, RedirectLogonAndClientAddress)
{
    ScriptedPeer listener, session;
    // User, password and application travel as one encoded list. The create request states the
    // list's byte count before the NUL and the raw bytes after it, so the length has to be taken
    // from the encoded form and not from the three strings.
    const std::string credentials = TMList().lb({"u"s, "pw"s, "app"s});
    const std::string create =
        "MR:cr:USER:" + std::to_string(credentials.size()) + "\0"s + credentials;
    scriptRedirectAndLogon(listener, session, create);
    listener.expectEnd(); // the listener connection is closed after the redirect
    // Both peers must be running before SetActive(true), which goes through the whole handshake
    // before it returns and needs their answers meanwhile.
    listener.start();
    session.start();

    TOskConnect connect;
    pointAt(connect, listener);
    connect.NameSpace = "USER";
    connect.Authorization.Active = true;
    connect.Authorization.UserName = "u";
    connect.Authorization.Password = "pw";
    connect.Authorization.Application = "app";
    // Collecting the events in order proves more than two flags would: begin comes before end, and
    // neither fires twice although two connections are made.
    std::vector<std::string> events;
    connect.OnBeginConnect = [&](TOskConnect* sender) {
        EXPECT_EQ(sender, &connect);
        events.push_back("begin");
    };
    connect.OnEndConnect = [&](TOskConnect*, bool connected) {
        events.push_back(connected ? "end true" : "end false");
    };
    connect.SetActive(true);

    EXPECT_EQ(listener.finish(), "");
    EXPECT_EQ(session.finish(), "");
    EXPECT_TRUE(connect.GetActive());
    // The "s" suffix matters here: it makes a four-byte string with the NUL included, whereas a
    // plain literal would be cut at the NUL and compare as three bytes.
    EXPECT_EQ(connect.GetSessionId(), "123\0"s); // kept with its closing NUL
    EXPECT_TRUE(connect.GetActiveSession());
    EXPECT_EQ(connect.GetSessionToken(), "abc");
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end true"}));
}

// The listener may serve the client itself instead of redirecting it. The component is then active
// and has a token, but holds no session of its own, so GetActiveSession() stays false.
TEST(Session, ListenerAcceptNeedsNoLogonAndSendsNothing)
{
    ScriptedPeer listener;
    acceptDirectly(listener).expectEnd(); // nothing arrives before the client closes
    listener.start();

    TOskConnect connect;
    pointAt(connect, listener);
    connect.SetActive(true);
    EXPECT_TRUE(connect.GetActive());
    EXPECT_FALSE(connect.GetActiveSession());
    EXPECT_EQ(connect.GetSessionToken(), "tok");

    int events = 0;
    // The handler is set only after the first activation, so the counter sees nothing but the
    // second SetActive(true).
    connect.OnBeginConnect = [&](TOskConnect*) { ++events; };
    connect.SetActive(true); // already active: nothing happens
    EXPECT_EQ(events, 0);

    // The peer's script ends by waiting for the client to close, so the deactivation has to come
    // before finish().
    connect.SetActive(false);
    EXPECT_FALSE(connect.GetActive());
    EXPECT_EQ(connect.GetRequestText(), "");
    EXPECT_EQ(listener.finish(), "");
}

// Each row gets a new listener and a new component, so no error state carries over from one reply
// to the next. The default error handling is in force here, which raises an exception.
TEST(Session, OpenErrorRepliesRaiseTheirErrors)
{
    // The first row shows that text before the marker is skipped: "junk<NO JOB>" still gives
    // ceNoJob, and MError keeps only "<NO JOB>". A bare "<CONNECT>" without port and token is a
    // known marker that can't be followed, hence ceUnknown; "<WHAT>" is no known marker, hence
    // ceBadFormat with a fixed MError text in place of the reply.
    const struct
    {
        std::string reply;
        TConnectError error;
        const char* message;
        const char* mError;
    } cases[] = {
        {"junk<NO JOB>\0"s, ceNoJob, "Can't create new job.", "<NO JOB>"},
        {"<INVALID TYPE>\0"s, ceInvalidType, "Invalid command type.", "<INVALID TYPE>"},
        {"<NO SESSION>\0"s, ceNoSession, "Can't create session.", "<NO SESSION>"},
        {"<CONNECT>\0"s, ceUnknown, "Unknown error.", "<CONNECT>"},
        {"<WHAT>\0"s, ceBadFormat, "Not compatible server data format.",
         "Unknown format of received data."},
    };
    for (const auto& k : cases) {
        ScriptedPeer listener;
        listener.accept().send(k.reply);
        listener.start();
        TOskConnect connect;
        pointAt(connect, listener);
        // Starts as true so that only a call with false can turn it; an event that never fires
        // fails the check below.
        bool ended = true;
        connect.OnEndConnect = [&](TOskConnect*, bool connected) { ended = connected; };
        try {
            connect.SetActive(true);
            ADD_FAILURE() << "no exception for " << escapeBytes(k.reply);
        } catch (const EMConnectError& e) {
            EXPECT_EQ(e.ErrorCode, k.error) << escapeBytes(k.reply);
            EXPECT_STREQ(e.what(), k.message);
        }
        EXPECT_EQ(connect.MError, k.mError);
        EXPECT_FALSE(connect.GetActive());
        EXPECT_FALSE(ended) << "OnEndConnect(false) must fire";
        EXPECT_EQ(listener.finish(), "");
    }
}

// A close without any reply is not treated like an error reply: even with the default error
// handling nothing is thrown, and the only signs are OnEndConnect(false) and the inactive state.
TEST(Session, ListenerClosingWithoutAReplyEndsInactive)
{
    ScriptedPeer listener;
    listener.accept().close();
    listener.start();
    TOskConnect connect;
    pointAt(connect, listener);
    bool ended = true;
    connect.OnEndConnect = [&](TOskConnect*, bool connected) { ended = connected; };
    EXPECT_NO_THROW(connect.SetActive(true));
    EXPECT_FALSE(connect.GetActive());
    EXPECT_FALSE(ended);
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
    EXPECT_EQ(listener.finish(), "");
}

TEST(Session, EventModeReportsAndEndsInactiveWithoutException)
{
    ScriptedPeer listener;
    listener.accept().send("<NO JOB>\0"s);
    listener.start();
    TOskConnect connect;
    pointAt(connect, listener);
    connect.ErrorHandler = htEvent;
    // A list instead of a flag, so that the comparison below also fails when the same error is
    // reported twice.
    std::vector<TConnectError> reported;
    connect.OnConnectError = [&](TOskConnect*, TConnectError e) { reported.push_back(e); };
    EXPECT_NO_THROW(connect.SetActive(true));
    EXPECT_FALSE(connect.GetActive());
    EXPECT_EQ(reported, std::vector<TConnectError>{ceNoJob});
    EXPECT_EQ(listener.finish(), "");
}

// Here the redirect succeeds and the failure comes one step later, from the session's port. Both
// error modes must leave the same state behind; they differ only in whether SetActive() throws.
TEST(Session, RefusedLogonLeavesTheComponentInactive)
{
    for (TErrorHandler mode : {htException, htEvent}) {
        ScriptedPeer listener, session;
        // The reply quotes the session's port, which is already known before start(). The token
        // "abc" in it must come back from the client as "lg:abc".
        listener.accept().send("<CONNECT>:" + std::to_string(session.port()) + ":abc\0"s);
        session.accept().expect("lg:abc\0"s).send("<INVALID TYPE>\0"s);
        listener.start();
        session.start();
        TOskConnect connect;
        pointAt(connect, listener);
        connect.ErrorHandler = mode;
        bool ended = true;
        connect.OnEndConnect = [&](TOskConnect*, bool connected) { ended = connected; };
        if (mode == htException)
            EXPECT_THROW(connect.SetActive(true), EMConnectError);
        else
            EXPECT_NO_THROW(connect.SetActive(true));
        EXPECT_FALSE(connect.GetActive());
        EXPECT_FALSE(ended);
        // The refusal arrives where a session id would, and must not be stored as one.
        EXPECT_EQ(connect.GetSessionId(), "");
        EXPECT_EQ(session.finish(), "");
        EXPECT_EQ(listener.finish(), "");
    }
}

// The failure comes from the socket and not from a server reply, so the exception is ESocketError
// and its code is the Winsock number 10061, also where the system itself reports ECONNREFUSED.
TEST(Session, RefusedConnectionRaisesTheSocketErrorAndEndsConnectFalse)
{
    RefusingPort port;
    TOskConnect connect;
    connect.SetHost("127.0.0.1");
    connect.SetServerPort(port.port());
    std::vector<bool> ended;
    connect.OnEndConnect = [&](TOskConnect*, bool connected) { ended.push_back(connected); };
    try {
        connect.SetActive(true);
        ADD_FAILURE() << "no exception";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode, 10061);
        EXPECT_EQ(std::string(e.what()),
                  "Windows socket error. Code 10061: Connection refused. Can't establish "
                  "connection with database.\rCheck server is running.");
    }
    EXPECT_FALSE(connect.GetActive());
    // Exactly one end event, even though the attempt is left through an exception; the blocked
    // depth must be back at zero for the same reason.
    EXPECT_EQ(ended, std::vector<bool>{false});
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
}

TEST(Session, HostWinsOverServerAddress)
{
    // Names under ".invalid" are reserved and never resolve, so the second row can become active
    // only if the server address is not used at all.
    const struct
    {
        const char* host;
        const char* address;
    } cases[] = {
        {"", "localhost"},             // ServerAddress used when Host is empty
        {"127.0.0.1", "host.invalid"}, // Host wins when both are set
    };
    for (const auto& k : cases) {
        ScriptedPeer listener;
        acceptDirectly(listener);
        listener.start();
        TOskConnect connect;
        connect.SetHost(k.host);
        connect.SetServerAddress(k.address);
        connect.SetServerPort(listener.port());
        connect.SetActive(true);
        EXPECT_TRUE(connect.GetActive()) << k.host << " / " << k.address;
        EXPECT_EQ(listener.finish(), "");
    }
}

TEST(Session, ConnectionPropertiesAreGuardedWhileActive)
{
    ScriptedPeer listener;
    acceptDirectly(listener);
    listener.start();
    TOskConnect connect;
    pointAt(connect, listener);
    // Host is set as well and wins, so this name is not needed for connecting. It only gives the
    // guard a known value to preserve.
    connect.SetServerAddress("somewhere");
    connect.SetActive(true);
    ASSERT_TRUE(connect.GetActive());

    const std::function<void()> writes[] = {
        [&] { connect.SetHost("other"); },
        [&] { connect.SetServerAddress("other"); },
        [&] { connect.SetServerPort(1); },
    };
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "no exception";
        } catch (const EMConnectError& e) {
            EXPECT_EQ(e.ErrorCode, ceCannotChangeProperty);
            EXPECT_STREQ(e.what(), "Can't change property.");
        }
    }
    // A refused write must leave the old value in place, not merely raise the error.
    EXPECT_EQ(connect.GetHost(), "127.0.0.1");
    EXPECT_EQ(connect.GetServerAddress(), "somewhere");
    EXPECT_EQ(connect.GetServerPort(), listener.port());
    connect.NameSpace = "USER"; // always accepted
    EXPECT_EQ(connect.NameSpace, "USER");

    // The error mode itself may be switched while connected. The same forbidden write is now
    // reported through the event, once, and the setter returns normally without changing the host.
    connect.ErrorHandler = htEvent;
    std::vector<TConnectError> reported;
    connect.OnConnectError = [&](TOskConnect*, TConnectError e) { reported.push_back(e); };
    connect.SetHost("other");
    EXPECT_EQ(connect.GetHost(), "127.0.0.1");
    EXPECT_EQ(reported, std::vector<TConnectError>{ceCannotChangeProperty});
    EXPECT_EQ(listener.finish(), "");
}

TEST(Session, TimeOutIsWrittenInMinutesAndReadInMilliseconds)
{
    // Minutes are multiplied by 60000: 5 gives 300000. Values above 100 are held at 100 minutes,
    // so 250 reads back as 6000000 just like 100. Zero and negative values give 10000, which is
    // also what a new component starts with.
    const struct
    {
        int written;
        int read;
    } cases[] = {{5, 300000}, {0, 10000}, {-3, 10000}, {250, 6000000}, {100, 6000000}};
    for (const auto& k : cases) {
        TOskConnect connect;
        EXPECT_EQ(connect.GetTimeOut(), 10000);
        connect.SetTimeOut(k.written);
        EXPECT_EQ(connect.GetTimeOut(), k.read) << k.written;
    }
}

TEST(Session, DataCommandsNeedAConnection)
{
    TOskConnect connect;
    try {
        connect.Read("1");
        ADD_FAILURE() << "no exception";
    } catch (const EMConnectError& e) {
        EXPECT_EQ(e.ErrorCode, ceNotConnected);
        EXPECT_STREQ(e.what(), "Connect does not exist.");
    }
    EXPECT_THROW(connect.Write("^A", "1"), EMConnectError);
    EXPECT_THROW(connect.Execute("s x=1"), EMConnectError);
    EXPECT_THROW(connect.Kill("^A"), EMConnectError);
    EXPECT_THROW(connect.ExecuteTerminal("w 1"), EMConnectError);
    EXPECT_EQ(connect.GetRequestText(), ""); // nothing was built or sent

    // In event mode the call returns to its caller, so Read() needs a result: the empty string,
    // with one report of the error.
    connect.ErrorHandler = htEvent;
    int reported = 0;
    connect.OnConnectError = [&](TOskConnect*, TConnectError e) {
        EXPECT_EQ(e, ceNotConnected);
        ++reported;
    };
    EXPECT_EQ(connect.Read("1"), "");
    EXPECT_EQ(reported, 1);
}

TEST(Session, StoreAndReopen)
{
    ScriptedPeer listener, session;
    scriptRedirectAndLogon(listener, session);
    // Storing sends "st" and then closes the connection; the peer accepts the reopening connection
    // only after it has seen that close.
    session.expect("st").expectEnd();
    // Reopening reconnects to the last port used, the session's own.
    session.accept().expect("MR:op:123\0\0"s).send("<OK>:tok2\0"s);
    listener.start();
    session.start();

    TOskConnect connect;
    pointAt(connect, listener);
    EXPECT_FALSE(connect.SessionStore()); // StoreSession is off
    connect.SetActive(true);
    ASSERT_TRUE(connect.GetActive());
    // Still refused with a live connection, so it is the StoreSession switch that decides. Nothing
    // may be sent either, as the peer's next expected bytes are those of the real store.
    EXPECT_FALSE(connect.SessionStore());
    connect.StoreSession = true;
    EXPECT_TRUE(connect.SessionStore());
    EXPECT_FALSE(connect.GetActive());
    // The stored id goes out with its own closing NUL, followed by the NUL that ends the request,
    // which is why the script expects two after "123". The reply brings a new token that replaces
    // "abc".
    EXPECT_TRUE(connect.SessionOpen());
    EXPECT_TRUE(connect.GetActive());
    EXPECT_EQ(connect.GetSessionToken(), "tok2");
    EXPECT_EQ(session.finish(), "");
    EXPECT_EQ(listener.finish(), "");
}

TEST(Session, QuitClosesWithoutSendingAnything)
{
    ScriptedPeer listener;
    acceptDirectly(listener).expectEnd();
    listener.start();
    TOskConnect connect;
    pointAt(connect, listener);
    connect.SetActive(true);
    // The peer expects the end of the connection as the next thing after its accept, so a single
    // byte sent by Quit() would make finish() return a text.
    connect.Quit();
    EXPECT_FALSE(connect.GetActive());
    EXPECT_EQ(listener.finish(), "");
}
