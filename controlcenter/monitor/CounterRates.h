// The rates of the counters over the last minutes, for the performance chart: each
// refresh adds a sample (time in milliseconds, value) per counter; a rate is the growth
// between two samples per second. Samples older than the window are dropped. Without Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace oskra::controlcenter {

class CounterRates
{
public:
    struct Point
    {
        double secondsAgo; // <= 0: the time of the sample relative to the latest one
        double perSecond;
    };

    explicit CounterRates(std::int64_t windowMs = 5 * 60 * 1000) : m_windowMs(windowMs) {}

    std::int64_t windowMs() const { return m_windowMs; }
    void clear() { m_samples.clear(); }
    // Values of every counter read at timeMs (in server order).
    void addSamples(std::int64_t timeMs, const std::vector<std::int64_t>& values);
    // The rate points of a counter, oldest first; empty before two samples. A counter
    // that went down (a restarted server) gives no point for that step.
    std::vector<Point> rates(std::size_t counter) const;

private:
    struct Sample
    {
        std::int64_t timeMs;
        std::vector<std::int64_t> values;
    };
    std::int64_t m_windowMs;
    std::deque<Sample> m_samples;
};

} // namespace oskra::controlcenter
