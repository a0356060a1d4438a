// The performance node's data: the counter names in server order, each with the last
// values read (at most 12, oldest first) whose truncated mean is the "Middle" column, and
// the index of the counter whose value the streamed reply brings next. Without Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace oskra::controlcenter {

class PerfMonCounters
{
public:
    static constexpr std::size_t HistoryLength = 12;

    // What one arriving value changes: the row, its "Current" text and its "Middle".
    struct Update
    {
        std::size_t row = 0;
        std::string current;
        std::int64_t middle = 0;
    };

    bool hasNames() const { return !m_counters.empty(); }
    std::size_t size() const { return m_counters.size(); }
    const std::string& name(std::size_t row) const { return m_counters.at(row).name; }
    const std::deque<std::int64_t>& history(std::size_t row) const
    {
        return m_counters.at(row).history;
    }

    void clear() { m_counters.clear(); }
    void addName(const std::string& name) { m_counters.push_back({name, {}}); }
    // Every history starts again (the averages restart with the next value).
    void clearHistories();
    // The next value of the reply belongs to the first counter.
    void beginValues() { m_expected = 0; }
    // The value for the expected counter; nullopt for a value beyond the known counters.
    std::optional<Update> acceptValue(const std::string& text);

private:
    struct Counter
    {
        std::string name;
        std::deque<std::int64_t> history;
    };
    std::vector<Counter> m_counters;
    std::size_t m_expected = 0;
};

} // namespace oskra::controlcenter
