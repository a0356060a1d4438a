// The request-reply exchange against a scripted peer: replies arriving whole or one
// byte per segment, frames sharing a segment, payloads with NUL, lone NUL frames, the
// chunk rules with and without OnGroupRead, Continue, callbacks inside an exchange,
// the exact request bytes, ReadParam, CancelGroupRead, and what ends an exchange
// early: an orderly close, a reset, an oversize frame; waits longer than TimeOut, and
// giving up on a silent server through OnReplyOverdue.
#include "tests/connection/ConnectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

#include <functional>
#include <vector>

using namespace oskra::testing;

namespace {

class Exchange : public PeerTest
{
protected:
    std::vector<std::string> chunks;

    // Leaves the handler's bool untouched, so the stream runs on to its end. Read keeps the last
    // chunk as its result and it is missing from chunks; Execute hands it over as well.
    void collectChunks()
    {
        connect.OnGroupRead = [this](TOskConnect* sender, const std::string& value, bool&) {
            EXPECT_EQ(sender, &connect);
            chunks.push_back(value);
        };
    }
};

struct ReplyCase
{
    const char* name;
    // std::string rather than const char*, because replies and results contain NULs that would end
    // a C string.
    std::string reply;
    std::string result;
};

// A chunk carries its length in the header, so the NUL in ab\0cd is data and not the end of the
// frame. The error frame comes back complete with its closing NUL, while a length that is no
// number yields an empty result instead of an exception.
const ReplyCase ReadReplies[] = {
    {"payload with a NUL", chunk("ab\0cd"s) + "<OK>\0"s, "ab\0cd"s},
    {"no data", "<OK>\0"s, ""},
    {"lone NUL frames are skipped", "\0"s + chunk("hi") + "\0<OK>\0"s, "hi"},
    {"server error is the result", "<ERROR><UNDEFINED>x\0"s, "<ERROR><UNDEFINED>x\0"s},
    {"without a handler only the last chunk survives",
     chunk("A") + chunk("B") + chunk("C") + "<OK>\0"s, "C"},
    {"unparsable length", "<GO ON>:x\0<OK>\0"s, ""},
};

} // namespace

TEST_F(Exchange, ReadRepliesWholeAndOneBytePerSegment)
{
    // Script and calls follow the same order, two requests per case. Sending byte by byte makes
    // the client put frames together from many receives, also when the break falls inside a
    // header.
    for (const ReplyCase& c : ReadReplies) {
        peer.expect(request('r', "$h")).send(c.reply);
        peer.expect(request('r', "$h")).sendBytewise(c.reply);
    }
    activate();
    for (const ReplyCase& c : ReadReplies) {
        EXPECT_EQ(connect.Read("$h"), c.result) << c.name << " (whole)";
        EXPECT_EQ(connect.Read("$h"), c.result) << c.name << " (one byte per segment)";
    }
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
}

TEST_F(Exchange, SecondFrameOfASegmentServesTheNextRead)
{
    peer.expect(request('r', "1"))
        .send(chunk("a") + "<OK>\0"s + chunk("b") + "<OK>\0"s)
        .expect(request('r', "2")); // sent, but answered from the buffer
    activate();
    EXPECT_EQ(connect.Read("1"), "a");
    // The second reply, 11 bytes of chunk and 5 of the OK frame, came with the first and must stay
    // buffered when Read returns; dropping it would leave the next Read without an answer, since
    // the peer sends nothing more.
    EXPECT_GT(connect.GetBufferedCount(), 0);
    EXPECT_EQ(connect.Read("2"), "b");
    EXPECT_EQ(connect.GetBufferedCount(), 0);
}

TEST_F(Exchange, ChunksBeforeTheLastGoToOnGroupRead)
{
    peer.expect(request('r', "x")).send(chunk("A") + chunk("B") + chunk("C") + "<OK>\0"s);
    activate();
    collectChunks();
    // A chunk is held back until the next frame shows whether it was the last: A goes out when B
    // arrives, B when C arrives, and the OK frame turns C into the result.
    EXPECT_EQ(connect.Read("x"), "C");
    EXPECT_EQ(chunks, (std::vector<std::string>{"A", "B"}));
}

TEST_F(Exchange, ClearingContinueEndsWithTheRawFrame)
{
    peer.expect(request('r', "x")).send(chunk("A") + chunk("B") + chunk("C") + "<OK>\0"s);
    activate();
    int calls = 0;
    connect.OnGroupRead = [&](TOskConnect*, const std::string& value, bool& Continue) {
        EXPECT_EQ(value, "A");
        ++calls;
        Continue = false;
    };
    // A is handed on when B's frame is already in, so that frame ends the call and is returned
    // with its header and NUL rather than as the bare payload B.
    EXPECT_EQ(connect.Read("x"), chunk("B"));
    EXPECT_EQ(calls, 1);
}

