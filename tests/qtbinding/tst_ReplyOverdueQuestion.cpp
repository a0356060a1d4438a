// The programs' keep-waiting question over a scripted peer that never answers: asked
// once per silent TimeOut with the window's title, the window's timers held while it is
// up and running again afterwards, "Yes" waits on, "No" fails the request with the
// time-out error; and the silence as the question words it.
#include "qtbinding/ReplyOverdueQuestion.h"
#include "tests/connection/ConnectTestSupport.h"

#include "platform/MessageBox.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace oskra::connection;
using namespace oskra::platform;
using namespace oskra::qtbinding;
using namespace oskra::testing;

namespace {

TEST(ReplyOverdueQuestion, AskedPerSilentWaitWithTimersHeldUntilNoGivesUp)
{
    ScriptedPeer server; // takes the request and never answers
    acceptDirectly(server).expect(request('r', "x"));
    server.start();
    TOskConnect connect;
    pointAt(connect, server);
    connect.SetActive(true);
    connect.SetTimeOutMilliseconds(30);
    QWidget window;
    window.setWindowTitle("Program @ host");
    QTimer refresh;
    refresh.start(1000);
    askWhenReplyOverdue(connect, &window, {&refresh});

    std::vector<MessageBoxCall> calls;
    std::vector<bool> timerRunning;
    const MessageBoxAnswerer previous = setMessageBoxAnswerer([&](const MessageBoxCall& call) {
        calls.push_back(call);
        timerRunning.push_back(refresh.isActive());
        return calls.size() < 2 ? QMessageBox::Yes : QMessageBox::No;
    });
    try {
        connect.Read("x");
        ADD_FAILURE() << "no exception";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode, 10060);
    }
    setMessageBoxAnswerer(previous);

    ASSERT_EQ(calls.size(), 2u);
    for (const MessageBoxCall& call : calls) {
        EXPECT_EQ(call.caption, "Program @ host");
        EXPECT_EQ(call.text, "The server has not answered for 1 second.\nKeep waiting?");
        EXPECT_EQ(call.icon, QMessageBox::Question);
        EXPECT_EQ(call.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    EXPECT_EQ(timerRunning, (std::vector<bool>{false, false}));
    EXPECT_TRUE(refresh.isActive());
    EXPECT_FALSE(connect.GetActive());
    EXPECT_EQ(server.finish(), "");
}

TEST(ReplyOverdueQuestion, SilenceInWholeSeconds)
{
    const struct
    {
        int milliseconds;
        const char* seconds;
    } cases[] = {
        {200, "1 second"},     {1000, "1 second"},      {1500, "2 seconds"},
        {10000, "10 seconds"}, {600000, "600 seconds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replyOverdueQuestion(c.milliseconds),
                  QString("The server has not answered for %1.\nKeep waiting?").arg(c.seconds))
            << c.milliseconds;
}

} // namespace
