// Local variables of a job: one tree per name, children ordered by M collation. A symbol
// table maps names to shared trees so that NEW can put a tree aside and a by-reference
// parameter can share one tree under two names. Globals are not here (GlobalStore).
#pragma once

#include "server/engine/Collation.h"
#include "server/engine/GlobalStore.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace oskra::server {

struct CollationLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        return compareSubscripts(a, b) < 0;
    }
};

struct LocalNode
{
    std::optional<std::string> value;
    std::map<std::string, LocalNode, CollationLess> kids;

    bool empty() const { return !value && kids.empty(); }
};

using LocalPtr = std::shared_ptr<LocalNode>;

class SymbolTable
{
public:
    // The node at subs under name, or null.
    const LocalNode* find(const std::string& name, const Subscripts& subs) const;
    // The node at subs under name, created on the way.
    LocalNode& make(const std::string& name, const Subscripts& subs);
    void kill(const std::string& name, const Subscripts& subs);
    void killAll()
    {
        m_vars.clear();
        ++m_generation;
    }
    int data(const std::string& name, const Subscripts& subs) const;
    std::string order(const std::string& name, const Subscripts& subs, int direction) const;
    std::optional<Subscripts> query(const std::string& name, const Subscripts& subs,
                                    int direction) const;

    // NEW and parameter binding: take a name's tree out (null when undefined), put one in.
    LocalPtr take(const std::string& name);
    void put(const std::string& name, LocalPtr tree);
    LocalPtr share(const std::string& name); // the tree, created when undefined
    std::vector<std::string> names() const;  // in collation order

private:
    std::unordered_map<std::string, LocalPtr> m_vars;

    // $ORDER walks ask for the sibling after the one they got last time; remembering
    // where that was saves the search. Any removal of nodes invalidates the hint (map
    // iterators survive insertions).
    using KidIterator = std::map<std::string, LocalNode, CollationLess>::const_iterator;
    mutable const LocalNode* m_hintParent = nullptr;
    mutable KidIterator m_hint;
    mutable std::uint64_t m_hintGeneration = 0;
    std::uint64_t m_generation = 1;
};

} // namespace oskra::server
