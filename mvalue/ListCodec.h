// The byte layout of M $LIST values, shared by the server's engine and the client tools.
// An element is a short form  L T data  (L = whole element length, 2..255), a long form
// 0 Nlo Nhi T data  (N = 1 + data length), or the single byte 1 (undefined). T is the
// type: 1 string, 4/5 non-negative/negative integer, 6/7 non-negative/negative decimal.
// Numbers are read exactly (digits as text, never through a double), so each side can
// apply its own number semantics on top. Not the $LIST functions and not TMList.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oskra::mvalue {

// Type bytes of the element forms.
enum class ListType : unsigned char
{
    String = 1,
    PositiveInteger = 4,
    NegativeInteger = 5,
    PositiveDecimal = 6,
    NegativeDecimal = 7,
};

// Largest data length (type byte excluded) an element can hold.
inline constexpr std::size_t MaxElementData = 0xFFFF - 1;

// ---- encoding

// An element of type and data, in the short form when it fits; throws std::length_error
// when data is longer than MaxElementData.
std::string listElement(ListType type, std::string_view data);
std::string stringElement(std::string_view text);
// Little-endian magnitude; a negative value stores the complemented bytes of -value - 1.
std::string integerElement(std::int64_t value);
// mantissa × 10^exponent, exponent in -256..-1 (std::out_of_range otherwise).
std::string decimalElement(std::int64_t mantissa, int exponent);
std::string undefinedElement();

// ---- decoding

enum class ListElementKind
{
    Undefined, // the single byte 1
    Typed,     // a type byte and data
    Untyped,   // a long-form header with N = 0: no type byte at all
};

// One element as it lies in the bytes of a list.
struct ListElementView
{
    std::size_t offset = 0, size = 0; // the element's bytes within the list
    ListElementKind kind = ListElementKind::Undefined;
    unsigned char type = 0; // for Typed elements
    std::string_view data;  // the bytes after the type byte
};

// Size of the element that starts at pos (< list.size()), or 0 when the bytes from pos do
// not hold a whole element.
std::size_t listElementSize(std::string_view list, std::size_t pos);
// The element at pos, whose size listElementSize has found to be non-zero.
ListElementView listElementAt(std::string_view list, std::size_t pos);
// Every element in order; nullopt when the bytes are not a well-formed list (an element cut
// short or an untyped long form). Views point into list.
std::optional<std::vector<ListElementView>> splitList(std::string_view list);

// Exact decimal text of integer data (at most 8 bytes, else nullopt), "-" for negatives.
std::optional<std::string> integerText(bool negative, std::string_view data);

// A decimal element read exactly: the value is ±digits × 10^exponent.
struct ListDecimal
{
    bool negative = false;
    std::string digits; // decimal digits of the magnitude
    int exponent = 0;   // -256..-1
    // The value in M canonic form: no leading or trailing zeros, ".5", "-1.25", "0".
    std::string canonicText() const;
};

// Decimal data: the exponent byte and at most 8 mantissa bytes (else nullopt).
std::optional<ListDecimal> decimalOf(bool negative, std::string_view data);

// The text of an element: strings as they are, numbers exact in canonic form; nullopt
// for undefined and untyped elements, unknown types and malformed number data.
std::optional<std::string> listElementText(const ListElementView& element);

} // namespace oskra::mvalue
