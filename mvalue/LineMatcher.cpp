// Plain patterns are found with std::string_view::find over the line (folded into a scratch
// buffer when case is ignored): lines are short, and a skip table built per line cost more
// than the search itself. With whole words every occurrence is tried until one stands
// between non-word bytes. A regular expression is compiled once per matcher.
#include "mvalue/LineMatcher.h"

#include <algorithm>

// GCC 12 warns inside <regex> itself (a std::function member it cannot see initialised
// when optimising); the warning is about the library's code, not this file's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

namespace oskra::mvalue {

namespace {

char lowerByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The match [begin, end) of line is bounded by non-word bytes (or the line's ends).
bool standsAlone(std::string_view line, std::size_t begin, std::size_t end)
{
    if (begin > 0 && isWordByte(static_cast<unsigned char>(line[begin - 1])))
        return false;
    return end >= line.size() || !isWordByte(static_cast<unsigned char>(line[end]));
}

} // namespace

struct LineMatcher::Compiled
{
    std::regex regex;
};

LineMatcher::LineMatcher(LineMatcher&&) noexcept = default;
LineMatcher& LineMatcher::operator=(LineMatcher&&) noexcept = default;
LineMatcher::~LineMatcher() = default;

bool isWordByte(unsigned char byte)
{
    return byte >= 0x80 || byte == '_' || (byte >= '0' && byte <= '9') ||
           (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

std::string LineMatchOptions::flags() const
{
    std::string text;
    if (caseSensitive)
        text += 'c';
    if (wholeWords)
        text += 'w';
    if (regularExpression)
        text += 'r';
    return text;
}

LineMatchOptions LineMatchOptions::fromFlags(std::string_view flags)
{
    LineMatchOptions options;
    options.caseSensitive = flags.find('c') != std::string_view::npos;
    options.wholeWords = flags.find('w') != std::string_view::npos;
    options.regularExpression = flags.find('r') != std::string_view::npos;
    return options;
}

LineMatcher::LineMatcher(std::string pattern, LineMatchOptions options)
    : m_pattern(std::move(pattern)), m_options(options)
{
    if (m_pattern.empty())
        throw EBadLinePattern("The search string cannot be blank.");
    if (m_options.regularExpression) {
        auto flags = std::regex::ECMAScript | std::regex::optimize;
        if (!m_options.caseSensitive)
            flags |= std::regex::icase;
        try {
            m_regex = std::make_unique<Compiled>(Compiled{std::regex(m_pattern, flags)});
        } catch (const std::regex_error& error) {
            throw EBadLinePattern("Invalid regular expression \"" + m_pattern +
                                  "\": " + error.what());
        }
    } else if (!m_options.caseSensitive) {
        std::transform(m_pattern.begin(), m_pattern.end(), m_pattern.begin(), lowerByte);
    }
}

bool LineMatcher::matches(std::string_view line) const
{
    return m_options.regularExpression ? regexMatches(line) : plainMatches(line);
}

bool LineMatcher::plainMatches(std::string_view line) const
{
    thread_local std::string folded;
    std::string_view haystack = line;
    if (!m_options.caseSensitive) {
        folded.assign(line);
        std::transform(folded.begin(), folded.end(), folded.begin(), lowerByte);
        haystack = folded;
    }
    for (std::size_t from = 0;; ++from) {
        const std::size_t begin = haystack.find(m_pattern, from);
        if (begin == std::string_view::npos)
            return false;
        if (!m_options.wholeWords || standsAlone(haystack, begin, begin + m_pattern.size()))
            return true;
        from = begin;
    }
}

bool LineMatcher::regexMatches(std::string_view line) const
{
    const char* const first = line.data();
    const char* const last = line.data() + line.size();
    if (!m_options.wholeWords)
        return std::regex_search(first, last, m_regex->regex);
    // Every start position is tried, so a match that fails the word test does not hide a
    // later one that passes.
    std::cmatch match;
    for (const char* from = first; from <= last; ++from) {
        const auto flags = from == first ? std::regex_constants::match_default
                                         : std::regex_constants::match_prev_avail;
        if (!std::regex_search(from, last, match, m_regex->regex, flags))
            return false;
        const auto begin = static_cast<std::size_t>(match[0].first - first);
        const auto end = static_cast<std::size_t>(match[0].second - first);
        if (end > begin && standsAlone(line, begin, end))
            return true;
        from = first + begin;
    }
    return false;
}

} // namespace oskra::mvalue
