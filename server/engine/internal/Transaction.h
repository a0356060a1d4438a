// Transaction: the undo log of one job's TSTART .. TCOMMIT. Globals are written through to
// the store as the job changes them; before each change the log keeps what the change
// destroys (a node's old value, or every node of a subtree a KILL removes). TROLLBACK
// replays the log in reverse, so the store holds again what it held at TSTART and no
// other job sees a rolled-back value afterwards. Nested TSTARTs mark where each level's
// part of the log begins. Locals are not logged: standard M leaves them as they are.
#pragma once

#include "server/engine/GlobalStore.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oskra::server {

class Transaction
{
public:
    static constexpr int maxLevel = 127;

    int level() const { return static_cast<int>(m_marks.size()); }
    bool active() const { return !m_marks.empty(); }

    void start(); // TSTART; the caller checks maxLevel
    // TCOMMIT of the innermost level; leaving level 0 drops the log.
    void commit();
    // Undoes every change made since the TSTART that opened level toLevel + 1 and leaves
    // the transaction at toLevel (0: no transaction). toLevel < level().
    void rollback(GlobalStore& store, int toLevel);

    // Before SET of a node (reads the value it has now).
    void beforeSet(GlobalStore& store, const std::string& nspace, const std::string& name,
                   const Subscripts& subs);
    // A node's value as it was before a change the caller made atomically ($INCREMENT).
    void noteOldValue(const std::string& nspace, const std::string& name, const Subscripts& subs,
                      std::optional<std::string> oldValue);
    // Before KILL of a node and its descendants.
    void beforeKill(GlobalStore& store, const std::string& nspace, const std::string& name,
                    const Subscripts& subs);

private:
    struct Change
    {
        std::string nspace, name;
        Subscripts subs;
        bool subtree = false;             // a KILL: nodes holds what was there
        std::optional<std::string> value; // a SET: the old value, nullopt when it had none
        std::vector<std::pair<Subscripts, std::string>> nodes; // full subscripts
    };

    void undo(GlobalStore& store, const Change& change);

    std::vector<Change> m_log;
    std::vector<std::size_t> m_marks; // log size at each open level's TSTART
};

} // namespace oskra::server
