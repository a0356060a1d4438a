// What the server's storage promises its clients, checked on a real oskrad with several
// sessions: a change made by one session is seen by another at once; two sessions
// incrementing one node lose no increment; a rolled-back transaction's values are never
// seen again, not even after a kill of the server; and a kill in the middle of a long
// write loop keeps every write a client was told of, with no node half-written.
#include "tests/support/OskradSuite.h"

#include "connection/Oskconnect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace oskra::connection;
using oskra::testing::OskradProcess;

namespace {

std::unique_ptr<TOskConnect> connectTo(const OskradProcess& server)
{
    auto c = std::make_unique<TOskConnect>();
    c->SetHost("127.0.0.1");
    c->SetServerPort(server.port());
    c->SetActive(true);
    return c;
}

class StorageGuarantees : public oskra::testing::OskradSuite
{
protected:
    void SetUp() override
    {
        m_one = connectTo(*s_server);
        m_two = connectTo(*s_server);
        ASSERT_TRUE(m_one->GetActive() && m_two->GetActive());
    }
    std::unique_ptr<TOskConnect> m_one;
    std::unique_ptr<TOskConnect> m_two;
};

} // namespace

TEST_F(StorageGuarantees, AChangeInOneSessionIsSeenByAnotherAtOnce)
{
    struct Case
    {
        const char* change;   // run in the first session
        const char* question; // asked by the second right after
        const char* answer;
    };
    const Case cases[] = {
        {"k ^Seen s ^Seen(1)=\"one\"", "$g(^Seen(1))", "one"},
        {"s ^Seen(2,\"x\")=2", "$o(^Seen(1))_\"/\"_$d(^Seen(2))", "2/10"},
        {"k ^Seen(1)", "$d(^Seen(1))_\"/\"_$o(^Seen(\"\"))", "0/2"},
        {"s x=$i(^Seen(3),5)", "^Seen(3)", "5"},
        {"m ^Seen(4)=^Seen(2)", "$q(^Seen(3))", "^Seen(4,\"x\")"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(m_one->Execute(k.change), "") << k.change;
        EXPECT_EQ(m_two->Read(k.question), k.answer) << k.change;
    }
    // Also while the first session's request still runs, with no reply in between: it
    // waits for the second to answer its SET with one of its own.
    m_one->Kill("^Running");
    m_one->Kill("^Answer");
    std::thread running([&] { m_one->Execute("s ^Running=1 f i=1:1:200 q:$d(^Answer)  h 0.05"); });
    m_two->Execute("f j=1:1:200 q:$d(^Running)  h 0.05");
    m_two->Execute("s ^Answer=1");
    running.join();
    EXPECT_EQ(m_two->Read("$d(^Running)"), "1");
    EXPECT_LT(std::stoi(m_one->Read("i")), 200) << "the answer was not seen while running";
}

TEST_F(StorageGuarantees, TwoSessionsIncrementingOneNodeLoseNothing)
{
    m_one->Kill("^Counter");
    constexpr int kEach = 400;
    auto increment = [](TOskConnect& c) {
        c.Execute("f i=1:1:" + std::to_string(kEach) + " s x=$i(^Counter)");
    };
    std::thread other([&] { increment(*m_two); });
    increment(*m_one);
    other.join();
    EXPECT_EQ(m_one->Read("^Counter"), std::to_string(2 * kEach));
}

TEST_F(StorageGuarantees, RolledBackValuesAreNeverSeenAgain)
{
    m_one->Execute("k ^Undone s ^Undone(1)=\"kept\",^Undone(2)=\"also kept\"");
    m_one->Execute("ts  s ^Undone(1)=\"changed\",^Undone(3)=\"new\" k ^Undone(2) tro");
    const char* state = "^Undone(1)_\"/\"_^Undone(2)_\"/\"_$d(^Undone(3))";
    EXPECT_EQ(m_two->Read(state), "kept/also kept/0");
    // A transaction rolled back across requests, the other session looking in between.
    m_one->Execute("ts  s ^Undone(1)=\"pending\"");
    m_one->Execute("s ^Undone(4)=1");
    m_one->Execute("tro");
    EXPECT_EQ(m_two->Read(state), "kept/also kept/0");
    EXPECT_EQ(m_two->Read("$d(^Undone(4))"), "0");

    // After a kill of the server the rollback still holds.
    m_one.reset();
    m_two.reset();
    s_server->kill();
    ASSERT_TRUE(s_server->start()) << s_server->errorText();
    auto c = connectTo(*s_server);
    EXPECT_EQ(c->Read(state), "kept/also kept/0");
    EXPECT_EQ(c->Read("$d(^Undone(4))"), "0");
}

// One session runs a long loop of SETs in a single request; another keeps asking for the
// highest node so far, and every answer it gets is an acknowledged write. The server is
// killed in mid-loop: after a restart every node up to the highest one seen is there,
// the nodes form one unbroken run from 1, and each holds its whole value.
TEST(StorageDurability, KillInTheMiddleOfAWriteLoopKeepsEveryAcknowledgedWrite)
{
    OskradProcess server;
    ASSERT_TRUE(server.start()) << server.errorText();
    auto watcher = connectTo(server);
    ASSERT_TRUE(watcher->GetActive());
    const std::string value = "\"value of \"_i_\" \"_$j(\"\",200)_\"end\"";
    bool writerFailed = false;
    std::thread loop([&] {
        auto writer = connectTo(server);
        try {
            writer->Execute("f i=1:1:5000000 s ^Loop(i)=" + value);
        } catch (const std::exception&) {
            writerFailed = true; // the kill cuts its request off
        }
    });
    long seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (seen < 20000 && std::chrono::steady_clock::now() < deadline) {
        const std::string last = watcher->Read("$o(^Loop(\"\"),-1)");
        if (!last.empty())
            seen = std::stol(last);
    }
    server.kill();
    loop.join();
    watcher.reset();
    ASSERT_GE(seen, 20000) << "the loop did not get far enough in time";
    EXPECT_TRUE(writerFailed) << "the writer's request ended as if it had succeeded";

    ASSERT_TRUE(server.start()) << server.errorText();
    auto c = connectTo(server);
    // Walks ^Loop: n counts nodes, bad counts gaps and values not whole.
    c->Execute("s n=0,bad=0,k=\"\" f  s k=$o(^Loop(k)) q:k=\"\"  s n=n+1 s:k'=n bad=bad+1 "
               "s i=k s:^Loop(k)'=(" +
               value + ") bad=bad+1");
    EXPECT_EQ(c->Read("bad"), "0");
    EXPECT_GE(std::stol(c->Read("n")), seen);
}
