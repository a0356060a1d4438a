// Wildcard matching of names against masks ("*" any run, "?" one byte) and the
// $C(...) rendering of a text. The connection's chief header re-exports both.
#pragma once

#include <string>

namespace oskra::mvalue {

bool MatchString(const std::string& text, const std::string& mask, bool caseSensitive = true,
                 char oneChar = '?', char anyChars = '*');
std::string StrToCharStr(const std::string& text);

} // namespace oskra::mvalue
