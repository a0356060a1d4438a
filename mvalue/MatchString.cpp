// Wildcard matching of names against masks, and the $C(...) form of a text.
// The matcher is shared with the quote-aware masks of ValueDisplay.cpp, which use
// the bytes 2 and 1 as their wildcards. Not a regular-expression engine.
#include "mvalue/MatchString.h"

#include "mvalue/WildcardMatch.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace oskra::mvalue {

namespace detail {

// Matches left to right; on a mismatch after an any-run, the text position of the last
// any-run moves on by one byte and matching resumes just after it. This gives the same
// answers as trying every split of the text recursively, but in O(text × mask) time in
// the worst case instead of exponential time for masks with several any-runs.
// Trailing any-runs match the empty rest, so "a**" matches "a" as "a*" does.
bool matchWildcards(std::string_view text, std::string_view mask, char oneChar, char anyChars)
{
    std::size_t t = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string_view::npos; // mask position after the last any-run
    std::size_t starText = 0;                      // text position that any-run reaches to
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == anyChars) {
            starMask = ++m;
            starText = t;
        } else if (m < mask.size() && (mask[m] == oneChar || mask[m] == text[t])) {
            ++m;
            ++t;
        } else if (starMask != std::string_view::npos) {
            m = starMask;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == anyChars)
        ++m;
    return m == mask.size();
}

} // namespace detail

namespace {

// Upper case for the ASCII letters only: the result must not depend on the locale.
std::string asciiUpper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

} // namespace

bool MatchString(const std::string& text, const std::string& mask, bool caseSensitive, char oneChar,
                 char anyChars)
{
    if (caseSensitive)
        return detail::matchWildcards(text, mask, oneChar, anyChars);
    return detail::matchWildcards(asciiUpper(text), asciiUpper(mask), oneChar, anyChars);
}

std::string StrToCharStr(const std::string& text)
{
    if (text.empty())
        return "\"\"";
    std::string result = "$C(";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0)
            result += ',';
        result += std::to_string(static_cast<unsigned char>(text[i]));
    }
    result += ')';
    return result;
}

int compareIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::toupper(static_cast<unsigned char>(a[i]));
        const int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace oskra::mvalue
