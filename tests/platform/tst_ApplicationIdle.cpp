// Tests of the idle event: it runs again once the waiting events are handled, stops with its
// object, and a handler that waits in an event loop of its own is not entered again.
#include "platform/ApplicationIdle.h"

#include "tests/harness/MessageBoxScript.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace oskra::platform;

TEST(ApplicationIdle, RunsAfterTheWaitingEventsAndStopsWithItsObject)
{
    QStringList order;
    int calls = 0;
    {
        ApplicationIdle idle([&] {
            order << QStringLiteral("idle");
            ++calls;
        });
        QTimer::singleShot(0, [&] { order << QStringLiteral("event"); });
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        // The handler sees the state the event left: it runs again after it.
        const qsizetype event = order.indexOf(QStringLiteral("event"));
        ASSERT_GE(event, 0);
        EXPECT_GT(order.lastIndexOf(QStringLiteral("idle")), event);
    }
    const int before = calls;
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(calls, before);
}

TEST(ApplicationIdle, HandlerIsNotEnteredAgainWhileItWaits)
{
    int depth = 0;
    int deepest = 0;
    int calls = 0;
    ApplicationIdle idle([&] {
        ++calls;
        ++depth;
        deepest = std::max(deepest, depth);
        if (calls == 1) {
            QEventLoop inner; // like a message box shown by the handler
            QTimer::singleShot(50, &inner, &QEventLoop::quit);
            inner.exec();
        }
        --depth;
    });
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(calls, 2);
    EXPECT_EQ(deepest, 1);
}

TEST(ApplicationIdle, FailingHandlerIsShownNotThrownIntoTheEventLoop)
{
    MessageBoxScript boxes;
    bool failed = false;
    ApplicationIdle idle([&] {
        if (!failed) {
            failed = true;
            throw std::runtime_error("idle failed");
        }
    });
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls().at(0).text, QStringLiteral("idle failed"));
}
