// Small helpers shared by the connection tests: pointing a component at a scripted
// peer, the listener's direct accept reply, and the full redirect-and-logon script.
// Test code only.
#pragma once

#include "connection/Oskconnect.h"
#include "tests/connection/ScriptedPeer.h"

#include "mvalue/MList.h"

#include <gtest/gtest.h>

#include <string>

using namespace oskra::mvalue;

namespace oskra::testing {

using namespace oskra::connection;

using namespace std::string_literals;

inline void pointAt(TOskConnect& connect, const ScriptedPeer& peer)
{
    connect.SetHost("127.0.0.1");
    connect.SetServerPort(peer.port());
}

// The listener takes the session itself: "<OK>:tok", no logon follows.
inline ScriptedPeer& acceptDirectly(ScriptedPeer& peer)
{
    return peer.accept().send("<OK>:tok\0"s);
}

// "<CONNECT>:port:abc" from the listener, then logon with session id 123 and the
// client-address request on the session peer.
// createRequest: what the listener expects first (nothing when empty).
inline void scriptRedirectAndLogon(ScriptedPeer& listener, ScriptedPeer& session,
                                   const std::string& createRequest = {})
{
    listener.accept();
    if (!createRequest.empty())
        listener.expect(createRequest);
    listener.send("<CONNECT>:" + std::to_string(session.port()) + ":abc\0"s);
    const std::string ip = TOskConnect().GetClientIP();
    const std::string list = TMList().lb({ip});
    session.accept()
        .expect("lg:abc\0"s)
        .send("<OK>:123\0"s)
        .expect("si:" + std::to_string(list.size()) + "\0"s + list)
        .send("<OK>\0"s);
}

// "<GO ON>:N" NUL payload
inline std::string chunk(const std::string& payload)
{
    return "<GO ON>:" + std::to_string(payload.size()) + "\0"s + payload;
}

// request "r" NUL length NUL expression (and the same layout for x, k, t)
inline std::string request(char kind, const std::string& text)
{
    return std::string(1, kind) + "\0"s + std::to_string(text.size()) + "\0"s + text;
}

// A component and one scripted peer that accepts it directly; tests add their steps
// to `peer` before activate(). The peer's verdict is checked at the end.
class PeerTest : public ::testing::Test
{
protected:
    void SetUp() override { acceptDirectly(peer); }
    void TearDown() override { EXPECT_EQ(peer.finish(), ""); }

    void activate()
    {
        peer.start();
        pointAt(connect, peer);
        connect.SetActive(true);
        ASSERT_TRUE(connect.GetActive());
    }

    ScriptedPeer peer;
    TOskConnect connect;
};

} // namespace oskra::testing
