// The byte encoding of M $LIST values: self-describing elements (a length byte, or 0 and
// a two-byte length for long ones, then a type byte and data). Strings, integers and
// decimals are decoded; the engine encodes canonic integers as integers and everything
// else as strings, so values survive a round trip byte for byte. Not the $L* functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oskra::server {

// One encoded element of value (an integer element when value is a canonic integer).
std::string encodeListElement(std::string_view value);
// The element for an undefined value ($lb(,x) and gaps).
std::string encodeUndefinedElement();

struct ListElement
{
    std::size_t offset = 0, size = 0; // the element's bytes within the list
    std::optional<std::string> value; // nullopt for an undefined element
};

// Splits a list into elements; nullopt when the bytes are not a well-formed list.
std::optional<std::vector<ListElement>> decodeList(std::string_view bytes);

} // namespace oskra::server
