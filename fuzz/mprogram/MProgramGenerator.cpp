// The generator's driver: the program's set-up, its command line, and the routine ZZFZ
// whose labels the line calls. The labels run in order A1, A2, A3, F1, J and code at a
// label calls only labels after it, so no program recurses:
//
//   ZZFZ ;generated          A2 ... d  ...          F1(p) ...
//    q                        . ...                  q <expr>
//   A1 ...                    . d                   J q
//    q                        .. ...
//                             q
//                            A3(p,r) ...
//                             q
#include "fuzz/mprogram/MProgramGenerator.h"

#include "fuzz/mprogram/ProgramBuilder.h"

#include <algorithm>

namespace oskra::fuzz {

// ---- ProgramBuilder basics ------------------------------------------------------------

ProgramBuilder::ProgramBuilder(const GeneratorOptions& options, std::uint64_t seed)
    : m_options(options), m_state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull)
{
}

// splitmix64: the same numbers for a seed on every platform and library.
std::uint64_t ProgramBuilder::below(std::uint64_t n)
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return n == 0 ? 0 : z % n;
}

const char* ProgramBuilder::pick(std::initializer_list<const char*> items)
{
    return *(items.begin() + below(items.size()));
}

bool ProgramBuilder::allowed(const char* form, unsigned flags) const
{
    if (common() && !(flags & FormCommon))
        return false;
    if ((flags & FormNeedsFile) && m_options.deviceFile.empty())
        return false;
    return !m_options.disabled.count(form);
}

std::string ProgramBuilder::quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string ProgramBuilder::commands(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (out.empty() ? "" : " ") + command();
    return out;
}

std::string ProgramBuilder::newLoopVariable()
{
    return "i" + std::to_string(++m_loops);
}

std::string ProgramBuilder::loopVariable()
{
    return "i" + std::to_string(1 + below(static_cast<std::uint64_t>(m_loops + 1)));
}

std::string ProgramBuilder::callTarget(bool withArgs)
{
    std::vector<Place> after;
    for (Place p : {Place::A1, Place::A2, Place::A3})
        if (p > m_place && (withArgs || p != Place::A3))
            after.push_back(p);
    if (after.empty())
        return {};
    const Place target = after[below(after.size())];
    std::string label = target == Place::A1 ? "A1" : target == Place::A2 ? "A2" : "A3";
    // Inside the routine a label may be named without the routine.
    std::string ref = !inLine() && chance(40) ? label : label + "^ZZFZ";
    if (target == Place::A3) {
        Nest nest(*this);
        ref += "(" + std::string(chance(30) ? ".a" : expr()) + "," + expr() + ")";
    }
    return ref;
}

// ---- the program ------------------------------------------------------------------------

namespace {

// The variables every program starts from: values, and the names the indirection forms
// read.
const char* const setUp[] = {
    "k ^ZZFUZZ,^ZZFUZZB",
    "s a=1,b=\"ab\",c(1)=2,c(2,\"x\")=\"y\",v=\"a\",n=\"c\",g=\"^ZZFUZZ\",p=\"1N.E\","
    "^ZZFUZZ(1)=3,^ZZFUZZ(2,1)=\"z\",^ZZFUZZB(\"a\")=1",
};

std::string labelLine(ProgramBuilder& b, const std::string& label, int most)
{
    const int n = static_cast<int>(b.below(static_cast<std::uint64_t>(most) + 1));
    return n == 0 ? label : label + " " + b.commands(n);
}

std::vector<std::string> routine(ProgramBuilder& b)
{
    std::vector<std::string> lines = {"ZZFZ ;generated", " q"};
    b.setPlace(Place::A1);
    lines.push_back(labelLine(b, "A1", 3));
    lines.push_back(" q");

    b.setPlace(Place::A2);
    lines.push_back(labelLine(b, "A2", 2) + " d  " + b.commands(static_cast<int>(b.below(2))));
    lines.push_back(" . " + b.commands(1 + static_cast<int>(b.below(2))));
    if (b.chance(50)) {
        lines.push_back(" . d  " + b.commands(static_cast<int>(b.below(2))));
        lines.push_back(" .. " + b.commands(1 + static_cast<int>(b.below(2))));
    }
    if (b.chance(50))
        lines.push_back(" . " + b.commands(1));
    lines.push_back(" q");

    b.setPlace(Place::A3);
    lines.push_back(labelLine(b, "A3(p,r)", 3));
    lines.push_back(" q");

    b.setPlace(Place::F1);
    lines.push_back(labelLine(b, "F1(p)", 2));
    lines.push_back(" q " + b.expr());
    lines.push_back("J q");
    return lines;
}

} // namespace

MProgramGenerator::MProgramGenerator(GeneratorOptions options) : m_options(std::move(options)) {}

Program MProgramGenerator::generate(std::uint64_t seed) const
{
    ProgramBuilder b(m_options, seed);
    Program program;
    program.commands.assign(std::begin(setUp), std::end(setUp));
    const int n = 1 + static_cast<int>(b.below(static_cast<std::uint64_t>(m_options.maxCommands)));
    for (int i = 0; i < n; ++i)
        program.commands.push_back(b.command());
    program.routine = routine(b);
    program.forms = b.takeForms();
    return program;
}

std::vector<std::string> MProgramGenerator::formNames()
{
    std::vector<std::string> names = {"pattern indirection"};
    for (const CommandForm& f : commandForms()) {
        names.emplace_back(f.name);
        if (f.flags & FormIndirect)
            names.push_back(std::string(f.name) + "@");
    }
    for (const auto* table : {&expressionForms(), &functionForms(), &glvnForms()})
        for (const ExpressionForm& f : *table)
            names.emplace_back(f.name);
    return names;
}

} // namespace oskra::fuzz
