// TMList: the client's view of an M $LIST byte string over the shared element codec
// (ListCodec.h): walking with a cursor, decimals shown through a double, encoding with
// type inference, the 32768-byte limit. Malformed input yields length 0 or empty texts
// and nothing is read outside the string; a long-form header without a type byte counts
// as an empty element here. Not an M evaluator: no $LIST functions beyond what the tools
// need.
#include "mvalue/MList.h"

#include "mvalue/ListCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

namespace oskra::mvalue {

namespace {

const char* const maxLengthMessage = "MAX LIST LENGTH (32768) EXCEEDED";

namespace codec = oskra::mvalue;

// "General format" of a decoded decimal, independent of the locale. The shortest text
// that reads back as the same double is used: the decimal is first turned into the
// nearest double (std::from_chars rounds correctly), so 0.1 prints as 0.1 and never as
// 0.1000000000000001, and 1.5 as 1.5. Plain notation from 1e-5 up to 1e15, as the
// classic general format does; outside that range an exponent written the way M reads
// it ("1.5E20", "1E-7").
std::string formatGeneral(double value)
{
    if (value == 0)
        return "0";
    char buf[128];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-5 && magnitude < 1e15) {
        const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        return std::string(buf, result.ptr);
    }
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string text(buf, result.ptr);
    const std::size_t e = text.find('e');
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, exponent.find_first_not_of("+-0"));
    return text.substr(0, e) + (negative ? "E-" : "E") + exponent;
}

// A decimal element's value as the nearest double, in the general format.
std::string decimalText(const codec::ListDecimal& decimal)
{
    const std::string exact = decimal.digits + "e" + std::to_string(decimal.exponent);
    double value = 0;
    std::from_chars(exact.data(), exact.data() + exact.size(), value);
    return formatGeneral(decimal.negative ? -value : value);
}

// Decodes the element at pos (its size already checked against the list). Decimals are
// shown as the nearest double; anything without a text (undefined, untyped, unknown
// type, malformed number data) is the empty text.
std::string decodeElement(const std::string& list, std::size_t pos)
{
    const codec::ListElementView element = codec::listElementAt(list, pos);
    const auto type = static_cast<codec::ListType>(element.type);
    if (element.kind == codec::ListElementKind::Typed &&
        (type == codec::ListType::PositiveDecimal || type == codec::ListType::NegativeDecimal)) {
        const auto decimal =
            codec::decimalOf(type == codec::ListType::NegativeDecimal, element.data);
        return decimal ? decimalText(*decimal) : std::string();
    }
    return codec::listElementText(element).value_or(std::string());
}

// Parses the whole text as T; false when it is not exactly one number.
template <typename T> bool parseWhole(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// The element SetList stores for a text: an integer when the text is an integer in
// canonical form, a decimal when it is a plain decimal that the element gives back
// unchanged, otherwise the string itself.
std::string encodeInferred(const std::string& text)
{
    std::int64_t integer = 0;
    if (!parseWhole(text, integer))
        integer = 0;
    if (std::to_string(integer) == text)
        return TMList::MakeIntList(integer);

    // A decimal below 10^12 with at most 8 places has at most 22 characters; longer
    // texts are strings without further ado.
    if (text.size() > 24)
        return TMList::MakeStringList(text);
    double number = 0;
    if (!parseWhole(text, number))
        number = 0;
    if (!std::isfinite(number))
        return TMList::MakeStringList(text);
    char buf[64];
    const int digits = std::max(static_cast<int>(text.size()) - 1, 0);
    const auto result =
        std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, digits);
    if (std::string(buf, result.ptr) == text && std::fabs(number) < 1e12) {
        // Eight decimal places would silently round a text such as 1.123456789: only a
        // decimal that decodes back to the very same text is stored as one.
        const std::string element = TMList::MakeFloatList(number);
        if (decodeElement(element, 0) == text)
            return element;
    }
    return TMList::MakeStringList(text);
}

} // namespace

void TMList::SetAllList(const std::string& bytes)
{
    m_list = bytes;
    m_countValid = false;
    m_cursorIndex = 1;
    m_cursorOffset = 0;
}

