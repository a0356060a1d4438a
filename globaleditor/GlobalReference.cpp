// The reference checks of the Global Editor: a small hand-written scanner over the
// grammar of a literal global reference. It accepts only what the browser itself shows
// in the box, so every reference taken from the tree passes.
#include "globaleditor/GlobalReference.h"

#include <cctype>

namespace oskra::globaleditor {


const char* const IllegalReferenceMessage =
    "Illegal reference expression.\r\n"
    "Empty string or not global reference or direct namespace reference.";

bool IsReferenceAccepted(const std::string& reference)
{
    if (reference.empty() || reference[0] != '^')
        return false;
    return !(reference.size() >= 3 && reference[1] == '|');
}

namespace {

bool isLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Scans "^name" from pos; false when there is none.
bool scanName(const std::string& s, std::size_t& pos)
{
    if (pos >= s.size() || s[pos] != '^')
        return false;
    ++pos;
    if (pos >= s.size() || !(s[pos] == '%' || isLetter(s[pos])))
        return false;
    ++pos;
    while (pos < s.size() && (isLetter(s[pos]) || isDigit(s[pos]) || s[pos] == '.'))
        ++pos;
    return s[pos - 1] != '.';
}

bool scanString(const std::string& s, std::size_t& pos)
{
    ++pos; // the opening quote
    while (pos < s.size()) {
        if (s[pos] == '"') {
            if (pos + 1 < s.size() && s[pos + 1] == '"') {
                pos += 2;
                continue;
            }
            ++pos;
            return true;
        }
        ++pos;
    }
    return false;
}

bool scanDigits(const std::string& s, std::size_t& pos)
{
    const std::size_t start = pos;
    while (pos < s.size() && isDigit(s[pos]))
        ++pos;
    return pos > start;
}

bool scanNumber(const std::string& s, std::size_t& pos)
{
    if (s[pos] == '-' || s[pos] == '+')
        ++pos;
    const bool whole = scanDigits(s, pos);
    bool fraction = false;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        fraction = scanDigits(s, pos);
    }
    if (!whole && !fraction)
        return false;
    if (pos < s.size() && s[pos] == 'E') {
        ++pos;
        if (pos < s.size() && (s[pos] == '-' || s[pos] == '+'))
            ++pos;
        return scanDigits(s, pos);
    }
    return true;
}

} // namespace

bool isGlobalName(const std::string& text)
{
    std::size_t pos = 0;
    return scanName(text, pos) && pos == text.size();
}

bool isWellFormedReference(const std::string& reference)
{
    std::size_t pos = 0;
    if (!scanName(reference, pos))
        return false;
    if (pos == reference.size())
        return true;
    if (reference[pos] != '(')
        return false;
    ++pos;
    for (;;) {
        if (pos >= reference.size())
            return false;
        const bool ok = reference[pos] == '"' ? scanString(reference, pos)
                                              : scanNumber(reference, pos);
        if (!ok || pos >= reference.size())
            return false;
        if (reference[pos] == ')')
            return pos + 1 == reference.size();
        if (reference[pos] != ',')
            return false;
        ++pos;
    }
}

} // namespace oskra::globaleditor
