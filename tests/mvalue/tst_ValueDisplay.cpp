// Tests of the value display and quoting functions: captions, M literal expressions,
// $LB views (nesting, malformed and deep lists), quote doubling, quote-aware masks and
// comma text in both directions, including a seeded round trip of random string lists.
#include "mvalue/ValueDisplay.h"

#include "mvalue/MList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace oskra::mvalue;

using namespace std::string_literals;

namespace {

using Strings = std::vector<std::string>;

// ---- DCopy and captions -------------------------------------------------------------

struct CopyCase
{
    int from;
    int count;
    std::string result;
};

class DCopyTest : public testing::TestWithParam<CopyCase>
{
};

TEST_P(DCopyTest, CopiesTheRange)
{
    // Positions count from 1, and the NUL is an ordinary byte at position 3 of the six.
    EXPECT_EQ(DCopy("ab\0def"s, GetParam().from, GetParam().count), GetParam().result);
}

// A start below 1 is moved to 1 without shortening the count: from 0 with count 2 gives "ab", not
// "a". A count that runs past the end is cut, so from 5 with count 10 gives "ef", and a start past
// the end or a count of zero or less gives nothing.
INSTANTIATE_TEST_SUITE_P(Ranges, DCopyTest,
                         testing::Values(CopyCase{2, 3, "b\0d"s}, CopyCase{1, 6, "ab\0def"s},
                                         CopyCase{5, 10, "ef"}, CopyCase{6, 1, "f"},
                                         CopyCase{7, 1, ""}, CopyCase{0, 2, "ab"},
                                         CopyCase{-5, 1, "a"}, CopyCase{2, 0, ""},
                                         CopyCase{2, -1, ""}));

TEST(CaptionTest, TruncatesAtMaxLenWithDots)
{
    const std::string value(250, 'v');
    EXPECT_EQ(ViewAsCaption(value, true), std::string(200, 'v') + "...");
    EXPECT_EQ(ViewAsCaption(value, false), value);
    // Exactly MaxLen bytes is still not too long; the dots appear only from the next byte on.
    EXPECT_EQ(ViewAsCaption(std::string(200, 'v'), true), std::string(200, 'v'));

    const ValueDisplayOptions three{3, 40};
    // The dots come on top of MaxLen, so a limit of 3 can give a caption of six bytes.
    EXPECT_EQ(ViewAsCaption("abcd", true, three), "abc...");
    EXPECT_EQ(ViewAsCaption("abc", true, three), "abc");
    EXPECT_EQ(ViewAsCaption("abcd", false, three), "abcd");
}

TEST(CaptionTest, ShowsControlBytesAsOnePlaceholderEach)
{
    // The expected literal is written in two parts because b is a hex digit and would otherwise be
    // read as part of the \x7F escape.
    EXPECT_EQ(ViewAsCaption("a\tb", false), "a\x7F"
                                            "b");
    // Every byte below 32 becomes 0x7F, one for one, so the length is kept. An 0x7F already in the
    // value looks the same as a placeholder, while 0x80 and 0xFF pass unchanged.
    EXPECT_EQ(ViewAsCaption("\0\x1F \x7F\x80\xFF"s, false), "\x7F\x7F \x7F\x80\xFF");
    EXPECT_EQ(ViewAsCaption("", true), "");
}

TEST(DisplaySettingsTest, StartWithTheirDefaults)
{
    // Calls elsewhere in these tests that pass no options depend on the limit of 200.
    const ValueDisplayOptions options;
    EXPECT_EQ(options.MaxLen, 200);
    EXPECT_EQ(options.Times, 40);
}

// ---- M literals ---------------------------------------------------------------------

struct LiteralCase
{
    std::string value;
    std::string literal;
};

class ViewAsTextTest : public testing::TestWithParam<LiteralCase>
{
};

TEST_P(ViewAsTextTest, GivesTheExpression)
{
    EXPECT_EQ(ViewAsText(GetParam().value), GetParam().literal);
}

// Neighbouring control bytes share one $C, and quoted parts are joined to it with an underscore.
// No empty literal is added at either end, so "\x07x" starts directly with $C(7). A quote inside a
// literal is doubled, which turns a lone quote into four. Bytes from 0x80 up stay inside the
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Values, ViewAsTextTest,
    testing::Values(LiteralCase{"", R"("")"}, LiteralCase{"ab\r\n", R"("ab"_$C(13,10))"},
                    LiteralCase{"\"", R"("""")"}, LiteralCase{"\0"s, "$C(0)"},
                    LiteralCase{"\x07x", R"($C(7)_"x")"}, LiteralCase{"a\tb", R"("a"_$C(9)_"b")"},
                    LiteralCase{"a\"b", R"("a""b")"}, LiteralCase{"\x1F\"", R"($C(31)_"""")"},
                    LiteralCase{" ~", R"(" ~")"}, LiteralCase{"\xE9\xFF", "\"\xE9\xFF\""},
                    LiteralCase{"\r\n\r", "$C(13,10,13)"}));

