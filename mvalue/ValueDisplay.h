// Display and quoting of M values: one-line captions, M literal expressions that
// reproduce a value byte for byte, quote doubling, quote-aware wildcard masks, and the
// delimited "comma text" form of a string list. Stateless apart from MaxLen and Times.
#pragma once

#include <string>
#include <vector>

// Bytes of a value shown in a caption.
extern int MaxLen;
// Nodes fetched per step when a level of the global tree is filled.
extern int Times;

std::string DCopy(const std::string& text, int from, int count);
std::string ViewAsCaption(const std::string& value, bool truncate);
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
