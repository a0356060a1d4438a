#include "controlcenter/monitor/CounterRates.h"

namespace oskra::controlcenter {

void CounterRates::addSamples(std::int64_t timeMs, const std::vector<std::int64_t>& values)
{
    if (!m_samples.empty() && timeMs <= m_samples.back().timeMs)
        return; // a second reading at the same moment says nothing about a rate
    m_samples.push_back({timeMs, values});
    // One sample older than the window stays, so the first rate spans the window's start.
    while (m_samples.size() > 2 && timeMs - m_samples[1].timeMs >= m_windowMs)
        m_samples.pop_front();
}

std::vector<CounterRates::Point> CounterRates::rates(std::size_t counter) const
{
    std::vector<Point> points;
    if (m_samples.size() < 2)
        return points;
    const std::int64_t latest = m_samples.back().timeMs;
    for (std::size_t i = 1; i < m_samples.size(); ++i) {
        const Sample& before = m_samples[i - 1];
        const Sample& after = m_samples[i];
        if (counter >= before.values.size() || counter >= after.values.size())
            continue;
        const std::int64_t growth = after.values[counter] - before.values[counter];
        if (growth < 0)
            continue;
        const double seconds = static_cast<double>(after.timeMs - before.timeMs) / 1000.0;
        points.push_back({static_cast<double>(after.timeMs - latest) / 1000.0,
                          static_cast<double>(growth) / seconds});
    }
    return points;
}

} // namespace oskra::controlcenter
