// EventQueue.h.
#include "server/net/EventQueue.h"

#include "server/net/NetCounters.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace oskra::server {

// A capacity of 0 becomes 1, so a full queue has a front element to drop. If eventfd fails, m_wake
// is negative and the queue works without wake-ups.
EventQueue::EventQueue(std::size_t capacity)
    : m_capacity(capacity == 0 ? 1 : capacity), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

EventQueue::~EventQueue()
{
    if (m_wake >= 0)
        ::close(m_wake);
}

bool EventQueue::push(std::string payload)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        // Dropping before adding keeps the size within capacity: with capacity 2 and a, b waiting,
        // pushing c leaves b, c and one drop counted.
        if (m_events.size() >= m_capacity) {
            m_events.pop_front();
            ++m_dropped;
            NetCounters::add(netCounters().eventsDropped, 1);
        }
        m_events.push_back(std::move(payload));
    }
    const std::uint64_t one = 1;
    if (m_wake >= 0) [[maybe_unused]]
        auto n = ::write(m_wake, &one, sizeof one);
    return true;
}

std::optional<std::string> EventQueue::pop()
{
    std::lock_guard lock(m_mutex);
    if (m_events.empty())
        return std::nullopt;
    std::string payload = std::move(m_events.front());
    m_events.pop_front();
    return payload;
}

void EventQueue::close()
{
    // Flag and contents change under one lock, so no push can slip an event in after the clearing.
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_events.clear();
}

std::size_t EventQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_events.size();
}

std::uint64_t EventQueue::dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

void EventQueue::clearWake()
{
    // One read takes the eventfd's whole count and resets it to zero, however many pushes added to
    // it.
    std::uint64_t count = 0;
    if (m_wake >= 0) [[maybe_unused]]
        auto n = ::read(m_wake, &count, sizeof count);
}

} // namespace oskra::server
