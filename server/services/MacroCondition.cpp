// evaluateMacroCondition: a recursive-descent evaluator over the text of a condition, one
// function per precedence level, each value a number or a string literal.
#include "server/services/MacroCondition.h"

#include "server/services/MacroExpander.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace oskra::server {

namespace {

// The kind is kept beside the value because equal may compare two strings as text, while the other
// operators turn a string into a number through numberOf.
struct Value
{
    bool isString = false;
    double number = 0;
    std::string text; // for strings
};

// The number a whole text spells (sign, digits, one optional point), else nullopt.
std::optional<double> numericText(const std::string& s)
{
    // Just a leading sign is skipped, so "1-2" is not numeric. A lone "." or "-" has no digit and
    // fails as well.
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    bool digits = false, point = false;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (std::isdigit(static_cast<unsigned char>(s[k])))
            digits = true;
        else if (s[k] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    // The loop has admitted only a sign, digits and one point, so strtod never meets the
    // exponents, hex digits or words it would otherwise accept.
    return std::strtod(s.c_str(), nullptr);
}

// Each level calls the next tighter one for its operands: or, and, compare, add, multiply, unary,
// primary. m_pos moves forward only and never passes the end of m_text. The parser holds a view,
// so the caller's text must outlive it.
class ConditionParser
{
public:
    explicit ConditionParser(std::string_view text) : m_text(text) {}

    bool run()
    {
        Value v = orLevel();
        skipBlanks();
        // orLevel stops at the first thing it cannot use, so leftover text is a fault here. This
        // is what rejects a chain: "1<2<3" compares 1 with 2 and leaves "<3".
        if (m_pos < m_text.size())
            fail("unexpected \"" + std::string(m_text.substr(m_pos)) + "\"");
        return numberOf(v) != 0;
    }

private:
    // Being noreturn lets numberOf, primary and stringLiteral end in a call to it without
    // returning a value.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw MacroFault("cannot evaluate the condition \"" + std::string(m_text) + "\": " + what);
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    // Consumes op when it comes next (after blanks).
    bool accept(std::string_view op)
    {
        // The blanks stay skipped even when op does not match, which is harmless because blanks
        // between tokens mean nothing.
        skipBlanks();
        if (m_text.substr(m_pos, op.size()) != op)
            return false;
        m_pos += op.size();
        return true;
    }

    double numberOf(const Value& v) const
    {
        if (!v.isString)
            return v.number;
        if (auto n = numericText(v.text))
            return *n;
        fail("\"" + v.text + "\" is not a number");
    }

    static Value number(double n) { return Value{false, n, {}}; }

    Value orLevel()
    {
        Value left = andLevel();
        while (accept("||") || accept("!")) {
            // The right side is parsed into a Value before the C++ || runs, so its text is
            // consumed even when the left side has already decided the result.
            Value right = andLevel();
            left = number(numberOf(left) != 0 || numberOf(right) != 0);
        }
        return left;
    }

    Value andLevel()
    {
        Value left = compareLevel();
        // "&&" must be tried before "&". Otherwise the second "&" would be left over as the start
        // of an operand and fault.
        while (accept("&&") || accept("&")) {
            Value right = compareLevel();
            left = number(numberOf(left) != 0 && numberOf(right) != 0);
        }
        return left;
    }

    bool equal(const Value& a, const Value& b) const
    {
        auto na = a.isString ? numericText(a.text) : std::optional<double>(a.number);
        auto nb = b.isString ? numericText(b.text) : std::optional<double>(b.number);
        // Numeric strings compare by value, so "1.0" = 1 holds. A number against a non-numeric
        // string is simply unequal, not a fault.
        if (na && nb)
            return *na == *nb;
        return a.isString && b.isString && a.text == b.text;
    }

    Value compareLevel()
    {
        Value left = addLevel();
        // Longer operators first so that "<=" is not read as "<" followed by "=".
        static constexpr std::string_view kOps[] = {"'=", "'<", "'>", "<=", ">=", "=", "<", ">"};
        for (std::string_view op : kOps) {
            if (!accept(op))
                continue;
            Value right = addLevel();
            // Equality is settled before numberOf is called, since that would fault on text such
            // as "abc". Comparing the result with (op == "=") inverts it for "'=": for 1 '= 2,
            // equal is false and so is the test, giving 1.
            if (op == "=" || op == "'=")
                return number(equal(left, right) == (op == "="));
            double a = numberOf(left), b = numberOf(right);
            if (op == "<" || op == "'>")
                return number(op == "<" ? a < b : !(a > b));
            // "'<" means not less, so 3 '< 3 gives 1.
            if (op == ">" || op == "'<")
                return number(op == ">" ? a > b : !(a < b));
            return number(op == "<=" ? a <= b : a >= b);
        }
        return left;
    }

    Value addLevel()
    {
        // The loop folds from the left: 10-3-2 becomes 7 and then 5. Recursing on the right side
        // instead would give 9.
        Value left = mulLevel();
        for (;;) {
            if (accept("+"))
                left = number(numberOf(left) + numberOf(mulLevel()));
            else if (accept("-"))
                left = number(numberOf(left) - numberOf(mulLevel()));
            else
                return left;
        }
    }

    Value mulLevel()
    {
        Value left = unary();
        for (;;) {
            if (accept("*")) {
                left = number(numberOf(left) * numberOf(unary()));
            } else if (accept("/")) {
                // The divisor is checked first because a double division by zero would yield
                // infinity or NaN instead of stopping.
                double divisor = numberOf(unary());
                if (divisor == 0)
                    fail("division by zero");
                left = number(numberOf(left) / divisor);
            } else {
                return left;
            }
        }
    }

    Value unary()
    {
        // "'=" after an operand is a comparison; here, before one, "'" is always "not".
        if (accept("'"))
            return number(numberOf(unary()) == 0);
        if (accept("-"))
            return number(-numberOf(unary()));
        if (accept("+"))
            return number(numberOf(unary()));
        return primary();
    }

    Value primary()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail("an operand is missing");
        char c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            // Parentheses restart at the loosest level, so any operator may stand inside them.
            Value inner = orLevel();
            if (!accept(")"))
                fail("missing )");
            return inner;
        }
        if (c == '"')
            return stringLiteral();
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            std::size_t start = m_pos;
            // All digits and points are taken before the check, so "1.2.3" is refused as a whole
            // and the message shows all of it.
            while (
                m_pos < m_text.size() &&
                (std::isdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.'))
                ++m_pos;
            std::string literal(m_text.substr(start, m_pos - start));
            auto n = numericText(literal);
            if (!n)
                fail("\"" + literal + "\" is not a number");
            return number(*n);
        }
        std::size_t end = m_pos;
        // Macros are expanded before this point, so a word still standing here is an operand
        // nothing can give a value to. Its full extent is gathered just for the message.
        while (end < m_text.size() && MacroExpander::isNameChar(m_text[end]))
            ++end;
        if (end > m_pos)
            fail("unknown name " + std::string(m_text.substr(m_pos, end - m_pos)));
        fail("unexpected \"" + std::string(1, c) + "\"");
    }

    Value stringLiteral()
    {
        Value v;
        v.isString = true;
        // Entered with m_pos on the opening quote and left with it just past the closing one. A
        // doubled quote adds one quote and skips both characters, so "a""b" yields a"b.
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            if (m_text[m_pos] != '"') {
                v.text += m_text[m_pos];
            } else if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                v.text += '"';
                ++m_pos;
            } else {
                ++m_pos;
                return v;
            }
        }
        fail("unterminated string");
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

bool evaluateMacroCondition(std::string_view expression)
{
    return ConditionParser(expression).run();
}

} // namespace oskra::server
