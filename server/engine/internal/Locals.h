// Local variables of a job: one tree per name, children ordered by M collation. A symbol
// table maps names to shared trees so that NEW can put a tree aside and a by-reference
// parameter can share one tree under two names. Globals are not here (GlobalStore).
//
// The table keeps a running estimate of the memory its trees hold, so that a job can be
// refused more (<STORE>) without walking its variables: SET adds what it creates, KILL
// takes off what it removes, and a tree dropped anywhere (a KILL of all, a frame's NEW
// undone) takes off its own bytes as it goes.
#pragma once

#include "server/engine/Collation.h"
#include "server/engine/GlobalStore.h"
#include "server/engine/internal/LocalValue.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace oskra::server {

// The small number a local name is known by in every job's symbol table, given out once per
// name for the life of the process; 0 once maxNameIds names have one (those are found by
// name alone). Thread-safe.
std::uint32_t localNameId(const std::string& name);
inline constexpr std::uint32_t maxNameIds = 4096;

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
    std::optional<LocalValue> value;
    std::map<std::string, LocalNode, CollationLess> kids;

    bool empty() const { return !value && kids.empty(); }
};

using LocalPtr = std::shared_ptr<LocalNode>;

// The estimate of one node's own memory beyond its subscript and value bytes: the node,
// its map entry and the entry's key string.
inline constexpr std::size_t localNodeCost = sizeof(LocalNode) + 64;

class SymbolTable
{
public:
    SymbolTable() = default;
    ~SymbolTable();
    SymbolTable(const SymbolTable&) = delete; // the name cache points into this table
    SymbolTable& operator=(const SymbolTable&) = delete;

    // Every look-up by name takes the name's localNameId too when the caller knows it
    // (0 when not): the slot is then found by number.
    // The node at subs under name, or null.
    const LocalNode* find(const std::string& name, const Subscripts& subs,
                          std::uint32_t id = 0) const;
    // The unsubscripted node of name, or null: the commonest read of all.
    const LocalNode* findVariable(const std::string& name, std::uint32_t id) const
    {
        const LocalPtr* tree = slot(name, id);
        return tree ? tree->get() : nullptr;
    }
    // Sets the node at subs under name, creating the nodes on the way. False, and nothing
    // changed, when that would take bytes() past limit (0: no limit).
    bool set(const std::string& name, const Subscripts& subs, LocalValue&& value,
             std::uint32_t id = 0, std::size_t limit = 0);
    // "s x=n" of an integer to a variable that has a value, the commonest store of a
    // loop: the value changes in place, and no limit can be passed (an integer takes no
    // room beyond its node). False, and nothing changed, when name has no value: set()
    // does that.
    bool replaceWithInteger(const std::string& name, std::uint32_t id, long long value)
    {
        LocalPtr* tree = slot(name, id);
        if (!tree || !*tree || !(*tree)->value)
            return false;
        LocalValue& old = *(*tree)->value;
        m_meter->bytes -= old.bytes();
        old.assignInteger(value);
        return true;
    }
    void kill(const std::string& name, const Subscripts& subs);
    void killAll()
    {
        m_vars.clear();
        ++m_generation;
        ++m_nameGeneration;
    }
    int data(const std::string& name, const Subscripts& subs, std::uint32_t id = 0) const;
    std::string order(const std::string& name, const Subscripts& subs, int direction,
                      std::uint32_t id = 0) const;
    // The first-level subscript after after under name ($ORDER(name(after)) forward).
    std::string orderFirstLevel(const std::string& name, const std::string& after,
                                std::uint32_t id) const;
    std::optional<Subscripts> query(const std::string& name, const Subscripts& subs,
                                    int direction) const;

    // NEW and parameter binding: take a name's tree out (null when undefined), put one in.
    LocalPtr take(const std::string& name, std::uint32_t id = 0);
    void put(const std::string& name, LocalPtr tree, std::uint32_t id = 0);
    LocalPtr share(const std::string& name); // the tree, created when undefined
    std::vector<std::string> names() const;  // in collation order

    // The estimated memory of every tree made here that is still alive, the trees put
    // aside by NEW included.
    std::size_t bytes() const { return m_meter->bytes; }

private:
    // Shared with the trees' deleters, which may run after the table is gone.
    struct Meter
    {
        std::size_t bytes = 0;
    };
    LocalPtr newTree();
    // Keeps a tree dropped from a slot as a spare for newTree, when nothing else holds it.
    void recycle(LocalPtr tree);

    // The tree slot of a name, or null when the name has none. A numbered name noted in
    // this generation is found in line, as most look-ups in a loop are; the rest go
    // through the name cache.
    LocalPtr* slot(const std::string& name, std::uint32_t id) const
    {
        if (id < m_slotsById.size() && m_slotsById[id].generation == m_nameGeneration)
            return m_slotsById[id].tree;
        return slotByName(name, id);
    }
    LocalPtr* slotByName(const std::string& name, std::uint32_t id) const;
    LocalPtr& makeSlot(const std::string& name, std::uint32_t id)
    {
        if (LocalPtr* found = slot(name, id))
            return *found;
        return addSlot(name, id);
    }
    LocalPtr& addSlot(const std::string& name, std::uint32_t id);
    // Puts value in node, within limit as set() does.
    bool replaceValue(LocalNode& node, LocalValue&& value, std::size_t limit);
    // The child of node after the one named after ("": the first), or "" past the last;
    // through the walk's hint.
    std::string nextKid(const LocalNode& node, const std::string& after) const;
    // The node at the first count of subs under name, or null.
    const LocalNode* findPrefix(const std::string& name, const Subscripts& subs, std::size_t count,
                                std::uint32_t id) const;

    std::shared_ptr<Meter> m_meter = std::make_shared<Meter>();
    std::unordered_map<std::string, LocalPtr> m_vars;
    // Empty trees kept for reuse, not counted in bytes(): calls bind their formals to
    // fresh trees over and over.
    static constexpr std::size_t maxSpareTrees = 16;
    std::vector<LocalPtr> m_spareTrees;

    // A loop names the same few variables over and over: a small direct-mapped cache from a
    // name to its map slot saves hashing it each time. NEW and KILL only empty a name's
    // slot, so slots stay put until all are cleared, which moves the name generation on
    // and so empties the cache.
    struct CachedName
    {
        const std::string* name = nullptr; // the map's own key
        LocalPtr* tree = nullptr;
        std::uint64_t generation = 0;
    };
    static constexpr std::size_t cachedNames = 64;
    mutable std::array<CachedName, cachedNames> m_nameCache{};
    // The slots of names by localNameId, valid in the name generation they were noted in.
    // Entry 0 is never noted, and names past maxNameIds are not numbered, so neither is
    // ever found here.
    struct NumberedSlot
    {
        LocalPtr* tree = nullptr;
        std::uint64_t generation = 0;
    };
    mutable std::vector<NumberedSlot> m_slotsById;

    // $ORDER walks ask for the sibling after the one they got last time; remembering
    // where that was saves the search. Any removal of nodes invalidates the hint (map
    // iterators survive insertions).
    using KidIterator = std::map<std::string, LocalNode, CollationLess>::const_iterator;
    mutable const LocalNode* m_hintParent = nullptr;
    mutable KidIterator m_hint;
    mutable std::uint64_t m_hintGeneration = 0;
    std::uint64_t m_generation = 1;
    std::uint64_t m_nameGeneration = 1;
};

} // namespace oskra::server