TEST_F(Exchange, ExecuteHandsTheLastChunkOnToo)
{
    peer.expect(request('x', "d list")).send(chunk("A") + chunk("B") + "<OK>\0"s);
    activate();
    collectChunks();
    EXPECT_EQ(connect.Execute("d list"), "B");
    EXPECT_EQ(chunks, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(connect.GetReplyText(), "");
}

TEST_F(Exchange, EmptyChunksKeepTheirPlaceInTheStream)
{
    // wo^%srv("") sends an empty chunk: value i stays at position i.
    peer.expect(request('x', "d vars")).send(chunk("") + chunk("x") + chunk("") + "<OK>\0"s);
    peer.expect(request('x', "d none")).send("<OK>\0"s);
    activate();
    collectChunks();
    EXPECT_EQ(connect.Execute("d vars"), "");
    // The result is empty for both requests; the number of handler calls is what tells three
    // chunks, two of them empty, from no chunk.
    EXPECT_EQ(chunks, (std::vector<std::string>{"", "x", ""}));
    chunks.clear();
    EXPECT_EQ(connect.Execute("d none"), "");
    EXPECT_TRUE(chunks.empty()) << "no chunk, nothing to hand on";
}

TEST_F(Exchange, ExecuteDoesNotCallAHandlerThatAskedToStop)
{
    // No OK frame is scripted: once Continue is false, Execute must return without waiting for the
    // end of the stream.
    peer.expect(request('x', "d list")).send(chunk("A") + chunk("B") + chunk("C"));
    activate();
    int calls = 0;
    connect.OnGroupRead = [&](TOskConnect*, const std::string&, bool& Continue) {
        ++calls;
        Continue = false;
    };
    EXPECT_EQ(connect.Execute("d list"), chunk("B"));
    EXPECT_EQ(calls, 1);
}

TEST_F(Exchange, CallbacksInsideAnExchangeAreAnswered)
{
    // The number after the colon is the payload length, 3 for abc and 1 for q, and the answer is
    // c, NUL, length, NUL, data. The expected literals are split after \0 because \03 would be
    // read as a single octal escape.
    peer.expect(request('r', "a"))
        .send("<CALLBACK>9:3\0abc"s)
        .expect("c\0"
                "3\0xyz"s)
        .send(chunk("done") + "<OK>\0"s)
        .expect(request('r', "b"))
        .send("<CALLBACK>9:1\0q"s)
        .expect("c\0"
                "0\0"s) // no handler: empty answer
        .send("<OK>\0"s);
    activate();
    connect.OnCallback = [&](TOskConnect*, const std::string& command, std::string& result) {
        EXPECT_EQ(command, "abc");
        result = "xyz";
    };
    EXPECT_EQ(connect.Read("a"), "done");
    // The server waits for an answer even when nobody handles the command, so an empty one of
    // length 0 has to go out or the exchange would stall.
    connect.OnCallback = nullptr;
    EXPECT_EQ(connect.Read("b"), "");
}

TEST_F(Exchange, TerminalFramesReachOnTerminalOutput)
{
    peer.expect(request('x', "w 1")).send("<TERMINAL>\0<TERMINAL>\0<OK>\0"s);
    activate();
    int notes = 0;
    connect.OnTerminalOutput = [&](TOskConnect*, const std::string& text) {
        EXPECT_EQ(text, "");
        ++notes;
    };
    EXPECT_EQ(connect.Execute("w 1"), "");
    EXPECT_EQ(notes, 2);
}

TEST_F(Exchange, RequestBytesOfTheDataCommands)
{
    // Lengths stand before the data: 3 for ^AB, then 10 for the value. That makes 2 + 2 + 3 + 3 +
    // 10 = 20 bytes. The literals are split where a digit after \0 would otherwise become part of
    // the escape.
    peer.expect("w\0"
                "3\0^AB10\0"
                "0123456789"s) // 20 bytes, nothing after the value
        .send("<OK>\0"s)
        .expect(request('k', "^AB"))
        .send("<OK>\0"s)
        .expect(request('r', "$h\r\n"))
        .send(chunk("a\r\nb\nc\r") + "<OK>\0"s)
        .expect("fl:4\0\x04\x01^G"s)
        .send(chunk("1") + chunk("2") + "<OK>\0"s)
        .expect(request('x', "s x=1\r\ns y=2\r\n"))
        .send(chunk("done\r\n") + "<OK>\0"s)
        .expect(request('k', "^A\r\n"))
        .send("<OK>\0"s);
    activate();
    EXPECT_EQ(connect.Write("^AB", "0123456789"), "");
    EXPECT_EQ(connect.Kill("^AB"), "");
    connect.Query = {"$h"};
    connect.ReadParam();
    // CR LF, a lone LF and a lone CR each end a line here, so a\r\nb\nc\r gives three entries and
    // no empty fourth.
    EXPECT_EQ(connect.GetQueryResult(), (std::vector<std::string>{"a", "b", "c"}));
    collectChunks();
    EXPECT_EQ(connect.GroupRead("^G"), "2");
    EXPECT_EQ(chunks, std::vector<std::string>{"1"});
    connect.OnGroupRead = nullptr;
    connect.Query = {"s x=1", "s y=2"};
    connect.ExecuteParam();
    EXPECT_EQ(connect.GetQueryResult(), std::vector<std::string>{"done"});
    connect.Query = {"^A"};
    connect.KillParam();
    EXPECT_TRUE(connect.GetQueryResult().empty());
}

TEST_F(Exchange, SubscriptionCommands)
{
    peer.expect(request('x', "d SubsMsgs(\"ev\",1,1,\"OnMsgCallBack\")"))
        .send("<OK>\0"s)
        .expect(request('x', "d SubsMsgs(\"ev\",1,0,\"OnMsgCallBack\")"))
        .send("<OK>\0"s)
        .expect(request('x', "d SubsMsgs(\"ev\",0,0,\"OnMsgCallBack\")"))
        .send("<OK>\0"s)
        // A quote in the name is doubled: the name stays one string literal.
        .expect(request('x', "d SubsMsgs(\"a\"\") k ^x s y=(\"\"\",1,0,\"OnMsgCallBack\")"))
        .send("<OK>\0"s);
    activate();
    connect.SubscribeEvent("ev", true);
    connect.SubscribeEvent("ev", false);
    connect.UnsubscribeEvent("ev");
    connect.SubscribeEvent("a\") k ^x s y=(\"", false);
}

TEST_F(Exchange, FullSizeFramesStreamThroughTheBuffer)
{
    // Header, NUL and payload of each frame fill the 32768-byte buffer exactly.
    const std::string payload(32768 - 14, 'p');
    std::string stream;
    // Replacing the first letter keeps the length at 32754, so header (13 bytes), NUL and payload
    // still add up to 32768 while the frames can be told apart.
    for (char c : {'a', 'b', 'c'})
        stream += chunk(std::string(1, c) + payload.substr(1));
    peer.expect(request('x', "d big")).send(stream + "<OK>\0"s);
    peer.expect(request('x', "d cut")).send(stream).close();
    activate();
    collectChunks();
    EXPECT_EQ(connect.Execute("d big").size(), payload.size());
    ASSERT_EQ(chunks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i].size(), payload.size());
        EXPECT_EQ(chunks[i][0], "abc"[i]);
    }
    chunks.clear();
    // The same stream cut off by the server: the request fails, nothing hangs.
    EXPECT_THROW(connect.Execute("d cut"), EMConnectError);
    // The frames starting with a and b were handed on when their successors arrived; the third was
    // still held back as a possible result when the connection closed, so it is lost with the
    // failed request.
    EXPECT_EQ(chunks.size(), 2u);
    EXPECT_FALSE(connect.GetActive());
}

