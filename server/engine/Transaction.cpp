// Transaction: recording and replaying the undo log (see internal/Transaction.h).
#include "server/engine/internal/Transaction.h"

#include <algorithm>

namespace oskra::server {

namespace {

bool startsWith(const Subscripts& subs, const Subscripts& prefix)
{
    return subs.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), subs.begin());
}

// Every node below subs (not subs itself) with its value, in collation order.
std::vector<std::pair<Subscripts, std::string>> descendants(GlobalStore& store,
                                                            const std::string& nspace,
                                                            const std::string& name,
                                                            const Subscripts& subs)
{
    std::vector<std::pair<Subscripts, std::string>> out;
    std::optional<Subscripts> at = store.query(nspace, name, subs, 1);
    while (at && startsWith(*at, subs)) {
        out.emplace_back(*at, store.get(nspace, name, *at).value_or(""));
        at = store.query(nspace, name, *at, 1);
    }
    return out;
}

} // namespace

void Transaction::start()
{
    m_marks.push_back(m_log.size());
}

void Transaction::commit()
{
    if (m_marks.empty())
        return;
    m_marks.pop_back();
    if (m_marks.empty())
        m_log.clear();
}

void Transaction::rollback(GlobalStore& store, int toLevel)
{
    if (toLevel < 0 || toLevel >= level())
        return;
    std::size_t mark = m_marks[static_cast<std::size_t>(toLevel)];
    // Entries leave the log as they are undone, so a store failure half-way leaves the
    // rest of the log for another TROLLBACK (or the job's end) to finish.
    while (m_log.size() > mark) {
        undo(store, m_log.back());
        m_log.pop_back();
    }
    m_marks.resize(static_cast<std::size_t>(toLevel));
    if (m_marks.empty())
        m_log.clear();
}

void Transaction::beforeSet(GlobalStore& store, const std::string& nspace, const std::string& name,
                            const Subscripts& subs)
{
    noteOldValue(nspace, name, subs, store.get(nspace, name, subs));
}

void Transaction::noteOldValue(const std::string& nspace, const std::string& name,
                               const Subscripts& subs, std::optional<std::string> oldValue)
{
    Change c;
    c.nspace = nspace;
    c.name = name;
    c.subs = subs;
    c.value = std::move(oldValue);
    m_log.push_back(std::move(c));
}

void Transaction::beforeKill(GlobalStore& store, const std::string& nspace, const std::string& name,
                             const Subscripts& subs)
{
    int d = store.data(nspace, name, subs);
    if (d == 0)
        return; // nothing to bring back
    Change c;
    c.nspace = nspace;
    c.name = name;
    c.subs = subs;
    c.subtree = true;
    if (d % 2)
        c.nodes.emplace_back(subs, store.get(nspace, name, subs).value_or(""));
    if (d >= 10) {
        auto below = descendants(store, nspace, name, subs);
        c.nodes.insert(c.nodes.end(), std::make_move_iterator(below.begin()),
                       std::make_move_iterator(below.end()));
    }
    m_log.push_back(std::move(c));
}

void Transaction::undo(GlobalStore& store, const Change& c)
{
    if (c.subtree) {
        // Later changes below the killed node were undone first; clear what remains and
        // put the old nodes back.
        store.kill(c.nspace, c.name, c.subs);
        for (const auto& [subs, value] : c.nodes)
            store.set(c.nspace, c.name, subs, value);
        return;
    }
    if (c.value) {
        store.set(c.nspace, c.name, c.subs, *c.value);
        return;
    }
    // The SET gave a value to a node that had none: take the value away and keep the
    // nodes below it (the store's KILL removes both, so they are put back).
    if (store.data(c.nspace, c.name, c.subs) % 2 == 0)
        return;
    auto below = descendants(store, c.nspace, c.name, c.subs);
    store.kill(c.nspace, c.name, c.subs);
    for (const auto& [subs, value] : below)
        store.set(c.nspace, c.name, subs, value);
}

} // namespace oskra::server
