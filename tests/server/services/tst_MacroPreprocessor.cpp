// The macro preprocessor: MAC text to INT text (definitions, arguments, joining,
// continuation, conditionals, includes), the condition evaluator, the faults with the file
// and line they name, the limits that keep recursive macros and includes from hanging, and
// $$COMP^%MPP run through an engine job (stored INT routine, error lines as the editor's Go
// to Line reads them).
#include "server/engine/Engine.h"
#include "server/engine/MemoryGlobalStore.h"
#include "server/services/MacroCondition.h"
#include "server/services/MacroExpander.h"
#include "server/services/MacroPreprocessor.h"
#include "server/services/Services.h"

#include <gtest/gtest.h>

#include <map>

using namespace oskra::server;

namespace {

using Lines = std::vector<std::string>;

// Include files held in memory, keyed by the name as it stands after #include, without the INC
// extension.
struct Includes
{
    std::map<std::string, Lines> files;

    IncludeResolver resolver() const
    {
        // The lambda captures this, so the Includes object must outlive every use of the resolver.
        // In preprocess it does, because even the default argument lives until the call has
        // returned.
        return [this](const std::string& name) -> std::optional<Lines> {
            auto it = files.find(name);
            // nullopt means there is no such file, which the preprocessor turns into its "does not
            // exist" fault; an empty Lines would be an include that exists but has no lines.
            if (it == files.end())
                return std::nullopt;
            return it->second;
        };
    }
};

// Runs the source under the name DEMO, which is why the faults expected further down name DEMO or
// DEMO.MAC.
MacroResult preprocess(const Lines& mac, const Includes& includes = {})
{
    return MacroPreprocessor(includes.resolver()).run("DEMO", mac);
}

// One fault per line, and an empty string when there are none. Comparing this text with "" instead
// of checking a count makes a failing test print the faults themselves.
std::string joined(const std::vector<MacroError>& errors)
{
    std::string all;
    for (const MacroError& e : errors)
        all += e.text() + "\n";
    return all;
}

// ---------------------------------------------------------------- MAC text to INT text

struct TranslationCase
{
    // A label for the reader of the table; the test names are built from the row index.
    const char* what;
    Lines mac;
    Lines expected;
};

// In every row the result has as many lines as the source: a directive, a continued line or a
// skipped line leaves an empty one, so an INT line number is also the MAC line number. Bodies are
// expanded at the point of use and not at the definition, so A defined as $$$B+1 before B exists
// still gives 2+1.
const TranslationCase kTranslations[] = {
    {"plain define", {"#define AA 789", " write $$$AA"}, {"", " write 789"}},
    {"indented directive, any case", {"  #DEFINE AA 1", " w $$$AA"}, {"", " w 1"}},
    {"parameters and a quoted comma",
     {"#define SUM(a,b) a+b", " s x=$$$SUM(1,$p(y,\",\",2))"},
     {"", " s x=1+$p(y,\",\",2)"}},
    {"nested reference as an argument",
     {"#define SUM(a, b) a+b", " w $$$SUM($$$SUM(1,2), 3)"},
     {"", " w 1+2+3"}},
    {"one argument with commas",
     {"#def1arg LIST(x) $lb(x)", " s l=$$$LIST(1,2,3)"},
     {"", " s l=$lb(1,2,3)"}},
    {"macro defined after the one using it",
     {"#define A $$$B+1", "#define B 2", " w $$$A"},
     {"", "", " w 2+1"}},
    {"literals and comments are left alone",
     {"#define AA 7", " w \"$$$AA\",$$$AA ; $$$NOTDEFINED"},
     {"", " w \"$$$AA\",7 ; $$$NOTDEFINED"}},
    {"parameter names inside a literal stay",
     {"#define Q(x) \"x=\"_x", " w $$$Q(5)"},
     {"", " w \"x=\"_5"}},
    {"a macro without parameters leaves a parenthesis",
     {"#define GLO ^Data", " s $$$GLO(1)=2"},
     {"", " s ^Data(1)=2"}},
    {"empty parameter list", {"#define NOW() $h", " w $$$NOW()"}, {"", " w $h"}},
    {"joining",
     {"#define V(n) var ## n", "#define W(n) w##n", " s $$$V(2)=$$$W(x)"},
     {"", "", " s var2=wx"}},
    {"##class is not a join",
     {"#define NEW(c) ##class(c).%New()", " s o=$$$NEW(Foo)"},
     {"", " s o=##class(Foo).%New()"}},
    {"M text opening with ## is not a directive", {"##class(X).Y()"}, {"##class(X).Y()"}},
    {"continuation keeps the blank before ##",
     {"#define TWO s a=1 ##", "     s b=2", " $$$TWO"},
     {"", "", " s a=1 s b=2"}},
    {"continuation inside an argument list",
     {"#define PICK $s(a:1,##", "   1:2)", " w $$$PICK"},
     {"", "", " w $s(a:1,1:2)"}},
    {"undef",
     {"#define A 1", "#undef A", "#ifdef A", " w 1", "#else", " w 2", "#endif"},
     {"", "", "", "", "", " w 2", ""}},
    {"redefinition replaces",
     {"#define A 1", " w $$$A", "#define A 2", " w $$$A"},
     {"", " w 1", "", " w 2"}},
    {"empty line stays empty", {"X ;", "", " q"}, {"X ;", "", " q"}},
};

class Translation : public ::testing::TestWithParam<TranslationCase>
{
};

TEST_P(Translation, GivesTheIntLines)
{
    MacroResult r = preprocess(GetParam().mac);
    // Faults are compared first, so that a wrong translation is reported together with its cause.
    EXPECT_EQ(joined(r.errors), "");
    EXPECT_EQ(r.lines, GetParam().expected);
}

// Test names may hold only letters, digits and underscores, so the index is used and not the free
// text of the row. Inserting a row in the middle renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(MacroPreprocessor, Translation, ::testing::ValuesIn(kTranslations),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// ---------------------------------------------------------------- conditionals

TEST(MacroConditionals, ChooseOneBranchAndKeepLineNumbers)
{
    // With V=3 the first #if is taken, so neither #elseif nor #else below it may add a line. In
    // the block at 15 the inner #if is not evaluated but must still be counted: its #endif on 18
    // closes the inner level, so that the #elseif on 19 belongs to the "#if 0" and is taken.
    const Lines mac = {
        "#define V 3",     // 1
        "#if $$$V>2",      // 2
        " w \"big\"",      // 3
        "#if $$$V=3",      // 4  nested, taken
        " w \"three\"",    // 5
        "#endif",          // 6
        "#elseif $$$V=2",  // 7
        " w \"two\"",      // 8
        "#else",           // 9
        " w \"small\"",    // 10
        "#endif",          // 11
        "#ifndef NOPE",    // 12
        " w \"no NOPE\"",  // 13
        "#endif",          // 14
        "#if 0",           // 15 skipped block: its nested conditions are not evaluated
        "#if garbage((",   // 16
        " w \"never\"",    // 17
        "#endif",          // 18
        "#elseif 1",       // 19
        " w \"elseif\"",   // 20
        "#else",           // 21
        " w \"not else\"", // 22
        "#endif",          // 23
    };
    MacroResult r = preprocess(mac);
    EXPECT_EQ(joined(r.errors), "");
    // Directives and skipped branches stay as empty lines; without them the numbers checked below
    // would shift.
    ASSERT_EQ(r.lines.size(), mac.size());
    Lines code;
    // Puts the line number in front of each line that is not empty, so one comparison covers both
    // which branches were taken and where their code ended up.
    for (std::size_t i = 0; i < r.lines.size(); ++i)
        if (!r.lines[i].empty())
            code.push_back(std::to_string(i + 1) + ":" + r.lines[i]);
    EXPECT_EQ(code,
              (Lines{"3: w \"big\"", "5: w \"three\"", "13: w \"no NOPE\"", "20: w \"elseif\""}));
}

struct ConditionCase
{
    const char* expression;
    std::optional<bool> value; // nullopt: a fault
};

// The rows fix the rules of the evaluator. An apostrophe before an operator negates it, so 2'<1 is
// true because 2<1 is false. With precedence 1+2*3 is 7, while left to right it would be 9 and the
// row would be false. Strings can be compared for equality, and "12" equals 12.0, but a string
// that is not a number faults as an operand of "<" or as the whole condition.
const ConditionCase kConditions[] = {
    {"1", true},
    {"0", false},
    {".5", true},
    {"1<2", true},
    {"2<=1", false},
    {"3'=3", false},
    {"2'<1", true},
    {"1+2*3=7", true}, // usual precedence, not M's left-to-right
    {"(1+2)*3=9", true},
    {"-1<0", true},
    {"'0", true},
    {"1&0", false},
    {"1 && 1", true},
    {"0!1", true},
    {"0 || 0", false},
    {"\"abc\"=\"abc\"", true},
    {"\"abc\"'=\"abd\"", true},
    {"\"12\"=12.0", true},
    {"\"a\"\"b\"=\"a\"\"b\"", true},
    {"FOO", std::nullopt},
    {"\"abc\"", std::nullopt},
    {"\"abc\"<1", std::nullopt},
    {"1/0", std::nullopt},
    {"", std::nullopt},
    {"(1", std::nullopt},
    {"1 2", std::nullopt},
    {"1.2.3", std::nullopt},
    {"$d(x)", std::nullopt},
    {"\"open", std::nullopt},
};

TEST(MacroConditions, EvaluateOrFault)
{
    for (const ConditionCase& c : kConditions) {
        // Adds the expression to any failure inside the loop, which would otherwise not say which
        // row failed.
        SCOPED_TRACE(c.expression);
        // This asks whether a value is expected at all, not whether it is true; a row holding
        // false also takes this branch.
        if (c.value) {
            EXPECT_EQ(evaluateMacroCondition(c.expression), *c.value);
        } else {
            EXPECT_THROW(evaluateMacroCondition(c.expression), MacroFault);
        }
    }
}

// ---------------------------------------------------------------- faults

struct FaultCase
{
    const char* what;
    Lines mac;
    int line;             // of the one expected fault, in DEMO.MAC
    const char* fragment; // a piece of its message
};

const FaultCase kFaults[] = {
    {"undefined macro", {"X ;", " w $$$NOPE"}, 2, "undefined macro $$$NOPE"},
    {"$$$ without a name", {" w $$$+1"}, 1, "name"},
    {"unterminated #if", {"#if 1", " w 1"}, 1, "#if without #endif"},
    {"unterminated #ifdef", {" q", "#ifdef A", "#else"}, 2, "#ifdef without #endif"},
    {"#endif without #if", {" q", "#endif"}, 2, "#endif without #if"},
    {"#else without #if", {"#else"}, 1, "#else without #if"},
    {"second #else", {"#if 1", "#else", "#else", "#endif"}, 3, "after #else"},
    {"#elseif after #else", {"#if 0", "#else", "#elseif 1", "#endif"}, 3, "after #else"},
    {"unknown directive", {" q", " #frobnicate 1"}, 2, "unknown directive #frobnicate"},
    {"condition on an undefined word", {"#if DEBUG", "#endif"}, 1, "DEBUG"},
    {"condition with an undefined macro", {"#if $$$DEBUG", "#endif"}, 1, "$$$DEBUG"},
    {"too many arguments", {"#define SUM(a,b) a+b", " w $$$SUM(1,2,3)"}, 2, "takes 2"},
    {"arguments missing", {"#define SUM(a,b) a+b", " w $$$SUM"}, 2, "needs its arguments"},
    {"unclosed arguments", {"#define SUM(a,b) a+b", " w $$$SUM(1,(2)"}, 2, "missing )"},
    {"#define without a name", {"#define"}, 1, "needs a macro name"},
    {"bad parameter", {"#define F(a,) a"}, 1, "bad parameter"},
    {"#def1arg with two parameters", {"#def1arg F(a,b) a"}, 1, "exactly one parameter"},
    {"continuation on the last line", {" q", "#define A 1 ##"}, 2, "last line"},
    {"macro expanding to itself", {"#define A 1+$$$A", " w $$$A"}, 2, "$$$A expands to itself"},
    {"macros expanding to each other",
     {"#define A $$$B", "#define B $$$C", "#define C $$$A", " w $$$A"},
     4,
     "expands to itself"},
    {"missing include", {"#include NOSUCH"}, 1, "NOSUCH.INC does not exist"},
    {"bad include name", {"#include ../x"}, 1, "bad include name"},
};

class Fault : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(Fault, IsReportedAtItsLine)
{
    MacroResult r = preprocess(GetParam().mac);
    // Exactly one fault also means that no follow-up faults come after the first. It has to be an
    // ASSERT, since the code below reads errors[0].
    ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
    const MacroError& e = r.errors[0];
    EXPECT_EQ(e.file, "DEMO");
    EXPECT_EQ(e.type, MacroSourceType::Mac);
    EXPECT_EQ(e.line, GetParam().line);
    EXPECT_NE(e.message.find(GetParam().fragment), std::string::npos) << e.message;
    EXPECT_FALSE(r.ok());
}

INSTANTIATE_TEST_SUITE_P(MacroPreprocessor, Fault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(MacroFaults, EveryFaultIsReportedAndAFailedConditionTakesNoBranch)
{
    MacroResult r = preprocess({
        " w $$$ONE",      // 1
        "#if NOTANUMBER", // 2
        " w \"if\"",      // 3
        "#else",          // 4
        " w \"else\"",    // 5
        "#endif",         // 6
        " w $$$TWO",      // 7
    });
    EXPECT_EQ(joined(r.errors), "in DEMO.MAC line 1, undefined macro $$$ONE\n"
                                "in DEMO.MAC line 2, cannot evaluate the condition "
                                "\"NOTANUMBER\": unknown name NOTANUMBER\n"
                                "in DEMO.MAC line 7, undefined macro $$$TWO\n");
    EXPECT_EQ(r.lines[2], "");
    EXPECT_EQ(r.lines[4], "");
}

TEST(MacroFaults, MacrosThatDoubleOnEveryLevelStopWithAFault)
{
    // 2^40 references if it were expanded in full; the expansion budget ends it.
    Lines mac = {"#define M0 x"};
    // Each macro refers twice to the one before it: M1 gives xx, M2 gives xxxx, and Mn gives 2^n
    // letters. The nesting is only 41 macros deep and nothing refers to itself, so neither of
    // those rules is what this test is after.
    for (int level = 1; level <= 40; ++level)
        mac.push_back("#define M" + std::to_string(level) + " $$$M" + std::to_string(level - 1) +
                      "$$$M" + std::to_string(level - 1));
    mac.push_back(" w $$$M40");
    MacroResult r = preprocess(mac);
    ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
    // One line for M0, 40 for the loop and then the line using M40 make 42. The fault names the
    // line of use, and the single error shows that the expansion stops there and does not report
    // once per branch.
    EXPECT_EQ(r.errors[0].line, 42);
    EXPECT_NE(r.errors[0].message.find("too large"), std::string::npos);
}

TEST(MacroFaults, LongChainsOfMacrosAreLimited)
{
    // M0 uses M1 uses M2 ...: fine up to the nesting limit, a fault past it.
    auto chain = [](std::size_t length) {
        // Builds a chain of length macros, followed by one line using the first. With length 3, M0
        // gives $$$M1, M1 gives $$$M2 and M2 gives "end". The length must be at least 1.
        Lines mac;
        for (std::size_t i = 0; i + 1 < length; ++i)
            mac.push_back("#define M" + std::to_string(i) + " $$$M" + std::to_string(i + 1));
        mac.push_back("#define M" + std::to_string(length - 1) + " end");
        mac.push_back(" w $$$M0");
        return mac;
    };
    // Exactly kMaxNesting macros must still expand; the second chain is one longer, so the two
    // together pin the limit from both sides.
    MacroResult fits = preprocess(chain(MacroExpander::kMaxNesting));
    EXPECT_EQ(joined(fits.errors), "");
    EXPECT_EQ(fits.lines.back(), " w end");

    MacroResult deep = preprocess(chain(MacroExpander::kMaxNesting + 1));
    ASSERT_EQ(deep.errors.size(), 1u) << joined(deep.errors);
    EXPECT_NE(deep.errors[0].message.find("nested deeper than"), std::string::npos);
}

// ---------------------------------------------------------------- includes

TEST(MacroIncludes, DefinitionsAndCodeComeInPlace)
{
    Includes inc;
    inc.files["DEFS"] = {"#define AA 1", "#define BB(x) x*2", "#ifdef NEVER", " w 0", "#endif"};
    // DEFS is included a second time here, after DEMO has already done so; defining the same
    // macros again replaces them and is no fault. Inside an include that has code, this nested
    // include of definitions leaves no line, while the empty source line below it is kept.
    inc.files["CODE"] = {"#include DEFS", " w $$$AA", "", " w $$$BB(3)"};
    MacroResult r =
        preprocess({"START ;", "#include DEFS", " w $$$BB($$$AA)", "#include CODE", " q"}, inc);
    EXPECT_EQ(joined(r.errors), "");
    // An include of definitions keeps one empty line; one with code gives its code lines.
    EXPECT_EQ(r.lines, (Lines{"START ;", "", " w 1*2", " w 1", "", " w 3*2", " q"}));
}

TEST(MacroIncludes, FaultsNameTheIncludeAndItsLine)
{
    Includes inc;
    inc.files["OUTER"] = {"#define A 1", "#include INNER", " w $$$A"};
    // The #if left open here is closed off at the end of INNER and reported there. It must not
    // reach into OUTER, whose next line comes through without a fault.
    inc.files["INNER"] = {" w 1", " w $$$NOPE", "#if 1"};
    MacroResult r = preprocess({" q", "#include OUTER"}, inc);
    EXPECT_EQ(joined(r.errors), "in INNER.INC line 2, undefined macro $$$NOPE\n"
                                "in INNER.INC line 3, #if without #endif\n");
    EXPECT_EQ(r.errors[0].type, MacroSourceType::Inc);
}

TEST(MacroIncludes, AnIncludeReachingItselfIsAFault)
{
    Includes inc;
    inc.files["A"] = {"#include B"};
    inc.files["B"] = {" w 1", "#include A"};
    MacroResult r = preprocess({"#include A"}, inc);
    // The fault is placed at the directive that closes the circle, in B, and not at the #include
    // in DEMO that started it.
    EXPECT_EQ(joined(r.errors), "in B.INC line 2, include A.INC includes itself\n");
}

TEST(MacroIncludes, NestingDepthIsLimited)
{
    // I0 includes I1 includes I2 ...: a chain longer than the limit.
    Includes inc;
    // Every file in the chain has its own name, so the check for an include reaching itself cannot
    // fire and the depth limit alone has to end it.
    const int chain = MacroPreprocessor::kMaxIncludeDepth + 5;
    for (int i = 0; i < chain; ++i)
        inc.files["I" + std::to_string(i)] = {"#include I" + std::to_string(i + 1)};
    inc.files["I" + std::to_string(chain)] = {" w 1"};
    MacroResult r = preprocess({"#include I0"}, inc);
    ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
    // I0 is at depth 1, so I(kMaxIncludeDepth - 1) is the deepest file still read. The fault
    // belongs to its #include line, the one asking for a level too many.
    EXPECT_EQ(r.errors[0].file, "I" + std::to_string(MacroPreprocessor::kMaxIncludeDepth - 1));
    EXPECT_NE(r.errors[0].message.find("nested deeper than"), std::string::npos);

    // At the limit itself the chain is fine.
    Includes fits;
    // The files are I0 to I(depth - 1), exactly depth of them, and the last holds code instead of
    // another #include.
    const int depth = MacroPreprocessor::kMaxIncludeDepth;
    for (int i = 0; i < depth - 1; ++i)
        fits.files["I" + std::to_string(i)] = {"#include I" + std::to_string(i + 1)};
    fits.files["I" + std::to_string(depth - 1)] = {" w 1"};
    r = preprocess({"#include I0"}, fits);
    EXPECT_EQ(joined(r.errors), "");
    // Only the code line comes out: the chain of #include lines above it adds no empty lines.
    EXPECT_EQ(r.lines, Lines{" w 1"});
}

TEST(MacroNames, RoutineNameRule)
{
    // The last name has 31 characters, the longest allowed; the list below has one of 32. A
    // percent sign is accepted as the first character but not after it.
    for (const char* good : {"A", "%", "%ZU", "abc123", "A234567890123456789012345678901"})
        EXPECT_TRUE(isValidRoutineName(good)) << good;
    for (const char* bad :
         {"", "A%", "A.B", "A B", "../X", "A2345678901234567890123456789012", "\"X"})
        EXPECT_FALSE(isValidRoutineName(bad)) << bad;
}

// ---------------------------------------------------------------- $$COMP^%MPP

class CaptureDevice : public OutputDevice
{
public:
    // Output is appended, so text grows over several calls until a test or compile clears it.
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Runs the routine in a real job. Sources go into the globals rMAC and rINC through storeSource,
// compile calls the preprocessor, and the results are read back from ^ROUTINE and from the
// captured output.
class MppRoutineTest : public ::testing::Test
{
protected:
    MppRoutineTest() : engine(store)
    {
        // The registration comes before the job is created, so the routine is already there for
        // the first call.
        registerMacroPreprocessor(engine);
        JobOptions options;
        options.device = &device;
        job = engine.createJob(options);
    }

    // Stores line i under subscript i, counted from 1, and the number of lines in the node above
    // them: two lines of DEMO set ^rMAC("DEMO",1), ^rMAC("DEMO",2) and ^rMAC("DEMO")=2. An empty
    // line is stored as one blank. Names and globals are put into the reference unquoted, so they
    // must not contain a quote.
    void storeSource(const std::string& global, const std::string& name, const Lines& lines)
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            job->setReference("^" + global + "(\"" + name + "\"," + std::to_string(i + 1) + ")",
                              lines[i].empty() ? " " : lines[i]);
        job->setReference("^" + global + "(\"" + name + "\")", std::to_string(lines.size()));
    }

    // The answer of $$COMP^%MPP(name); its output goes to device.text.
    std::string compile(const std::string& name)
    {
        // Clearing first means that the text holds the output of this call alone.
        device.text.clear();
        return job->evaluate("$$COMP^%MPP(\"" + name + "\")");
    }

    // The lines written, without their CR LF.
    Lines outputLines() const
    {
        Lines lines;
        std::size_t start = 0;
        // For "a\r\nb\r\n" the first end is 1 and start moves to 3, then end is 4 and start moves
        // to 6, the size of the text.
        for (std::size_t end; (end = device.text.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            lines.push_back(device.text.substr(start, end - start));
        // Text after the last CR LF would leave start short of the size. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(start, device.text.size()) << "output not ending with CR LF";
        return lines;
    }

    // The order of these members matters. The engine takes the store in the constructor and the
    // job writes to the device, so both are built before them, and the job is destroyed first.
    MemoryGlobalStore store;
    CaptureDevice device;
    Engine engine;
    std::unique_ptr<Job> job;
};

TEST_F(MppRoutineTest, WritesTheIntRoutineAsTheEditorStoresIt)
{
    storeSource("rINC", "GREET", {"#define HELLO \"Hello, \"", "#define TWICE(x) x_x"});
    storeSource("rMAC", "DEMO",
                {"DEMO ; demo", "#include GREET", "", " w $$$HELLO,$$$TWICE(\"ab\"),!", " q"});
    // The new routine has five lines, so a node 9 that survived would remain as code behind its
    // end. The compile has to clear the old lines before it writes.
    job->setReference("^ROUTINE(\"DEMO\",9)", "stale line of an older version");

    EXPECT_EQ(compile("DEMO"), "1");
    EXPECT_EQ(device.text, "");
    const Lines expected = {"DEMO ; demo", " ", " ", " w \"Hello, \",\"ab\"_\"ab\",!", " q"};
    std::size_t chars = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(job->evaluate("^ROUTINE(\"DEMO\"," + std::to_string(i + 1) + ")"), expected[i]);
        // Adds up the lengths without line ends: 11 + 1 + 1 + 24 + 2 is 39, so the node checked
        // below holds "5,39".
        chars += expected[i].size();
    }
    EXPECT_EQ(job->evaluate("$d(^ROUTINE(\"DEMO\",9))"), "0");
    EXPECT_EQ(job->evaluate("^ROUTINE(\"DEMO\")"),
              std::to_string(expected.size()) + "," + std::to_string(chars));
    const std::string stamp = job->evaluate("^ROUTINE(\"DEMO\",0)");
    // $h: a day count and a second count.
    const std::size_t comma = stamp.find(',');
    // Has to be an ASSERT, because the day count is cut out at this comma.
    ASSERT_NE(comma, std::string::npos) << stamp;
    EXPECT_EQ(stamp.find_first_not_of("0123456789,"), std::string::npos) << stamp;
    // Day 60000 of $h falls in 2005, so a current clock is well above it, while a zero or a
    // swapped pair with a small number is caught.
    EXPECT_GT(std::stol(stamp.substr(0, comma)), 60000) << stamp;

    // The editor's request: cresult is 0 on success.
    job->execute("s cresult='$$COMP^%MPP(\"DEMO\")");
    EXPECT_EQ(job->evaluate("cresult"), "0");

    // Drops what came before, so the text compared below is what the compiled routine itself
    // writes.
    device.text.clear();
    job->execute("d ^DEMO");
    EXPECT_EQ(device.text, "Hello, abab\r\n");
}

TEST_F(MppRoutineTest, TheInstallationsSampleRoutineCompilesAndRuns)
{
    // The MAC routine and include a fresh installation ships with.
    storeSource("rINC", "SHAPESINC", {"#define PI 3.14159265", "#define SQUARE(%x) ((%x)*(%x))"});
    storeSource("rMAC", "SHAPES",
                {"#include SHAPESINC", "SHAPES ; areas of simple shapes", " q",
                 "SQUARE(side) q $$$SQUARE(side)", "CIRCLE(r) q $$$PI*r*r"});
    ASSERT_EQ(compile("SHAPES"), "1") << device.text;
    EXPECT_EQ(job->evaluate("^ROUTINE(\"SHAPES\",4)"), "SQUARE(side) q ((side)*(side))");
    // The argument 1+2 is evaluated before the call, so side is 3 and (3)*(3) gives 9.
    EXPECT_EQ(job->evaluate("$$SQUARE^SHAPES(1+2)"), "9");
    // 3.14159265*2*2 is 12.56637060, and a number is shown without its trailing zero.
    EXPECT_EQ(job->evaluate("$$CIRCLE^SHAPES(2)"), "12.5663706");
}

TEST_F(MppRoutineTest, FaultsGoOutAsErrorLinesAndLeaveTheIntRoutineAlone)
{
    storeSource("rINC", "BADINC", {"#define OK 1", " w $$$MISSING"});
    storeSource("rMAC", "BROKEN", {"BROKEN ;", "#include BADINC", " w $$$NOPE", "#if 1"});
    job->setReference("^ROUTINE(\"BROKEN\",1)", "BROKEN ; the previous version");

    EXPECT_EQ(compile("BROKEN"), "0");
    EXPECT_EQ(job->evaluate("^ROUTINE(\"BROKEN\",1)"), "BROKEN ; the previous version");
    EXPECT_EQ(job->evaluate("$d(^ROUTINE(\"BROKEN\",2))"), "0");

    const Lines lines = outputLines();
    EXPECT_EQ(lines, (Lines{" MACRO ERROR: in BADINC.INC line 2, undefined macro $$$MISSING",
                            " MACRO ERROR: in BROKEN.MAC line 3, undefined macro $$$NOPE",
                            " MACRO ERROR: in BROKEN.MAC line 4, #if without #endif"}));

    // Each line leads back to its file and line by the pieces the editor's Go to Line takes.
    struct Place
    {
        std::string routine, type, line;
    };
    const Place places[] = {{"BADINC", "INC", "2"}, {"BROKEN", "MAC", "3"}, {"BROKEN", "MAC", "4"}};
    ASSERT_EQ(lines.size(), std::size(places));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line is put into a local variable, so the quotes it may contain need no escaping in
        // the expressions below.
        job->setLocal("L", lines[i]);
        EXPECT_EQ(job->evaluate("$p(L,\":\")"), " MACRO ERROR");
        EXPECT_EQ(job->evaluate("$p($p(L,\".\"),\" \",5)"), places[i].routine);
        EXPECT_EQ(job->evaluate("$p($p(L,\" \",5),\".\",2)"), places[i].type);
        EXPECT_EQ(job->evaluate("+$p($p(L,\",\"),\" \",7)"), places[i].line);
    }
}

TEST_F(MppRoutineTest, AMissingOrBadlyNamedRoutineIsAnErrorLine)
{
    EXPECT_EQ(compile("NOSUCH"), "0");
    EXPECT_EQ(outputLines(),
              Lines{" MACRO ERROR: in NOSUCH.MAC line 0, routine NOSUCH.MAC does not exist"});
    EXPECT_EQ(job->evaluate("$d(^ROUTINE(\"NOSUCH\"))"), "0");

    EXPECT_EQ(compile("A,B"), "0");
    // A name that breaks the rule gives one error line and not a second one about a routine that
    // does not exist.
    ASSERT_EQ(outputLines().size(), 1u);
    EXPECT_NE(device.text.find("not a valid routine name"), std::string::npos);
}

} // namespace
