// The events waiting for one session's client: payloads of "<ONMSGCALLBACK>" frames that
// other sessions raised, kept until the session is idle and its client can take them.
// Bounded: when full, the oldest event is dropped and counted (here and in the process-wide
// NetCounters), so a client that never reads cannot make the server grow. Raising threads
// push; the session's thread pops. A descriptor turns readable while events wait, so the
// session's wait for requests also wakes for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace oskra::server {

class EventQueue
{
public:
    static constexpr std::size_t DefaultCapacity = 256;

    explicit EventQueue(std::size_t capacity = DefaultCapacity);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Queues one payload; false (and nothing queued) once the queue is closed.
    bool push(std::string payload);
    std::optional<std::string> pop();
    // The session ended: later pushes are refused and what waits is dropped uncounted.
    void close();

    std::size_t size() const;
    std::size_t capacity() const { return m_capacity; }
    // Events this queue dropped because it was full.
    std::uint64_t dropped() const;

    // Readable while events may wait; clearWake() after taking them.
    int wakeDescriptor() const { return m_wake; }
    void clearWake();

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::deque<std::string> m_events;
    std::uint64_t m_dropped = 0;
    bool m_closed = false;
    int m_wake = -1;
};

} // namespace oskra::server