// An orderly close is no answer: an empty result would pass for success.
TEST_F(Exchange, OrderlyCloseWhileWaitingFailsTheRequest)
{
    // The header announces 10 bytes and 3 arrive, so the close falls inside a frame; the partial
    // payload must not come back as a result.
    peer.expect(request('r', "x")).send("<GO ON>:10\0abc"s).close();
    activate();
    try {
        connect.Read("x");
        ADD_FAILURE() << "no exception";
    } catch (const EMConnectError& e) {
        EXPECT_EQ(e.ErrorCode, ceNotConnected);
        EXPECT_STREQ(e.what(), "Connect does not exist.");
    }
    EXPECT_FALSE(connect.GetActive());
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
    EXPECT_THROW(connect.Read("x"), EMConnectError);
}

TEST_F(Exchange, ResetWhileWaitingRaisesTheSocketError)
{
    peer.expect(request('r', "x")).reset();
    activate();
    try {
        connect.Read("x");
        ADD_FAILURE() << "no exception";
    } catch (const ESocketError& e) {
        // 10054 is the Winsock code for a connection reset. A reset thus arrives as ESocketError,
        // an orderly close as EMConnectError.
        EXPECT_EQ(e.ErrorCode, 10054);
        EXPECT_STREQ(e.what(), "Windows socket error. Code 10054: Connection reset by peer.");
    }
    EXPECT_FALSE(connect.GetActive());
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
}

