// Tests of the connection's event-loop binding against a scripted loopback peer: frames
// the server sends to an idle client reach their handlers on the GUI thread through the
// Qt event loop, a callback is answered, the notifier stands aside while a request runs
// (timers still fire through the pump), a failing handler is shown and not thrown into
// Qt, and a server that hangs up leaves nothing watched.
#include "qtbinding/OskConnectBinding.h"

#include "tests/connection/ConnectTestSupport.h"
#include "tests/harness/MessageBoxScript.h"

#include "mvalue/MList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace oskra::mvalue;

using namespace oskra::platform;
using namespace oskra::connection;
using namespace oskra::qtbinding;

using namespace oskra::testing;
using namespace std::string_literals;

namespace {

// Runs the event loop until done() or timeoutMs.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

std::string eventFrame(const std::string& marker, const std::string& id, const std::string& body)
{
    return marker + id + ":" + std::to_string(body.size()) + "\0"s + body;
}

class BindingTest : public ::testing::Test
{
protected:
    void activate()
    {
        pointAt(m_connect, m_peer);
        m_peer.start();
        m_connect.SetActive(true);
        ASSERT_TRUE(m_connect.GetActive());
    }

    void TearDown() override { EXPECT_EQ(m_peer.finish(), ""); }

    ScriptedPeer m_peer;
    TOskConnect m_connect;
};

} // namespace

TEST_F(BindingTest, ServerEventReachesItsHandlerOnTheGuiThread)
{
    const std::string event = TMList().lb({"RouChanged"s, "ABC.INT"s});
    acceptDirectly(m_peer).gate().send(eventFrame("<ONMSGCALLBACK>", "0", event));
    activate();
    OskConnectBinding binding(m_connect);
    EXPECT_EQ(binding.watchedDescriptor(), m_connect.SocketDescriptor());
    ASSERT_GE(binding.watchedDescriptor(), 0);

    std::string name, params;
    QThread* thread = nullptr;
    m_connect.OnServerEvent = [&](TOskConnect*, const std::string& n, const std::string& p) {
        name = n;
        params = p;
        thread = QThread::currentThread();
    };
    m_peer.openGate();
    ASSERT_TRUE(spinUntil([&] { return !name.empty(); }));
    EXPECT_EQ(name, "RouChanged");
    EXPECT_EQ(params, "ABC.INT");
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(BindingTest, CallbackIsAnsweredAndRequestsWorkAfterwards)
{
    acceptDirectly(m_peer)
        .gate()
        .send(eventFrame("<CALLBACK>", "7", "get name"))
        .expect("<CALLBACK>7:3\0yes"s)
        .expect(request('r', "$h"))
        .send(chunk("67000,1") + "<OK>\0"s);
    activate();
    OskConnectBinding binding(m_connect);
    std::string command;
    m_connect.OnCallback = [&](TOskConnect*, const std::string& c, std::string& answer) {
        command = c;
        answer = "yes";
    };
    m_peer.openGate();
    ASSERT_TRUE(spinUntil([&] { return !command.empty(); }));
    EXPECT_EQ(command, "get name");
    EXPECT_EQ(m_connect.Read("$h"), "67000,1");
    // Back to idle: watched again.
    EXPECT_EQ(binding.watchedDescriptor(), m_connect.SocketDescriptor());
}

TEST_F(BindingTest, EventArrivingBehindAReplyIsHandledWithoutFurtherTraffic)
{
    // The event frame comes in the same segment as the end of the reply, so it sits in
    // the receive buffer and the descriptor never turns readable for it.
    const std::string event = TMList().lb({"RouChanged"s, "X.INT"s});
    acceptDirectly(m_peer)
        .expect(request('r', "1"))
        .send(chunk("1") + "<OK>\0"s + eventFrame("<ONMSGCALLBACK>", "0", event));
    activate();
    OskConnectBinding binding(m_connect);
    std::string name;
    m_connect.OnServerEvent = [&](TOskConnect*, const std::string& n, const std::string&) {
        name = n;
    };
    EXPECT_EQ(m_connect.Read("1"), "1");
    ASSERT_TRUE(spinUntil([&] { return !name.empty(); }));
    EXPECT_EQ(name, "RouChanged");
}

TEST_F(BindingTest, TimersRunThroughThePumpButTheSocketIsNotWatchedDuringARequest)
{
    acceptDirectly(m_peer).expect(request('r', "slow")).pause(400).send(chunk("1") + "<OK>\0"s);
    activate();
    OskConnectBinding binding(m_connect);

    bool fired = false;
    int watchedInside = 0;
    bool blockedInside = false;
    QTimer::singleShot(20, [&] {
        fired = true;
        watchedInside = binding.watchedDescriptor();
        blockedInside = m_connect.GetBlocked();
    });
    EXPECT_EQ(m_connect.Read("slow"), "1");
    EXPECT_TRUE(fired);
    EXPECT_TRUE(blockedInside);
    EXPECT_EQ(watchedInside, -1);
}

TEST_F(BindingTest, FailingHandlerIsShownNotThrownIntoTheEventLoop)
{
    const std::string event = TMList().lb({"E"s, ""s});
    acceptDirectly(m_peer).gate().send(eventFrame("<ONMSGCALLBACK>", "0", event));
    activate();
    OskConnectBinding binding(m_connect);
    MessageBoxScript boxes;
    m_connect.OnServerEvent = [](TOskConnect*, const std::string&, const std::string&) {
        throw std::runtime_error("handler failed");
    };
    m_peer.openGate();
    ASSERT_TRUE(spinUntil([&] { return boxes.count() > 0; }));
    EXPECT_EQ(boxes.calls().at(0).text, QStringLiteral("handler failed"));
    EXPECT_EQ(boxes.calls().at(0).icon, QMessageBox::Critical);
}

TEST_F(BindingTest, ServerHangingUpLeavesNothingWatched)
{
    acceptDirectly(m_peer).gate().close();
    activate();
    OskConnectBinding binding(m_connect);
    ASSERT_GE(binding.watchedDescriptor(), 0);
    m_peer.openGate();
    ASSERT_TRUE(spinUntil([&] { return !m_connect.GetActive(); }));
    EXPECT_EQ(binding.watchedDescriptor(), -1);
}

TEST_F(BindingTest, UnbindingClearsTheHooks)
{
    acceptDirectly(m_peer);
    activate();
    {
        OskConnectBinding binding(m_connect);
        EXPECT_TRUE(static_cast<bool>(m_connect.PumpHook));
        EXPECT_TRUE(static_cast<bool>(m_connect.OnSocketDescriptorChanged));
    }
    EXPECT_FALSE(static_cast<bool>(m_connect.PumpHook));
    EXPECT_FALSE(static_cast<bool>(m_connect.OnSocketDescriptorChanged));
    m_connect.SetActive(false); // no binding left to call
}
