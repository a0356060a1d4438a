// M text must end in an M error at worst, never take the job's thread (and with it the
// server) down. Three ways it once could: argument indirection reaching a command whose
// handler never expected it ("s l=""x"" r @l"), indirection that names itself and
// recurses without a frame ("s a=""@a"" w @a"), and trees so deep that parsing or
// evaluating them spends the machine stack ("w 1+1+...+1", ten thousand levels). Each is
// tested through every command or form that reaches it, not one example.
#include "EngineFixture.h"

#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/TreeDepth.h"

#include <set>

namespace oskra::server::test {

namespace {

// A command's argument written out, and what the line writes after it, so that the
// direct form and "s a=<argument> <command> @a" can be compared.
struct ArgumentCase
{
    const char* command;
    const char* setup;    // run before, in the same request
    const char* argument; // the command's argument as written
    const char* after;    // run after, in the same request
};

// Every command of the table that takes arguments. A command added to the engine without
// a row here fails AllCommandsAreCovered: its handler must face "@x" like the others.
const ArgumentCase argumentCases[] = {
    {"CLOSE", "", "\"NOSUCH\"", " w \"closed\""},
    {"DO", "", "sub^ZZIND", ""},
    {"FOR", "", "i=1:1:3", " w i"}, // no argument indirection: both forms are compared below
    {"GOTO", "", "sub^ZZIND", ""},
    {"HALT", "", "0", " w \"on\""}, // "h 0" is HANG
    {"HANG", "", "0", " w \"on\""},
    {"IF", "", "1", " w \"T\""},
    {"JOB", "", "sub^ZZIND", " w $t"},
    {"KILL", "s x=1,y=2 ", "x", " w $d(x),$d(y)"},
    {"LOCK", "", "+^ZZLK:0", " w $t"},
    {"MERGE", "s x(1)=5,x(2)=6 ", "y=x", " w y(1),y(2)"},
    {"NEW", "s x=1 ", "x", " w $d(x)"},
    {"OPEN", "", "\"NOSUCH\":\"\":0", " w $t"},
    {"QUIT", "", "1", ""},
    {"READ", "", "x:0", " w $d(x)"},
    {"SET", "", "x=1,y=2", " w x,y"},
    {"TROLLBACK", "tstart  ", "0", " w $tl"},
    {"TSTART", "", "()", " w $tl tc"},
    {"USE", "", "0", " w \"used\""},
    {"WRITE", "", "\"w\",1", ""},
    {"XECUTE", "", "\"w 5\"", ""},
    {"ZNSPACE", "", "\"USER\"", " w \"zn\""},
    {"ZWRITE", "s x=3 ", "x", ""},
};

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

class StackSafety : public EngineTest
{
protected:
    void SetUp() override { storeRoutine("ZZIND", {"ZZIND ;", "sub w \"in sub\" q"}); }

