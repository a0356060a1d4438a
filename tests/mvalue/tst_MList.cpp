// Tests of TMList: exact element bytes of every encoder, decoding of every element type,
// length walking over malformed bytes, ReplaceList/SetList with type inference, the
// 32768-byte limit, round trips at the byte boundaries, and a seeded fuzz run that
// feeds random and truncated bytes to every reading and writing operation.
#include "tests/mvalue/ByteCodes.h"

#include "mvalue/MList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

using namespace oskra::mvalue;

using namespace std::string_literals;

namespace {

// Every byte value in turn, repeated to the given size.
std::string allBytes(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(i % 256);
    return text;
}

std::string decodeOne(const std::string& element)
{
    // Element numbers start at 1. An unreadable element also gives an empty text here, so this
    // helper suits cases that expect some text.
    return TMList(element).GetList(1);
}

// ---- encoding ---------------------------------------------------------------------

struct IntCase
{
    std::int64_t value;
    std::string element;
};

class MakeIntListTest : public testing::TestWithParam<IntCase>
{
};

TEST_P(MakeIntListTest, GivesTheBytes)
{
    EXPECT_EQ(TMList::MakeIntList(GetParam().value), GetParam().element);
}

// The type code carries the sign, so 255 fits one data byte and needs no extra zero byte. For
// negatives the 255 filler bytes are dropped: -2 is ...FF FE and keeps 254, -256 is ...FF 00 and
// keeps 0, and -1 keeps nothing.
INSTANTIATE_TEST_SUITE_P(
    Values, MakeIntListTest,
    testing::Values(IntCase{0, bytes({2, 4})}, IntCase{-1, bytes({2, 5})},
                    IntCase{1, bytes({3, 4, 1})}, IntCase{255, bytes({3, 4, 255})},
                    IntCase{256, bytes({4, 4, 0, 1})}, IntCase{-256, bytes({3, 5, 0})},
                    IntCase{-257, bytes({4, 5, 255, 254})}, IntCase{-2, bytes({3, 5, 254})},
                    IntCase{65535, bytes({4, 4, 255, 255})}, IntCase{65536, bytes({5, 4, 0, 0, 1})},
                    IntCase{std::numeric_limits<std::int64_t>::max(),
                            bytes({10, 4, 255, 255, 255, 255, 255, 255, 255, 127})},
                    IntCase{std::numeric_limits<std::int64_t>::min(),
                            bytes({10, 5, 0, 0, 0, 0, 0, 0, 0, 128})}));

TEST(MListEncodeTest, FloatElementsKeepEightDecimalPlaces)
{
    // 150000000 = 0x08F0D180; 149999999 complemented is 80 2E 0F F7.
    EXPECT_EQ(TMList::MakeFloatList(1.5), bytes({7, 6, 248, 0x80, 0xD1, 0xF0, 0x08}));
    EXPECT_EQ(TMList::MakeFloatList(-1.5), bytes({7, 7, 248, 0x80, 0x2E, 0x0F, 0xF7}));
    // The exponent byte 248 means 10^-8, so the mantissa is the value times 10^8, here 1. Its
    // negative below has the mantissa -1, whose complement is all filler and leaves no mantissa
    // bytes.
    EXPECT_EQ(TMList::MakeFloatList(0.00000001), bytes({4, 6, 248, 1}));
    EXPECT_EQ(TMList::MakeFloatList(-0.00000001), bytes({3, 7, 248}));
    // Rounded to the nearest mantissa.
    EXPECT_EQ(TMList::MakeFloatList(0.000000014), bytes({4, 6, 248, 1}));
}

TEST(MListEncodeTest, LargeMantissasAreTheExactProductRounded)
{
    // 92233720368.54774 is 92233720368.5477447509765625 in binary: the mantissa is
    // 9223372036854774475, where the product computed in double would give ...4784.
    EXPECT_EQ(TMList::MakeFloatList(92233720368.54774),
              bytes({11, 6, 248, 0xCB, 0xFA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
}

TEST(MListEncodeTest, FloatZeroDecodesAsZeroNotAsEmpty)
{
    // Zero has no mantissa bytes but must keep its exponent byte: {2, 6}, the form without one,
    // decodes to an empty text in the DecimalWithoutExponent case. Negative zero must lose its
    // sign.
    EXPECT_EQ(TMList::MakeFloatList(0.0), bytes({3, 6, 248}));
    EXPECT_EQ(decodeOne(TMList::MakeFloatList(0.0)), "0");
    EXPECT_EQ(decodeOne(TMList::MakeFloatList(-0.0)), "0");
}

TEST(MListEncodeTest, FloatTooLargeForEightPlacesKeepsFewerPlaces)
{
    // 99999999999.5 × 10^8 overflows a 64-bit mantissa; seven places fit.
    const std::string element = TMList::MakeFloatList(99999999999.5);
    // Byte 2 is the exponent, after the length and the type, and 249 stands for -7. The cast is
    // needed because plain char may be signed and would then compare as -7.
    EXPECT_EQ(static_cast<unsigned char>(element[2]), 256 - 7);
    EXPECT_EQ(decodeOne(element), "99999999999.5");
    EXPECT_EQ(decodeOne(TMList::MakeFloatList(-99999999999.5)), "-99999999999.5");
}

TEST(MListEncodeTest, FloatWithoutAnElementFormIsAnError)
{
    // Infinity and NaN have no mantissa, and 1e30 is too large for a 64-bit one even with a single
    // decimal place.
    EXPECT_THROW(TMList::MakeFloatList(std::numeric_limits<double>::infinity()), EMListError);
    EXPECT_THROW(TMList::MakeFloatList(std::numeric_limits<double>::quiet_NaN()), EMListError);
    EXPECT_THROW(TMList::MakeFloatList(1e30), EMListError);
}

TEST(MListEncodeTest, StringElementsSwitchToTheLongFormAbove253Bytes)
{
    // An empty string still has a type byte, which keeps it apart from the empty element, the byte
    // 1.
    EXPECT_EQ(TMList::MakeStringList(""), bytes({2, 1}));
    EXPECT_EQ(TMList::MakeStringList("\0"s), bytes({3, 1, 0}));

    const std::string s253(253, 'x');
    EXPECT_EQ(TMList::MakeStringList(s253), bytes({255, 1}) + s253);

    const std::string s254(254, 'y');
    EXPECT_EQ(TMList::MakeStringList(s254), bytes({0, 255, 0, 1}) + s254);

    const std::string s300(300, 'z'); // N = 301 = 0x012D
    EXPECT_EQ(TMList::MakeStringList(s300), bytes({0, 0x2D, 0x01, 1}) + s300);
}

TEST(MListEncodeTest, StringTooLongForTheLongFormIsAnError)
{
    // The 16-bit length counts the type byte as well: 65534 + 1 = 65535 is the largest. The
    // 32768-byte limit belongs to building a list with lb and does not apply to a single element
    // made here.
    EXPECT_NO_THROW(TMList::MakeStringList(std::string(65534, 'a')));
    EXPECT_THROW(TMList::MakeStringList(std::string(65535, 'a')), EMListError);
}

TEST(MListEncodeTest, EmptyElementIsTheByteOne)
{
    // The length byte counts only itself, so there is neither type nor data.
    EXPECT_EQ(TMList::MakeEmptyList(), bytes({1}));
}

TEST(MListBuildTest, BuildsTheElementsInOrder)
{
    const TMList list;
    // The type of each value picks the element: monostate gives an empty element, std::int64_t an
    // integer, double a decimal and std::string a string. The s suffix and the explicit
    // std::int64_t make that choice plain.
    EXPECT_EQ(list.lb({"a"s, "bc"s, ""s}), bytes({3, 1, 'a', 4, 1, 'b', 'c', 2, 1}));
    EXPECT_EQ(list.lb({std::monostate{}, std::int64_t{-1}, 1.5, "x"s}),
              bytes({1, 2, 5, 7, 6, 248, 0x80, 0xD1, 0xF0, 0x08, 3, 1, 'x'}));
    EXPECT_EQ(list.lb({}), "");
}

TEST(MListBuildTest, LeavesTheObjectsOwnListAlone)
{
    const TMList list(bytes({3, 1, 'q'}));
    (void)list.lb({"a"s});
    // lb returns the new bytes and works on a const object, so the list the object was made with
    // must still be there.
    EXPECT_EQ(list.GetAllList(), bytes({3, 1, 'q'}));
}

TEST(MListBuildTest, RaisesPast32768Bytes)
{
    const TMList list;
    // A long element of 32764 bytes of data is 4 + 32764 = 32768 bytes: the limit itself.
    EXPECT_EQ(list.lb({std::string(32764, 'a')}).size(), 32768u);
    // Caught by hand because the message itself is checked. The added empty element is one byte,
    // taking the total from 32768 to 32769.
    try {
        (void)list.lb({std::string(32764, 'a'), std::monostate{}});
        FAIL() << "no exception";
    } catch (const EMListError& e) {
        EXPECT_STREQ(e.what(), "MAX LIST LENGTH (32768) EXCEEDED");
    }
    // One string alone can pass the limit: 32765 + 4 = 32769. The next one is also too long for
    // the long form, and the caller sees the same exception type.
    EXPECT_THROW((void)list.lb({std::string(32765, 'a')}), EMListError);
    EXPECT_THROW((void)list.lb({std::string(100000, 'a')}), EMListError);
}

// ---- decoding -----------------------------------------------------------------------

struct DecodeCase
{
    const char* name;
    std::string element;
    // Empty when the element has no readable text. A fraction has a leading zero here, as in
    // "0.1".
    std::string text;
};

class DecodeTest : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeTest, GivesTheText)
{
    const TMList list(GetParam().element);
    // Elements with an unknown type or without data still count, so an empty text below comes from
    // the element's content and not from a list that failed to split.
    ASSERT_EQ(list.GetLength(), 1);
    EXPECT_EQ(list.GetList(1), GetParam().text);
}

// A decimal's text carries at most a double's precision: the mantissa 18446744073709551615 with
// exponent -1 comes back as 1.8446744073709553E18. Very large and very small values use an E form:
// 15 × 10^-7 gives 1.5E-6. A negative decimal without mantissa bytes means -1, so exponent byte
// 255 gives -0.1.
INSTANTIATE_TEST_SUITE_P(
    Elements, DecodeTest,
    testing::Values(
        DecodeCase{"MinusOne", bytes({2, 5}), "-1"}, DecodeCase{"Zero", bytes({2, 4}), "0"},
        DecodeCase{"OnePointFive", bytes({4, 6, 255, 15}), "1.5"},
        DecodeCase{"OneTenthWithAZeroHighByte", bytes({7, 6, 248, 0x80, 0x96, 0x98, 0x00}), "0.1"},
        DecodeCase{"DecimalWithoutMantissa", bytes({3, 6, 248}), "0"},
        DecodeCase{"NegativeDecimalWithoutMantissa", bytes({3, 7, 255}), "-0.1"},
        DecodeCase{"DecimalWithoutExponent", bytes({2, 6}), ""},
        DecodeCase{"LargestUnsigned", bytes({10, 4, 255, 255, 255, 255, 255, 255, 255, 255}),
                   "18446744073709551615"},
        DecodeCase{"LargestComplement", bytes({10, 5, 0, 0, 0, 0, 0, 0, 0, 0}),
                   "-18446744073709551616"},
        DecodeCase{"IntegerOfNineBytes", bytes({11, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1}), ""},
        DecodeCase{"LargeDecimal", bytes({11, 6, 255, 255, 255, 255, 255, 255, 255, 255, 255}),
                   "1.8446744073709553E18"},
        DecodeCase{"TinyDecimal", bytes({4, 6, 0, 1}), "1E-256"},
        DecodeCase{"SmallDecimal", bytes({4, 6, 249, 15}), "1.5E-6"},
        DecodeCase{"String", bytes({5, 1, 0, 255, 'a'}),
                   "\0\xFF"
                   "a"s},
        DecodeCase{"LongFormString", bytes({0, 3, 0, 1, 'h', 'i'}), "hi"},
        DecodeCase{"LongFormOfShortInteger", bytes({0, 2, 0, 4, 7}), "7"},
        DecodeCase{"LongFormWithoutType", bytes({0, 0, 0}), ""},
        DecodeCase{"UnknownType", bytes({4, 2, 'a', 'b'}), ""},
        DecodeCase{"TypeZero", bytes({3, 0, 248}), ""},
        DecodeCase{"LengthTwoWithoutData", bytes({2, 1}), ""}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

struct LengthCase
{
    const char* name;
    std::string list;
    // 0 stands both for an empty list and for bytes that are not a list.
    int length;
};

class LengthTest : public testing::TestWithParam<LengthCase>
{
};

TEST_P(LengthTest, CountsWholeElementsOnly)
{
    const TMList list(GetParam().list);
    EXPECT_EQ(list.GetLength(), GetParam().length);
    // Runs from 0 to two past the end, so that reading outside the elements is tried on malformed
    // bytes too; the texts do not matter here.
    for (int i = 0; i <= GetParam().length + 2; ++i)
        (void)list.GetList(i);
}

// A bad element anywhere makes the count 0, not the number of good elements before it: {2, 4, 0,
// 1} starts with a whole zero but ends in a cut long header. A single byte 1 also counts as 0,
// although two of them are two empty elements.
INSTANTIATE_TEST_SUITE_P(
    Lists, LengthTest,
    testing::Values(LengthCase{"Empty", "", 0}, LengthCase{"SingleByteOne", bytes({1}), 0},
                    LengthCase{"SingleByteZero", bytes({0}), 0},
                    LengthCase{"TwoEmptyElements", bytes({1, 1}), 2},
                    LengthCase{"ThreeStrings", bytes({3, 1, 'a', 4, 1, 'b', 'c', 2, 1}), 3},
                    LengthCase{"LongHeaderCutAfterOneByte", bytes({0, 5}), 0},
                    LengthCase{"LongHeaderWithoutBody", bytes({0, 1, 0}), 0},
                    LengthCase{"LongHeaderAfterAnElement", bytes({2, 4, 0, 1}), 0},
                    LengthCase{"LongFormWhole", bytes({0, 1, 0, 1}), 1},
                    LengthCase{"ShortLengthPastTheEnd", bytes({5, 1, 'a'}), 0},
                    LengthCase{"SecondElementPastTheEnd", bytes({2, 4, 3, 1}), 0},
                    LengthCase{"PlainText", "abc", 0}),
    [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

TEST(MListDecodeTest, IndexOutsideTheElementsIsEmpty)
{
    const TMList list(bytes({3, 1, 'a', 4, 1, 'b', 'c', 2, 1}));
    EXPECT_EQ(list.GetList(1), "a");
    EXPECT_EQ(list.GetList(2), "bc");
    // Element 3 exists and holds an empty string, while 5, 0 and -1 do not exist. The text is the
    // same for all of them; only GetLength tells them apart.
    EXPECT_EQ(list.GetList(3), "");
    EXPECT_EQ(list.GetList(5), "");
    EXPECT_EQ(list.GetList(0), "");
    EXPECT_EQ(list.GetList(-1), "");
}

TEST(MListDecodeTest, ElementsReadInAnyOrderAgree)
{
    std::vector<TMListValue> values;
    // Strings of 0, 20, 40 up to 380 characters alternate with integers. Sizes differ from element
    // to element and pass into the long form from 260 on, so a wrong step in the walk lands on the
    // wrong bytes.
    for (int i = 0; i < 40; ++i)
        values.emplace_back(i % 2 == 0 ? TMListValue{std::string(i * 10, 'a' + i % 26)}
                                       : TMListValue{std::int64_t{i}});
    TMList list(TMList().lb(values));
    ASSERT_EQ(list.GetLength(), 40);
    // Repeats the rule of the loop above, with the element number one higher than i.
    auto expected = [](int index) {
        const int i = index - 1;
        return i % 2 == 0 ? std::string(i * 10, 'a' + i % 26) : std::to_string(i);
    };
    // Jumps to the end, back, to the same element twice and to both neighbours, so an answer that
    // depended on the previous read would show.
    for (int index : {40, 1, 39, 2, 2, 20, 19, 21, 40, 1})
        EXPECT_EQ(list.GetList(index), expected(index)) << index;

    // New bytes start the walk afresh.
    (void)list.GetList(30);
    list.SetAllList(TMList().lb({"x"s, "y"s}));
    EXPECT_EQ(list.GetList(2), "y");
    // Replacing an element before the one just read must leave that one readable. Both forms of
    // element 1 take three bytes here, {3, 1, 'x'} and {3, 4, 5}.
    list.ReplaceList(1, TMList::MakeIntList(5));
    EXPECT_EQ(list.GetList(2), "y");
    EXPECT_EQ(list.GetList(1), "5");
}

TEST(MListDecodeTest, NewBytesClearTheCachedLength)
{
    TMList list(bytes({1, 1}));
    // The length is read before the bytes change, so that a remembered 2 would be caught by the
    // next expectation. The new list is three zeros.
    EXPECT_EQ(list.GetLength(), 2);
    list.SetAllList(bytes({2, 4, 2, 4, 2, 4}));
    EXPECT_EQ(list.GetLength(), 3);
    list.SetAllList("");
    EXPECT_EQ(list.GetLength(), 0);
}

// A numeric facet with "," as the decimal point, to show that no output depends on the
// global locale.
struct CommaPoint : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character code 3 means groups of three digits, so a locale-aware conversion would write
    // 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(MListDecodeTest, DecimalsIgnoreTheGlobalLocale)
{
    // The new locale takes ownership of the facet and deletes it with its last copy, so there is
    // no delete here. Setting the global locale returns the old one, which is kept for restoring.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    TMList list;
    list.SetList(1, "1.5");
    list.SetList(2, "-2.25");
    list.SetList(3, "1234567");
    // Restored before the checks, so that later tests in the process find the locale as it was.
    std::locale::global(previous);
    // Byte 1 is the type. It shows that "1.5" was recognized as a decimal; the text alone would
    // also be right if the value had been stored as a string.
    EXPECT_EQ(list.GetAllList()[1], 6);
    EXPECT_EQ(list.GetList(1), "1.5");
    EXPECT_EQ(list.GetList(2), "-2.25");
    EXPECT_EQ(list.GetList(3), "1234567");
}

// ---- round trips --------------------------------------------------------------------

class IntRoundTripTest : public testing::TestWithParam<std::int64_t>
{
};

TEST_P(IntRoundTripTest, DecodesToTheDecimalText)
{
    const std::int64_t value = GetParam();
    // The second element guards the size of the first: a wrong length byte would shift or lose
    // "after" even if the number itself decoded well.
    const TMList list(TMList().lb({value, "after"s}));
    ASSERT_EQ(list.GetLength(), 2);
    EXPECT_EQ(list.GetList(1), std::to_string(value));
    EXPECT_EQ(list.GetIli(1), value);
    EXPECT_EQ(list.GetList(2), "after");
}

// Values on both sides of each change in the number of data bytes. The steps for negatives lie one
// further out than for positives: 255 is the last positive with one byte, but -256 is the last
// negative, as its complement ends in 00 with only filler above.
INSTANTIATE_TEST_SUITE_P(ByteBoundaries, IntRoundTripTest,
                         testing::Values(0, 1, 127, 128, 255, 256, 65535, 65536, 16777215, 16777216,
                                         std::int64_t{4294967295}, std::int64_t{4294967296},
                                         std::numeric_limits<std::int64_t>::max(), -1, -2, -128,
                                         -129, -255, -256, -257, -65536, -65537,
                                         std::int64_t{-4294967296}, std::int64_t{-4294967297},
                                         std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::min() + 1));

struct DecimalCase
{
    double value;
    std::string text;
};

class DecimalRoundTripTest : public testing::TestWithParam<DecimalCase>
{
};

TEST_P(DecimalRoundTripTest, DecodesToTheShortText)
{
    EXPECT_EQ(decodeOne(TMList::MakeFloatList(GetParam().value)), GetParam().text);
}

// Eight places are kept, so 0.123456789 has the mantissa 12345679 after rounding and returns as
// 0.12345679. Whole values come back without a point although they are stored as decimals. The
// switch to the E form lies between 0.00001 and 0.000001.
INSTANTIATE_TEST_SUITE_P(
    Values, DecimalRoundTripTest,
    testing::Values(DecimalCase{1.5, "1.5"}, DecimalCase{-1.5, "-1.5"}, DecimalCase{0.1, "0.1"},
                    DecimalCase{-0.1, "-0.1"}, DecimalCase{0.3, "0.3"}, DecimalCase{2.675, "2.675"},
                    DecimalCase{1.0, "1"}, DecimalCase{-7.0, "-7"},
                    DecimalCase{1000000.0, "1000000"}, DecimalCase{12345.6789, "12345.6789"},
                    DecimalCase{0.00001, "0.00001"}, DecimalCase{0.000001, "1E-6"},
                    DecimalCase{-0.00000001, "-1E-8"}, DecimalCase{0.123456789, "0.12345679"},
                    DecimalCase{92233720368.54774, "92233720368.54774"},
                    DecimalCase{-92233720368.54774, "-92233720368.54774"}));

TEST(MListRoundTripTest, StringsOfEverySizeKeepEveryByte)
{
    // 253 and 254 lie on either side of the long form. 255 characters make a long length of 256,
    // whose low byte is zero, and sizes from 256 on contain every byte value, NUL included. With
    // its neighbours 32000 gives 8 + 32004 + 7 = 32019 bytes, still within the limit of lb.
    for (std::size_t size : {0u, 1u, 253u, 254u, 255u, 256u, 32000u}) {
        const std::string text = allBytes(size);
        const TMList list(TMList().lb({"before"s, text, "after"s}));
        ASSERT_EQ(list.GetLength(), 3) << size;
        EXPECT_EQ(list.GetList(1), "before");
        EXPECT_EQ(list.GetList(2), text) << size;
        EXPECT_EQ(list.GetList(3), "after");
    }
}

// ---- replacing ----------------------------------------------------------------------

TEST(MListReplaceTest, ReplacesAnElementOfAnotherSize)
{
    TMList list(TMList().lb({"a"s, "bc"s, ""s}));
    // Grows the element from 4 to 304 bytes and changes its form; the elements on either side must
    // survive the move of the bytes behind it.
    list.ReplaceList(2, TMList::MakeStringList(std::string(300, 'x')));
    ASSERT_EQ(list.GetLength(), 3);
    EXPECT_EQ(list.GetList(1), "a");
    EXPECT_EQ(list.GetList(2), std::string(300, 'x'));
    EXPECT_EQ(list.GetList(3), "");

    list.ReplaceList(2, TMList::MakeEmptyList());
    EXPECT_EQ(list.GetAllList(), bytes({3, 1, 'a', 1, 2, 1}));
}

TEST(MListReplaceTest, PastTheEndPadsWithEmptyElements)
{
    TMList list(bytes({3, 1, 'a'}));
    // Numbers 2 and 3 do not exist yet, so each becomes the byte 1 and the new element really is
    // number 4.
    list.ReplaceList(4, TMList::MakeIntList(7));
    EXPECT_EQ(list.GetAllList(), bytes({3, 1, 'a', 1, 1, 3, 4, 7}));
    EXPECT_EQ(list.GetLength(), 4);
    EXPECT_EQ(list.GetList(4), "7");

    TMList empty;
    // Writing element 1 of an empty list needs no padding.
    empty.ReplaceList(1, TMList::MakeStringList("x"));
    EXPECT_EQ(empty.GetAllList(), bytes({3, 1, 'x'}));
}

TEST(MListReplaceTest, IndexBelowOneChangesNothing)
{
    TMList list(bytes({3, 1, 'a'}));
    // Such calls return quietly, without an exception, and the bytes stay as they were.
    list.ReplaceList(0, TMList::MakeStringList("x"));
    list.SetList(-3, "y");
    EXPECT_EQ(list.GetAllList(), bytes({3, 1, 'a'}));
}

struct InferenceCase
{
    std::string text;
    std::string element;
};

class SetListTest : public testing::TestWithParam<InferenceCase>
{
};

TEST_P(SetListTest, StoresTheInferredElementAndGivesTheTextBack)
{
    TMList list;
    list.SetList(1, GetParam().text);
    EXPECT_EQ(list.GetAllList(), GetParam().element);
    // The rule behind the inference: a text becomes a number element only if reading it back gives
    // exactly the same text, so whichever type is chosen, the caller gets back what was stored.
    EXPECT_EQ(list.GetList(1), GetParam().text);
}

// "0.1" has the mantissa 10000000 = 0x989680, three bytes, so its length is 6. ".5" stays a string
// because a decimal would read back as "0.5", and "1.123456789" because its ninth place would be
// rounded away. 9223372036854775808 is one above the largest 64-bit integer. The last text is two
// bytes long: a check that stopped at the NUL would take it for the number 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetListTest,
    testing::Values(InferenceCase{"12", bytes({3, 4, 12})}, InferenceCase{"0", bytes({2, 4})},
                    InferenceCase{"-5", bytes({3, 5, 251})},
                    InferenceCase{"-9223372036854775808", TMList::MakeIntList(INT64_MIN)},
                    InferenceCase{"1.5", bytes({7, 6, 248, 0x80, 0xD1, 0xF0, 0x08})},
                    InferenceCase{"-1.5", bytes({7, 7, 248, 0x80, 0x2E, 0x0F, 0xF7})},
                    InferenceCase{"0.1", bytes({6, 6, 248, 0x80, 0x96, 0x98})},
                    InferenceCase{"999999999999.5", TMList::MakeFloatList(999999999999.5)},
                    // Strings: not in canonical form, or not a number at all.
                    InferenceCase{"007", bytes({5, 1, '0', '0', '7'})},
                    InferenceCase{"1.50", bytes({6, 1, '1', '.', '5', '0'})},
                    InferenceCase{".5", bytes({4, 1, '.', '5'})},
                    InferenceCase{"abc", bytes({5, 1, 'a', 'b', 'c'})},
                    InferenceCase{"", bytes({2, 1})}, InferenceCase{"+5", bytes({4, 1, '+', '5'})},
                    InferenceCase{"-0", bytes({4, 1, '-', '0'})},
                    InferenceCase{"9223372036854775808",
                                  TMList::MakeStringList("9223372036854775808")},
                    InferenceCase{"1000000000000.5", TMList::MakeStringList("1000000000000.5")},
                    // Texts a decimal element could not give back unchanged stay strings.
                    InferenceCase{"1.123456789", TMList::MakeStringList("1.123456789")},
                    InferenceCase{"1e+05", TMList::MakeStringList("1e+05")},
                    InferenceCase{"inf", TMList::MakeStringList("inf")},
                    InferenceCase{"nan", TMList::MakeStringList("nan")},
                    InferenceCase{"1\0"s, bytes({4, 1, '1', 0})}));

TEST(MListReplaceTest, IntegerAccessors)
{
    TMList list(TMList().lb({"abc"s, 1.5}));
    // 0 is the answer for a string, for a decimal and for an element that does not exist, so a
    // caller cannot tell these from a stored zero.
    EXPECT_EQ(list.GetIli(1), 0);
    EXPECT_EQ(list.GetIli(2), 0);
    EXPECT_EQ(list.GetIli(9), 0);
    list.SetIli(3, -300);
    // Replaces "abc" by an integer of the same five bytes in total, {5, 4, 0, 0, 1}. Elements 2
    // and 3 must stay in place behind it.
    list.SetIli(1, 65536);
    EXPECT_EQ(list.GetIli(3), -300);
    EXPECT_EQ(list.GetIli(1), 65536);
    EXPECT_EQ(list.GetAllList().substr(0, 5), bytes({5, 4, 0, 0, 1}));
    EXPECT_EQ(list.GetList(2), "1.5");
}

// ---- malformed input ----------------------------------------------------------------

// Random bytes biased towards the lengths and type codes of the format, so that most
// inputs are near-lists: valid prefixes, truncated long-form headers, lengths running
// past the end.
std::string randomBytes(std::mt19937& random)
{
    std::uniform_int_distribution<int> size(0, 48);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> smallByte(0, 7);
    std::string text;
    const int n = size(random);
    for (int i = 0; i < n; ++i) {
        const int kind = pick(random);
        // Half of the bytes are drawn from 0 to 7, where the short lengths and type codes lie.
        // With even bytes over 0 to 255, most inputs would fail at the first length.
        text += static_cast<char>(kind < 5 ? smallByte(random) : anyByte(random));
    }
    return text;
}

// A well-formed list of random elements, cut at a random place.
std::string truncatedList(std::mt19937& random)
{
    std::uniform_int_distribution<int> count(1, 6);
    std::uniform_int_distribution<int> kind(0, 4);
    // Up to 400 characters, so that strings of both forms occur.
    std::uniform_int_distribution<int> stringSize(0, 400);
    std::string list;
    const int n = count(random);
    for (int i = 0; i < n; ++i) {
        switch (kind(random)) {
        case 0:
            list += TMList::MakeStringList(std::string(stringSize(random), 's'));
            break;
        case 1:
            // The generator gives unsigned 32-bit numbers; taking 2^31 away spreads them over
            // negative and positive values, from -2^31 to 2^31 - 1.
            list += TMList::MakeIntList(static_cast<std::int64_t>(random()) - (1LL << 31));
            break;
        case 2:
            list += TMList::MakeFloatList(std::uniform_real_distribution<>(-1e6, 1e6)(random));
            break;
        case 3:
            list += TMList::MakeEmptyList();
            break;
        default:
            // A long header that promises 301 bytes without bringing them: it swallows the
            // elements that follow or runs past the end.
            list += bytes({0, 0x2D, 0x01});
            break;
        }
    }
    // The cut may fall at 0 or at the full size, so empty and uncut lists occur too.
    return list.substr(0, std::uniform_int_distribution<std::size_t>(0, list.size())(random));
}

TEST(MListFuzzTest, RandomBytesNeverBreakAnyOperation)
{
    // A fixed seed makes a failure repeatable; the round number in the messages leads back to the
    // input.
    std::mt19937 random(20261215);
    const std::vector<std::string> texts = {"", "12", "-3", "1.25", "text", "\0"s};
    for (int round = 0; round < 20000; ++round) {
        const std::string input = round % 2 == 0 ? randomBytes(random) : truncatedList(random);
        const TMList list(input);
        const int length = list.GetLength();
        ASSERT_GE(length, 0);
        // Starts below the first element and ends one past the last, so every input also gets
        // reads with numbers that do not exist.
        for (int i = -1; i <= length + 1; ++i) {
            (void)list.GetList(i);
            (void)list.GetIli(i);
        }

        // Reaches up to three past the end, so that replacing, padding and appending all occur.
        const int index = std::uniform_int_distribution<int>(1, length + 3)(random);
        const std::string element = TMList::MakeStringList(texts[round % texts.size()]);
        TMList replaced(input);
        replaced.ReplaceList(index, element);
        (void)replaced.GetLength();
        // A readable list stays readable, with the element in its place.
        if (length > 0 || input.empty()) {
            // Replacing an existing element keeps the count, and a number past the end raises it
            // to that number: length 2 with index 5 gives 5. Inputs that are not readable lists
            // are left out, as they have no elements to keep.
            EXPECT_EQ(replaced.GetLength(), std::max(length, index)) << round;
            EXPECT_EQ(replaced.GetList(index), texts[round % texts.size()]) << round;
        }

        TMList set(input);
        set.SetList(index, texts[round % texts.size()]);
        if (length > 0 || input.empty()) {
            // SetList may store "12" or "1.25" as a number, while the replacement above stores a
            // string; the text read back must be the same either way.
            EXPECT_EQ(set.GetList(index), texts[round % texts.size()]) << round;
        }
        // Walks the result for unreadable inputs as well, where the text is not checked but
        // reading must still end normally.
        for (int i = 1; i <= set.GetLength(); ++i)
            (void)set.GetList(i);
    }
}

} // namespace
