// TreeDepth.h. A walk with a stack of its own over every node a line holds: the nodes of
// its commands' post-conditions and arguments, and below each node its kids, its extra
// node and the indirect parts of its entry reference.
#include "server/engine/internal/TreeDepth.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace oskra::server {

namespace {

class DepthWalk
{
public:
    void add(const NodePtr& node, std::size_t level = 1)
    {
        if (node)
            m_pending.emplace_back(node.get(), level);
    }
    void add(const std::vector<NodePtr>& nodes, std::size_t level = 1)
    {
        for (const NodePtr& n : nodes)
            add(n, level);
    }
    void add(const EntryRef& entry, std::size_t level = 1)
    {
        add(entry.labelIndirect, level);
        add(entry.routineIndirect, level);
        add(entry.offset, level);
    }
    void add(const Argument& a)
    {
        add(a.indirect);
        add(a.postcondition);
        add(a.names);
        add(a.value);
        add(a.timeout);
        add(a.loopVar);
        for (const Argument::Range& r : a.ranges) {
            add(r.start);
            add(r.increment);
            add(r.limit);
        }
        add(a.entry);
        add(a.actuals);
    }

    std::size_t deepest()
    {
        std::size_t most = 0;
        while (!m_pending.empty()) {
            auto [node, level] = m_pending.back();
            m_pending.pop_back();
            most = std::max(most, level);
            add(node->kids, level + 1);
            add(node->extra, level + 1);
            add(node->entry, level + 1);
        }
        return most;
    }

private:
    std::vector<std::pair<const Node*, std::size_t>> m_pending;
};

} // namespace

std::size_t treeDepth(const Line& line)
{
    DepthWalk walk;
    for (const Command& c : line.commands) {
        walk.add(c.postcondition);
        for (const Argument& a : c.args)
            walk.add(a);
    }
    return walk.deepest();
}

std::size_t treeDepth(const std::vector<Argument>& args)
{
    DepthWalk walk;
    for (const Argument& a : args)
        walk.add(a);
    return walk.deepest();
}

std::size_t treeDepth(const EntryRef& entry)
{
    DepthWalk walk;
    walk.add(entry);
    return walk.deepest();
}

std::size_t treeDepth(const NodePtr& node)
{
    DepthWalk walk;
    walk.add(node);
    return walk.deepest();
}

} // namespace oskra::server
