// Lexer: names, labels, number and string literals, and the spacing rules of an M line.
// Number literals are turned into their canonic value here, so the evaluator sees "1000"
// for 1E3 and ".5" for 0.5. Not the parser: it knows nothing of commands or operators.
#include "server/engine/internal/Lexer.h"

#include "server/engine/Engine.h"
#include "server/engine/internal/Number.h"

namespace oskra::server {

bool Lexer::accept(char c)
{
    if (peek() == c && !atEnd()) {
        ++m_pos;
        return true;
    }
    return false;
}

void Lexer::expect(char c)
{
    if (!accept(c))
        syntaxError();
}

bool Lexer::atArgumentEnd() const
{
    return atEnd() || peek() == ' ' || peek() == '\t' || peek() == ';';
}

std::size_t Lexer::skipSpaces()
{
    std::size_t n = 0;
    while (!atEnd() && (peek() == ' ' || peek() == '\t')) {
        ++m_pos;
        ++n;
    }
    return n;
}

std::string Lexer::readName()
{
    if (!atName())
        syntaxError();
    std::size_t start = m_pos++;
    while (!atEnd() && (isAlpha(peek()) || isDigit(peek())))
        ++m_pos;
    return std::string(m_text.substr(start, m_pos - start));
}

std::string Lexer::readLabel()
{
    if (isDigit(peek())) {
        std::size_t start = m_pos;
        while (!atEnd() && isDigit(peek()))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }
    return readName();
}

bool Lexer::atNumber() const
{
    return isDigit(peek()) || (peek() == '.' && isDigit(peek(1)));
}

std::string Lexer::readNumber()
{
    std::size_t start = m_pos;
    while (!atEnd() && isDigit(peek()))
        ++m_pos;
    if (peek() == '.' && isDigit(peek(1))) {
        ++m_pos;
        while (!atEnd() && isDigit(peek()))
            ++m_pos;
    } else if (peek() == '.' && m_pos > start) {
        ++m_pos; // "1." is a valid literal
    }
    if (peek() == 'E') {
        std::size_t e = m_pos + 1;
        if (e < m_text.size() && (m_text[e] == '+' || m_text[e] == '-'))
            ++e;
        if (e < m_text.size() && isDigit(m_text[e])) {
            m_pos = e;
            while (!atEnd() && isDigit(peek()))
                ++m_pos;
        }
    }
    return canonic(m_text.substr(start, m_pos - start));
}

std::string Lexer::readString()
{
    expect('"');
    std::string out;
    for (;;) {
        if (atEnd())
            syntaxError();
        char c = m_text[m_pos++];
        if (c == '"') {
            if (peek() == '"' && !atEnd()) {
                out += '"';
                ++m_pos;
                continue;
            }
            return out;
        }
        out += c;
    }
}

void Lexer::syntaxError() const
{
    throw MError("SYNTAX");
}

} // namespace oskra::server
