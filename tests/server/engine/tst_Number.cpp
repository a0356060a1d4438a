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

// Results of the reference M implementation: each operation keeps 18 significant digits
// and cuts the rest, so errors do not round away (1/3*3 is not 1). These hold where the
// reference is not installed; the differential test compares more.
TEST(Number, EighteenDigitsAreCutNotRounded)
{
    struct Op
    {
        std::string (*fn)(std::string_view, std::string_view);
        const char *a, *b, *expected;
    };
    const Op cases[] = {
        {divide, "2", "3", ".666666666666666666"},
        {divide, "-2", "3", "-.666666666666666666"},
        {divide, "1E-20", "3", ".00000000000000000000333333333333333333"},
        {multiply, ".333333333333333333", "3", ".999999999999999999"},
        {subtract, "2.33333333333333333", "2", ".33333333333333333"},
        {add, "1.33333333333333333", ".1", "1.43333333333333333"},
        {add, "1", "-.000000000000000001", "1"}, // below the larger operand's 18 digits
        {add, ".1", ".2", ".3"},
        {subtract, ".3", ".3", "0"},
        {multiply, "123456789012", "987654321012", "121932631125968602000000"},
        {multiply, "-1.5", "1.5", "-2.25"},
        {divide, "12345678901234567890", "7", "1763668414462081110"},
        {add, "999999999999999999", "1", "1000000000000000000"},
        {add, "99999999999999999.9", "1", "100000000000000000"},
        {divide, "0", "-7", "0"},
    };
    for (const Op& c : cases)
        EXPECT_EQ(c.fn(c.a, c.b), c.expected) << c.a << " " << c.b;
    EXPECT_EQ(canonic("123456789012345678901"), "123456789012345678000");
    EXPECT_EQ(canonic("5.123456789012345678999"), "5.12345678901234567");
    EXPECT_EQ(canonic("-0.000"), "0");
    EXPECT_THROW(divide("1.5", "0.0"), MError);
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
        // a literal right operand that is no plain integer
        {"7+\"2abc\"", "9"},
        {"3*1.5", "4.5"},
        {"10\\\"4x\"", "2"},
        {"5-\"\"", "5"},
        {"1+1E3", "1001"},
        {"1+99999999999999999999", "99999999999999999900"}, // 18 digits kept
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