TEST_F(Exchange, FrameLargerThanTheBufferFailsTheRequest)
{
    // The first reply fails on its declared 40000 bytes, more than the 32768 the buffer holds; the
    // second brings 33000 bytes without a NUL, so the buffer is full before the header ends.
    const std::string cases[] = {
        "<GO ON>:40000\0"s + std::string(40000, 'p'),
        std::string(33000, 'h'), // a header that never ends
    };
    for (const std::string& reply : cases) {
        ScriptedPeer server;
        acceptDirectly(server).expect(request('r', "x")).send(reply);
        server.start();
        TOskConnect c;
        pointAt(c, server);
        c.SetActive(true);
        try {
            c.Read("x");
            ADD_FAILURE() << "no exception";
        } catch (const EMConnectError& e) {
            EXPECT_EQ(e.ErrorCode, ceBadFormat);
        }
        EXPECT_FALSE(c.GetActive());
        EXPECT_EQ(c.GetBlockedDepth(), 0);
        EXPECT_EQ(server.finish(), "");
    }
    activate(); // the fixture's own peer is only accepted
}

TEST_F(Exchange, ReplySlowerThanOneTimeOutWaitStillArrives)
{
    peer.expect(request('r', "slow")).pause(250).send(chunk("late") + "<OK>\0"s);
    activate();
    // Set after activation, so the short wait does not apply to the logon. The pause of 250 ms
    // spans about six waits of 40 ms, and with no OnReplyOverdue set the request simply goes on
    // waiting.
    connect.SetTimeOutMilliseconds(40);
    EXPECT_EQ(connect.Read("slow"), "late");
    EXPECT_TRUE(connect.GetActive());
}

// The overdue hook counts silence in whole TimeOut waits; kept waiting, a late reply
// is still the request's result.
TEST_F(Exchange, OverdueHookIsAskedOncePerSilentWaitAndALateReplyStillArrives)
{
    peer.expect(request('r', "slow")).pause(300).send(chunk("late") + "<OK>\0"s);
    activate();
    connect.SetTimeOutMilliseconds(40);
    std::vector<int> waited;
    connect.OnReplyOverdue = [&](TOskConnect* sender, int milliseconds, bool& keepWaiting) {
        EXPECT_EQ(sender, &connect);
        EXPECT_TRUE(keepWaiting); // waiting on is what happens unless the hook says no
        EXPECT_EQ(connect.GetBlockedDepth(), 1);
        waited.push_back(milliseconds);
    };
    EXPECT_EQ(connect.Read("slow"), "late");
    EXPECT_TRUE(connect.GetActive());
    ASSERT_FALSE(waited.empty());
    // The values are running totals, 40, 80, 120 and so on. How many there are depends on
    // scheduling, so just their pattern is checked.
    for (std::size_t i = 0; i < waited.size(); ++i)
        EXPECT_EQ(waited[i], 40 * static_cast<int>(i + 1));
}

struct SilentRequestCase
{
    const char* name;
    char kind;
    std::function<void(TOskConnect&)> run;
};

// Given up on, every kind of request fails with the socket error of a time-out and
// leaves the component inactive and unblocked; the next request reports that.
TEST(ReplyOverdue, GivingUpRaisesTheTimeOutSocketError)
{
    const SilentRequestCase cases[] = {
        {"Read", 'r', [](TOskConnect& c) { c.Read("x"); }},
        {"Execute", 'x', [](TOskConnect& c) { c.Execute("x"); }},
        {"ExecuteTerminal", 't', [](TOskConnect& c) { c.ExecuteTerminal("x"); }},
    };
    for (const SilentRequestCase& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedPeer server; // takes the request and never answers
        acceptDirectly(server).expect(request(test.kind, "x"));
        server.start();
        TOskConnect c;
        pointAt(c, server);
        c.SetActive(true);
        c.SetTimeOutMilliseconds(30);
        std::vector<int> waited;
        c.OnReplyOverdue = [&](TOskConnect*, int milliseconds, bool& keepWaiting) {
            waited.push_back(milliseconds);
            // True after the first wait (1 < 2), false after the second (2 < 2), which gives
            // totals of 30 and 60 and then the exception.
            keepWaiting = waited.size() < 2;
        };
        try {
            test.run(c);
            ADD_FAILURE() << "no exception";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.ErrorCode, 10060);
            EXPECT_STREQ(e.what(), "Windows socket error. Code 10060: Connection timed out.");
        }
        EXPECT_EQ(waited, (std::vector<int>{30, 60}));
        EXPECT_FALSE(c.GetActive());
        EXPECT_EQ(c.GetBlockedDepth(), 0);
        EXPECT_EQ(c.SocketDescriptor(), -1);
        EXPECT_THROW(c.Read("x"), EMConnectError);
        EXPECT_EQ(server.finish(), "");
    }
}

