// Tests of MatchString (wildcard masks, case folding, other wildcard bytes) and
// StrToCharStr. The matcher is checked against a step-by-step reference that tries
// every split of the text, over many random texts and masks.
#include "mvalue/MatchString.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace oskra::mvalue;

using namespace std::string_literals;

namespace {

struct MatchCase
{
    std::string text;
    std::string mask;
    bool caseSensitive;
    bool matches;
};

class MatchStringTest : public testing::TestWithParam<MatchCase>
{
};

// The failure message shows text and mask, since the parameter index alone would not tell which
// case broke.
TEST_P(MatchStringTest, Matches)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(MatchString(c.text, c.mask, c.caseSensitive), c.matches)
        << '"' << c.text << "\" against \"" << c.mask << '"';
}

// Several cases need a star to give up its first guess. For "ABAB" against "*AB", the AB at the
// start leaves two bytes over, so the star has to grow and take them. "AAB" with "*A?" and
// "abcabd" with "*ab?" work the same way. "aa" fails "a*a*a" because the three literal letters
// need at least three bytes, even when both stars are empty.
INSTANTIATE_TEST_SUITE_P(
    Masks, MatchStringTest,
    testing::Values(MatchCase{"ABC", "A*", true, true}, MatchCase{"ABC", "*", true, true},
                    MatchCase{"ABC", "A?C", true, true}, MatchCase{"ABC", "ABC", true, true},
                    MatchCase{"ABC", "A?", true, false}, MatchCase{"ABC", "B*", true, false},
                    MatchCase{"ABC", "A*D", true, false}, MatchCase{"", "*", true, true},
                    MatchCase{"", "", true, true}, MatchCase{"", "?", true, false},
                    MatchCase{"A", "", true, false}, MatchCase{"ABC", "ABCD", true, false},
                    MatchCase{"ABC", "*C", true, true}, MatchCase{"ABC", "*B", true, false},
                    MatchCase{"ABAB", "*AB", true, true}, MatchCase{"AAB", "*A?", true, true},
                    MatchCase{"abcabd", "*ab?", true, true}, MatchCase{"aaa", "a*a*a", true, true},
                    MatchCase{"aa", "a*a*a", true, false},
                    // Several stars in a row are one star, also at the end of the mask.
                    MatchCase{"a", "a**", true, true}, MatchCase{"", "**", true, true},
                    MatchCase{"abc", "a**c", true, true},
                    // Case folding: ASCII letters only, both sides.
                    MatchCase{"abc", "A*", true, false}, MatchCase{"abc", "A*", false, true},
                    MatchCase{"ABC", "a?c", false, true}, MatchCase{"\xE9", "\xC9", false, false},
                    // Bytes are compared as they are, NUL and high bytes included.
                    MatchCase{"a\0b"s, "a?b", true, true}, MatchCase{"a\0b"s, "a\0*"s, true, true},
                    MatchCase{"a\xFF", "a\xFF", true, true},
                    MatchCase{"a\xFF", "a\xFE", true, false}));

TEST(MatchStringTest, OtherWildcardBytesAreUsedThroughout)
{
    // The fourth argument is the byte that stands for exactly one byte, the fifth the one that
    // stands for any run, including an empty one.
    EXPECT_TRUE(MatchString("abc", "a%", true, '_', '%'));
    EXPECT_TRUE(MatchString("abxc", "a%_c", true, '_', '%'));
    // Once other wildcard bytes are passed, a star in the mask is an ordinary byte and matches
    // only itself, as the next check shows from the other side.
    EXPECT_TRUE(MatchString("a*c", "a*c", true, '_', '%'));
    EXPECT_FALSE(MatchString("abc", "a*c", true, '_', '%'));
    EXPECT_FALSE(MatchString("abc", "a?c", true, '_', '%'));
    // The part after an any-run uses the same wildcards, not "?" and "*".
    EXPECT_TRUE(MatchString("xyz", "%y_", true, '_', '%'));
    EXPECT_FALSE(MatchString("x?z", "%y_", true, '_', '%'));
}

TEST(MatchStringTest, ManyStarsOnALongTextStillFinish)
{
    // The text has no b, so the first mask can never match. A matcher that tried every way to
    // share 400 letters among the stars would practically never return; there is no time limit
    // here, so such a regression shows up as a hanging test.
    const std::string text(400, 'a');
    EXPECT_FALSE(MatchString(text, "*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(MatchString(text + "b", "*a*a*a*a*a*a*a*a*a*a*b"));
}

// The matching rule written as directly as possible: at a star, try every split.
bool referenceMatch(const std::string& text, const std::string& mask)
{
    // This must come first, because the code below reads mask[0]. A used-up mask matches only a
    // used-up text.
    if (mask.empty())
        return text.empty();
    if (mask[0] == '*') {
        // The bound is inclusive so that the star can also take the whole rest of the text.
        // Without that last step "*" would not match "", where skip = 0 is the only try.
        for (std::size_t skip = 0; skip <= text.size(); ++skip) {
            if (referenceMatch(text.substr(skip), mask.substr(1)))
                return true;
        }
        return false;
    }
    // Tested after the star branch, since a star may match empty text, and before text[0] is read.
    if (text.empty())
        return false;
    if (mask[0] != '?' && mask[0] != text[0])
        return false;
    // Every call removes one mask byte, so the recursion is never deeper than the mask is long.
    return referenceMatch(text.substr(1), mask.substr(1));
}

// Sizes of 0 to 8 keep the exponential reference cheap, and a text alphabet of two letters makes
// real matches and near misses common.
TEST(MatchStringTest, AgreesWithTryingEverySplit)
{
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> size(0, 8);
    const std::string textBytes = "ab";
    const std::string maskBytes = "ab*?";
    // The lambda captures the generator by reference, so each call moves the same sequence on. The
    // distribution's upper bound is inclusive, hence size() - 1.
    auto randomText = [&](const std::string& alphabet) {
        std::string s(static_cast<std::size_t>(size(random)), ' ');
        for (char& c : s)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0,
                                                                    alphabet.size() - 1)(random)];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string text = randomText(textBytes);
        const std::string mask = randomText(maskBytes);
        // Only two arguments are passed, so this also relies on the default wildcards being the ?
        // and * that the reference has built in.
        ASSERT_EQ(MatchString(text, mask), referenceMatch(text, mask))
            << '"' << text << "\" against \"" << mask << '"';
    }
}

struct CharStrCase
{
    std::string text;
    std::string expression;
};

class StrToCharStrTest : public testing::TestWithParam<CharStrCase>
{
};

TEST_P(StrToCharStrTest, GivesTheExpression)
{
    EXPECT_EQ(StrToCharStr(GetParam().text), GetParam().expression);
}

// Byte codes are unsigned: 0xFF gives 255, not -1. Printable bytes become codes too, so "A" is 65,
// and empty text gives a quoted empty literal instead of a $C without arguments.
INSTANTIATE_TEST_SUITE_P(Texts, StrToCharStrTest,
                         testing::Values(CharStrCase{"\r\n", "$C(13,10)"}, CharStrCase{"", "\"\""},
                                         CharStrCase{"A", "$C(65)"},
                                         CharStrCase{"\0\xFF\x80"s, "$C(0,255,128)"}));

} // namespace
