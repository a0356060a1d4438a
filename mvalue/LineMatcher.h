// Whether one line of text holds a search pattern: plain text or an ECMAScript regular
// expression (std::regex), with or without letter case, optionally whole words only. The
// server's routine search and the Routine Editor's own Search in Files both use it, so a
// server that searches for the editor finds exactly the lines the editor would. Letter
// case is folded for ASCII only; word characters are ASCII letters, digits, "_" and every
// byte from 0x80 (the bytes of non-ASCII letters), as the editor's word search counts them.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace oskra::mvalue {

struct LineMatchOptions
{
    bool caseSensitive = false;
    bool wholeWords = false;
    bool regularExpression = false;

    // The options as request text: "c", "w" and "r" for the three switches, in that order.
    std::string flags() const;
    static LineMatchOptions fromFlags(std::string_view flags);
    bool operator==(const LineMatchOptions&) const = default;
};

// A pattern the matcher cannot use (empty, or a regular expression that does not compile).
class EBadLinePattern : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class LineMatcher
{
public:
    LineMatcher(std::string pattern, LineMatchOptions options);
    LineMatcher(LineMatcher&&) noexcept;
    LineMatcher& operator=(LineMatcher&&) noexcept;
    ~LineMatcher();

    bool matches(std::string_view line) const;
    const LineMatchOptions& options() const { return m_options; }

private:
    bool plainMatches(std::string_view line) const;
    bool regexMatches(std::string_view line) const;

    std::string m_pattern; // folded to lower case when case is ignored
    LineMatchOptions m_options;
    struct Compiled; // the regular expression, kept out of this header
    std::unique_ptr<Compiled> m_regex;
};

// The byte counts as part of a word for the whole-words test.
bool isWordByte(unsigned char byte);

} // namespace oskra::mvalue
