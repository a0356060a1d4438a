// How a run is chosen and used: see KeyReadAhead.h.
#include "server/storage/internal/KeyReadAhead.h"

#include "server/storage/internal/Database.h"

#include <algorithm>

namespace oskra::server {

const std::string* KeyReadAhead::first(Database& db, const std::string& lo, const std::string& hi)
{
    // Past the last answer the run still holds everything up to its end; before it, only
    // from its start on.
    const bool inRun = m_next > 0 ? m_keys[m_next - 1] < lo : lo >= m_from;
    const bool sameWalk = m_database == db.id() && inRun && m_hi == hi;
    if (sameWalk && m_changes == db.changes()) {
        while (m_next < m_keys.size() && m_keys[m_next] < lo)
            ++m_next;
        if (m_next < m_keys.size()) {
            ++m_answers;
            return &m_keys[m_next++];
        }
        if (m_complete)
            return nullptr;
        // Used up: a walk that took most of the run's keys takes the next run too.
        const bool taken = 2 * m_answers >= m_keys.size();
        read(db, lo, hi, taken ? std::min(2 * m_keys.size(), kLongestRun) : kFirstRun);
    } else {
        read(db, lo, hi, sameWalk ? 1 : kFirstRun);
    }
    if (m_keys.empty())
        return nullptr;
    ++m_answers;
    m_next = 1;
    return &m_keys.front();
}

void KeyReadAhead::read(Database& db, const std::string& lo, const std::string& hi,
                        std::size_t length)
{
    m_database = 0; // not a run until the read below is complete
    m_changes = db.keys({lo, hi}, length, m_keys);
    m_complete = m_keys.size() < length;
    m_from = lo;
    m_hi = hi;
    m_next = 0;
    m_answers = 0;
    m_database = db.id();
}

} // namespace oskra::server