class ViewAsListTest : public testing::TestWithParam<LiteralCase>
{
};

TEST_P(ViewAsListTest, GivesTheExpression)
{
    EXPECT_EQ(ViewAsList(GetParam().value), GetParam().literal);
}

const TMList builder;

// Integers are shown as quoted strings, so 12 becomes "12" inside $LB. The 33-byte string shows
// why the first byte matters: its length byte counts itself and the type byte, 33 + 2 = 35, which
// is the character #. In the malformed case the first byte claims 5 bytes but only 3 are there.
INSTANTIATE_TEST_SUITE_P(
    Values, ViewAsListTest,
    testing::Values(LiteralCase{"", R"("")"},
                    LiteralCase{builder.lb({"a"s, "b"s}), R"($LB("a","b"))"},
                    LiteralCase{builder.lb({"a"s, ""s}), R"($LB("a",""))"},
                    LiteralCase{builder.lb({std::int64_t{12}, std::int64_t{0}, std::int64_t{-3}}),
                                R"($LB("12","0","-3"))"},
                    LiteralCase{builder.lb({builder.lb({"x"s, "y\r"s}), "z"s}),
                                R"($LB($LB("x","y"_$C(13)),"z"))"},
                    LiteralCase{"abc", R"("abc")"},
                    // A well-formed list whose first byte is above 32 is shown as text.
                    LiteralCase{TMList::MakeStringList(std::string(33, 'x')),
                                "\"#\"_$C(1)_\"" + std::string(33, 'x') + "\""},
                    // Malformed and one-byte lists are shown as text too.
                    LiteralCase{"\x05"
                                "ab",
                                R"($C(5)_"ab")"},
                    LiteralCase{"\x01", "$C(1)"}, LiteralCase{" a", R"(" a")"}));

// Values that read as lists but whose $LB(...) would not store the same bytes again:
// they are shown as plain literals, which do.
TEST(ViewAsListTest, ListsThatWouldNotRoundTripAreShownAsText)
{
    // The first value is a list by accident: carriage return is 13, exactly the length of the
    // whole text, and the line feed after it stands where the type belongs. In the fourth-to-last
    // bytes case, the explicit size of 4 keeps the trailing NUL, which a plain C string would
    // drop.
    const std::string cases[] = {
        "\r\nHello World",                    // a header, an unknown type
        builder.lb({std::int64_t{12}, 1.5}),  // a decimal element
        builder.lb({std::monostate{}, "a"s}), // an undefined element
        TMList::MakeStringList("12"),         // a number stored as a string
        std::string("\x04\x04\x05\x00", 4),   // a non-minimal integer
        "\x03\x09x",                          // an unknown element type
    };
    for (const std::string& value : cases)
        EXPECT_EQ(ViewAsList(value), ViewAsText(value));
    // A nested list that would not round trip is shown as text inside the outer list.
    const std::string nested = builder.lb({"a"s, "\x03\x09x"s});
    // Only the inner value falls back to text. The outer list holds it as an ordinary string
    // element, so the outer $LB stays.
    EXPECT_EQ(ViewAsList(nested), R"($LB("a",$C(3,9)_"x"))");
}

TEST(ViewAsListTest, DeeplyNestedListsDoNotExhaustTheStack)
{
    std::string value = "core";
    // Each pass makes the previous value the only element of a new list, so the result is nested
    // 5000 deep.
    for (int i = 0; i < 5000; ++i)
        value = TMList::MakeStringList(value);
    const std::string view = ViewAsList(value);
    std::string prefix;
    for (int i = 0; i < 64; ++i)
        prefix += "$LB(";
    // The checks require the outermost 64 levels to be written as $LB with matching closing
    // brackets. They leave open how the levels further in are shown.
    EXPECT_EQ(view.substr(0, prefix.size()), prefix);
    EXPECT_EQ(view.substr(view.size() - 64), std::string(64, ')'));
}

