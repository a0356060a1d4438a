// TMList: walking, decoding and encoding the elements of an M $LIST byte string.
//
// Element layout: short form L T data (L = whole element length, 2..255), long form
// 0 Nlo Nhi T data (N = 1 + data length; element N + 3 bytes), and the single byte 1 for
// an empty element. Decoding checks every length against the bytes it has, so malformed
// input yields length 0 or empty texts and nothing is read outside the string.
// Not an M evaluator: no $LIST functions beyond what the tools need.
#include "mvalue/MList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <system_error>

namespace {

const char* const maxLengthMessage = "MAX LIST LENGTH (32768) EXCEEDED";

// Type bytes of the element forms this class knows.
enum : unsigned char {
    typeString = 1,
    typePosInt = 4,
    typeNegInt = 5,
    typePosDec = 6,
    typeNegDec = 7,
};

// A byte as its code 0..255, whatever the signedness of char.
unsigned byteAt(const std::string& bytes, std::size_t pos)
{
    return static_cast<unsigned char>(bytes[pos]);
}

// Size of the element that starts at pos, or 0 when the bytes from pos do not hold a
// whole element (a long-form header cut short, or a length reaching past the end).
std::size_t elementSize(const std::string& bytes, std::size_t pos)
{
    const std::size_t left = bytes.size() - pos;
    const unsigned lead = byteAt(bytes, pos);
    std::size_t size = lead;
    if (lead == 0) {
        if (left < 3)
            return 0;
        size = (byteAt(bytes, pos + 1) | (byteAt(bytes, pos + 2) << 8)) + 3;
    }
    return size <= left ? size : 0;
}

std::string unsignedText(std::uint64_t value)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// Decimal digits of complement + 1, the magnitude of a negative element (exact even
// when complement + 1 no longer fits in 64 bits).
std::string magnitudeOfComplement(std::uint64_t complement)
{
    if (complement == std::numeric_limits<std::uint64_t>::max())
        return "18446744073709551616";
    return unsignedText(complement + 1);
}

// Little-endian bytes as an unsigned number; complemented bytes are read as 255 - b.
std::uint64_t readLittleEndian(const unsigned char* data, std::size_t count, bool complemented)
{
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        const unsigned b = complemented ? 255u - data[i] : data[i];
        value = (value << 8) | b;
    }
    return value;
}

void appendLittleEndian(std::string& out, std::uint64_t value, bool complemented)
{
    for (; value != 0; value >>= 8) {
        const unsigned b = static_cast<unsigned>(value & 0xFF);
        out += static_cast<char>(complemented ? 255u - b : b);
    }
}

// Prefixes data (type byte included) with the short or long element header.
std::string withHeader(const std::string& typedData)
{
    std::string element;
    if (typedData.size() + 1 <= 255) {
        element += static_cast<char>(typedData.size() + 1);
    } else {
        if (typedData.size() > 0xFFFF)
            throw EMListError(maxLengthMessage);
        element += '\0';
        element += static_cast<char>(typedData.size() & 0xFF);
        element += static_cast<char>(typedData.size() >> 8);
    }
    element += typedData;
    return element;
}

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
    const auto result = std::to_chars(buf, buf + sizeof buf, value,
                                      std::chars_format::scientific);
    std::string text(buf, result.ptr);
    const std::size_t e = text.find('e');
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, exponent.find_first_not_of("+-0"));
    return text.substr(0, e) + (negative ? "E-" : "E") + exponent;
}

// A decimal element's value: digits × 10^(exponentByte - 256), negated when negative.
std::string decimalText(const std::string& digits, unsigned exponentByte, bool negative)
{
    const std::string exact = digits + "e-" + std::to_string(256 - exponentByte);
    double value = 0;
    std::from_chars(exact.data(), exact.data() + exact.size(), value);
    return formatGeneral(negative ? -value : value);
}

// Decodes one whole element (its size already checked against the list).
std::string decodeElement(const char* element, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(element);
    unsigned type = 0;
    const unsigned char* data = nullptr;
    std::size_t dataLength = 0;
    if (bytes[0] != 0) {
        if (size < 2)
            return {}; // the empty element
        type = bytes[1];
        data = bytes + 2;
        dataLength = size - 2;
    } else {
        if (size < 4)
            return {}; // a long form with N = 0 has no type byte
        type = bytes[3];
        data = bytes + 4;
        dataLength = size - 4;
    }

    switch (type) {
    case typeString:
        return std::string(reinterpret_cast<const char*>(data), dataLength);
    case typePosInt:
        if (dataLength > 8)
            return {};
        return unsignedText(readLittleEndian(data, dataLength, false));
    case typeNegInt: {
        if (dataLength > 8)
            return {};
        std::string text = "-";
        text += magnitudeOfComplement(readLittleEndian(data, dataLength, true));
        return text;
    }
    case typePosDec:
        if (dataLength < 1 || dataLength > 9)
            return {};
        return decimalText(unsignedText(readLittleEndian(data + 1, dataLength - 1, false)),
                           data[0], false);
    case typeNegDec:
        if (dataLength < 1 || dataLength > 9)
            return {};
        return decimalText(magnitudeOfComplement(readLittleEndian(data + 1, dataLength - 1,
                                                                  true)),
                           data[0], true);
    default:
        return {};
    }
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
    const auto result = std::to_chars(buf, buf + sizeof buf, number,
                                      std::chars_format::general, digits);
    if (std::string(buf, result.ptr) == text && std::fabs(number) < 1e12) {
        // Eight decimal places would silently round a text such as 1.123456789: only a
        // decimal that decodes back to the very same text is stored as one.
        const std::string element = TMList::MakeFloatList(number);
        if (decodeElement(element.data(), element.size()) == text)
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
        m_cursorOffset += elementSize(m_list, m_cursorOffset);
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
            const std::size_t size = elementSize(m_list, pos);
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
    return decodeElement(m_list.data() + pos, elementSize(m_list, pos));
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
    return withHeader(static_cast<char>(typeString) + text);
}

std::string TMList::MakeIntList(std::int64_t value)
{
    std::string typed;
    if (value >= 0) {
        typed += static_cast<char>(typePosInt);
        appendLittleEndian(typed, static_cast<std::uint64_t>(value), false);
    } else {
        // -value - 1 without overflow, also for the smallest int64.
        typed += static_cast<char>(typeNegInt);
        appendLittleEndian(typed, static_cast<std::uint64_t>(-(value + 1)), true);
    }
    return withHeader(typed);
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
        std::string typed;
        // Zero is written as a non-negative decimal with no mantissa bytes, so that it
        // decodes as 0 and not as the empty text.
        typed += static_cast<char>(mantissa >= 0 ? typePosDec : typeNegDec);
        typed += static_cast<char>(256 - places);
        if (mantissa >= 0)
            appendLittleEndian(typed, static_cast<std::uint64_t>(mantissa), false);
        else
            appendLittleEndian(typed, static_cast<std::uint64_t>(-(mantissa + 1)), true);
        return withHeader(typed);
    }
    throw EMListError("NUMBER OUT OF LIST RANGE");
}

std::string TMList::MakeEmptyList()
{
    return std::string(1, '\x01');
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
        bytes.replace(pos, elementSize(m_list, pos), element);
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
