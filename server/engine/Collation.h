// M collation of subscripts: canonic numbers first, in numeric order; then every other
// string, ordered by its bytes. The empty string is not a subscript of a stored node but
// sorts before everything (it is the start and end marker of $ORDER).
#pragma once

#include <string>
#include <string_view>

namespace oskra::server {

// True for the canonic form of a number: no leading "+", no leading zeros, no trailing
// zeros after the point, no trailing point, "-0" and "" are not canonic; "0", "-1.5",
// ".5", "-.25", "12" are.
bool isCanonicNumber(std::string_view text);

// A subscript as written in a reference: canonic numbers bare, any other string quoted
// with its inner quotes doubled ($NAME, lock names).
std::string subscriptLiteral(std::string_view subscript);

// <0, 0 or >0 as a sorts before, with or after b in M collation.
int compareSubscripts(std::string_view a, std::string_view b);

} // namespace oskra::server
