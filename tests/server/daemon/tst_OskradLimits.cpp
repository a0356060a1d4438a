// oskrad's resource limits over the raw protocol, on a server whose oskra.ini sets small
// ones: each limit ends the offending request (or session) with a clear error, and a
// fresh session is served right after. Covered: stack frames (FrameCount), string length,
// the memory of a job's locals (Storage), the number of sessions (ProcessLimit), the idle
// time-out, a client that leaves its
// output untaken (SendTimeout), and a runaway loop that must not hold up another
// session's requests.
#include "tests/support/OskradSuite.h"

#include "tests/server/net/RawClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using oskra::testing::OskradProcess;
using oskra::testing::OskradSuite;
using namespace oskra::server::test;

namespace {

constexpr int Sessions = 4;

class OskradLimits : public OskradSuite
{
protected:
    static void SetUpTestSuite()
    {
        // The first start creates the installation; the limits take effect at the next.
        startServer([](OskradProcess& server) {
            return server.start() && server.stop() == 0 &&
                   server.setConfigValue("Server", "ProcessLimit", "4") &&
                   server.setConfigValue("Server", "IdleTimeout", "3") &&
                   server.setConfigValue("Server", "SendTimeout", "2") &&
                   server.setConfigValue("Process", "FrameCount", "100") &&
                   server.setConfigValue("Process", "Storage", "1");
        });
    }
    void SetUp() override
    {
        if (!s_server || !s_server->running())
            GTEST_SKIP() << "no server";
    }

    // A fresh session answers; sessions that just ended may take a moment to be counted
    // out, so a refusal for the session limit is retried for a while.
    static void expectFreshSessionServed()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            RawClient c;
            if (!c.openSession(s_server->port()).empty()) {
                EXPECT_EQ(readValue(c, "6*7"), "42");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "no fresh session was served";
    }

