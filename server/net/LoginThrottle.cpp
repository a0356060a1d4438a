// LoginThrottle.h.
#include "server/net/internal/LoginThrottle.h"

#include <algorithm>

namespace oskra::server {

LoginThrottle::Delay LoginThrottle::refused(const std::string& address, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // Expired records go first, so they neither count towards the limit nor let an address resume
    // its old failure count.
    forgetOld(now);
    if (m_records.size() >= MaxAddresses && !m_records.count(address)) {
        // Full: the address heard from least recently makes room.
        auto oldest =
            std::min_element(m_records.begin(), m_records.end(), [](const auto& a, const auto& b) {
                return a.second.last < b.second.last;
            });
        m_records.erase(oldest);
    }
    Record& record = m_records[address];
    // The cap bounds the counter and thus the loop below to 29 doublings.
    record.failures = std::min(record.failures + 1, 30);
    record.last = now;
    Delay delay = FirstDelay;
    // The first refusal costs FirstDelay and the fourth eight times that; a doubling may overshoot
    // MaxDelay, hence the final min.
    for (int i = 1; i < record.failures && delay < MaxDelay; ++i)
        delay *= 2;
    return std::min(delay, MaxDelay);
}

void LoginThrottle::accepted(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    // A success wipes the address's failures, so its next refusal starts at FirstDelay again.
    m_records.erase(address);
}

void LoginThrottle::forgetOld(Clock::time_point now)
{
    std::erase_if(m_records, [now](const auto& entry) { return now - entry.second.last > Memory; });
}

} // namespace oskra::server
