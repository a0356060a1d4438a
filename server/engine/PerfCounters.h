// The server's performance counters: what $v("perf",...) reports. Every counter only ever
// grows. The engine's own events (global access, lines, calls, locks) are counted per
// job by the job's thread alone, with a relaxed load and store and no locked instruction,
// and summed over the job table when somebody reads them; the rarer events of the
// sessions and the storage are added to one shared set with a relaxed fetch_add.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace oskra::server {

enum class PerfCounter : std::size_t
{
    GlobalReads,    // a global's value or $DATA read
    GlobalWrites,   // SET or $INCREMENT of a global node
    GlobalKills,    // KILL of a global node
    OrderSteps,     // $ORDER or $QUERY step over a global
    RoutineCalls,   // DO or $$ of a routine entry
    LinesExecuted,  // routine lines run
    LockRequests,   // LOCK arguments, incremental or not
    RequestsServed, // requests the sessions answered
    BytesIn,        // bytes the sessions received
    BytesOut,       // bytes the sessions sent
    Sessions,       // sessions opened
    StorageCommits, // batches of writes the storage committed
    EventsDropped,  // server events dropped because a session's queue was full
    Count
};

inline constexpr std::size_t perfCounterCount = static_cast<std::size_t>(PerfCounter::Count);

// The name $v("perf",3,i) reports, i = index + 1.
std::string_view perfCounterName(PerfCounter counter);

class PerfCounterSet
{
public:
    // For the one thread that owns the set: no read-modify-write instruction.
    void bump(PerfCounter c, std::uint64_t n = 1)
    {
        std::atomic<std::uint64_t>& v = m_values[static_cast<std::size_t>(c)];
        v.store(v.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
    // For a set many threads add to.
    void add(PerfCounter c, std::uint64_t n = 1)
    {
        m_values[static_cast<std::size_t>(c)].fetch_add(n, std::memory_order_relaxed);
    }
    std::uint64_t value(PerfCounter c) const
    {
        return m_values[static_cast<std::size_t>(c)].load(std::memory_order_relaxed);
    }
    // Adds every counter of other to this set (shared use).
    void addAll(const PerfCounterSet& other)
    {
        for (std::size_t i = 0; i < perfCounterCount; ++i)
            m_values[i].fetch_add(other.m_values[i].load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<std::uint64_t>, perfCounterCount> m_values{};
};

} // namespace oskra::server
