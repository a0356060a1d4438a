// Lexer: the character-level reader of M text. M's grammar hangs on single characters and
// on spaces that separate commands, so the parser drives this reader one token at a time
// (a name, a number literal, a string literal, an operator) rather than taking a token
// list. It never builds trees and never evaluates; malformed text raises <SYNTAX>.
#pragma once

#include <string>
#include <string_view>

namespace oskra::server {

class Lexer
{
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    std::size_t position() const { return m_pos; }
    void setPosition(std::size_t pos) { m_pos = pos; }
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek(std::size_t ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    void advance(std::size_t n = 1) { m_pos += n; }
    bool accept(char c);
    void expect(char c); // <SYNTAX> unless the next character is c
    std::string_view text() const { return m_text; }
    std::string_view rest() const { return m_text.substr(m_pos); }

    // True at a space, at the end, or at a comment: where a command's arguments end.
    bool atArgumentEnd() const;
    std::size_t skipSpaces();

    static bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool atName() const { return isAlpha(peek()) || peek() == '%'; }
    // An M name: "%" or a letter, then letters and digits. <SYNTAX> when none is there.
    std::string readName();
    // A label: a name or a string of digits.
    std::string readLabel();
    // A numeric literal ("12", ".5", "1E3", "1.50E-2") in canonic form.
    bool atNumber() const;
    std::string readNumber();
    // A string literal with doubled quotes; the opening quote is next.
    std::string readString();

    [[noreturn]] void syntaxError() const;

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace oskra::server