    // What a line writes, or its error after what it wrote.
    std::string outcome(const std::string& line)
    {
        device.text.clear();
        job->execute("k  l  tro:$tl");
        std::string error = errorOf(line);
        return device.text + (error.empty() ? "" : " !" + error);
    }
};

} // namespace

TEST_F(StackSafety, AllCommandsAreCovered)
{
    std::set<std::string> covered;
    for (const ArgumentCase& c : argumentCases)
        covered.insert(c.command);
    for (const CommandDef& def : commandTable()) {
        if (def.syntax == ArgSyntax::None || def.name == std::string(unknownCommandName))
            continue;
        EXPECT_TRUE(covered.count(def.name)) << def.name << " has no argument-indirection case";
    }
}

// "CMD @a" with a holding the argument does what "CMD argument" does, for every command
// (FOR has no argument indirection: "f @a" is a syntax error, "f @a=1:1:3" is not).
TEST_F(StackSafety, ArgumentIndirectionDoesWhatTheArgumentDoes)
{
    for (const ArgumentCase& c : argumentCases) {
        const std::string command = c.command;
        const std::string space = *c.argument ? " " : "  ";
        const std::string direct =
            std::string(c.setup) + command + space + c.argument + std::string(c.after);
        const std::string indirect = std::string(c.setup) + "s a=" + quoted(c.argument) + " " +
                                     command + " @a" + std::string(c.after);
        const std::string expected = outcome(direct);
        if (command == "FOR") {
            EXPECT_EQ(outcome(indirect), " !<SYNTAX>") << indirect;
            EXPECT_EQ(outcome("s a=\"i\" f @a=1:1:3 w i"), expected);
            continue;
        }
        EXPECT_EQ(outcome(indirect), expected) << indirect;
        // Inside a list of arguments and one level further in.
        if (*c.argument && command != "QUIT" && command != "GOTO") {
            const std::string twice = std::string(c.setup) + "s b=" + quoted(c.argument) +
                                      ",a=\"@b\" " + command + " @a" + std::string(c.after);
            EXPECT_EQ(outcome(twice), expected) << twice;
        }
    }
}

// The forms of READ's argument, each given indirectly: a prompt and a target, a count, a
// character, a format.
TEST_F(StackSafety, ReadTakesEveryArgumentFormIndirectly)
{
    for (const char* argument : {"\"prompt\",x:0", "x#3:0", "*x:0", "!,x:0"})
        EXPECT_EQ(outcome("s a=" + quoted(argument) + " r @a"),
                  outcome(std::string("r ") + argument))
            << argument;
}

// Indirection that names itself, directly or through another name, in every place that
// evaluates indirection: each ends in <FRAMESTACK>, and the job runs on.
TEST_F(StackSafety, IndirectionThatNamesItselfEndsInAnError)
{
    const char* lines[] = {
        "s a=\"@a\" w @a",         "s a=\"@b\",b=\"@a\" s y=@a",
        "s a=\"@a\" s @a=1",       "s a=\"@a\" d @a",
        "s a=\"@a\" k @a",         "s a=\"@a\" w $g(@a)",
        "s a=\"@a@(1)\" w $d(@a)", "s a=\"@a\" g @a",
        "s a=\"@a\" r @a",         "s a=\"@a\" o @a",
        "s a=\"@a\" n @a",         "s a=\"@a\" m @a=x",
        "s a=\"@a\" l +@a:0",      "s a=\"@a\" x \"w @a\"",
        "s a=\"@a\" w $o(@a)",     "s a=\"@a\" w $q(@a)",
        "s a=\"@a\" zw @a",        "s a=\"@a\" j @a",
        "s a=\"@a\" i @a",         "s a=\"@a\" w $na(@a)",
    };
    for (const char* line : lines) {
        EXPECT_EQ(errorOf(line).rfind("<FRAMESTACK>", 0), 0u) << line;
        EXPECT_EQ(run("w 6*7"), "42") << "after " << line;
    }
}

// Trees deeper than evaluating them may be are refused when the text is parsed, whatever
// kind of node makes them deep; a tree just within the bound runs.
TEST_F(StackSafety, TreesTooDeepAreRefusedWhenParsed)
{
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::size_t deep = 10000;
    const std::string lines[] = {
        "w " + repeat("(", deep) + "1" + repeat(")", deep),
        "w 1" + repeat("+1", deep),
        "w " + repeat("-", deep) + "1",
        "w " + repeat("$l(", deep) + "1" + repeat(")", deep),
        "s x=1 w x" + repeat("=x", deep),
        "s x(" + repeat("x(", deep) + "1" + repeat(")", deep) + ")=1",
        "s x=\"" + repeat("(", deep) + "1" + repeat(")", deep) + "\" w @x",
        "x \"w " + repeat("-", deep) + "1\"",
        "d " + repeat("@", deep) + "x",
    };
    for (const std::string& line : lines) {
        EXPECT_EQ(errorOf(line).rfind("<SYNTAX>", 0), 0u) << line.substr(0, 40);
        EXPECT_EQ(run("w 6*7"), "42");
    }
    const std::size_t within = maxTreeDepth - 2;
    EXPECT_EQ(run("w 0" + repeat("+1", within)), std::to_string(within));
    EXPECT_EQ(run("w " + repeat("-", within) + "1"), "1");
}

// With the frame count lifted, M recursion runs until the machine stack is nearly spent;
// a deep expression evaluated there must end in <FRAMESTACK>, not overflow the stack.
TEST_F(StackSafety, DeepExpressionsAtTheBottomOfTheStackEndInAnError)
{
    engine.setFrameLimit(10'000'000);
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::size_t n = maxTreeDepth - 5;
    const std::string expressions[] = {
        repeat("-", n) + "1",
        "1" + repeat("+1", n),
        repeat("$l(", n) + "1" + repeat(")", n),
        repeat("$e(", n) + "1" + repeat(")", n),
        "0" + repeat("_1", n),
        "1" + repeat("=1", n),
    };
    for (const std::string& e : expressions) {
        std::string body = "s d=$g(d)+1,y=" + e + " x x";
        std::string doubled;
        for (char c : body)
            doubled += c == '"' ? std::string("\"\"") : std::string(1, c);
        EXPECT_EQ(errorOf("k  s x=\"" + doubled + "\" x x").rfind("<FRAMESTACK>", 0), 0u)
            << e.substr(0, 20);
        EXPECT_EQ(run("w 6*7"), "42");
    }
}

} // namespace oskra::server::test
