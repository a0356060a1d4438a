// LiteralReference.h. A small recursive-descent reader over the text; every error names
// the byte position so a user can find the fault in a file.
#include "mvalue/LiteralReference.h"

#include "mvalue/ValueDisplay.h"

#include <cctype>

namespace oskra::mvalue {

namespace {

// Turns the text of a constant global reference into a name plus raw subscript bytes, and turns
// such a pair back into text. Parsing runs through Reader, whose methods consume characters at one
// shared position, from the whole reference down to the single term; the first failure ends the
// parse. The number test serves both directions: it decides which unquoted numbers the reader
// accepts and which subscripts the formatters leave without quotes. Whether a subscript was quoted
// is not kept, so "12" and 12 read alike and are both written as 12.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Serves one parse: the position only moves forward, one character of lookahead being enough to
// choose each branch.
class Reader
{
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    LiteralReferenceParse parse()
    {
        LiteralReference ref;
        if (!eat('^'))
            return fail("a global reference starts with \"^\"");
        if (!name(ref.name))
            return fail("a global name must follow \"^\"");
        if (!atEnd()) {
            if (!eat('('))
                return fail("unexpected character after the global name");
            // At least one subscript is read once the parenthesis is open, so "^A()" is refused.
            do {
                std::string sub;
                if (!subscript(sub))
                    return fail(m_error);
                ref.subscripts.push_back(std::move(sub));
            } while (eat(','));
            if (!eat(')'))
                return fail("\",\" or \")\" expected");
            if (!atEnd())
                return fail("text after the closing \")\"");
        }
        LiteralReferenceParse out;
        out.reference = std::move(ref);
        return out;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // The '\0' returned at the end is no letter, digit or sign, so the scanning loops stop there
    // without a bounds check of their own.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    bool eat(char c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    LiteralReferenceParse fail(const std::string& why)
    {
        LiteralReferenceParse out;
        // The position counts from 1 and is where reading stopped: for "^" alone the missing name
        // is reported at byte 2.
        out.error = why + " (at byte " + std::to_string(m_pos + 1) + ")";
        return out;
    }

    bool name(std::string& out)
    {
        const std::size_t start = m_pos;
        if (peek() == '%')
            ++m_pos;
        // A letter must follow the optional "%", so "%" alone and "%1" are no names.
        if (!isAlpha(peek()))
            return false;
        while (isAlpha(peek()) || isDigit(peek()))
            ++m_pos;
        out = std::string(m_text.substr(start, m_pos - start));
        return true;
    }

    // Terms append to the same out, which does the joining: "a"_$C(10)_"b" gives three bytes, a,
    // 10 and b.
    bool subscript(std::string& out)
    {
        do {
            if (!term(out))
                return false;
        } while (eat('_'));
        return true;
    }

    bool term(std::string& out)
    {
        if (eat('"'))
            return stringLiteral(out);
        if (peek() == '$')
            return charFunction(out);
        if (isDigit(peek()) || peek() == '-' || peek() == '.')
            return number(out);
        m_error = "a subscript must be a string, a number or $C(...)";
        return false;
    }

    bool stringLiteral(std::string& out)
    {
        while (!atEnd()) {
            const char c = m_text[m_pos++];
            if (c != '"') {
                // The closing quote and a doubled one differ only in the next character: "a""b"
                // yields a"b.
                out += c;
            } else if (eat('"')) {
                out += '"';
            } else {
                return true;
            }
        }
        m_error = "a string literal is not closed";
        return false;
    }

    bool number(std::string& out)
    {
        const std::size_t start = m_pos;
        eat('-');
        // Takes any run of digits and dots, even 1.2.3, and leaves the refusal to
        // isCanonicNumberText.
        while (isDigit(peek()) || peek() == '.')
            ++m_pos;
        const std::string_view text = m_text.substr(start, m_pos - start);
        if (!isCanonicNumberText(text)) {
            m_error = "a number subscript must be written in canonic form";
            return false;
        }
        out += text;
        return true;
    }

    // $C(65,66) or $CHAR(...), any letter case.
    bool charFunction(std::string& out)
    {
        ++m_pos;
        const std::size_t start = m_pos;
        while (isAlpha(peek()))
            ++m_pos;
        std::string word(m_text.substr(start, m_pos - start));
        for (char& c : word)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if ((word != "C" && word != "CHAR") || !eat('(')) {
            m_error = "only $C(...) may stand in a subscript";
            return false;
        }
        do {
            int code = 0;
            std::size_t digits = 0;
            // Four digits at most keep code within 9999, so it cannot overflow; a fifth digit is
            // refused below. 0065 still reads as 65.
            while (isDigit(peek()) && digits < 4) {
                code = code * 10 + (m_text[m_pos++] - '0');
                ++digits;
            }
            if (digits == 0 || code > 255 || isDigit(peek())) {
                m_error = "$C(...) takes byte codes 0 to 255";
                return false;
            }
            out += static_cast<char>(code);
        } while (eat(','));
        if (!eat(')')) {
            m_error = "$C(...) is not closed";
            return false;
        }
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    // Set by the term readers before they return false; parse reads it only then.
    std::string m_error;
};

} // namespace

LiteralReferenceParse parseLiteralReference(std::string_view text)
{
    return Reader(text).parse();
}

bool isCanonicNumberText(std::string_view text)
{
    // Zero needs its own case, as the leading-zero test below would refuse it.
    if (text == "0")
        return true;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const std::size_t intStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const std::size_t intDigits = i - intStart;
    // Refuses 007, -0 and also 0.5, whose canonic form is .5.
    if (intDigits > 0 && text[intStart] == '0')
        return false;
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fracStart = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        fracDigits = i - fracStart;
        // Refuses "5." and "1.50".
        if (fracDigits == 0 || text[i - 1] == '0')
            return false;
    }
    // Leftover characters, as in 1E5, or no digit at all, as in "" and "-", are refused.
    if (i != text.size() || intDigits + fracDigits == 0)
        return false;
    return intDigits + fracDigits <= 18;
}

std::string formatPrintableReference(const LiteralReference& reference)
{
    std::string out = "^" + reference.name;
    if (reference.subscripts.empty())
        return out;
    out += '(';
    for (std::size_t i = 0; i < reference.subscripts.size(); ++i) {
        const std::string& sub = reference.subscripts[i];
        if (i)
            out += ',';
        // Text such as 01 is not canonic and so goes through ViewAsText as a string.
        out += isCanonicNumberText(sub) ? sub : ViewAsText(sub);
    }
    return out + ')';
}

std::string formatLiteralReference(const LiteralReference& reference)
{
    std::string out = "^" + reference.name;
    // No parentheses without subscripts, since the parser refuses an empty pair.
    if (reference.subscripts.empty())
        return out;
    out += '(';
    for (std::size_t i = 0; i < reference.subscripts.size(); ++i) {
        const std::string& sub = reference.subscripts[i];
        if (i)
            out += ',';
        // An empty subscript fails this test and is written as "".
        if (isCanonicNumberText(sub)) {
            out += sub;
            continue;
        }
        out += '"';
        for (char c : sub) {
            out += c;
            if (c == '"')
                out += '"';
        }
        out += '"';
    }
    return out + ')';
}

} // namespace oskra::mvalue
