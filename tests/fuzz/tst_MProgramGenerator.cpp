// The random-M generator: the same program for the same seed, every table entry reachable
// (the indirect forms of READ and the device commands among them), lines and routines the
// engine's parser accepts whole, and the dialect and form filters obeyed.
#include "fuzz/mprogram/MProgramGenerator.h"
#include "server/engine/Engine.h"
#include "server/engine/internal/Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace oskra::fuzz;

namespace {

// Tests that need wide coverage walk seeds 1 to 3000. A smaller number can leave a rare form
// unseen and fail the reachability test with the generator unchanged.
constexpr std::uint64_t Seeds = 3000;

// Names a device file so that the forms needing one can be generated. The programs here are
// generated and parsed, not run.
GeneratorOptions fullOptions()
{
    GeneratorOptions options;
    options.deviceFile = "/tmp/zzfuzz-device.txt";
    return options;
}

// Compares whole names: a program that lists just "READ@" does not count as using "READ".
bool uses(const Program& p, const std::string& form)
{
    return std::find(p.forms.begin(), p.forms.end(), form) != p.forms.end();
}

// A READ command, postconditional or not, whose argument is @z or @c(9).
bool readsThroughIndirection(const std::string& text)
{
    // An r is taken as a command only at the start of the text or after a space or newline, which
    // skips the r inside a longer word.
    for (std::size_t at = text.find('r'); at != std::string::npos; at = text.find('r', at + 1)) {
        if (at > 0 && text[at - 1] != ' ' && text[at - 1] != '\n')
            continue;
        // A postcondition is stepped over up to the next space: in "r:x=1 @z" next moves from the
        // colon to the space before @z, where the comparison matches. If no space follows, next is
        // npos, and comparing from there would throw std::out_of_range.
        std::size_t next = at + 1;
        if (next < text.size() && text[next] == ':')
            next = text.find(' ', next);
        if (next == std::string::npos)
            continue;
        if (text.compare(next, 3, " @z") == 0 || text.compare(next, 6, " @c(9)") == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(MProgramGenerator, TheSameSeedGivesTheSameProgram)
{
    // The second generator shows that the result depends on options and seed alone; calling the
    // first one again shows that no state is carried between calls.
    const MProgramGenerator a(fullOptions()), b(fullOptions());
    std::set<std::string> distinct;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        const Program p = a.generate(seed);
        EXPECT_EQ(p.text(), b.generate(seed).text()) << seed;
        EXPECT_EQ(p.text(), a.generate(seed).text()) << seed;
        distinct.insert(p.text());
    }
    // Guards against a generator that ignores its seed, which would pass the equality checks
    // above.
    EXPECT_EQ(distinct.size(), 200u);
}

TEST(MProgramGenerator, EveryFormOfTheTablesIsReached)
{
    const MProgramGenerator generator(fullOptions());
    std::map<std::string, int> seen;
    for (std::uint64_t seed = 1; seed <= Seeds; ++seed)
        for (const std::string& form : generator.generate(seed).forms)
            ++seen[form];
    // Indexing the map with a name that was not counted inserts a zero, so a missing form fails
    // the check by name.
    for (const std::string& form : MProgramGenerator::formNames())
        EXPECT_GT(seen[form], 0) << "never generated: " << form;
}

TEST(MProgramGenerator, ReadThroughArgumentIndirectionIsWritten)
{
    const MProgramGenerator generator(fullOptions());
    int found = 0;
    for (std::uint64_t seed = 1; seed <= Seeds; ++seed) {
        const Program p = generator.generate(seed);
        if (uses(p, "READ@")) {
            ++found;
            EXPECT_TRUE(readsThroughIndirection(p.text())) << p.text();
        }
    }
    // Without this floor the loop would also pass if READ@ hardly came up or did not come up at
    // all.
    EXPECT_GT(found, 10);
}

TEST(MProgramGenerator, LinesAndRoutinesParse)
{
    using oskra::server::Parser;
    // FOR and TSTART have no argument indirection in the language; those forms are left out.
    GeneratorOptions options = fullOptions();
    options.disabled = {"FOR@", "TSTART with names@"};
    const MProgramGenerator generator(options);
    for (std::uint64_t seed = 1; seed <= Seeds; ++seed) {
        const Program p = generator.generate(seed);
        // Declared outside the try so that the handler can still print the position after
        // parseLine has thrown.
        std::size_t at = 0;
        try {
            Parser::parseLine(p.line(), false, &at);
        } catch (const oskra::server::MError& e) {
            // A non-fatal failure, so the remaining seeds are still tried and one run shows every
            // line the parser refuses.
            ADD_FAILURE() << "seed " << seed << ": " << e.text() << " at " << at << "\n"
                          << p.line();
        }
        std::vector<oskra::server::LineProblem> problems;
        Parser::parseRoutine("ZZFZ", p.routine, &problems);
        // Routine problems arrive in a list, not as an exception. Their line number counts from
        // zero, which suits the index into the routine; the message adds one for the reader.
        for (const auto& problem : problems)
            ADD_FAILURE() << "seed " << seed << ", routine line " << problem.line + 1 << ": "
                          << problem.message << "\n"
                          << p.routine[problem.line];
    }
}

TEST(MProgramGenerator, TheCommonDialectAndTheFilterLeaveFormsOut)
{
    GeneratorOptions options = fullOptions();
    options.dialect = Dialect::Common;
    options.disabled = {"XECUTE", "READ@"};
    const MProgramGenerator common(options);
    // XECUTE and READ@ are named in the disabled list; the other forms must be kept out by the
    // dialect alone.
    const char* outside[] = {"READ",
                             "JOB",
                             "OPEN",
                             "SET $ZTRAP",
                             "$RANDOM",
                             "$LIST",
                             "self-naming indirection",
                             "READ@",
                             "system variable",
                             "XECUTE",
                             "FOR@",
                             "TSTART with names@"};
    for (std::uint64_t seed = 1; seed <= Seeds; ++seed) {
        const Program p = common.generate(seed);
        for (const char* form : outside)
            EXPECT_FALSE(uses(p, form)) << seed << ": " << form;
    }

    // The device file is left unset here, so no program may contain the |FILE| marker.
    GeneratorOptions noFile;
    const MProgramGenerator withoutFile(noFile);
    for (std::uint64_t seed = 1; seed <= Seeds; ++seed)
        EXPECT_EQ(withoutFile.generate(seed).text().find("|FILE|"), std::string::npos);
}

TEST(MProgramGenerator, ProgramTextReadsBack)
{
    // Comparing line and routine separately shows that the border between the command line and the
    // routine survives the trip through text.
    const Program p = MProgramGenerator(fullOptions()).generate(7);
    const Program back = Program::fromText(p.text());
    EXPECT_EQ(back.line(), p.line());
    EXPECT_EQ(back.routine, p.routine);
    // CR LF endings are accepted: the first line becomes the command line and the rest the
    // routine, with the leading space of " q" kept, since in M it separates the label field from
    // the commands.
    EXPECT_EQ(Program::fromText("w 1\r\nZZFZ ;\r\n q\r\n").routine,
              (std::vector<std::string>{"ZZFZ ;", " q"}));
}
