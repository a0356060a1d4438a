// How the engine reads and writes $LIST elements, over the shared element codec
// (mvalue/ListCodec.h): canonic integers become integer elements and every other value a
// string element, so values survive a round trip byte for byte; numbers read from a list
// take the engine's canonic form. Not the $L* functions (FunctionsList.cpp).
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
