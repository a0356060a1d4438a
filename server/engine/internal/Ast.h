// The tree of a parsed M line: expression nodes, command arguments, commands and lines,
// and a routine as labelled lines. Built once by the parser and never changed, so trees
// are shared between jobs through the parse caches. No behaviour lives here.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace oskra::server {

struct FunctionDef;
struct SpecialDef;
struct CommandDef;

enum class NodeKind
{
    Literal,   // text: the value
    Local,     // text: name; kids: subscripts
    Global,    // text: name; kids: subscripts; extra: namespace expression or null
    Naked,     // kids: subscripts of ^(...)
    Ssvn,      // text: "G", "R", "J" or "L"; kids: subscripts
    Indirect,  // kids[0]: the name expression; kids[1..]: subscripts of @x@(...)
    Unary,     // text: "+", "-" or "'"; kids[0]
    Binary,    // text: operator ("_", "+", "'=", "]]", ...); kids[0], kids[1]
    Pattern,   // text: pattern source (or kids[1] for ?@x); kids[0]: the subject; negated
    Function,  // function (def or text for a registered Z function); kids: arguments
    Extrinsic, // entry: label^routine; kids: actual parameters
    Special,   // special: the $ variable
    ByRef,     // text: local name passed by reference (.name)
    Omitted,   // an empty actual argument
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

// label+offset^routine with any part possibly indirect. Used by DO, GOTO, $$ and $TEXT.
struct EntryRef
{
    std::string label, routine;
    NodePtr labelIndirect, routineIndirect, offset;
};

// The number the symbol table knows a local name by (localNameId), noted on a node the
// first time the node is evaluated: nodes are shared and immutable otherwise, and every
// job would note the same number. 0 while not known.
class NameIdSlot
{
public:
    NameIdSlot() = default;
    NameIdSlot(const NameIdSlot& other) : m_id(other.get()) {}
    NameIdSlot& operator=(const NameIdSlot& other)
    {
        m_id.store(other.get(), std::memory_order_relaxed);
        return *this;
    }
    std::uint32_t get() const { return m_id.load(std::memory_order_relaxed); }
    void note(std::uint32_t id) const { m_id.store(id, std::memory_order_relaxed); }

private:
    mutable std::atomic<std::uint32_t> m_id{0};
};

// Facts about a node that evaluation works out the first time it needs them and keeps:
// whether a literal is an integer of at most 18 digits (and which), and whether
// evaluating the node can change a variable. Like NameIdSlot, noted on a shared node;
// every job would work out the same.
class NodeFacts
{
public:
    NodeFacts() = default;
    NodeFacts(const NodeFacts& other) { *this = other; }
    NodeFacts& operator=(const NodeFacts& other)
    {
        m_integer.store(other.m_integer.load(std::memory_order_relaxed), std::memory_order_relaxed);
        m_state.store(other.m_state.load(std::memory_order_acquire), std::memory_order_release);
        return *this;
    }

    enum class Known : std::uint8_t
    {
        Nothing = 0,
        Yes = 1,
        No = 2,
    };
    Known integer(long long& value) const
    {
        auto known = static_cast<Known>(m_state.load(std::memory_order_acquire) & 3);
        if (known == Known::Yes)
            value = m_integer.load(std::memory_order_relaxed);
        return known;
    }
    void noteInteger(bool is, long long value) const
    {
        if (is)
            m_integer.store(value, std::memory_order_relaxed);
        m_state.fetch_or(static_cast<std::uint8_t>(is ? Known::Yes : Known::No),
                         std::memory_order_release);
    }
    Known pure() const
    {
        return static_cast<Known>((m_state.load(std::memory_order_acquire) >> 2) & 3);
    }
    void notePure(bool is) const
    {
        m_state.fetch_or(
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(is ? Known::Yes : Known::No) << 2),
            std::memory_order_release);
    }

private:
    mutable std::atomic<long long> m_integer{0};
    mutable std::atomic<std::uint8_t> m_state{0}; // bits 0-1: integer, bits 2-3: pure
};

struct Node
{
    NodeKind kind = NodeKind::Literal;
    std::string text;
    std::vector<NodePtr> kids;
    NodePtr extra;
    bool negated = false;       // "'?" pattern
    bool hasSubscripts = false; // Indirect with @(...); Extrinsic with (...)
    const FunctionDef* function = nullptr;
    const SpecialDef* special = nullptr;
    EntryRef entry;
    NameIdSlot nameId; // Local: its name's number in the symbol table
    NodeFacts facts;
};

// One argument of a command. Which fields are used depends on the command.
struct Argument
{
    NodePtr indirect;           // argument indirection: the whole argument is @indirect
    NodePtr postcondition;      // DO, GOTO and XECUTE argument post-conditions
    std::vector<NodePtr> names; // SET/MERGE targets, KILL/NEW/LOCK names; NEW (...) exclusive
    NodePtr value;              // SET/MERGE source, WRITE/XECUTE/ZN/IF/HALT expression
    NodePtr timeout;            // LOCK, OPEN, READ time-out
    char format = 0;            // WRITE '!', '#', '?' or '*'; LOCK '+'/'-'; KILL/NEW '('
    NodePtr loopVar;            // FOR's control variable
    struct Range
    {
        NodePtr start, increment, limit; // increment and limit may be null
    };
    std::vector<Range> ranges; // FOR
    EntryRef entry;            // DO, GOTO
    bool hasActuals = false;
    std::vector<NodePtr> actuals; // DO parameters (expressions or ByRef)
};

struct Command
{
    const CommandDef* def = nullptr;
    NodePtr postcondition;
    std::vector<Argument> args; // empty for an argumentless command
};

struct Line
{
    std::string label;
    bool hasFormals = false;
    std::vector<std::string> formals;
    std::vector<std::uint32_t> formalIds; // each formal's localNameId (0: found by name)
    int level = 0;                        // dots
    std::vector<Command> commands;
    std::string source;
};

using LinePtr = std::shared_ptr<const Line>;

// A routine parsed from its source lines: lines in order and label → line index.
struct Routine
{
    std::string name;
    std::vector<LinePtr> lines;
    std::map<std::string, std::size_t> labels;
};

using RoutinePtr = std::shared_ptr<const Routine>;

} // namespace oskra::server
