// GlobalStore: what the M engine needs from persistent storage of globals.
//
// The engine speaks in namespaces and global names; the store decides which database
// holds a global (percent globals in %SYS, ^mtemp* in TEMP, the rest in the namespace's
// own database). Subscripts are M strings (byte strings); ordering is M collation order
// (see Collation.h). Every mutating call is seen by every caller as soon as it returns;
// it is durable (it survives the server process being killed) once commit() has returned
// after it. Implementations are safe to call from several session threads at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace oskra::server {

using Subscripts = std::vector<std::string>;

class GlobalStore
{
public:
    virtual ~GlobalStore() = default;

    // Namespaces (databases) in their configured order, as $v("db",15) lists them.
    virtual std::vector<std::string> namespaces() = 0;
    virtual bool namespaceExists(const std::string& nspace) = 0;

    // name is the global's name without the caret ("ROUTINE", "%SYS", "mtemp1").
    virtual std::optional<std::string> get(const std::string& nspace, const std::string& name,
                                           const Subscripts& subs) = 0;
    virtual void set(const std::string& nspace, const std::string& name, const Subscripts& subs,
                     const std::string& value) = 0;
    // Removes the node and all its descendants.
    virtual void kill(const std::string& nspace, const std::string& name,
                      const Subscripts& subs) = 0;
    // $DATA: 0, 1, 10 or 11.
    virtual int data(const std::string& nspace, const std::string& name,
                     const Subscripts& subs) = 0;
    // $ORDER: the subscript following (direction 1) or preceding (-1) subs.back() among the
    // siblings of that level; subs.back() == "" starts from the first (last). "" when none.
    // subs is never empty.
    virtual std::string order(const std::string& nspace, const std::string& name,
                              const Subscripts& subs, int direction) = 0;
    // $QUERY: the subscripts of the next (previous) node that has data, in depth-first
    // collation order, after subs (empty subs: before the first node). nullopt when none.
    virtual std::optional<Subscripts> query(const std::string& nspace, const std::string& name,
                                            const Subscripts& subs, int direction) = 0;
    // Every node with data strictly below subs, in depth-first collation order: visit
    // receives its subscripts past subs and its value, and returns false to stop. visit
    // may call the store. The default walks with query() and get(); a store that can read
    // a range of nodes at once does better.
    virtual void descendants(
        const std::string& nspace, const std::string& name, const Subscripts& subs,
        const std::function<bool(const Subscripts& below, const std::string& value)>& visit);
    // Atomic read-modify-write of one node ($INCREMENT): update receives the current value
    // (nullopt when the node has none) and returns the new one, which is stored and returned.
    virtual std::string
    update(const std::string& nspace, const std::string& name, const Subscripts& subs,
           const std::function<std::string(const std::optional<std::string>&)>& update) = 0;
    // Names of the globals visible from a namespace (its own and the percent globals), in
    // collation order, without the caret.
    virtual std::vector<std::string> globalNames(const std::string& nspace) = 0;
    // The name that follows (direction 1) or precedes (-1) from among globalNames(nspace);
    // from == "" starts before the first (after the last). "" when there is none. The
    // default lists every name; a store that can seek does better.
    virtual std::string nextGlobalName(const std::string& nspace, const std::string& from,
                                       int direction);

    // Makes every write made so far durable, before a client is told anything that may
    // depend on it. Throws when that fails, and when a write of the calling thread was
    // undone by an earlier failed commit: the caller must not report success then.
    virtual void commit() {}
};

inline std::string GlobalStore::nextGlobalName(const std::string& nspace, const std::string& from,
                                               int direction)
{
    const std::vector<std::string> names = globalNames(nspace);
    if (direction >= 0) {
        auto it = from.empty() ? names.begin() : std::upper_bound(names.begin(), names.end(), from);
        return it == names.end() ? std::string() : *it;
    }
    auto it = from.empty() ? names.end() : std::lower_bound(names.begin(), names.end(), from);
    return it == names.begin() ? std::string() : *std::prev(it);
}

inline void GlobalStore::descendants(
    const std::string& nspace, const std::string& name, const Subscripts& subs,
    const std::function<bool(const Subscripts& below, const std::string& value)>& visit)
{
    for (std::optional<Subscripts> node = query(nspace, name, subs, 1); node;
         node = query(nspace, name, *node, 1)) {
        if (node->size() <= subs.size() || !std::equal(subs.begin(), subs.end(), node->begin()))
            return;
        std::optional<std::string> value = get(nspace, name, *node);
        if (value && !visit(Subscripts(node->begin() + static_cast<std::ptrdiff_t>(subs.size()),
                                       node->end()),
                            *value))
            return;
    }
}

} // namespace oskra::server
