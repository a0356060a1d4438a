/*
 * Cuts a place string at its first caret into label part and routine part, then takes an explicit
 * namespace off the latter.
 */
#include "debugger/SourcePlace.h"

namespace oskra::debugger {

SourcePlace ParseSourcePlace(const std::string& place)
{
    SourcePlace result;
    const std::size_t caret = place.find('^');
    result.LabelPart = place.substr(0, caret);
    const std::string routinePart = caret == std::string::npos ? "" : place.substr(caret + 1);
    // |"NS"|routine: the namespace runs from the third character to the closing "|.
    const std::size_t close = routinePart.find("\"|");
    // For |"USER"|ABC close is 6, giving USER and ABC; with close below 2 the length close - 2
    // would wrap around.
    if (close != std::string::npos && close >= 2) {
        result.NameSpace = routinePart.substr(2, close - 2);
        result.Routine = routinePart.substr(close + 2);
    } else {
        result.Routine = routinePart;
    }
    return result;
}

} // namespace oskra::debugger
