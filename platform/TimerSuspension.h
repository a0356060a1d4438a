// Suspends timers for the length of a scope: remembers whether each one was running,
// stops it, and on destruction puts every timer back in the state it had (running again
// with its interval, or left stopped), also when an exception leaves the scope. A timer
// deleted meanwhile is skipped. Used around every command that talks to the server so
// that no timer's handler sends a request in the middle of another.
#pragma once

#include <QPointer>
#include <QTimer>

#include <initializer_list>
#include <vector>

namespace oskra::platform {

class TimerSuspension
{
public:
    TimerSuspension(std::initializer_list<QTimer*> timers);
    // Timers that may have been deleted since they were listed.
    explicit TimerSuspension(const std::vector<QPointer<QTimer>>& timers);
    ~TimerSuspension();

    TimerSuspension(const TimerSuspension&) = delete;
    TimerSuspension& operator=(const TimerSuspension&) = delete;

private:
    void hold(QTimer* timer);

    struct Saved
    {
        QPointer<QTimer> timer;
        bool wasActive;
    };
    std::vector<Saved> m_saved;
};

} // namespace oskra::platform
