// The state of one program being generated: the seeded random source, the options, how
// deep the expression or XECUTE being built is, and where the code goes (the command line
// or a label of ZZFZ, which decides which labels it may call without recursion). The form
// tables (CommandForms.cpp, ExpressionForms.cpp) build text through it. Internal to the
// generator.
#pragma once

#include "fuzz/mprogram/MProgramGenerator.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace oskra::fuzz {

// Where generated code runs; a place may call only labels after it.
enum class Place : int
{
    Line = 0, // the request's command line
    A1 = 1,
    A2 = 2, // has the dot blocks
    A3 = 3, // has formals (p,r)
    F1 = 4, // the extrinsic function: calls nothing
    J = 5   // the JOB target: quits at once
};

enum FormFlags : unsigned
{
    FormCommon = 1,     // in the reference M system's common subset
    FormNoPostcond = 2, // the command takes no postconditional (IF, ELSE, FOR)
    FormIndirect = 4,   // its argument may be given as @name
    FormNeedsFile = 8,  // uses the device file
    // The language defines no argument indirection for it: "<NAME>@" is outside the
    // common subset, and its lines may be refused whole.
    FormUnstandardIndirect = 16,
};

class ProgramBuilder
{
public:
    ProgramBuilder(const GeneratorOptions& options, std::uint64_t seed);

    // ---- randomness -------------------------------------------------------------
    std::uint64_t below(std::uint64_t n);
    bool chance(unsigned percent) { return below(100) < percent; }
    const char* pick(std::initializer_list<const char*> items);

    // ---- filters ------------------------------------------------------------------
    bool allowed(const char* form, unsigned flags) const;
    bool common() const { return m_options.dialect == Dialect::Common; }
    const std::string& deviceFile() const { return m_options.deviceFile; }
    void note(const std::string& form) { m_forms.push_back(form); }
    std::vector<std::string> takeForms() { return std::move(m_forms); }

    // ---- code ---------------------------------------------------------------------
    // n commands of the table, joined by spaces.
    std::string commands(int n);
    std::string command();
    std::string expr();
    std::string intExpr();     // a small integer, maybe computed
    std::string glvn();        // any variable reference
    std::string assignable();  // a target of SET, KILL, MERGE, READ
    std::string localName();   // an unsubscripted local (NEW, exclusive KILL)
    std::string subscripted(); // a reference with a subscript ($ORDER)
    std::string pattern();     // a pattern, literal or ?@p
    // Every FOR of a program counts with a variable of its own (i1, i2, ...), which
    // nothing else assigns: a loop nested in another, directly, through XECUTE or through
    // a DO, cannot set its outer loop back and run for ever.
    std::string newLoopVariable();
    std::string loopVariable(); // one of the program's loop variables (maybe not yet set)
    std::string callTarget(bool withArgs); // a label after the current place; "" if none
    bool mayCallExtrinsic() const { return m_place < Place::F1; }
    bool inLine() const { return m_place == Place::Line; }

    Place place() const { return m_place; }
    void setPlace(Place p) { m_place = p; }
    int depth() const { return m_depth; }
    // Deeper while built text nests (XECUTE text, an expression's operands).
    struct Nest
    {
        explicit Nest(ProgramBuilder& b) : m_b(b) { ++m_b.m_depth; }
        ~Nest() { --m_b.m_depth; }
        ProgramBuilder& m_b;
    };

    static std::string quote(const std::string& text);

private:
    const GeneratorOptions& m_options;
    std::uint64_t m_state;
    int m_depth = 0;
    Place m_place = Place::Line;
    int m_loops = 0;
    std::vector<std::string> m_forms;
};

// The tables (one entry a form); see CommandForms.cpp and ExpressionForms.cpp.
struct CommandForm
{
    const char* name;
    const char* word; // the command as written, abbreviated
    unsigned weight;
    unsigned flags;
    std::string (*argument)(ProgramBuilder& b); // null: argumentless
};
const std::vector<CommandForm>& commandForms();

struct ExpressionForm
{
    const char* name;
    unsigned weight;
    unsigned flags;
    bool leaf; // chosen when the expression is already deep
    std::string (*build)(ProgramBuilder& b);
};
const std::vector<ExpressionForm>& expressionForms();
const std::vector<ExpressionForm>& functionForms();
const std::vector<ExpressionForm>& glvnForms();

inline bool isLeaf(const CommandForm&)
{
    return true;
}
inline bool isLeaf(const ExpressionForm& f)
{
    return f.leaf;
}

// A weighted choice among the allowed entries of a table; null when none is allowed.
template <typename Form>
const Form* chooseForm(ProgramBuilder& b, const std::vector<Form>& table, bool leavesOnly = false)
{
    unsigned total = 0;
    for (const Form& f : table)
        if (b.allowed(f.name, f.flags) && (!leavesOnly || isLeaf(f)))
            total += f.weight;
    if (total == 0)
        return nullptr;
    auto at = static_cast<unsigned>(b.below(total));
    for (const Form& f : table) {
        if (!b.allowed(f.name, f.flags) || (leavesOnly && !isLeaf(f)))
            continue;
        if (at < f.weight)
            return &f;
        at -= f.weight;
    }
    return nullptr;
}
} // namespace oskra::fuzz
