// SymbolTable: local variable trees, with $DATA, $ORDER and $QUERY over them. Empty nodes
// are pruned on KILL so that $DATA and $ORDER never see them. Not the evaluator.
#include "server/engine/internal/Locals.h"

#include <algorithm>
#include <mutex>

namespace oskra::server {

namespace {

// Cheap enough to beat hashing: M names are short and differ in length or at an end.
std::size_t nameCacheIndex(const std::string& name, std::size_t size)
{
    std::size_t n = name.size();
    if (n == 0)
        return 0;
    auto first = static_cast<unsigned char>(name[0]);
    auto last = static_cast<unsigned char>(name[n - 1]);
    return (n * 7 + first * 3 + last * 5 + (n > 2 ? static_cast<unsigned char>(name[1]) : 0)) &
           (size - 1);
}

// Names are a few characters: comparing them in line beats a call to memcmp.
bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

std::uint32_t localNameId(const std::string& name)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, std::uint32_t> ids;
    std::lock_guard lock(mutex);
    auto it = ids.find(name);
    if (it != ids.end())
        return it->second;
    if (ids.size() + 1 >= maxNameIds)
        return 0;
    auto id = static_cast<std::uint32_t>(ids.size() + 1);
    ids.emplace(name, id);
    return id;
}

LocalPtr* SymbolTable::slotByName(const std::string& name, std::uint32_t id) const
{
    if (id >= maxNameIds)
        id = 0;
    CachedName& cached = m_nameCache[nameCacheIndex(name, cachedNames)];
    LocalPtr* tree = nullptr;
    if (cached.generation == m_nameGeneration && cached.name && sameName(*cached.name, name)) {
        tree = cached.tree;
    } else {
        auto it = const_cast<SymbolTable*>(this)->m_vars.find(name);
        if (it == m_vars.end())
            return nullptr;
        cached = {&it->first, &it->second, m_nameGeneration};
        tree = &it->second;
    }
    if (id != 0) {
        if (id >= m_slotsById.size())
            m_slotsById.resize(id + 1);
        m_slotsById[id] = {tree, m_nameGeneration};
    }
    return tree;
}

LocalPtr& SymbolTable::addSlot(const std::string& name, std::uint32_t id)
{
    // An insertion moves no other slot, so the caches stay right.
    m_vars.try_emplace(name);
    return *slot(name, id);
}

const LocalNode* SymbolTable::find(const std::string& name, const Subscripts& subs,
                                   std::uint32_t id) const
{
    return findPrefix(name, subs, subs.size(), id);
}

const LocalNode* SymbolTable::findPrefix(const std::string& name, const Subscripts& subs,
                                         std::size_t count, std::uint32_t id) const
{
    LocalPtr* tree = slot(name, id);
    if (!tree || !*tree)
        return nullptr;
    const LocalNode* node = tree->get();
    for (std::size_t i = 0; i < count; ++i) {
        auto k = node->kids.find(subs[i]);
        if (k == node->kids.end())
            return nullptr;
        node = &k->second;
    }
    return node;
}

namespace {

// What the nodes below node hold: its value and, per child, the child's own cost.
std::size_t bytesBelow(const LocalNode& node)
{
    std::size_t bytes = node.value ? node.value->bytes() : 0;
    for (const auto& [key, kid] : node.kids)
        bytes += localNodeCost + key.size() + bytesBelow(kid);
    return bytes;
}

// Removes subs[i..] below node, adding what went to freed; true when node became empty.
bool killBelow(LocalNode& node, const Subscripts& subs, std::size_t i, std::size_t& freed)
{
    if (i == subs.size()) {
        freed += bytesBelow(node);
        node.value.reset();
        node.kids.clear();
        return true;
    }
    auto it = node.kids.find(subs[i]);
    if (it == node.kids.end())
        return node.empty();
    if (killBelow(it->second, subs, i + 1, freed)) {
        freed += localNodeCost + it->first.size();
        node.kids.erase(it);
    }
    return node.empty();
}

} // namespace

LocalPtr SymbolTable::newTree()
{
    m_meter->bytes += localNodeCost;
    if (!m_spareTrees.empty()) {
        LocalPtr tree = std::move(m_spareTrees.back());
        m_spareTrees.pop_back();
        return tree;
    }
    // Whoever drops the tree last, the table's meter learns of it.
    return LocalPtr(new LocalNode, [meter = m_meter](LocalNode* root) {
        meter->bytes -= localNodeCost + bytesBelow(*root);
        delete root;
    });
}

bool SymbolTable::set(const std::string& name, const Subscripts& subs, LocalValue&& value,
                      std::uint32_t id, std::size_t limit)
{
    LocalPtr& root = makeSlot(name, id);
    if (subs.empty() && root)
        return replaceValue(*root, std::move(value), limit); // "s x=...", the commonest
    // How much of the path is there already: the cost is known before anything changes.
    // The first missing level's place is kept, so that creating it is no second search.
    LocalNode* node = root.get();
    std::size_t depth = 0;
    std::map<std::string, LocalNode, CollationLess>::iterator place;
    if (node) {
        for (; depth < subs.size(); ++depth) {
            auto& kids = node->kids;
            // Arrays are mostly built in order: a key past the last one is new, found
            // with one comparison instead of a search.
            if (kids.empty() || kids.key_comp()(kids.rbegin()->first, subs[depth])) {
                place = kids.end();
                break;
            }
            place = kids.lower_bound(subs[depth]);
            if (place == kids.end() || kids.key_comp()(subs[depth], place->first))
                break;
            node = &place->second;
        }
    }
    std::size_t grows = value.bytes();
    for (std::size_t i = depth; i < subs.size(); ++i)
        grows += localNodeCost + subs[i].size();
    const std::size_t shrinks =
        depth == subs.size() && node && node->value ? node->value->bytes() : 0;
    const std::size_t rootCost = root ? 0 : localNodeCost;
    if (limit != 0 && grows + rootCost > shrinks &&
        m_meter->bytes - shrinks + grows + rootCost > limit)
        return false;

    std::size_t i = depth;
    if (!root) {
        root = newTree();
        node = root.get();
    } else if (i < subs.size()) {
        node = &node->kids.emplace_hint(place, subs[i], LocalNode{})->second;
        ++i;
    }
    for (; i < subs.size(); ++i)
        node = &node->kids[subs[i]];
    node->value = std::move(value);
    m_meter->bytes = m_meter->bytes - shrinks + grows;
    return true;
}

bool SymbolTable::replaceValue(LocalNode& node, LocalValue&& value, std::size_t limit)
{
    const std::size_t grows = value.bytes();
    const std::size_t shrinks = node.value ? node.value->bytes() : 0;
    if (limit != 0 && grows > shrinks && m_meter->bytes - shrinks + grows > limit)
        return false;
    node.value = std::move(value);
    m_meter->bytes = m_meter->bytes - shrinks + grows;
    return true;
}

void SymbolTable::kill(const std::string& name, const Subscripts& subs)
{
    ++m_generation;
    LocalPtr* tree = slot(name, 0);
    if (!tree || !*tree)
        return;
    // A tree shared with a by-reference parameter stays in place, emptied. The name keeps
    // its slot, empty, for the name cache's sake.
    std::size_t freed = 0;
    const bool emptied = killBelow(**tree, subs, 0, freed);
    m_meter->bytes -= freed;
    if (emptied && tree->use_count() == 1)
        tree->reset();
}

int SymbolTable::data(const std::string& name, const Subscripts& subs, std::uint32_t id) const
{
    const LocalNode* node = find(name, subs, id);
    if (!node)
        return 0;
    return (node->value ? 1 : 0) + (node->kids.empty() ? 0 : 10);
}

std::string SymbolTable::order(const std::string& name, const Subscripts& subs, int direction,
                               std::uint32_t id) const
{
    const LocalNode* node = findPrefix(name, subs, subs.size() - 1, id);
    if (!node || node->kids.empty())
        return {};
    const std::string& last = subs.back();
    if (direction >= 0)
        return nextKid(*node, last);
    const auto& kids = node->kids;
    auto it = last.empty() ? kids.end() : kids.lower_bound(last);
    if (it == kids.begin())
        return {};
    return std::prev(it)->first;
}

std::string SymbolTable::orderFirstLevel(const std::string& name, const std::string& after,
                                         std::uint32_t id) const
{
    const LocalNode* root = findVariable(name, id);
    if (!root || root->kids.empty())
        return {};
    return nextKid(*root, after);
}

std::string SymbolTable::nextKid(const LocalNode& node, const std::string& after) const
{
    const auto& kids = node.kids;
    KidIterator it;
    if (after.empty())
        it = kids.begin();
    else if (m_hintParent == &node && m_hintGeneration == m_generation && m_hint != kids.end() &&
             m_hint->first == after)
        it = std::next(m_hint);
    else
        it = kids.upper_bound(after);
    if (it == kids.end())
        return {};
    m_hintParent = &node;
    m_hint = it;
    m_hintGeneration = m_generation;
    return it->first;
}

std::optional<Subscripts> SymbolTable::query(const std::string& name, const Subscripts& subs,
                                             int direction) const
{
    auto root = m_vars.find(name);
    if (root == m_vars.end() || !root->second)
        return std::nullopt;
    if (direction >= 0) {
        Subscripts from = subs;
        if (!from.empty() && from.back().empty())
            from.pop_back();
        // Descend into the first child of the node at from, if it exists; otherwise
        // climb, taking the next sibling of each level.
        std::vector<const LocalNode*> path{root->second.get()};
        std::size_t depth = 0;
        for (; depth < from.size(); ++depth) {
            auto it = path.back()->kids.find(from[depth]);
            if (it == path.back()->kids.end())
                break;
            path.push_back(&it->second);
        }
        Subscripts result(from.begin(), from.begin() + static_cast<long>(depth));
        const LocalNode* node = path.back();
        std::string after = depth < from.size() ? from[depth] : std::string();
        bool exact = depth == from.size();
        for (;;) {
            const auto& kids = node->kids;
            auto it = exact ? kids.begin() : kids.upper_bound(after);
            if (it != kids.end()) {
                // first node with data at or below it
                result.push_back(it->first);
                const LocalNode* n = &it->second;
                while (!n->value) {
                    auto first = n->kids.begin();
                    result.push_back(first->first);
                    n = &first->second;
                }
                return result;
            }
            if (result.empty())
                return std::nullopt;
            after = result.back();
            result.pop_back();
            path.pop_back();
            node = path.back();
            exact = false;
        }
    }
    // Backward: the previous node in depth-first order.
    std::vector<const LocalNode*> path{root->second.get()};
    Subscripts prefix;
    for (std::size_t i = 0; i + 1 < subs.size(); ++i) {
        auto it = path.back()->kids.find(subs[i]);
        if (it == path.back()->kids.end()) {
            // Position falls inside a missing subtree: cut to that level.
            Subscripts cut(subs.begin(), subs.begin() + static_cast<long>(i + 1));
            return query(name, cut, -1);
        }
        path.push_back(&it->second);
        prefix.push_back(subs[i]);
    }
    if (subs.empty())
        return std::nullopt;
    const std::string& last = subs.back();
    // Walk: previous sibling's deepest last node, else the parent when it has data.
    const LocalNode* parent = path.back();
    auto it = last.empty() ? parent->kids.end() : parent->kids.lower_bound(last);
    if (it != parent->kids.begin()) {
        --it;
        Subscripts result = prefix;
        result.push_back(it->first);
        const LocalNode* n = &it->second;
        while (!n->kids.empty()) {
            auto lastKid = std::prev(n->kids.end());
            result.push_back(lastKid->first);
            n = &lastKid->second;
        }
        return result;
    }
    if (prefix.empty())
        return std::nullopt;
    if (parent->value)
        return prefix;
    return query(name, prefix, -1);
}

LocalPtr SymbolTable::take(const std::string& name, std::uint32_t id)
{
    ++m_generation;
    LocalPtr* tree = slot(name, id);
    if (!tree)
        return nullptr;
    // The slot stays, empty: NEW in a called label then keeps the name cache.
    return std::move(*tree);
}

void SymbolTable::put(const std::string& name, LocalPtr tree, std::uint32_t id)
{
    ++m_generation; // the tree put aside may go, and with it a walk's hint
    LocalPtr* slot = tree ? &makeSlot(name, id) : this->slot(name, id);
    if (!slot)
        return;
    LocalPtr dropped = std::move(*slot);
    *slot = std::move(tree);
    if (dropped)
        recycle(std::move(dropped));
}

void SymbolTable::recycle(LocalPtr tree)
{
    // Mostly a formal parameter's tree at the end of a call: a plain value, held here
    // alone. It is kept for the next call instead of going back to the heap, and no
    // longer counted.
    if (tree.use_count() != 1 || !tree->kids.empty() || m_spareTrees.size() == maxSpareTrees)
        return;
    m_meter->bytes -= localNodeCost + (tree->value ? tree->value->bytes() : 0);
    tree->value.reset();
    m_spareTrees.push_back(std::move(tree));
}

SymbolTable::~SymbolTable()
{
    // The spares' deleters take their cost off the meter, which may outlive the table.
    m_meter->bytes += m_spareTrees.size() * localNodeCost;
}

LocalPtr SymbolTable::share(const std::string& name)
{
    LocalPtr& tree = makeSlot(name, 0);
    if (!tree)
        tree = newTree();
    return tree;
}

std::vector<std::string> SymbolTable::names() const
{
    std::vector<std::string> out;
    for (const auto& [name, tree] : m_vars)
        if (tree && !tree->empty())
            out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace oskra::server
