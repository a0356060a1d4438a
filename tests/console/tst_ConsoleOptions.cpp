// The console's command line and the environment variables that stand in for absent
// options, and the texts of its terminal-input exchange.
#include "console/ConsoleOptions.h"
#include "protocol/ConsoleInput.h"

#include <gtest/gtest.h>

#include <map>

using namespace oskra::console;
using oskra::protocol::ConsoleAnswer;
using oskra::protocol::ConsoleRead;

namespace {

// The map is captured by copy, so the returned function stays usable after the argument is gone. A
// missing name gives nullopt, which keeps it apart from a variable that is set but empty.
EnvironmentLookup environmentOf(std::map<std::string, std::string> values)
{
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

// One command line with its environment and the options expected from it; code is nullopt when no
// -x was given, which differs from an empty command.
struct OptionsCase
{
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string host;
    int port;
    std::string nspace;
    std::string user;
    std::optional<std::string> code;
};

} // namespace

TEST(ConsoleOptions, OptionsEnvironmentAndDefaults)
{
    // An option goes before its variable, and the variable before the default: with "-port 6000"
    // and OSKRA_PORT=1972 the port is 6000. The last row shows that an empty OSKRA_HOST counts as
    // absent.
    const OptionsCase cases[] = {
        {"defaults", {}, {}, "127.0.0.1", 5000, "", "", std::nullopt},
        {"environment",
         {},
         {{"OSKRA_HOST", "db.example"}, {"OSKRA_PORT", "1972"}, {"OSKRA_USER", "ann"}},
         "db.example",
         1972,
         "",
         "ann",
         std::nullopt},
        {"options win",
         {"-host", "10.0.0.5", "-port", "6000", "-user", "bob"},
         {{"OSKRA_HOST", "db.example"}, {"OSKRA_PORT", "1972"}, {"OSKRA_USER", "ann"}},
         "10.0.0.5",
         6000,
         "",
         "bob",
         std::nullopt},
        {"all",
         {"-nspace", "SAMPLES", "-x", "w 1+1,!"},
         {},
         "127.0.0.1",
         5000,
         "SAMPLES",
         "",
         std::string("w 1+1,!")},
        {"empty host variable", {}, {{"OSKRA_HOST", ""}}, "127.0.0.1", 5000, "", "", std::nullopt},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedArguments parsed = parseConsoleArguments(c.args, environmentOf(c.environment));
        // Has to be a fatal check, as the lines below dereference the options.
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->host, c.host);
        EXPECT_EQ(parsed.options->port, c.port);
        EXPECT_EQ(parsed.options->nspace, c.nspace);
        EXPECT_EQ(parsed.options->user, c.user);
        EXPECT_EQ(parsed.options->code, c.code);
    }
}

TEST(ConsoleOptions, BadArgumentsAreRefusedWithTheReason)
{
    // Ports outside 1 to 65535 and numbers with trailing characters are refused as a whole; "50x"
    // is not read as 50. A password has no option, and the message names only the option, not the
    // value behind it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-port", "0"}, "not a port number: 0"},
        {{"-port", "70000"}, "not a port number: 70000"},
        {{"-port", "50x"}, "not a port number: 50x"},
        {{"-x"}, "option -x needs a value"},
        {{"-password", "secret"}, "unknown option -password"},
        {{"extra"}, "unknown option extra"},
    };
    for (const auto& [args, error] : cases) {
        ParsedArguments parsed = parseConsoleArguments(args, environmentOf({}));
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, error);
    }
    // The port from the environment passes the same check and gives the same text as the option.
    ParsedArguments fromEnvironment =
        parseConsoleArguments({}, environmentOf({{"OSKRA_PORT", "x"}}));
    EXPECT_EQ(fromEnvironment.error, "not a port number: x");
}

TEST(ConsoleOptions, ReadSpecAndAnswerTextsRoundTripAndRejectGarbage)
{
    // The fields are the kind, the character count and the time limit in milliseconds.
    ConsoleRead chars{ConsoleRead::Kind::Chars, 3, 1500};
    EXPECT_EQ(oskra::protocol::encodeConsoleRead(chars), "N:3:1500");
    auto back = oskra::protocol::decodeConsoleRead("N:3:1500");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, ConsoleRead::Kind::Chars);
    EXPECT_EQ(back->count, 3);
    EXPECT_EQ(back->timeoutMs, 1500);
    // A default read takes a line and waits without limit, written as -1. No other negative limit
    // is accepted, so "L:0:-2" is among the refused texts below.
    EXPECT_EQ(oskra::protocol::encodeConsoleRead({}), "L:0:-1");
    for (const char* bad : {"", "L", "L:0", "X:0:-1", "L:0:-2", "L:-1:0", "L:0:5x", "L:a:1"})
        EXPECT_FALSE(oskra::protocol::decodeConsoleRead(bad)) << bad;

    // The first character tells how the read ended, 0 for timed out and 1 for complete; what
    // follows is the text as typed, so a timed-out read keeps its "ab".
    EXPECT_EQ(oskra::protocol::encodeConsoleAnswer({ConsoleAnswer::End::TimedOut, "ab"}), "0ab");
    // The explicit length keeps the NUL inside the answer: of four bytes, one is the end mark and
    // three are text.
    auto answer = oskra::protocol::decodeConsoleAnswer(std::string("1a\0b", 4));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->end, ConsoleAnswer::End::Complete);
    EXPECT_EQ(answer->text, std::string("a\0b", 3));
    // An answer without a valid end mark is refused, the empty one included.
    EXPECT_FALSE(oskra::protocol::decodeConsoleAnswer(""));
    EXPECT_FALSE(oskra::protocol::decodeConsoleAnswer("xabc"));
}
