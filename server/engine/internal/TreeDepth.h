// How deep a parsed tree may be. The evaluator, the object-code writer and reader and a
// tree's own destruction all recurse once per level of a tree, so a line such as
// "w 1+1+1+..." (a left-deep chain of ten thousand operators) or ten thousand nested
// parentheses would spend the machine stack of the thread that runs it. The parser refuses
// deeper trees with <SYNTAX>, and the object-code reader refuses what the parser never makes.
#pragma once

#include "server/engine/internal/Ast.h"

#include <cstddef>

namespace oskra::server {

// Levels of nodes below and including a tree's root; parentheses make no level of their
// own. Far beyond what written M needs, and within the stack a new frame leaves free
// (StackGuard.h).
inline constexpr std::size_t maxTreeDepth = 400;

// The number of levels of the deepest tree the line, argument list or entry reference
// holds; counted without recursion, so any tree may be measured.
std::size_t treeDepth(const Line& line);
inline std::size_t treeDepth(const LinePtr& line)
{
    return treeDepth(*line);
}
std::size_t treeDepth(const std::vector<Argument>& args);
std::size_t treeDepth(const EntryRef& entry);
std::size_t treeDepth(const NodePtr& node);

} // namespace oskra::server
