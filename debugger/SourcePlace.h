// Place strings: how the server names a code location, "label+offset^routine" or, with
// an explicit namespace, "label+offset^|"NS"|routine"; "@" for code outside routines.
#pragma once

#include <string>

namespace oskra::debugger {

struct SourcePlace
{
    std::string LabelPart; // "label+offset", "label" or "+offset"
    std::string NameSpace; // empty when the place names none
    std::string Routine;
};

SourcePlace ParseSourcePlace(const std::string& place);

// The place of the innermost frame that is in a routine: from the last of places
// towards the first, the first that is not "@"; empty when there is none.
template <typename Places> std::string CurrentPlaceOf(const Places& places, std::size_t from)
{
    for (std::size_t i = from; i-- > 0;) {
        if (places[i] != "@")
            return places[i];
    }
    return {};
}

} // namespace oskra::debugger
