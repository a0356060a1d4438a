// The timer-suspension guard; see TimerSuspension.h.
#include "platform/TimerSuspension.h"

namespace oskra::platform {

// Notes the running state of each given timer and stops it in hold, then lets the destructor put
// those states back, passing over null and deleted timers.
TimerSuspension::TimerSuspension(std::initializer_list<QTimer*> timers)
{
    m_saved.reserve(timers.size());
    for (QTimer* timer : timers)
        hold(timer);
}

TimerSuspension::TimerSuspension(const std::vector<QPointer<QTimer>>& timers)
{
    m_saved.reserve(timers.size());
    for (QTimer* timer : timers)
        hold(timer);
}

void TimerSuspension::hold(QTimer* timer)
{
    if (!timer)
        return;
    m_saved.push_back({timer, timer->isActive()});
    timer->stop();
}

TimerSuspension::~TimerSuspension()
{
    for (const Saved& saved : m_saved) {
        if (!saved.timer)
            continue;
        // A restarted timer begins a full interval again; the other branch also stops a timer that
        // something started while it was held.
        if (saved.wasActive)
            saved.timer->start();
        else
            saved.timer->stop();
    }
}

} // namespace oskra::platform
