// LockTable: conflicts by prefix over the key vectors, waiting on a condition variable
// with short slices so that a halt request ends the wait. Not the LOCK command's syntax
// (Commands.cpp) and not ^$L's view (StructuredVars.cpp).
#include "server/engine/internal/Locks.h"

#include "server/engine/Collation.h"
#include "server/engine/Engine.h"

#include <algorithm>
#include <chrono>

namespace oskra::server {

namespace {

// Equal keys count as prefixes of each other, so a key conflicts with itself as well as with its
// ancestors and descendants. The length test must come first because std::equal reads a.size()
// elements of b.
bool isPrefix(const LockKey& a, const LockKey& b)
{
    return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

// releaseByName compares against this exact text and entries sorts by it, so a change of format
// also changes which names can be released.
std::string LockTable::displayName(const LockKey& key)
{
    std::string out = key.empty() ? std::string() : key[0];
    if (key.size() > 1) {
        out += '(';
        for (std::size_t i = 1; i < key.size(); ++i) {
            if (i > 1)
                out += ',';
            out += subscriptLiteral(key[i]);
        }
        out += ')';
    }
    return out;
}

// Reads m_locks without locking, so the caller must hold m_mutex. Locks of the same pid never
// conflict, which lets a job lock a node below one it already holds.
bool LockTable::conflicts(int pid, const LockKey& key) const
{
    for (const auto& [held, info] : m_locks)
        if (info.pid != pid && (isPrefix(held, key) || isPrefix(key, held)))
            return true;
    return false;
}

// Grants all keys together or none of them. A negative timeout waits without limit and zero makes
// a single attempt; false means the time ran out or giveUp was set.
bool LockTable::acquire(int pid, const std::vector<LockKey>& keys, double timeout,
                        const std::atomic<bool>& halt, const std::atomic<bool>* giveUp)
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(std::max(timeout, 0.0)));
    std::unique_lock lock(m_mutex);
    for (;;) {
        bool free = std::none_of(keys.begin(), keys.end(),
                                 [&](const LockKey& k) { return conflicts(pid, k); });
        if (free) {
            for (const LockKey& k : keys) {
                // An entry already present must belong to this pid, since the conflict check
                // passed, so only its count rises. A key listed twice is counted twice and needs
                // two releases.
                auto [it, inserted] = m_locks.try_emplace(k, Held{pid, 0});
                ++it->second.count;
            }
            return true;
        }
        if (halt)
            throw JobHalted();
        if (giveUp && *giveUp)
            return false;
        auto slice = Clock::now() + std::chrono::milliseconds(50);
        if (timeout >= 0) {
            if (Clock::now() >= deadline)
                return false;
            slice = std::min(slice, deadline);
        }
        // Waiting gives up the mutex so that other jobs can release; the loop then checks every
        // key afresh, which also covers spurious wake-ups.
        m_released.wait_until(lock, slice);
    }
}

void LockTable::release(int pid, const LockKey& key)
{
    std::lock_guard lock(m_mutex);
    auto it = m_locks.find(key);
    if (it == m_locks.end() || it->second.pid != pid)
        return;
    // With a count of 2 the first release leaves the lock held and wakes nobody; the second
    // removes it.
    if (--it->second.count <= 0) {
        m_locks.erase(it);
        m_released.notify_all();
    }
}

void LockTable::releaseAll(int pid)
{
    std::lock_guard lock(m_mutex);
    bool any = false;
    for (auto it = m_locks.begin(); it != m_locks.end();) {
        if (it->second.pid == pid) {
            it = m_locks.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (any)
        m_released.notify_all();
}

// Ignores the owner and the count: one call drops the lock however often it was taken.
bool LockTable::releaseByName(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_locks.begin(); it != m_locks.end(); ++it) {
        if (displayName(it->first) == name) {
            m_locks.erase(it);
            m_released.notify_all();
            return true;
        }
    }
    return false;
}

std::vector<LockTable::Entry> LockTable::entries()
{
    std::vector<Entry> out;
    {
        // Only the copying needs the mutex; sorting happens after it is free.
        std::lock_guard lock(m_mutex);
        for (const auto& [key, info] : m_locks)
            out.push_back({displayName(key), info.pid, info.count});
    }
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return compareSubscripts(a.name, b.name) < 0; });
    return out;
}

} // namespace oskra::server
