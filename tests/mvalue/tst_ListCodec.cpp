// Tests of the $LIST element codec: a table of byte layouts checked in both directions
// (the encoder gives the bytes, the decoder gives the exact text back), splitting lists
// with undefined, nested and malformed elements, and the limits of the number forms.
#include "tests/mvalue/ByteCodes.h"

#include "mvalue/ListCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

using namespace oskra::mvalue;
using namespace std::string_literals;

namespace {

// Decodes a list that holds exactly one element.
std::optional<std::string> textOfOnly(const std::string& list)
{
    const auto elements = splitList(list);
    // A marker text stands for a failed or wrong split, because nullopt is itself an expected
    // answer in ListDecodeTest: without the marker, bytes that do not split would pass as an
    // element that has no text.
    if (!elements || elements->size() != 1)
        return "<not one element>"s;
    return listElementText(elements->front());
}

// Holds std::string rather than C strings where bytes count, since elements and texts may contain
// NUL.
struct LayoutCase
{
    const char* name;
    std::string element; // what the encoder writes
    std::string bytes;
    std::string text; // what the decoder reads back
};

class ListLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(ListLayoutTest, EncodesToTheBytesAndDecodesToTheText)
{
    const LayoutCase& c = GetParam();
    EXPECT_EQ(c.element, c.bytes);
    // Decoding starts from the expected bytes, not from the encoder's output, so the two
    // directions fail independently and a shared mistake cannot cancel itself out.
    EXPECT_EQ(textOfOnly(c.bytes), c.text);
}

// Sizes around the switch of forms. The short length counts itself and the type, so 253 + 2 = 255
// is the last that fits one byte. The long length counts the type and the data: 254 + 1 = 255 and
// 300 + 1 = 301 = 0x012D, low byte first after a zero lead byte.
const std::string s253(253, 'x'), s254(254, 'y'), s300(300, 'z');

// Integers are stored low byte first without their high filler bytes: zeros for type 4, 255s for
// the two's complement of type 5. So 0 and -1 need no data, -256 (...FF 00) keeps one zero byte
// and -257 (...FE FF) becomes 255, 254. A decimal puts an exponent byte first, read as the byte
// minus 256: 255 is -1, 248 is -8 and 0 is -256. The last argument names each test from its row,
// so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Elements, ListLayoutTest,
    testing::Values(
        LayoutCase{"EmptyString", stringElement(""), bytes({2, 1}), ""},
        LayoutCase{"ShortString", stringElement("ab"), bytes({4, 1, 'a', 'b'}), "ab"},
        LayoutCase{"StringWithNulAndHighBytes", stringElement("\0\xFF"s), bytes({4, 1, 0, 255}),
                   "\0\xFF"s},
        LayoutCase{"LongestShortForm", stringElement(s253), bytes({255, 1}) + s253, s253},
        LayoutCase{"ShortestLongForm", stringElement(s254), bytes({0, 255, 0, 1}) + s254, s254},
        LayoutCase{"LongFormTwoByteLength", stringElement(s300), bytes({0, 0x2D, 0x01, 1}) + s300,
                   s300},
        LayoutCase{"Zero", integerElement(0), bytes({2, 4}), "0"},
        LayoutCase{"OneByteInteger", integerElement(255), bytes({3, 4, 255}), "255"},
        LayoutCase{"TwoByteInteger", integerElement(256), bytes({4, 4, 0, 1}), "256"},
        LayoutCase{"ThreeByteInteger", integerElement(65536), bytes({5, 4, 0, 0, 1}), "65536"},
        LayoutCase{"MinusOne", integerElement(-1), bytes({2, 5}), "-1"},
        LayoutCase{"MinusTwoHundredFiftySix", integerElement(-256), bytes({3, 5, 0}), "-256"},
        LayoutCase{"MinusTwoHundredFiftySeven", integerElement(-257), bytes({4, 5, 255, 254}),
                   "-257"},
        LayoutCase{"LargestInt64", integerElement(std::numeric_limits<std::int64_t>::max()),
                   bytes({10, 4, 255, 255, 255, 255, 255, 255, 255, 127}), "9223372036854775807"},
        LayoutCase{"SmallestInt64", integerElement(std::numeric_limits<std::int64_t>::min()),
                   bytes({10, 5, 0, 0, 0, 0, 0, 0, 0, 128}), "-9223372036854775808"},
        LayoutCase{"OnePointFive", decimalElement(15, -1), bytes({4, 6, 255, 15}), "1.5"},
        LayoutCase{"MinusOnePointFive", decimalElement(-15, -1), bytes({4, 7, 255, 241}), "-1.5"},
        LayoutCase{"Half", decimalElement(5, -1), bytes({4, 6, 255, 5}), ".5"},
        LayoutCase{"DecimalZero", decimalElement(0, -8), bytes({3, 6, 248}), "0"},
        LayoutCase{"NegativeWithoutMantissaBytes", decimalElement(-1, -8), bytes({3, 7, 248}),
                   "-.00000001"},
        LayoutCase{"WholeDecimal", decimalElement(100, -2), bytes({4, 6, 254, 100}), "1"},
        LayoutCase{"EightPlaces", decimalElement(150000000, -8),
                   bytes({7, 6, 248, 0x80, 0xD1, 0xF0, 0x08}), "1.5"},
        // Twenty significant digits: more than a double or the engine's numbers hold.
        LayoutCase{"ExactBeyondDoublePrecision",
                   decimalElement(std::numeric_limits<std::int64_t>::max(), -4),
                   bytes({11, 6, 252, 255, 255, 255, 255, 255, 255, 255, 127}),
                   "922337203685477.5807"},
        LayoutCase{"SmallestExponent", decimalElement(1, -256), bytes({4, 6, 0, 1}),
                   "." + std::string(255, '0') + "1"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

struct DecodeCase
{
    const char* name;
    std::string bytes;
    // nullopt when the element is undefined or its bytes have no text; an empty text would be a
    // different answer.
    std::optional<std::string> text;
};

class ListDecodeTest : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(ListDecodeTest, GivesTheExactTextOrNone)
{
    EXPECT_EQ(textOfOnly(GetParam().bytes), GetParam().text);
}

// Mostly bytes the encoder rows above do not give. Eight data bytes are the widest number: all 255
// is 2^64 - 1 under type 4, and all zero is -2^64 under type 5. A ninth integer or mantissa byte
// leaves the element whole but without a text, so the split still succeeds and the answer is
// nullopt.
INSTANTIATE_TEST_SUITE_P(
    Elements, ListDecodeTest,
    testing::Values(
        DecodeCase{"Undefined", bytes({1}), std::nullopt},
        DecodeCase{"LongFormOfShortInteger", bytes({0, 2, 0, 4, 7}), "7"},
        DecodeCase{"LargestUnsigned", bytes({10, 4, 255, 255, 255, 255, 255, 255, 255, 255}),
                   "18446744073709551615"},
        DecodeCase{"LargestComplement", bytes({10, 5, 0, 0, 0, 0, 0, 0, 0, 0}),
                   "-18446744073709551616"},
        DecodeCase{"IntegerOfNineBytes", bytes({11, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1}), std::nullopt},
        DecodeCase{"DecimalWithoutExponent", bytes({2, 6}), std::nullopt},
        DecodeCase{"DecimalOfTenBytes", bytes({12, 6, 255, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
                   std::nullopt},
        DecodeCase{"LargestComplementDecimal", bytes({11, 7, 254, 0, 0, 0, 0, 0, 0, 0, 0}),
                   "-184467440737095516.16"},
        DecodeCase{"UnknownType", bytes({4, 3, 'a', 'b'}), std::nullopt},
        DecodeCase{"TypeZero", bytes({3, 0, 248}), std::nullopt}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(ListSplitTest, ListsElementsWithTheirPlaces)
{
    // The sizes are 3, 1, 3 and 304 bytes, which puts the elements at 0, 3, 4 and 7. The undefined
    // element is the single byte 1, and the last one has three length bytes and a type before its
    // 300 characters.
    const std::string list =
        stringElement("a") + undefinedElement() + integerElement(-3) + stringElement(s300);
    const auto elements = splitList(list);
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 4u);
    EXPECT_EQ((*elements)[0].offset, 0u);
    EXPECT_EQ((*elements)[1].offset, 3u);
    EXPECT_EQ((*elements)[1].kind, ListElementKind::Undefined);
    EXPECT_EQ((*elements)[2].offset, 4u);
    EXPECT_EQ(listElementText((*elements)[2]), "-3");
    EXPECT_EQ((*elements)[3].offset, 7u);
    EXPECT_EQ((*elements)[3].size, 304u);
    EXPECT_EQ((*elements)[3].offset + (*elements)[3].size, list.size());
}

TEST(ListSplitTest, NestedListIsAStringElementThatSplitsAgain)
{
    const std::string inner = integerElement(1) + stringElement("b");
    const std::string outer = stringElement("x") + stringElement(inner);
    // Splitting stays on one level: the six bytes of the inner list come back as the text of the
    // second element, and only a second call to splitList takes them apart.
    const auto elements = splitList(outer);
    ASSERT_TRUE(elements && elements->size() == 2);
    const auto innerText = listElementText((*elements)[1]);
    // Stops the test before the optional is dereferenced below.
    ASSERT_EQ(innerText, inner);
    const auto innerElements = splitList(*innerText);
    ASSERT_TRUE(innerElements && innerElements->size() == 2);
    EXPECT_EQ(listElementText((*innerElements)[0]), "1");
    EXPECT_EQ(listElementText((*innerElements)[1]), "b");
}

TEST(ListSplitTest, EmptyBytesAreTheEmptyList)
{
    const auto elements = splitList("");
    // An empty list is a result with no elements, whereas malformed bytes give no result at all.
    ASSERT_TRUE(elements);
    EXPECT_TRUE(elements->empty());
}

struct MalformedCase
{
    const char* name;
    std::string bytes;
};

class ListMalformedTest : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(ListMalformedTest, IsNoList)
{
    EXPECT_FALSE(splitList(GetParam().bytes));
}

// A single bad element refuses the whole input, even after a good one: in {2, 4, 3, 1} the zero is
// whole, but the next length claims three bytes and two are left. Plain text fails in the same
// way, since 'a' is 97 and would be a length of 97 bytes.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ListMalformedTest,
    testing::Values(MalformedCase{"LeadByteZeroAlone", bytes({0})},
                    MalformedCase{"LongHeaderCutShort", bytes({0, 5})},
                    MalformedCase{"LongHeaderWithoutBody", bytes({0, 1, 0})},
                    MalformedCase{"LongFormWithoutType", bytes({0, 0, 0})},
                    MalformedCase{"ShortLengthPastTheEnd", bytes({5, 1, 'a'})},
                    MalformedCase{"SecondElementPastTheEnd", bytes({2, 4, 3, 1})},
                    MalformedCase{"PlainText", "abc"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(ListElementViewTest, LongFormWithoutTypeIsUntypedNotUndefined)
{
    const std::string list = bytes({0, 0, 0});
    // splitList refuses these same bytes, but the functions for a single element still measure
    // them: a three-byte header with a body of length 0. The kind must differ from Undefined,
    // which is the byte 1.
    ASSERT_EQ(listElementSize(list, 0), 3u);
    EXPECT_EQ(listElementAt(list, 0).kind, ListElementKind::Untyped);
    EXPECT_EQ(listElementText(listElementAt(list, 0)), std::nullopt);
}

TEST(ListEncodeLimitsTest, RefusesWhatTheLayoutCannotHold)
{
    // The four extra bytes are the long header and the type.
    EXPECT_EQ(stringElement(std::string(MaxElementData, 'a')).size(), MaxElementData + 4);
    EXPECT_THROW(stringElement(std::string(MaxElementData + 1, 'a')), std::length_error);
    // The exponent byte covers -256 to -1, so 0 and -257 are the first values outside it on either
    // side.
    EXPECT_THROW(decimalElement(1, 0), std::out_of_range);
    EXPECT_THROW(decimalElement(1, -257), std::out_of_range);
}

TEST(ListDecimalTest, KeepsTheDigitsAndExponentAsStored)
{
    // The flag selects the complement form, and the bytes start at the exponent, without length
    // and type: 250 - 256 = -6 and 0xF0 - 256 = -16. The sign is kept apart from the digits.
    const auto d = decimalOf(true, bytes({250, 0xF0})); // complement of 15: -16 × 10^-6
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->negative);
    EXPECT_EQ(d->digits, "16");
    EXPECT_EQ(d->exponent, -6);
    EXPECT_EQ(d->canonicText(), "-.000016");
}

} // namespace
