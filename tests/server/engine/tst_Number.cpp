// M numeric semantics: reading strings as numbers, canonic forms, the arithmetic
// operators (integer division, modulo by the sign of the divisor, powers) and the
// 18-digit precision, through Number.h and through the evaluator.
#include "EngineFixture.h"

#include "server/engine/internal/Number.h"

namespace oskra::server::test {

namespace {

struct Case
{
    const char* input;
    const char* expected;
};

} // namespace

TEST(Number, CanonicFormOfStrings)
{
    const Case cases[] = {
        {"1.50", "1.5"},   {".5", ".5"},
        {"0.5", ".5"},     {"-0", "0"},
        {"1E3", "1000"},   {"1e3", "1"},
        {"-.5000", "-.5"}, {"abc", "0"},
        {"12abc", "12"},   {"--3", "3"},
        {"+-+2", "-2"},    {"007", "7"},
        {"", "0"},         {"1.", "1"},
        {".", "0"},        {"2E-3", ".002"},
        {"1E", "1"},       {"-1.0E2x", "-100"},
        {" 5", "0"},       {"123456789012345678", "123456789012345678"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canonic(c.input), c.expected) << c.input;
}

TEST(Number, TruthOfStrings)
{
    EXPECT_TRUE(isTrue("1"));
    EXPECT_TRUE(isTrue("0.1"));
    EXPECT_TRUE(isTrue("-1abc"));
    EXPECT_FALSE(isTrue("0"));
    EXPECT_FALSE(isTrue("abc"));
    EXPECT_FALSE(isTrue(""));
    EXPECT_FALSE(isTrue("-0.0"));
}

TEST(Number, LargeAndSmallMagnitudesAreWrittenWithoutExponent)
{
    EXPECT_EQ(numberToString(1e20L), "100000000000000000000");
    EXPECT_EQ(numberToString(1.5e-10L), ".00000000015");
    EXPECT_THROW(numberToString(toNumber("1E400")), MError);
}

class Arithmetic : public EngineTest
{
};

TEST_F(Arithmetic, OperatorsFollowMSemantics)
{
    const Case cases[] = {
        {"1+2*3", "9"}, // strictly left to right
        {"1/3", ".333333333333333333"},
        {".1+.2", ".3"},
        {"10/4", "2.5"},
        {"-7\\2", "-3"},
        {"7\\-2", "-3"},
        {"7.9\\1", "7"},
        {"-7#3", "2"},
        {"7#-3", "-2"},
        {"-7#-3", "-1"},
        {"5.5#2", "1.5"},
        {"2**10", "1024"},
        {"2**-1", ".5"},
        {"4**.5", "2"},
        {"0**0", "1"},
        {"123456789012345678*10", "1234567890123456780"},
        {"999999999999999999+1", "1000000000000000000"},
        {"-\"3x\"", "-3"},
        {"+\"\"", "0"},
        {"'\"\"", "1"},
        {"5_\"x\"", "5x"},
        {"1.0=1", "1"}, // a numeric literal is canonic: 1.0 is "1"
        {"\"1.0\"=1", "0"},
        {"+\"1.0\"=1", "1"},
        {"2>10", "0"},
        {"\"10\"]\"9\"", "0"},
        {"\"10\"]]\"9\"", "1"},
        {"\"a\"]]\"10\"", "1"},
        {"\"abc\"[\"\"", "1"},
        {"3'<2", "1"},
        {"\"a\"'=\"b\"", "1"},
        {"1&0", "0"},
        {"0!\"2x\"", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.input), c.expected) << c.input;
}

TEST_F(Arithmetic, DivisionByZeroIsAnError)
{
    EXPECT_EQ(errorOf("w 1/0"), "<DIVIDE>");
    EXPECT_EQ(errorOf("w 1\\0"), "<DIVIDE>");
    EXPECT_EQ(errorOf("w 1#0"), "<DIVIDE>");
    EXPECT_EQ(errorOf("w 0**-1"), "<DIVIDE>");
}

} // namespace oskra::server::test
