/*
 * Matches streamed values to counters purely by arrival order: beginValues rewinds the index and
 * each acceptValue takes the next counter, so without the rewind a second full reply would be
 * dropped.
 */
#include "controlcenter/monitor/PerfMonCounters.h"

#include "platform/LeadingNumber.h"

namespace oskra::controlcenter {

void PerfMonCounters::clearHistories()
{
    for (Counter& c : m_counters)
        c.history.clear();
}

std::optional<PerfMonCounters::Update> PerfMonCounters::acceptValue(const std::string& text)
{
    if (m_expected >= m_counters.size())
        return std::nullopt;
    const std::size_t row = m_expected++;
    std::deque<std::int64_t>& history = m_counters[row].history;
    // Dropping the oldest value before the push keeps at most 12.
    if (history.size() >= HistoryLength)
        history.pop_front();
    history.push_back(platform::leadingNumber64(text));
    // Counters are far below the range where summing twelve of them could overflow.
    std::int64_t sum = 0;
    for (std::int64_t v : history)
        sum += v;
    // The push above makes the size at least 1; values 1, 2 and 5 give 8 / 3 = 2.
    return Update{row, text, sum / static_cast<std::int64_t>(history.size())};
}

} // namespace oskra::controlcenter
