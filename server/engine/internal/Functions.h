// Helpers shared between the intrinsic function families and the commands: the SET forms
// of $PIECE, $EXTRACT and $LIST, and the WRITE-style quoting of values. The function
// tables themselves are declared in Intrinsics.h.
#pragma once

#include <string>

namespace oskra::server {

std::string setPiece(const std::string& old, const std::string& delimiter, long long from,
                     long long to, const std::string& value);
std::string setExtract(const std::string& old, long long from, long long to,
                       const std::string& value);
// With sublist false, value is one element's value put at from; with true, value is a
// list whose elements replace elements from..to.
std::string setList(const std::string& old, long long from, long long to, const std::string& value,
                    bool sublist);

// A value as an M literal: canonic numbers as they are, other strings quoted.
std::string quoteValue(const std::string& value);

} // namespace oskra::server