    // Waits (generously) for text to appear in the log after offset.
    static bool logShows(const std::string& text, std::size_t offset)
    {
        for (int i = 0; i < 600; ++i) {
            if (s_server->logText().find(text, offset) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

} // namespace

TEST_F(OskradLimits, DeepCallsEndInFramestack)
{
    RawClient c;
    ASSERT_FALSE(c.openSession(s_server->port()).empty());
    // Each XECUTE level is a frame; d keeps the deepest $STACK reached.
    const RawClient::Reply deep = c.ask(dataRequest('x', "s c=\"s d=$st x c\" x c"));
    EXPECT_EQ(deep.final.rfind("<ERROR><FRAMESTACK>", 0), 0u) << deep.final;
    const int reached = std::stoi(readValue(c, "d"));
    EXPECT_LE(reached, 100);
    EXPECT_GT(reached, 50);
    // The session goes on, and so does a fresh one.
    EXPECT_EQ(readValue(c, "$st"), "0");
    expectFreshSessionServed();
}

TEST_F(OskradLimits, LongStringsEndInMaxstring)
{
    RawClient c;
    ASSERT_FALSE(c.openSession(s_server->port()).empty());
    for (const char* line : {"s x=$j(\"\",40000)", "s x=$tr($j(\"\",20000),\" \",\"a\"),x=x_x",
                             "s x=$j(\"\",30000),x=x_$j(\"\",3000)"}) {
        const RawClient::Reply reply = c.ask(dataRequest('x', line));
        EXPECT_EQ(reply.final.rfind("<ERROR><MAXSTRING>", 0), 0u) << line << ": " << reply.final;
    }
    EXPECT_EQ(readValue(c, "$l($j(\"\",32000))"), "32000");
    expectFreshSessionServed();
}

TEST_F(OskradLimits, LocalsPastTheirMemoryEndInStoreAndATrapRecovers)
{
    RawClient c;
    ASSERT_FALSE(c.openSession(s_server->port()).empty());
    const RawClient::Reply grown = c.ask(dataRequest('x', "f i=1:1 s x(i)=$j(i,200)"));
    EXPECT_EQ(grown.final, "<ERROR><STORE> *x");
    const std::string filled = readValue(c, "i");
    EXPECT_GT(std::stoi(filled), 1000) << "about 1 MB of locals was allowed";
    // A trap that kills the locals goes on; so does the session, and a fresh one.
    EXPECT_EQ(c.ask(dataRequest('x', "k  s $ec=\"\" n $et s $et=\"k x s e=$ec,$ec=\"\"\"\"\" "
                                     "f i=1:1 s x(i)=$j(i,200)"))
                  .final,
              "<OK>");
    EXPECT_EQ(readValue(c, "e_\"/\"_$d(x)_\"/\"_(i>1000)"), ",ZSTORE,/0/1");
    EXPECT_EQ(c.ask(dataRequest('x', "f i=1:1:1000 s y(i)=$j(i,200)")).final, "<OK>");
    expectFreshSessionServed();
}

TEST_F(OskradLimits, SessionsBeyondTheLimitAreRefusedClearly)
{
    std::vector<std::unique_ptr<RawClient>> held;
    std::string refusal;
    // Sessions of earlier tests may still be counted for a moment: open until refused.
    for (int i = 0; i <= Sessions && refusal.empty(); ++i) {
        auto c = std::make_unique<RawClient>();
        if (!c->openSession(s_server->port()).empty()) {
            held.push_back(std::move(c));
            continue;
        }
        RawClient refused;
        ASSERT_TRUE(refused.connectTo(s_server->port()));
        refusal = headerOf(refused.readFrame());
    }
    EXPECT_EQ(refusal, "<NO JOB> the server's limit of 4 sessions is reached");
    EXPECT_LE(held.size(), static_cast<std::size_t>(Sessions));
    EXPECT_NE(s_server->logText().find("the limit of 4 sessions is reached"), std::string::npos);
    // The sessions held still work; once they close, their places come free.
    for (auto& c : held)
        EXPECT_EQ(readValue(*c, "1+1"), "2");
    held.clear();
    expectFreshSessionServed();
}

TEST_F(OskradLimits, IdleSessionIsEnded)
{
    const std::size_t logStart = s_server->logText().size();
    RawClient c;
    ASSERT_FALSE(c.openSession(s_server->port()).empty());
    EXPECT_EQ(readValue(c, "1"), "1");
    EXPECT_TRUE(c.closedByServer(60000));
    EXPECT_TRUE(logShows("no request within the idle time-out; session ended", logStart));
    expectFreshSessionServed();
}

TEST_F(OskradLimits, ClientThatDoesNotReadIsDroppedAndItsRequestStopped)
{
    const std::size_t logStart = s_server->logText().size();
    RawClient c;
    ASSERT_FALSE(c.openSession(s_server->port()).empty());
    // Endless terminal output that nobody reads.
    ASSERT_TRUE(c.send(dataRequest('t', "f  w $j(\"\",1000)")));
    EXPECT_TRUE(
        logShows("the client has taken no output for 2000 ms; its request is stopped", logStart));
    EXPECT_TRUE(logShows("the client took no output within the send time-out; request stopped, "
                         "session ended",
                         logStart));
    expectFreshSessionServed();
}

TEST_F(OskradLimits, RunawayLoopDoesNotHoldUpAnotherSession)
{
    RawClient spinner;
    ASSERT_FALSE(spinner.openSession(s_server->port()).empty());
    ASSERT_EQ(spinner.ask(dataRequest('x', "k ^Stop")).final, "<OK>");
    ASSERT_TRUE(spinner.send(dataRequest('x', "f  q:$d(^Stop)  s x=$g(x)+1")));

    RawClient other;
    ASSERT_FALSE(other.openSession(s_server->port()).empty());
    // A generous bound: the answers come while the loop spins.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(other.ask(dataRequest('r', std::to_string(i) + "*2"), 30000).value,
                  std::to_string(i * 2))
            << i;
    ASSERT_EQ(other.ask(dataRequest('x', "s ^Stop=1")).final, "<OK>");
    EXPECT_EQ(headerOf(spinner.readFrame(30000)), "<OK>");
    EXPECT_NE(readValue(spinner, "x"), "0");
}

namespace {

// A server that allows far more frames than a session's machine stack can hold: deep
// recursion must still end in an M error, never in a crash of the server.
class OskradDeepRecursion : public OskradLimits
{
protected:
    static void SetUpTestSuite()
    {
        s_server = new OskradProcess();
        const bool configured = s_server->start() && s_server->stop() == 0 &&
                                s_server->setConfigValue("Process", "FrameCount", "1000000");
        if (!configured || !s_server->start())
            ADD_FAILURE() << "oskrad did not start: " << s_server->errorText();
    }
};

} // namespace

TEST_F(OskradDeepRecursion, EndsInFramestackWhenTheStackRunsLow)
{
    RawClient c;
    ASSERT_FALSE(c.openSession(s_server->port()).empty());
    const std::vector<std::string> lines = {"f(n) s d=n q $$f(n+1)", "g(n) s d=n d g(n+1) q"};
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(c.ask(writeRequest("^ROUTINE(\"ZDEEP\"," + std::to_string(i + 1) + ")", lines[i]))
                      .final,
                  "<OK>");
    ASSERT_EQ(
        c.ask(dataRequest('x', "s ^ROUTINE(\"ZDEEP\",0)=$h,^ROUTINE(\"ZDEEP\")=\"2,40\"")).final,
        "<OK>");
    for (const char* call : {"s x=$$f^ZDEEP(1)", "d g^ZDEEP(1)", "s c=\"s d=$st x c\" x c"}) {
        const RawClient::Reply reply = c.ask(dataRequest('x', call), 60000);
        EXPECT_EQ(reply.final.rfind("<ERROR><FRAMESTACK>", 0), 0u) << call << ": " << reply.final;
        EXPECT_NE(reply.final.find("stack space"), std::string::npos) << call;
        EXPECT_GT(std::stoi(readValue(c, "d")), 100) << call;
    }
    expectFreshSessionServed();
}
