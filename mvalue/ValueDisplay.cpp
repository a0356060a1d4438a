// Display and quoting of M values: captions, M literal expressions ("..."_$C(...)),
// $LB(...) views of list values, quote doubling, quote-aware wildcard masks and the
// delimited comma text of a string list. Pure functions over byte strings; the display
// settings come in as a parameter. Not a parser of M expressions.
#include "mvalue/ValueDisplay.h"

#include "mvalue/MList.h"
#include "mvalue/WildcardMatch.h"

#include <algorithm>
#include <cstddef>

namespace oskra::mvalue {

namespace {

const char quote = '"';
const char markedAnyChars = '\x01';
const char markedOneChar = '\x02';

// Lists nested deeper than this are shown as plain literals: a crafted value of 32 KB
// could otherwise nest thousands of levels and exhaust the stack.
const int maxListNesting = 64;

unsigned code(char c)
{
    return static_cast<unsigned char>(c);
}

// The separators and white space that comma text skips around items.
bool isBlank(char c)
{
    return code(c) >= 1 && code(c) <= 32;
}

// A canonic M integer: "0", or digits without a leading zero, with an optional "-".
bool isCanonicInteger(const std::string& text)
{
    const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    if (first == text.size())
        return false;
    if (text[first] == '0')
        return text == "0";
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The element that $LB makes on the server of an element shown as a literal: an integer
// element for a canonic integer of up to 18 characters, a string element otherwise.
std::string rebuiltElement(const std::string& value)
{
    if (value.size() <= 18 && isCanonicInteger(value))
        return TMList::MakeIntList(std::stoll(value));
    return TMList::MakeStringList(value);
}

std::string viewAsList(const std::string& value, int depth)
{
    if (value.empty())
        return "\"\"";
    if (code(value[0]) <= 32 && depth < maxListNesting) {
        const TMList list(value);
        const int length = list.GetLength();
        std::vector<std::string> elements;
        std::string rebuilt;
        for (int i = 1; i <= length; ++i) {
            elements.push_back(list.GetList(i));
            rebuilt += rebuiltElement(elements.back());
        }
        // Shown as a list only when writing the $LB(...) back stores these very bytes:
        // not for text that merely looks like a list, element types the display cannot
        // express (decimals, unknown types, undefined elements) or non-minimal forms.
        if (length > 0 && rebuilt == value) {
            std::string result = "$LB(";
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (i > 0)
                    result += ',';
                result += viewAsList(elements[i], depth + 1);
            }
            return result + ')';
        }
    }
    return ViewAsText(value);
}

// Calls visit(position, insideQuotes) for each byte of mask; a byte is inside quotes
// when an odd number of double quotes precede it.
template <typename Visit> void forEachQuoted(const std::string& mask, Visit visit)
{
    bool inside = false;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        visit(i, inside);
        if (mask[i] == quote)
            inside = !inside;
    }
}

} // namespace

std::string DCopy(const std::string& text, int from, int count)
{
    // A start before the first byte counts from the first byte (callers pass 1-based positions).
    const std::size_t start = from < 1 ? 0 : static_cast<std::size_t>(from) - 1;
    if (count <= 0 || start >= text.size())
        return {};
    return text.substr(start, static_cast<std::size_t>(count));
}

std::string ViewAsCaption(const std::string& value, bool truncate,
                          const ValueDisplayOptions& options)
{
    std::size_t shown = value.size();
    if (truncate)
        shown = std::min(shown, static_cast<std::size_t>(std::max(options.MaxLen, 0)));
    std::string caption;
    caption.reserve(shown + 3);
    for (std::size_t i = 0; i < shown; ++i)
        caption += code(value[i]) > 31 ? value[i] : '\x7F';
    if (shown < value.size())
        caption += "...";
    return caption;
}

std::string ViewAsText(const std::string& value)
{
    if (value.empty())
        return "\"\"";
    // Where the output ends: nothing written yet, inside "...", or inside $C(...).
    enum
    {
        atStart,
        inQuotes,
        inChars
    } state = atStart;
    std::string text;
    for (const char c : value) {
        if (code(c) >= 32) {
            if (state == atStart)
                text += quote;
            else if (state == inChars)
                text += ")_\"";
            text += c;
            if (c == quote)
                text += quote;
            state = inQuotes;
        } else {
            if (state == atStart)
                text += "$C(";
            else if (state == inQuotes)
                text += "\"_$C(";
            else
                text += ',';
            text += std::to_string(code(c));
            state = inChars;
        }
    }
    text += state == inQuotes ? "\"" : ")";
    return text;
}

std::string ViewAsList(const std::string& value)
{
    return viewAsList(value, 0);
}

std::string DoubleQuotas(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    return result;
}

bool HasWildcards(const std::string& mask)
{
    bool found = false;
    forEachQuoted(mask, [&](std::size_t i, bool inside) {
        if (!inside && (mask[i] == '*' || mask[i] == '?'))
            found = true;
    });
    return found;
}

std::string MarkWildcards(const std::string& mask)
{
    std::string marked = mask;
    forEachQuoted(mask, [&](std::size_t i, bool inside) {
        if (inside)
            return;
        if (mask[i] == '*')
            marked[i] = markedAnyChars;
        else if (mask[i] == '?')
            marked[i] = markedOneChar;
    });
    return marked;
}

bool MatchMarkedMask(const std::string& text, const std::string& mask)
{
    // Marking is idempotent on the rest of a marked mask (the quotes before any wildcard
    // are balanced), so one pass of marking and the shared matcher give the answer.
    return detail::matchWildcards(text, MarkWildcards(mask), markedOneChar, markedAnyChars);
}

std::string GetCommaText(const std::vector<std::string>& list, char delimiter)
{
    if (list.size() == 1 && list.front().empty())
        return "\"\"";
    std::string text;
    for (const std::string& item : list) {
        const bool needsQuotes = std::any_of(item.begin(), item.end(), [&](char c) {
            return isBlank(c) || c == quote || c == delimiter;
        });
        if (needsQuotes)
            text += quote + DoubleQuotas(item) + quote;
        else
            text += item;
        text += delimiter;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

void SetCommaText(std::vector<std::string>& list, const std::string& text, char delimiter)
{
    list.clear();
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        std::string item;
        if (text[i] == quote) {
            // A quoted item: "" inside stands for one quote; an unclosed quote runs to
            // the end of the text.
            for (++i; i < text.size(); ++i) {
                if (text[i] == quote) {
                    if (i + 1 < text.size() && text[i + 1] == quote) {
                        item += quote;
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    item += text[i];
                }
            }
        } else {
            while (i < text.size() && !isBlank(text[i]) && text[i] != delimiter)
                item += text[i++];
        }
        list.push_back(item);
        skipBlanks();
        if (i < text.size() && text[i] == delimiter) {
            ++i;
            skipBlanks();
            // A delimiter at the very end stands before an empty last item, which
            // GetCommaText writes as nothing: keep it, so that the round trip is exact.
            if (i == text.size())
                list.emplace_back();
        }
    }
}

} // namespace oskra::mvalue