TEST(QuotingTest, DoubleQuotasDoublesEveryQuote)
{
    // Each quote is doubled by itself, so a pair becomes four. No enclosing quotes are added,
    // unlike in ViewAsText.
    EXPECT_EQ(DoubleQuotas(R"(a"b""c)"), R"(a""b""""c)");
    EXPECT_EQ(DoubleQuotas(""), "");
    EXPECT_EQ(DoubleQuotas("\0\""s), "\0\"\""s);
}

// ---- quote-aware masks --------------------------------------------------------------

TEST(MaskTest, WildcardsCountOnlyOutsideQuotes)
{
    EXPECT_FALSE(HasWildcards(R"(^X("a*"))"));
    EXPECT_TRUE(HasWildcards(R"(^X("a")*)"));
    EXPECT_TRUE(HasWildcards("^X(?)"));
    EXPECT_FALSE(HasWildcards(R"(^X("?",""))"));
    // The two adjacent quotes open and close an empty string, so the star after them is outside
    // and counts. In the line before, the question mark sits between quotes and does not.
    EXPECT_TRUE(HasWildcards(R"(^X("?","")*)"));
    EXPECT_FALSE(HasWildcards("^X(1)"));
    EXPECT_FALSE(HasWildcards(""));
}

TEST(MaskTest, MarkWildcardsMarksOnlyOutsideQuotes)
{
    // Outside quotes a star turns into byte 1 and a question mark into byte 2, while the same
    // characters inside quotes stay as they are.
    EXPECT_EQ(MarkWildcards(R"(a*"b*?"?)"), "a\x01\"b*?\"\x02");
    // A doubled quote inside a string closes and reopens it, so after three quotes the star is
    // still inside. The next line shows that this holds without a closing quote as well; after
    // only two quotes the star is outside and gets marked.
    EXPECT_EQ(MarkWildcards(R"("""*")"), R"("""*")");
    EXPECT_EQ(MarkWildcards(R"("""*)"), R"("""*)");
    EXPECT_EQ(MarkWildcards(R"(""*)"), "\"\"\x01");
}

struct MarkedCase
{
    std::string text;
    std::string mask;
    bool matches;
};

class MatchMarkedMaskTest : public testing::TestWithParam<MarkedCase>
{
};

TEST_P(MatchMarkedMaskTest, Matches)
{
    // The mask goes in as plain text, not through MarkWildcards first.
    EXPECT_EQ(MatchMarkedMask(GetParam().text, GetParam().mask), GetParam().matches)
        << GetParam().text << " against " << GetParam().mask;
}

// Quotes matter in the mask only. A star in the text is plain data, so a mask star outside quotes
// can cover a whole quoted "*" subscript. A quoted star in the mask matches just a star, which is
// why "axxb" fails against "a*b". Letters are compared with their case.
INSTANTIATE_TEST_SUITE_P(Masks, MatchMarkedMaskTest,
                         testing::Values(MarkedCase{R"(^X("abc",2))", R"(^X("abc",*))", true},
                                         MarkedCase{R"(^X("abc",2))", R"(^X(*,2))", true},
                                         MarkedCase{"^X(1)", "^X(?)", true},
                                         MarkedCase{"^X(12)", "^X(?)", false},
                                         MarkedCase{R"(^X("a*b"))", R"(^X("a*b"))", true},
                                         MarkedCase{R"(^X("axxb"))", R"(^X("a*b"))", false},
                                         MarkedCase{R"(^X("a?"))", R"(^X("a?"))", true},
                                         MarkedCase{R"(^X("ab"))", R"(^X("a?"))", false},
                                         MarkedCase{R"(^X("ab"))", R"(^X("a"?)", false},
                                         MarkedCase{R"(^X("a","*"))", R"(^X("a",*)", true},
                                         MarkedCase{"^X(1)", "^x(1)", false},
                                         MarkedCase{"^X(1)", "^X**", true},
                                         MarkedCase{"", "*", true}, MarkedCase{"", "", true},
                                         MarkedCase{"^X", "?", false}));

// ---- comma text ---------------------------------------------------------------------

struct CommaCase
{
    Strings list;
    char delimiter;
    std::string text;
};

class GetCommaTextTest : public testing::TestWithParam<CommaCase>
{
};

TEST_P(GetCommaTextTest, JoinsTheItems)
{
    EXPECT_EQ(GetCommaText(GetParam().list, GetParam().delimiter), GetParam().text);
}

// An item is quoted if it holds a blank, a quote, the delimiter in use or a control byte such as
// tab; NUL is left bare. With ; as delimiter, a,b therefore needs no quotes. A list of one empty
// item is written as two quotes, because an empty text already means a list without items.
INSTANTIATE_TEST_SUITE_P(
    Lists, GetCommaTextTest,
    testing::Values(CommaCase{{"a", "b c", ""}, ',', R"(a,"b c",)"}, CommaCase{{""}, ',', R"("")"},
                    CommaCase{{}, ',', ""}, CommaCase{{"", ""}, ',', ","},
                    CommaCase{{"x\"y"}, ',', R"("x""y")"},
                    CommaCase{{"a;b", "a,b"}, ';', R"("a;b";a,b)"},
                    CommaCase{{"\x01", "\0"s, "\xE9"}, ',', "\"\x01\",\0,\xE9"s},
                    CommaCase{{"tab\there"}, ',', "\"tab\there\""}));

class SetCommaTextTest : public testing::TestWithParam<CommaCase>
{
};

TEST_P(SetCommaTextTest, SplitsTheItems)
{
    // The list starts with an old item to prove that SetCommaText replaces the contents instead of
    // adding to them.
    Strings list = {"left over"};
    SetCommaText(list, GetParam().text, GetParam().delimiter);
    EXPECT_EQ(list, GetParam().list);
}

// Blanks around items are dropped, and a blank between unquoted items separates them just as the
// delimiter does, so "a b" gives two items. The end of a quoted item also ends the item, even with
// b directly after it. An unclosed quote takes the rest of the text. A delimiter at the end adds a
// last empty item, but text of blanks alone gives none.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetCommaTextTest,
    testing::Values(CommaCase{{"a", "b c", ""}, ',', R"(a,"b c",)"}, CommaCase{{""}, ',', R"("")"},
                    CommaCase{{}, ',', ""}, CommaCase{{}, ',', " \t\r\n"},
                    CommaCase{{"a", "b"}, ',', "  a , b  "},
                    CommaCase{{"x\"y", "z"}, ',', R"("x""y",z)"},
                    CommaCase{{"unclosed"}, ',', R"("unclosed)"}, CommaCase{{"a", "b"}, ',', "a b"},
                    CommaCase{{"", "a"}, ',', ",a"}, CommaCase{{"a", "", "b"}, ',', "a,,b"},
                    CommaCase{{"a,b", "c"}, ';', "a,b;c"}, CommaCase{{"a", "b"}, ',', R"("a"b)"}));

TEST(CommaTextTest, RandomListsSurviveTheRoundTrip)
{
    std::mt19937 random(77);
    // The alphabet mixes both delimiters with quotes, blanks, a control byte, a high byte and NUL,
    // so that random items often need quoting. NUL is appended as a char to make sure it counts
    // towards the size.
    const std::string alphabet = "ab,\" ;\t\x01\xE9"s + '\0';
    std::uniform_int_distribution<int> items(0, 5);
    std::uniform_int_distribution<int> itemSize(0, 6);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 5000; ++round) {
        // Zero items and a single empty item both occur, and the round trip must keep them apart.
        Strings list(static_cast<std::size_t>(items(random)));
        for (std::string& item : list) {
            item.resize(static_cast<std::size_t>(itemSize(random)));
            for (char& c : item)
                c = alphabet[pick(random)];
        }
        // Alternating the delimiter means the other one regularly appears as plain data inside
        // items.
        const char delimiter = round % 2 == 0 ? ',' : ';';
        Strings back;
        SetCommaText(back, GetCommaText(list, delimiter), delimiter);
        // ASSERT stops at the first difference, and the message shows the joined text that was
        // split wrongly.
        ASSERT_EQ(back, list) << GetCommaText(list, delimiter);
    }
}

} // namespace