TEST_F(Exchange, PumpHookRunsBetweenSlicesOfAWait)
{
    peer.expect(request('r', "slow")).pause(300).send("<OK>\0"s);
    peer.expect(request('r', "fast")).send("<OK>\0"s);
    activate();
    int pumps = 0;
    int depthSeen = -1;
    connect.PumpHook = [&] {
        ++pumps;
        depthSeen = connect.GetBlockedDepth();
    };
    EXPECT_EQ(connect.Read("slow"), "");
    EXPECT_GE(pumps, 3); // 300 ms in slices of at most 50 ms
    EXPECT_EQ(depthSeen, 1);
    pumps = 0;
    connect.Read("fast");
    EXPECT_LE(pumps, 1);
}

TEST_F(Exchange, BlockedWhileARequestRuns)
{
    peer.expect(request('r', "x")).send(chunk("A") + chunk("B") + "<OK>\0"s);
    activate();
    // The descriptor is withheld as -1 while a request runs and is the same again afterwards, so a
    // caller asking from inside a handler gets no socket to wait on.
    const int idle = connect.SocketDescriptor();
    EXPECT_GE(idle, 0);
    connect.OnGroupRead = [&](TOskConnect*, const std::string&, bool&) {
        EXPECT_EQ(connect.GetBlockedDepth(), 1);
        EXPECT_TRUE(connect.GetBlocked());
        EXPECT_EQ(connect.SocketDescriptor(), -1);
    };
    connect.Read("x");
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
    EXPECT_EQ(connect.SocketDescriptor(), idle);
    connect.SetBlocked(false); // never below 0
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
}

TEST(CancelGroupRead, TravelsOnASecondConnectionToTheListener)
{
    ScriptedPeer listener, session;
    scriptRedirectAndLogon(listener, session);
    // The cancel arrives as a further connection to the listener and names the session, 123, since
    // the main connection is busy with the stream.
    listener.expectEnd().accept().expect("MR:bfl:123\0\0"s).close();
    session.expect("fl:4\0\x04\x01^G"s)
        .send(chunk("A") + chunk("B"))
        .gate() // opened once the cancel has gone out
        .send("<OK>\0"s);
    listener.start();
    session.start();

    TOskConnect connect;
    pointAt(connect, listener);
    connect.SetActive(true);
    std::vector<std::string> seen;
    connect.OnGroupRead = [&](TOskConnect* sender, const std::string& value, bool&) {
        seen.push_back(value);
        // The cancel is sent from inside the running GroupRead. Opening the gate afterwards lets
        // the session send its OK frame; without that the call would not return.
        sender->CancelGroupRead();
        session.openGate();
    };
    EXPECT_EQ(connect.GroupRead("^G"), "B");
    EXPECT_EQ(seen, std::vector<std::string>{"A"});
    EXPECT_TRUE(connect.GetActive());
    EXPECT_EQ(listener.finish(), "");
    EXPECT_EQ(session.finish(), "");
}

// Until the listener has marked the cancel and closed, it could still land on the main
// connection's next request (when the stream ended meanwhile): the call waits for that.
TEST(CancelGroupRead, ReturnsOnlyOnceTheListenerHasClosed)
{
    ScriptedPeer listener;
    // Atomic because the script sets it while the test thread is inside CancelGroupRead.
    std::atomic<bool> closing{false};
    listener.accept()
        .expect("MR:bfl:\0"s) // no session yet: an empty id
        .pause(300)
        .run("closing",
             [&] {
                 closing = true;
                 return true;
             })
        .close();
    listener.start();
    TOskConnect connect;
    pointAt(connect, listener);
    // Called without an active connection. The 300 ms pause gives an early return time to show:
    // closing would still be false.
    connect.CancelGroupRead();
    EXPECT_TRUE(closing);
    EXPECT_EQ(listener.finish(), "");
}

TEST(CancelGroupRead, ReportsNoFailureOfItsConnection)
{
    TOskConnect connect;
    connect.SetHost("127.0.0.1");
    connect.SetServerPort(1); // nothing listens there
    // A failed cancel connection must not throw, as the call may come from within OnGroupRead,
    // where an exception would break into the running read.
    EXPECT_NO_THROW(connect.CancelGroupRead());
}
