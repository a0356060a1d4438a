// The one wildcard matcher behind MatchString and MatchMarkedMask: a mask byte equal to
// oneChar stands for exactly one byte of the text, a byte equal to anyChars for any run
// of bytes (none included); every other byte stands for itself. Bytes are compared as
// they are: case folding is the callers' business. Internal to mvalue.
#pragma once

#include <string_view>

namespace oskra::mvalue::detail {

bool matchWildcards(std::string_view text, std::string_view mask, char oneChar, char anyChars);

} // namespace oskra::mvalue::detail
