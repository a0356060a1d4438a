// Encoding and decoding of $LIST elements (layout in ListCodec.h).
//
// Integers and decimal mantissas are little-endian bytes without leading zero bytes; a
// negative number stores the complement (255 - b) of the bytes of its magnitude minus one,
// so -1 has no data bytes at all. Every length is checked against the bytes at hand:
// nothing here reads outside the list, whatever the input. Decoded numbers stay exact
// decimal text; turning them into a double or the engine's numbers is the caller's choice.
#include "mvalue/ListCodec.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace oskra::mvalue {

namespace {

unsigned byteAt(std::string_view bytes, std::size_t pos)
{
    return static_cast<unsigned char>(bytes[pos]);
}

void appendLittleEndian(std::string& out, std::uint64_t value, bool complemented)
{
    for (; value != 0; value >>= 8) {
        const unsigned b = static_cast<unsigned>(value & 0xFF);
        out += static_cast<char>(complemented ? 255u - b : b);
    }
}

// Little-endian bytes (at most 8) as an unsigned number; complemented bytes read as 255 - b.
std::uint64_t readLittleEndian(std::string_view data, bool complemented)
{
    std::uint64_t value = 0;
    for (std::size_t i = data.size(); i-- > 0;) {
        const unsigned b = byteAt(data, i);
        value = (value << 8) | (complemented ? 255u - b : b);
    }
    return value;
}

std::string unsignedText(std::uint64_t value)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// Digits of the magnitude stored in data: the number itself, or complement + 1 for a
// negative (exact even when complement + 1 no longer fits in 64 bits).
std::string magnitudeDigits(std::string_view data, bool negative)
{
    const std::uint64_t stored = readLittleEndian(data, negative);
    if (!negative)
        return unsignedText(stored);
    if (stored == std::numeric_limits<std::uint64_t>::max())
        return "18446744073709551616";
    return unsignedText(stored + 1);
}

// The stored form of a signed number: the magnitude, or -value - 1 complemented.
void appendSigned(std::string& out, std::int64_t value)
{
    if (value >= 0)
        appendLittleEndian(out, static_cast<std::uint64_t>(value), false);
    else // -value - 1 without overflow, also for the smallest int64
        appendLittleEndian(out, static_cast<std::uint64_t>(-(value + 1)), true);
}

} // namespace

std::string listElement(ListType type, std::string_view data)
{
    if (data.size() > MaxElementData)
        throw std::length_error("list element too long");
    std::string element;
    const std::size_t typed = data.size() + 1;
    if (typed + 1 <= 255) {
        element += static_cast<char>(typed + 1);
    } else {
        element += '\0';
        element += static_cast<char>(typed & 0xFF);
        element += static_cast<char>(typed >> 8);
    }
    element += static_cast<char>(type);
    element.append(data);
    return element;
}

std::string stringElement(std::string_view text)
{
    return listElement(ListType::String, text);
}

std::string integerElement(std::int64_t value)
{
    std::string data;
    appendSigned(data, value);
    return listElement(value >= 0 ? ListType::PositiveInteger : ListType::NegativeInteger, data);
}

std::string decimalElement(std::int64_t mantissa, int exponent)
{
    if (exponent < -256 || exponent > -1)
        throw std::out_of_range("decimal exponent out of list range");
    std::string data(1, static_cast<char>(256 + exponent));
    appendSigned(data, mantissa);
    return listElement(mantissa >= 0 ? ListType::PositiveDecimal : ListType::NegativeDecimal, data);
}

std::string undefinedElement()
{
    return std::string(1, '\x01');
}

std::size_t listElementSize(std::string_view list, std::size_t pos)
{
    const std::size_t left = list.size() - pos;
    const unsigned lead = byteAt(list, pos);
    std::size_t size = lead;
    if (lead == 0) {
        if (left < 3)
            return 0;
        size = (byteAt(list, pos + 1) | (byteAt(list, pos + 2) << 8)) + 3;
    }
    return size <= left ? size : 0;
}

ListElementView listElementAt(std::string_view list, std::size_t pos)
{
    ListElementView e;
    e.offset = pos;
    e.size = listElementSize(list, pos);
    const std::size_t head = byteAt(list, pos) == 0 ? 4 : 2; // header and type byte
    if (e.size == 1)
        e.kind = ListElementKind::Undefined;
    else if (e.size < head)
        e.kind = ListElementKind::Untyped;
    else {
        e.kind = ListElementKind::Typed;
        e.type = static_cast<unsigned char>(list[pos + head - 1]);
        e.data = list.substr(pos + head, e.size - head);
    }
    return e;
}

std::optional<std::vector<ListElementView>> splitList(std::string_view list)
{
    std::vector<ListElementView> elements;
    for (std::size_t pos = 0; pos < list.size(); pos += elements.back().size) {
        if (listElementSize(list, pos) == 0)
            return std::nullopt;
        elements.push_back(listElementAt(list, pos));
        if (elements.back().kind == ListElementKind::Untyped)
            return std::nullopt;
    }
    return elements;
}

std::optional<std::string> integerText(bool negative, std::string_view data)
{
    if (data.size() > 8)
        return std::nullopt;
    return (negative ? "-" : "") + magnitudeDigits(data, negative);
}

std::optional<ListDecimal> decimalOf(bool negative, std::string_view data)
{
    if (data.empty() || data.size() > 9)
        return std::nullopt;
    ListDecimal d;
    d.negative = negative;
    d.exponent = static_cast<int>(byteAt(data, 0)) - 256;
    d.digits = magnitudeDigits(data.substr(1), negative);
    return d;
}

std::string ListDecimal::canonicText() const
{
    std::string whole = digits, fraction;
    const std::size_t places = static_cast<std::size_t>(-exponent);
    if (whole.size() > places) {
        fraction = whole.substr(whole.size() - places);
        whole.resize(whole.size() - places);
    } else {
        fraction = std::string(places - whole.size(), '0') + whole;
        whole.clear();
    }
    whole.erase(0, whole.find_first_not_of('0'));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (whole.empty() && fraction.empty())
        return "0";
    return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

std::optional<std::string> listElementText(const ListElementView& element)
{
    if (element.kind != ListElementKind::Typed)
        return std::nullopt;
    switch (static_cast<ListType>(element.type)) {
    case ListType::String:
        return std::string(element.data);
    case ListType::PositiveInteger:
    case ListType::NegativeInteger:
        return integerText(element.type == static_cast<unsigned char>(ListType::NegativeInteger),
                           element.data);
    case ListType::PositiveDecimal:
    case ListType::NegativeDecimal: {
        const auto decimal = decimalOf(
            element.type == static_cast<unsigned char>(ListType::NegativeDecimal), element.data);
        if (!decimal)
            return std::nullopt;
        return decimal->canonicText();
    }
    }
    return std::nullopt;
}

} // namespace oskra::mvalue
