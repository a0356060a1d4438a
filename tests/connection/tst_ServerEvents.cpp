// The idle side: frames the server sends while no request runs, read through the
// exposed descriptor and SocketReadHandler; their handlers and answers; frames split
// across notifications; the descriptor notifications; the server closing while idle.
#include "tests/connection/ConnectTestSupport.h"

#include <gtest/gtest.h>

using namespace oskra::testing;

namespace {

std::string eventFrame(const std::string& marker, const std::string& id, const std::string& payload)
{
    return marker + id + ":" + std::to_string(payload.size()) + "\0"s + payload;
}

class ServerEvents : public PeerTest
{
protected:
    // What a GUI event loop does: run the handler for bytes already buffered, or
    // when the idle descriptor becomes readable.
    bool deliver()
    {
        if (!connect.IdleDataPending() && !waitReadable(connect.SocketDescriptor(), 3000)) {
            ADD_FAILURE() << "nothing arrived";
            return false;
        }
        connect.SocketReadHandler();
        return true;
    }
};

} // namespace

TEST_F(ServerEvents, TwoCallbacksInOneSegmentAreHandledInOrder)
{
    peer.send(eventFrame("<CALLBACK>", "1", "hi") + eventFrame("<CALLBACK>", "2", "abc"))
        .expect("<CALLBACK>1:2\0A1"s)
        .expect("<CALLBACK>2:2\0A2"s);
    activate();
    std::vector<std::string> commands;
    connect.OnCallback = [&](TOskConnect*, const std::string& command, std::string& result) {
        commands.push_back(command);
        result = "A" + std::to_string(commands.size());
        EXPECT_EQ(connect.GetBlockedDepth(), 0);
    };
    deliver();
    EXPECT_EQ(commands, (std::vector<std::string>{"hi", "abc"}));
    EXPECT_TRUE(peer.waitDone(3000));
    EXPECT_GE(connect.SocketDescriptor(), 0) << "idle again after answering";
}

TEST_F(ServerEvents, HandlerMayRunARequestOfItsOwn)
{
    peer.send(eventFrame("<CALLBACK>", "2", "ask"))
        .expect(request('r', "$j"))
        .send(chunk("42") + "<OK>\0"s)
        .expect("<CALLBACK>2:2\0"
                "42"s);
    activate();
    connect.OnCallback = [&](TOskConnect* sender, const std::string&, std::string& result) {
        result = sender->Read("$j");
        EXPECT_EQ(sender->GetBlockedDepth(), 0);
    };
    deliver();
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
    EXPECT_TRUE(connect.GetActive());
}

TEST_F(ServerEvents, CallbackWithoutHandlerIsAnsweredEmpty)
{
    peer.send(eventFrame("<CALLBACK>", "7", "cmd")).expect("<CALLBACK>7:0\0"s);
    activate();
    deliver();
}

