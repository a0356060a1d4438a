// Tests of the scope guards: the hourglass cursor and the timer suspension put back
// exactly what they found, also when they nest and when an exception leaves the scope.
#include "platform/HourglassCursor.h"
#include "platform/TimerSuspension.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace oskra::platform;

namespace {

bool waitCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace

TEST(HourglassCursor, ShownForTheScopeAndRestoredAfterNestingAndExceptions)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QGuiApplication::setOverrideCursor(QCursor(Qt::IBeamCursor));
    try {
        HourglassCursor outer;
        EXPECT_TRUE(waitCursorShown());
        {
            HourglassCursor inner;
            EXPECT_TRUE(waitCursorShown());
        }
        EXPECT_TRUE(waitCursorShown());
        throw std::runtime_error("request failed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(TimerSuspension, EachTimerGetsItsOwnStateBack)
{
    QTimer running, stopped, startedInside;
    running.setInterval(3000);
    running.start();
    try {
        TimerSuspension guard{&running, &stopped, &startedInside, nullptr};
        EXPECT_FALSE(running.isActive());
        EXPECT_FALSE(stopped.isActive());
        startedInside.start(50); // a command that enables a suspended timer
        throw std::runtime_error("request failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(running.isActive());
    EXPECT_EQ(running.interval(), 3000);
    EXPECT_FALSE(stopped.isActive());
    EXPECT_FALSE(startedInside.isActive());
}

TEST(TimerSuspension, NestedGuardsRestoreTheOutermostState)
{
    QTimer timer;
    timer.start(1000);
    {
        TimerSuspension outer{&timer};
        {
            TimerSuspension inner{&timer};
            EXPECT_FALSE(timer.isActive());
        }
        EXPECT_FALSE(timer.isActive());
    }
    EXPECT_TRUE(timer.isActive());
}

TEST(TimerSuspension, TimerDeletedMeanwhileIsSkipped)
{
    auto timer = std::make_unique<QTimer>();
    timer->start(1000);
    TimerSuspension guard{timer.get()};
    timer.reset();
    SUCCEED(); // the guard's destructor must not touch the deleted timer (ASan checks)
}