std::size_t TMList::elementOffset(int index) const
{
    // GetLength has checked every element, so walking needs no further bounds checks.
    if (index < m_cursorIndex) {
        m_cursorIndex = 1;
        m_cursorOffset = 0;
    }
    for (; m_cursorIndex < index; ++m_cursorIndex)
        m_cursorOffset += codec::listElementSize(m_list, m_cursorOffset);
    return m_cursorOffset;
}

int TMList::GetLength() const
{
    if (m_countValid)
        return m_count;
    int count = 0;
    // A single byte is never taken for a list (not even the empty element alone).
    if (m_list.size() != 1) {
        for (std::size_t pos = 0; pos < m_list.size(); ++count) {
            const std::size_t size = codec::listElementSize(m_list, pos);
            if (size == 0) {
                count = 0;
                break;
            }
            pos += size;
        }
    }
    m_count = count;
    m_countValid = true;
    return m_count;
}

std::string TMList::GetList(int index) const
{
    if (index < 1 || GetLength() < index)
        return {};
    const std::size_t pos = elementOffset(index);
    return decodeElement(m_list, pos);
}

std::string TMList::lb(const std::vector<TMListValue>& values) const
{
    std::string result;
    for (const TMListValue& value : values) {
        if (std::holds_alternative<std::int64_t>(value))
            result += MakeIntList(std::get<std::int64_t>(value));
        else if (std::holds_alternative<double>(value))
            result += MakeFloatList(std::get<double>(value));
        else if (std::holds_alternative<std::string>(value))
            result += MakeStringList(std::get<std::string>(value));
        else
            result += MakeEmptyList();
        if (result.size() > MaxListLength)
            throw EMListError(maxLengthMessage);
    }
    return result;
}

std::string TMList::MakeStringList(const std::string& text)
{
    if (text.size() > codec::MaxElementData)
        throw EMListError(maxLengthMessage);
    return codec::stringElement(text);
}

std::string TMList::MakeIntList(std::int64_t value)
{
    return codec::integerElement(value);
}

std::string TMList::MakeFloatList(double value)
{
    // The mantissa holds value × 10^8. A value too large for that keeps fewer decimal
    // places rather than overflowing the 64-bit mantissa; a value too large even with
    // one place (about 9.2e17), infinities and NaN have no decimal element at all.
    static const double powersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    static_assert(DecimalPlaces < static_cast<int>(std::size(powersOfTen)));
    const double limit = 9223372036854775808.0; // 2^63
    for (int places = DecimalPlaces; places >= 1 && std::isfinite(value); --places) {
        // The product in double loses the low digits of mantissas above 2^53; fma gives
        // its exact rounding error, so the mantissa is the exact product rounded.
        const double product = value * powersOfTen[places];
        const double error = std::fma(value, powersOfTen[places], -product);
        const double whole = std::round(product);
        if (!(whole > -limit && whole < limit))
            continue;
        const auto mantissa = static_cast<std::int64_t>(whole) +
                              static_cast<std::int64_t>(std::round((product - whole) + error));
        // Zero is written as a non-negative decimal with no mantissa bytes, so that it
        // decodes as 0 and not as the empty text.
        return codec::decimalElement(mantissa, -places);
    }
    throw EMListError("NUMBER OUT OF LIST RANGE");
}

std::string TMList::MakeEmptyList()
{
    return codec::undefinedElement();
}

void TMList::ReplaceList(int index, const std::string& element)
{
    if (index < 1)
        return;
    const int length = GetLength();
    std::string bytes = m_list;
    if (length < index) {
        bytes.append(static_cast<std::size_t>(index - length - 1), '\x01');
        bytes += element;
    } else {
        const std::size_t pos = elementOffset(index);
        bytes.replace(pos, codec::listElementSize(m_list, pos), element);
    }
    SetAllList(bytes);
}

void TMList::SetList(int index, const std::string& text)
{
    ReplaceList(index, encodeInferred(text));
}

std::int64_t TMList::GetIli(int index) const
{
    std::int64_t value = 0;
    if (!parseWhole(GetList(index), value))
        return 0;
    return value;
}

void TMList::SetIli(int index, std::int64_t value)
{
    SetList(index, std::to_string(value));
}

} // namespace oskra::mvalue
