// Tests of LineMatcher: one table of line, pattern and options against the expected answer
// for plain text, letter case, whole words and regular expressions; the patterns it refuses;
// and the request flags that carry the options to the server.
#include "mvalue/LineMatcher.h"

#include <gtest/gtest.h>

#include <string>

using namespace oskra::mvalue;

namespace {

struct LineCase
{
    const char* line;
    const char* pattern;
    const char* flags; // "c" case, "w" whole words, "r" regular expression
    bool matches;
};

class LineMatcherTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(LineMatcherTest, Matches)
{
    const LineCase& c = GetParam();
    const LineMatcher matcher(c.pattern, LineMatchOptions::fromFlags(c.flags));
    EXPECT_EQ(matcher.matches(c.line), c.matches)
        << "line \"" << c.line << "\" pattern \"" << c.pattern << "\" flags \"" << c.flags << "\"";
}

const LineCase lineCases[] = {
    // plain text, letter case ignored or kept
    {" s X=1 w X", "w x", "", true},
    {" s X=1 w X", "w x", "c", false},
    {" s X=1 w X", "w X", "c", true},
    {" s X=1", "y", "", false},
    {"", "a", "", false},
    {"ab", "abc", "", false},
    {"ÄÖ abc", "ÄÖ", "", true},
    // whole words: the first occurrence inside a word does not hide a later free one
    {" s total=1,to=2", "to", "w", true},
    {" s total=1", "to", "w", false},
    {" s tot_al=1", "al", "w", false},
    {"to", "to", "w", true},
    {" d LABEL^RTN", "RTN", "w", true},
    {" d LABEL^RTN2", "RTN", "w", false},
    {" s %x=1", "x", "w", true},
    // regular expressions
    {" s X=12", "X=[0-9]+$", "r", true},
    {" s x=12", "X=[0-9]+$", "r", true},
    {" s x=12", "X=[0-9]+$", "rc", false},
    {" s X=12a", "X=[0-9]+$", "r", false},
    {" s total=1,to=2", "t[a-z]", "rw", true},
    {" s total=1", "t[a-z]", "rw", false},
    {" s total=1", "t[a-z]+", "rw", true},
    // a regular expression's characters are plain text without "r"
    {" s X=[0-9]", "[0-9]", "", true},
    {" s X=5", "[0-9]", "", false},
};

INSTANTIATE_TEST_SUITE_P(Lines, LineMatcherTest, testing::ValuesIn(lineCases));

TEST(LineMatcherPatternTest, RefusesEmptyPatternsAndBadExpressions)
{
    EXPECT_THROW(LineMatcher("", {}), EBadLinePattern);
    LineMatchOptions regex;
    regex.regularExpression = true;
    try {
        LineMatcher("a(b", regex);
        FAIL() << "an unbalanced group compiled";
    } catch (const EBadLinePattern& error) {
        EXPECT_NE(std::string(error.what()).find("a(b"), std::string::npos);
    }
    // Without "r" the same text is plain and valid.
    EXPECT_TRUE(LineMatcher("a(b", {}).matches("xa(by"));
}

TEST(LineMatcherPatternTest, FlagsCarryEveryOption)
{
    for (int bits = 0; bits < 8; ++bits) {
        LineMatchOptions options;
        options.caseSensitive = (bits & 1) != 0;
        options.wholeWords = (bits & 2) != 0;
        options.regularExpression = (bits & 4) != 0;
        EXPECT_EQ(LineMatchOptions::fromFlags(options.flags()), options) << options.flags();
    }
}

} // namespace
