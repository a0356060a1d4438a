// ExecuteTerminal against a scripted peer: the raw stream up to its NUL in blocks of
// 2048 bytes, the final frame after it, streams arriving in pieces, and a stream cut
// short by the server.
#include "tests/connection/ConnectTestSupport.h"

#include <gtest/gtest.h>

using namespace oskra::testing;

namespace {

std::string text(std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size; ++i)
        out += static_cast<char>(i % 50 == 49 ? '\n' : 'a' + i % 26);
    return out;
}

struct TerminalCase
{
    const char* name;
    std::size_t size;
    std::vector<std::size_t> blocks;
};

} // namespace

TEST(ExecuteTerminal, StreamIsHandedOnInBlocksOf2048)
{
    const TerminalCase cases[] = {
        {"5000 bytes", 5000, {2048, 2048, 904}},
        {"exactly one block", 2048, {2048}},
        {"short", 10, {10}},
        {"nothing", 0, {}},
    };
    for (const TerminalCase& c : cases) {
        for (bool bytewise : {false, true}) {
            if (bytewise && c.size > 100)
                continue; // one byte per segment is slow; small streams show it
            ScriptedPeer peer;
            acceptDirectly(peer).expect(request('t', "d ^ROU"));
            // The NUL and the final frame share a segment: the frame must stay for SysGet.
            const std::string stream = text(c.size) + "\0<OK>\0"s;
            if (bytewise)
                peer.sendBytewise(stream);
            else
                peer.send(stream);
            peer.expect(request('r', "1")).send(chunk("1") + "<OK>\0"s);
            peer.start();

            TOskConnect connect;
            pointAt(connect, peer);
            connect.SetActive(true);
            std::vector<std::size_t> blocks;
            std::string all;
            connect.OnTerminalOutput = [&](TOskConnect*, const std::string& value) {
                blocks.push_back(value.size());
                all += value;
            };
            EXPECT_EQ(connect.ExecuteTerminal("d ^ROU"), "<OK>\0"s) << c.name;
            EXPECT_EQ(blocks, c.blocks) << c.name;
            EXPECT_EQ(all, text(c.size)) << c.name;
            connect.OnTerminalOutput = nullptr;
            EXPECT_EQ(connect.Read("1"), "1") << c.name << ": the exchange after it";
            EXPECT_EQ(peer.finish(), "") << c.name;
        }
    }
}

TEST(ExecuteTerminal, StreamEndedByTheServerFailsTheOperation)
{
    ScriptedPeer peer;
    acceptDirectly(peer).expect(request('t', "w 1")).send("partial").close();
    peer.start();
    TOskConnect connect;
    pointAt(connect, peer);
    connect.SetActive(true);
    std::string all;
    connect.OnTerminalOutput = [&](TOskConnect*, const std::string& value) { all += value; };
    try {
        connect.ExecuteTerminal("w 1");
        ADD_FAILURE() << "no exception";
    } catch (const EMConnectError& e) {
        EXPECT_EQ(e.ErrorCode, ceNotConnected);
    }
    EXPECT_EQ(all, "partial"); // what came is not lost
    EXPECT_FALSE(connect.GetActive());
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
    EXPECT_EQ(peer.finish(), "");
}
