// Commands, functions and special variables the engine does not know: a line that uses
// one parses, so the rest of its routine runs; running it raises an error that names it.
// Malformed text stays a syntax error.
#include "EngineFixture.h"

namespace oskra::server::test {

namespace {

class UnknownNames : public EngineTest
{
};

} // namespace

TEST_F(UnknownNames, FailWhenRun)
{
    storeRoutine("EX", {"EX ;", "ok w \"ok\" q", "cmd zfoo:1 a,\"b c\",(1,2) w \"not\" q",
                        "fn w $zfoo(1,,2) q", "sv w $zbar q", "setsv s $zbar=1 q",
                        "after w \"after\" q", "skipped zfoo:0  w \"run\" q"});
    struct Case
    {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"d cmd^EX", "<COMMAND>cmd^EX *zfoo"},   {"d fn^EX", "<FUNCTION>fn^EX *$ZFOO"},
        {"d sv^EX", "<SVNOTFOUND>sv^EX *$ZBAR"}, {"d setsv^EX", "<SVNOTFOUND>setsv^EX *$ZBAR"},
        {"zwibble", "<COMMAND> *zwibble"},       {"w 1 xyzzy 2 w 3", "<COMMAND> *xyzzy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.line), c.error) << c.line;
    EXPECT_EQ(run("d ok^EX,after^EX"), "okafter");
    EXPECT_EQ(run("d skipped^EX"), "run"); // a false post-condition skips it
    job->execute("s $ec=\"\"");
}

TEST_F(UnknownNames, MalformedLinesStaySyntaxErrors)
{
    storeRoutine("EY",
                 {"EY ;", "a zfoo (1", "b zfoo \"x", "c w $zfoo(1", "d s x=(1", "e w \"e\" q"});
    for (const char* label : {"a", "b", "c", "d"})
        EXPECT_EQ(errorOf(std::string("d ") + label + "^EY"),
                  std::string("<SYNTAX>") + label + "^EY")
            << label;
    EXPECT_EQ(run("d e^EY"), "e");
    EXPECT_EQ(errorOf("zfoo )"), "<SYNTAX>");
    job->execute("s $ec=\"\"");
}

} // namespace oskra::server::test