TEST_F(ServerEvents, MessageEventWithIdentifierZeroIsNotAnswered)
{
    const std::string params = TMList().lb({"ev"s, "a:b"s});
    peer.send(eventFrame("<ONMSGCALLBACK>", "0", params))
        .send(eventFrame("<ONMSGCALLBACK>", "3", params))
        .expect("<CALLBACK>3:0\0"s) // only the second one is answered
        .expectEnd();
    activate();
    std::vector<std::string> seen;
    connect.OnServerEvent = [&](TOskConnect*, const std::string& name, const std::string& p) {
        seen.push_back(name + "|" + p);
    };
    while (seen.size() < 2 && deliver()) {
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ev|a:b", "ev|a:b"}));
    connect.SetActive(false);
}

TEST_F(ServerEvents, FramesBufferedBehindAReplyAreHandledWhenIdle)
{
    peer.expect(request('r', "1"))
        .send("<OK>\0"s + eventFrame("<CALLBACK>", "5", "late"))
        .expect("<CALLBACK>5:2\0ok"s);
    activate();
    std::vector<std::string> commands;
    connect.OnCallback = [&](TOskConnect*, const std::string& command, std::string& result) {
        commands.push_back(command);
        result = "ok";
    };
    bool pendingWhenIdle = false;
    connect.OnSocketDescriptorChanged = [&](TOskConnect* sender) {
        pendingWhenIdle = sender->IdleDataPending();
    };
    EXPECT_EQ(connect.Read("1"), "");
    EXPECT_TRUE(commands.empty()) << "not handled inside the request";
    EXPECT_TRUE(pendingWhenIdle);
    connect.SocketReadHandler();
    EXPECT_EQ(commands, std::vector<std::string>{"late"});
    EXPECT_FALSE(connect.IdleDataPending());
}

TEST_F(ServerEvents, FrameSplitAcrossNotificationsIsKeptUntilComplete)
{
    const std::string frame = eventFrame("<CALLBACK>", "4", "split me");
    peer.send(frame.substr(0, 14)).gate().send(frame.substr(14)).expect("<CALLBACK>4:2\0ok"s);
    activate();
    std::vector<std::string> commands;
    connect.OnCallback = [&](TOskConnect*, const std::string& command, std::string& result) {
        commands.push_back(command);
        result = "ok";
    };
    deliver();
    EXPECT_TRUE(commands.empty());
    peer.openGate();
    deliver();
    EXPECT_EQ(commands, std::vector<std::string>{"split me"});
}

TEST_F(ServerEvents, HandlerRules)
{
    activate();
    int calls = 0;
    connect.OnCallback = [&](TOskConnect*, const std::string&, std::string&) { ++calls; };
    // A zero length stops the handling: the rest is dropped.
    connect.ServerEventHandler("<CALLBACK>0:0\0"s + eventFrame("<CALLBACK>", "0", "x"));
    EXPECT_EQ(calls, 0);
    // Unknown markers are skipped, the frames after them handled.
    connect.ServerEventHandler(eventFrame("<OTHER>", "0", "zz") +
                               eventFrame("<CALLBACK>", "0", "y"));
    EXPECT_EQ(calls, 1);
    // The identifier must be a number.
    EXPECT_THROW(connect.ServerEventHandler(eventFrame("<CALLBACK>", "x1", "z")),
                 std::invalid_argument);
}

TEST_F(ServerEvents, DescriptorNotificationsFollowTheIdleSocket)
{
    peer.expect(request('r', "1")).send("<OK>\0"s).close();
    std::vector<int> seen;
    connect.OnSocketDescriptorChanged = [&](TOskConnect* sender) {
        seen.push_back(sender->SocketDescriptor());
    };
    EXPECT_EQ(connect.SocketDescriptor(), -1);
    activate();
    ASSERT_FALSE(seen.empty());
    const int fd = seen.back();
    EXPECT_GE(fd, 0);
    seen.clear();
    connect.Read("1");
    // busy (-1) during the request, the same descriptor after it
    EXPECT_EQ(seen, (std::vector<int>{-1, fd}));
    seen.clear();
    // The server closes while we are idle: the component goes inactive.
    deliver();
    EXPECT_FALSE(connect.GetActive());
    EXPECT_EQ(connect.SocketDescriptor(), -1);
    EXPECT_EQ(seen, std::vector<int>{-1});
}

// Frames a faulty or hostile server may send while the client is idle. None may end the
// program or leave the component stuck: a frame whose identifier is not a number raises
// the conversion error out of the notification (the Qt binding shows it), frames whose
// header cannot be read are dropped, none of them is answered, and the next notification
// is handled as usual.
namespace {

struct MalformedFrame
{
    const char* name;
    std::string bytes;
    // The conversion error's text; empty when the frame is dropped or handled quietly.
    std::string error;
    // Calls of OnCallback and OnServerEvent the frame makes before it is given up.
    int handlerCalls;
};

void PrintTo(const MalformedFrame& frame, std::ostream* out)
{
    *out << frame.name;
}

class MalformedServerEvents : public ServerEvents,
                              public ::testing::WithParamInterface<MalformedFrame>
{
};

const std::string notAList = "\xFF\x01\x02"s;

const MalformedFrame malformedFrames[] = {
    {"IdentifierWithALetter", eventFrame("<CALLBACK>", "x1", "cmd"),
     "'x1' is not a valid integer value", 1},
    {"NumberWithTrailingText", eventFrame("<CALLBACK>", "12ab", "cmd"),
     "'12ab' is not a valid integer value", 1},
    {"EmptyIdentifier", eventFrame("<CALLBACK>", "", "cmd"), "'' is not a valid integer value", 1},
    {"SignWithoutDigits", eventFrame("<CALLBACK>", "-", "cmd"), "'-' is not a valid integer value",
     1},
    {"IdentifierTooLongForANumber", eventFrame("<CALLBACK>", "12345678901", "cmd"),
     "'12345678901' is not a valid integer value", 1},
    {"MessageEventWithABadIdentifier",
     eventFrame("<ONMSGCALLBACK>", "7 ", TMList().lb({"ev"s, "p"s})),
     "'7 ' is not a valid integer value", 1},
    {"LengthNotANumber", "<CALLBACK>3:zz\0cmd"s, "", 0},
    {"LengthMissing", "<CALLBACK>3:\0cmd"s, "", 0},
    {"NoColonAfterTheMarker", "<CALLBACK>3\0cmd"s, "", 0},
    {"NoMarkerAtAll", "3:3\0cmd"s, "", 0},
    {"NegativeIdentifierIsNotAnswered", eventFrame("<CALLBACK>", "-4", "cmd"), "", 1},
    {"MessageEventWhosePayloadIsNotAList", eventFrame("<ONMSGCALLBACK>", "0", notAList), "", 1},
};

} // namespace

TEST_P(MalformedServerEvents, AreNotAnsweredAndTheNextFrameIsServed)
{
    const MalformedFrame& frame = GetParam();
    // Nothing is sent back for the malformed frame: the next bytes the server gets are
    // the answer to the good one.
    peer.gate()
        .send(frame.bytes)
        .gate()
        .send(eventFrame("<CALLBACK>", "9", "good"))
        .expect("<CALLBACK>9:2\0ok"s);
    activate();
    std::vector<std::string> commands;
    connect.OnCallback = [&](TOskConnect*, const std::string& command, std::string& result) {
        commands.push_back(command);
        result = "ok";
    };
    int events = 0;
    connect.OnServerEvent = [&](TOskConnect*, const std::string&, const std::string&) { ++events; };

    peer.openGate();
    std::string error;
    try {
        deliver();
    } catch (const std::invalid_argument& e) {
        error = e.what();
    }
    EXPECT_EQ(error, frame.error);
    EXPECT_EQ(static_cast<int>(commands.size()) + events, frame.handlerCalls);
    EXPECT_TRUE(connect.GetActive());
    EXPECT_GE(connect.SocketDescriptor(), 0) << "idle again";

    commands.clear();
    peer.openGate();
    deliver();
    EXPECT_EQ(commands, std::vector<std::string>{"good"});
    EXPECT_TRUE(peer.waitDone(3000));
    EXPECT_TRUE(connect.GetActive());
}

INSTANTIATE_TEST_SUITE_P(Frames, MalformedServerEvents, ::testing::ValuesIn(malformedFrames),
                         [](const auto& info) { return std::string(info.param.name); });
