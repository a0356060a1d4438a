// LockTable: the process-wide table of M locks (LOCK command, ^$L). A lock is a name with
// subscripts held by one job with a count; a lock conflicts with any lock of another job
// on the same node, an ancestor or a descendant. Waiting honours time-outs and a job's
// halt request. Not a transaction or data lock: M locks are advisory.
#pragma once

#include "server/engine/GlobalStore.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace oskra::server {

// A lock's name: "^A" or "x" first, then the subscripts.
using LockKey = std::vector<std::string>;

class LockTable
{
public:
    // Takes every key (all or none) for pid, adding one to the count of keys pid already
    // holds. timeout < 0 waits without limit; returns false on time-out, and as soon as
    // *giveUp turns true when given. Throws JobHalted when halt becomes true while waiting.
    bool acquire(int pid, const std::vector<LockKey>& keys, double timeout,
                 const std::atomic<bool>& halt, const std::atomic<bool>* giveUp = nullptr);
    // Takes one count off key for pid (removes it at zero).
    void release(int pid, const LockKey& key);
    void releaseAll(int pid);
    // Removes the lock whose display name is name, whoever holds it; false when none.
    bool releaseByName(const std::string& name);

    struct Entry
    {
        std::string name; // display form, ^A(1,"x")
        int pid;
        int count;
    };
    std::vector<Entry> entries(); // ordered by name in collation order of the display form

    static std::string displayName(const LockKey& key);

private:
    bool conflicts(int pid, const LockKey& key) const;

    std::mutex m_mutex;
    std::condition_variable m_released;
    struct Held
    {
        int pid;
        int count;
    };
    std::map<LockKey, Held> m_locks;
};

} // namespace oskra::server
