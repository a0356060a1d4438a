// What the server's sockets and sessions have done since the process started: requests
// served, bytes received and sent, sessions opened, server events dropped. Process-wide, only ever
// growing; the daemon hands them to the engine's performance counters.
#pragma once

#include <atomic>
#include <cstdint>

namespace oskra::server {

struct NetCounters
{
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> bytesIn{0};
    std::atomic<std::uint64_t> bytesOut{0};
    std::atomic<std::uint64_t> sessions{0};
    std::atomic<std::uint64_t> eventsDropped{0}; // server events lost to a full session queue

    static void add(std::atomic<std::uint64_t>& counter, std::uint64_t n)
    {
        counter.fetch_add(n, std::memory_order_relaxed);
    }
};

NetCounters& netCounters();

} // namespace oskra::server
