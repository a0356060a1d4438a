// SessionTable.h. Sessions are joined outside the table's lock so that a session ending
// slowly never blocks the listener's look-ups.
#include "server/net/internal/SessionTable.h"

#include <vector>

namespace oskra::server {

// The limit check, the numbering and the insert share one lock, so concurrent callers can neither
// exceed the limit nor draw the same id. A limit of 0 means no cap. Ended sessions count towards
// it until reap() or remove() takes them out.
std::shared_ptr<Session> SessionTable::create(std::unique_ptr<RequestHandler> handler,
                                              const SessionOptions& options, std::size_t limit)
{
    std::lock_guard lock(m_mutex);
    if (limit > 0 && m_sessions.size() >= limit)
        return nullptr;
    auto session = std::make_shared<Session>(m_nextId, std::move(handler), options);
    m_sessions.emplace(m_nextId++, session);
    return session;
}

std::shared_ptr<Session> SessionTable::find(const std::string& id)
{
    // Nineteen digits are at most 9999999999999999999, below the 64-bit maximum of
    // 18446744073709551615, so stoull can neither overflow nor throw here.
    if (id.empty() || id.size() > 19 || id.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(std::stoull(id));
    return it == m_sessions.end() ? nullptr : it->second;
}

void SessionTable::remove(std::uint64_t id)
{
    // Declared outside the block so the session outlives the lock. Whoever takes the entry out
    // does the join; a second caller with the same id finds nothing and returns.
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_sessions.find(id);
        if (it == m_sessions.end())
            return;
        session = std::move(it->second);
        m_sessions.erase(it);
    }
    session->stop();
    session->join();
}

void SessionTable::reap()
{
    std::vector<std::shared_ptr<Session>> ended;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (it->second->ended()) {
                // Moved out before erase destroys the entry; erase then yields the next valid
                // iterator.
                ended.push_back(std::move(it->second));
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& session : ended)
        session->join();
}

void SessionTable::stopAll()
{
    std::map<std::uint64_t, std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(m_mutex);
        all.swap(m_sessions);
    }
    // All are told to stop before the first join, so their waits can overlap instead of adding up.
    for (auto& [id, session] : all)
        session->stop();
    for (auto& [id, session] : all)
        session->join();
}

std::size_t SessionTable::size()
{
    std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

} // namespace oskra::server
