// Wildcard matching of names against masks ("*" any run, "?" one byte), names compared
// without regard to letter case, and the $C(...) rendering of a text. The connection's
// chief header re-exports the matcher and the rendering.
#pragma once

#include <string>
#include <string_view>

namespace oskra::mvalue {

bool MatchString(const std::string& text, const std::string& mask, bool caseSensitive = true,
                 char oneChar = '?', char anyChars = '*');
std::string StrToCharStr(const std::string& text);

// Byte order of the texts with ASCII letters upper-cased (<0, 0, >0), as namespace names
// and commands compare.
int compareIgnoringCase(std::string_view a, std::string_view b);
inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && compareIgnoringCase(a, b) == 0;
}

} // namespace oskra::mvalue
