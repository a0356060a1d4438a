// Display and quoting of M values: one-line captions, M literal expressions that
// reproduce a value byte for byte, quote doubling, quote-aware wildcard masks, and the
// delimited "comma text" form of a string list. Stateless: the display settings are an
// options value that the caller owns and passes in.
#pragma once

#include <string>
#include <vector>

namespace oskra::mvalue {

// The display settings the global browser keeps with its settings.
struct ValueDisplayOptions
{
    int MaxLen = 200; // bytes of a value shown in a truncated caption
    int Times = 40;   // nodes fetched per step when a level of the global tree is filled
};

std::string DCopy(const std::string& text, int from, int count);
// A one-line rendering: control bytes as character 127; with truncate, at most
// options.MaxLen bytes followed by "..." when the value is longer.
std::string ViewAsCaption(const std::string& value, bool truncate,
                          const ValueDisplayOptions& options = {});
std::string ViewAsText(const std::string& value);
// As ViewAsText, but a list is shown as $LB(...) of its elements when that expression,
// written back, gives exactly the same bytes; any other value is shown as ViewAsText.
std::string ViewAsList(const std::string& value);
std::string DoubleQuotas(const std::string& text);

bool HasWildcards(const std::string& mask);
std::string MarkWildcards(const std::string& mask);
bool MatchMarkedMask(const std::string& text, const std::string& mask);

std::string GetCommaText(const std::vector<std::string>& list, char delimiter);
void SetCommaText(std::vector<std::string>& list, const std::string& text, char delimiter);

} // namespace oskra::mvalue
