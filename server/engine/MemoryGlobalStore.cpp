// MemoryGlobalStore: every global is one ordered map from full subscript lists to values.
// A subtree is the contiguous range [subs, SubtreeEnd{subs}), so $DATA, $ORDER, $QUERY and
// KILL are each one or two binary searches. Not persistent, not a cache of anything.
#include "server/engine/MemoryGlobalStore.h"

#include "server/engine/Collation.h"

#include <algorithm>

namespace oskra::server {

namespace {

// <0, 0, >0 over the common length; 0 also when one is a prefix of the other.
int compareCommon(const Subscripts& a, const Subscripts& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (int c = compareSubscripts(a[i], b[i]))
            return c;
    return 0;
}

// The size test matters because compareCommon also returns 0 when key is the shorter one: (1) does
// not have the prefix (1,2).
bool hasPrefix(const Subscripts& key, const Subscripts& prefix)
{
    return key.size() >= prefix.size() && compareCommon(key, prefix) == 0;
}

} // namespace

// The shorter list wins a tie, giving the order (1), (1,2), (2). A node therefore comes directly
// before its descendants, which data, order and kill rely on.
bool SubscriptsLess::operator()(const Subscripts& a, const Subscripts& b) const
{
    if (int c = compareCommon(a, b))
        return c < 0;
    return a.size() < b.size();
}

// lower_bound calls this overload to find the first key past a subtree. For the end of (1), both
// (1) and (1,2) are before it, while (2) is not.
bool SubscriptsLess::operator()(const Subscripts& a, const SubtreeEnd& b) const
{
    int c = compareCommon(a, *b.prefix);
    if (c)
        return c < 0;
    // a shares the common part: inside the subtree when it is at least as long
    return true;
}

bool SubscriptsLess::operator()(const SubtreeEnd& a, const Subscripts& b) const
{
    int c = compareCommon(*a.prefix, b);
    if (c)
        return c < 0;
    return false; // b is inside the subtree or a prefix of it: not after its end
}

MemoryGlobalStore::MemoryGlobalStore(std::vector<std::string> databases)
    : m_databases(std::move(databases))
{
}

// The percent test comes first and needs a non-empty name. "mtempX" seen from "USER" gives "TEMP",
// and "ABC" gives "USER". Lookups and insertions both go through here, so they agree on the place.
std::string MemoryGlobalStore::databaseFor(const std::string& nspace, const std::string& name)
{
    if (!name.empty() && name[0] == '%')
        return "%SYS";
    if (name.compare(0, 5, "mtemp") == 0)
        return "TEMP";
    return nspace;
}

std::vector<std::string> MemoryGlobalStore::namespaces()
{
    std::lock_guard lock(m_mutex);
    return m_databases;
}

bool MemoryGlobalStore::namespaceExists(const std::string& nspace)
{
    std::lock_guard lock(m_mutex);
    return std::find(m_databases.begin(), m_databases.end(), nspace) != m_databases.end();
}

// Returns null rather than creating anything, so reads leave no empty trees behind. The caller
// must hold m_mutex, and the pointer is good only until the tree is erased.
MemoryGlobalStore::Tree* MemoryGlobalStore::findTree(const std::string& nspace,
                                                     const std::string& name)
{
    auto db = m_globals.find(databaseFor(nspace, name));
    if (db == m_globals.end())
        return nullptr;
    auto global = db->second.find(name);
    return global == db->second.end() ? nullptr : &global->second;
}

// Creates the database and global entries when they are absent. The caller must hold m_mutex and
// must not leave the tree empty, as update shows when its callback throws.
MemoryGlobalStore::Tree& MemoryGlobalStore::tree(const std::string& nspace, const std::string& name)
{
    return m_globals[databaseFor(nspace, name)][name];
}

// A node that has only descendants gives nullopt, just like a missing global; a stored empty
// string is returned as a value.
std::optional<std::string> MemoryGlobalStore::get(const std::string& nspace,
                                                  const std::string& name, const Subscripts& subs)
{
    std::lock_guard lock(m_mutex);
    Tree* t = findTree(nspace, name);
    if (!t)
        return std::nullopt;
    auto it = t->find(subs);
    if (it == t->end())
        return std::nullopt;
    return it->second;
}

void MemoryGlobalStore::set(const std::string& nspace, const std::string& name,
                            const Subscripts& subs, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    // The generation stays as it is: inserting or overwriting in a std::map keeps iterators valid,
    // so the hint in order survives.
    tree(nspace, name).insert_or_assign(subs, value);
}

void MemoryGlobalStore::kill(const std::string& nspace, const std::string& name,
                             const Subscripts& subs)
{
    std::lock_guard lock(m_mutex);
    Tree* t = findTree(nspace, name);
    if (!t)
        return;
    // The hint may point at a node about to be erased, so the generation must move on before order
    // can look at it again.
    ++m_generation;
    // Killing (1) removes (1) and (1,2) but keeps (2). Empty subs span the whole tree, because
    // every key starts with the empty prefix.
    t->erase(t->lower_bound(subs), t->lower_bound(SubscriptsLess::SubtreeEnd{&subs}));
    if (t->empty())
        m_globals[databaseFor(nspace, name)].erase(name);
}

// Returns 1 for a value, 10 for descendants, 11 for both and 0 for neither. With (1) and (1,2)
// stored, data of (1) finds the node itself, steps on to (1,2) and gives 11.
int MemoryGlobalStore::data(const std::string& nspace, const std::string& name,
                            const Subscripts& subs)
{
    std::lock_guard lock(m_mutex);
    Tree* t = findTree(nspace, name);
    if (!t)
        return 0;
    auto it = t->lower_bound(subs);
    int result = 0;
    if (it != t->end() && it->first.size() == subs.size() && hasPrefix(it->first, subs)) {
        result = 1;
        ++it;
    }
    if (it != t->end() && hasPrefix(it->first, subs))
        result += 10;
    return result;
}

// Returns the neighbouring subscript at the last level of subs, or an empty string at either end.
// An empty last subscript starts from the first child going forward and from the last going
// backward.
std::string MemoryGlobalStore::order(const std::string& nspace, const std::string& name,
                                     const Subscripts& subs, int direction)
{
    std::lock_guard lock(m_mutex);
    Tree* t = findTree(nspace, name);
    if (!t || subs.empty())
        return {};
    Subscripts parent(subs.begin(), subs.end() - 1);
    const std::string& last = subs.back();
    std::size_t level = subs.size() - 1;
    // Requiring more than level subscripts excludes the parent node and makes first[level] valid
    // to read.
    auto childOf = [&](Tree::iterator it) {
        return it != t->end() && it->first.size() > level && hasPrefix(it->first, parent);
    };
    if (direction >= 0) {
        Tree::iterator it = t->end();
        bool found = false;
        // The hint serves only if it lies inside the subtree of last in this same tree, with
        // nothing removed since. The tree and generation tests must precede any use of m_hint,
        // which could otherwise be dangling.
        if (!last.empty() && m_hintTree == t && m_hintGeneration == m_generation &&
            m_hint != t->end() && childOf(m_hint) && m_hint->first[level] == last) {
            // Step over the rest of last's subtree from where the previous call ended.
            it = std::next(m_hint);
            // At most 16 nodes are tried, so a large subtree falls back to the binary search below
            // instead of being walked. Reaching the end of the tree also counts as an answer.
            for (int steps = 0; steps < 16 && it != t->end(); ++steps, ++it) {
                if (!hasPrefix(it->first, subs)) {
                    found = true;
                    break;
                }
            }
            found = found || it == t->end();
        }
        if (!found)
            it = last.empty() ? t->upper_bound(parent)
                              : t->lower_bound(SubscriptsLess::SubtreeEnd{&subs});
        while (it != t->end() && it->first.size() <= level && hasPrefix(it->first, parent))
            ++it; // the parent node itself
        if (!childOf(it))
            return {};
        // Remembers the first node under the returned subscript. A loop that passes this subscript
        // back in will start from here.
        m_hintTree = t;
        m_hint = it;
        m_hintGeneration = m_generation;
        return it->first[level];
    }
    // Both searches land just past the wanted node, hence the step back. With (1), (2,5) and (3)
    // stored, going back from (3) lands on (2,5) and returns "2".
    auto it =
        last.empty() ? t->lower_bound(SubscriptsLess::SubtreeEnd{&parent}) : t->lower_bound(subs);
    if (it == t->begin())
        return {};
    --it;
    return childOf(it) ? it->first[level] : std::string();
}

// Walks stored nodes in key order across all levels: with (1), (1,2) and (3), going forward from
// (1) gives (1,2), then (3), then nullopt. A value at the root is never returned.
std::optional<Subscripts> MemoryGlobalStore::query(const std::string& nspace,
                                                   const std::string& name, const Subscripts& subs,
                                                   int direction)
{
    std::lock_guard lock(m_mutex);
    Tree* t = findTree(nspace, name);
    if (!t)
        return std::nullopt;
    // A trailing "" sorts before every real subscript, so it needs no special case
    // going backward; going forward it stands for its parent.
    Subscripts from = subs;
    Tree::iterator it;
    if (direction >= 0) {
        if (!from.empty() && from.back().empty())
            from.pop_back();
        it = t->upper_bound(from);
        while (it != t->end() && it->first.empty())
            ++it;
        if (it == t->end())
            return std::nullopt;
        return it->first;
    }
    // Empty subs going backward mean starting after the last node.
    it = from.empty() ? t->end() : t->lower_bound(from);
    if (it == t->begin())
        return std::nullopt;
    --it;
    if (it->first.empty())
        return std::nullopt;
    return it->first;
}

// Reads, computes and stores under one lock, so no other thread can change the node in between.
// The callback must not call this store, because m_mutex is not recursive.
std::string MemoryGlobalStore::update(
    const std::string& nspace, const std::string& name, const Subscripts& subs,
    const std::function<std::string(const std::optional<std::string>&)>& update)
{
    std::lock_guard lock(m_mutex);
    Tree& t = tree(nspace, name);
    auto it = t.find(subs);
    std::optional<std::string> old;
    if (it != t.end())
        old = it->second;
    std::string value;
    try {
        value = update(old);
    } catch (...) {
        // tree() may just have created this global. Removing it again when the callback throws
        // keeps a failed update from leaving an empty global.
        if (t.empty()) {
            ++m_generation;
            m_globals[databaseFor(nspace, name)].erase(name);
        }
        throw;
    }
    t.insert_or_assign(subs, value);
    return value;
}

std::vector<std::string> MemoryGlobalStore::globalNames(const std::string& nspace)
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    // Every database that can hold a global seen from nspace; the routing decides.
    for (const std::string& db : {nspace, std::string("%SYS"), std::string("TEMP")}) {
        auto it = m_globals.find(db);
        if (it == m_globals.end())
            continue;
        // The routing test drops names another namespace put there: "ABC" stored from "%SYS" is
        // not visible from "USER", where it routes to "USER".
        for (const auto& [name, nodes] : it->second)
            if (!nodes.empty() && databaseFor(nspace, name) == db)
                names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    // When nspace is itself "%SYS" or "TEMP", that database is visited twice and its names appear
    // twice.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace oskra::server
