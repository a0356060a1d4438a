// The reference checks of the Global Editor: a small recursive scanner over the M
// expression grammar that a global reference may hold. It does not evaluate anything;
// it only decides whether the text is one reference whose evaluation on the server
// reads and never runs code or changes data. Functions and special variables are taken
// from fixed tables of the ones that only read; every other "$" name is refused, so a
// function the tables do not know can never slip through.
#include "globaleditor/GlobalReference.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace oskra::globaleditor {

const char* const IllegalReferenceMessage =
    "Illegal reference expression.\r\n"
    "Empty string or not global reference or direct namespace reference.";

// Tests only the first characters, so a text that passes may still be malformed further on;
// checkGlobalReference judges the rest.
bool IsReferenceAccepted(const std::string& reference)
{
    if (reference.empty() || reference[0] != '^')
        return false;
    // The size test lets the two-character text "^|" pass here, while "^|x" fails. The scanner
    // refuses "^|" later, because a "|" may not stand where the name begins.
    return !(reference.size() >= 3 && reference[1] == '|');
}

// The reason must come without a final period, since one is added here.
std::string refusedReferenceMessage(const std::string& reference, const std::string& reason)
{
    return "The reference " + reference + " was refused:\r\n" + reason + ".";
}

namespace {

// A full name and its abbreviation.
struct NamePair
{
    std::string_view full;
    std::string_view abbreviation;
};

// Intrinsic functions that read only. $INCREMENT, $VIEW and all others are left out.
constexpr std::array<NamePair, 31> readingFunctions{{
    {"ASCII", "A"},      {"CHAR", "C"},      {"EXTRACT", "E"},     {"FIND", "F"},
    {"FNUMBER", "FN"},   {"JUSTIFY", "J"},   {"LENGTH", "L"},      {"PIECE", "P"},
    {"RANDOM", "R"},     {"REVERSE", "RE"},  {"TRANSLATE", "TR"},  {"ZLASCII", "ZLA"},
    {"DATA", "D"},       {"GET", "G"},       {"NAME", "NA"},       {"ORDER", "O"},
    {"QUERY", "Q"},      {"QLENGTH", "QL"},  {"QSUBSCRIPT", "QS"}, {"ZPREVIOUS", "ZP"},
    {"LISTBUILD", "LB"}, {"LIST", "LI"},     {"LISTGET", "LG"},    {"LISTLENGTH", "LL"},
    {"LISTDATA", "LD"},  {"LISTFIND", "LF"}, {"SELECT", "S"},      {"ZDATE", "ZD"},
    {"ZDATEH", "ZDH"},   {"ZTIME", "ZT"},    {"ZTIMEH", "ZTH"},
}};

// Special variables; reading any of them changes nothing.
constexpr std::array<NamePair, 16> specialVariables{{
    {"HOROLOG", "H"},
    {"IO", "I"},
    {"JOB", "J"},
    {"PRINCIPAL", "P"},
    {"STACK", "ST"},
    {"TEST", "T"},
    {"X", "X"},
    {"Y", "Y"},
    {"ZCHILD", "ZCHILD"},
    {"ZEOF", "ZEOF"},
    {"ZHOROLOG", "ZH"},
    {"ZNSPACE", "ZNSPACE"},
    {"ZVERSION", "ZV"},
    {"QUIT", "Q"},
    {"ETRAP", "ET"},
    {"ZTRAP", "ZT"},
}};

// Matches the whole name against either spelling, so "LENGTH" and "L" are found but "LEN" is not.
// The caller must pass the name in upper case.
template <std::size_t N>
bool known(const std::array<NamePair, N>& table, const std::string& upperName)
{
    return std::any_of(table.begin(), table.end(), [&](const NamePair& pair) {
        return pair.full == upperName || pair.abbreviation == upperName;
    });
}

// The cast is needed because std::isalpha is undefined for a negative char, which a byte above 127
// can be.
bool isLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Thrown inside the scanner; the public checks turn them into a ReferenceCheck.
struct Unclosed
{
};
struct Refused
{
    std::string reason;
};

// A recursive descent over the text with one position that moves forward and is never set back.
// Each method starts at the first character of its construct and leaves the position just behind
// it. Failure leaves by exception: Unclosed when the text ends too early, Refused when a character
// cannot be accepted. In "^A(B+1)", globalReference reads "^A" and "(", expressionList calls
// expression, operand takes B, binaryOperator finds "+", number takes 1, and expect(')') closes
// the list.
class ReferenceScanner
{
public:
    explicit ReferenceScanner(const std::string& text) : m_s(text) {}

    // The whole text as one global reference.
    void wholeReference()
    {
        globalReference(true);
        // The reference ends where its name or closing parenthesis ends, so anything left over is
        // foreign text. In "^A(1)K" the scan stops at position 5 and the "K" is refused.
        if (m_pos < m_s.size())
            refuseHere("text follows the reference; it would run as a command");
    }

private:
    bool atEnd() const { return m_pos >= m_s.size(); }
    // Yields a zero character beyond the end, so callers can look ahead without a bounds check.
    // Where the end itself matters, atEnd() decides.
    char peek(std::size_t ahead = 0) const
    {
        return m_pos + ahead < m_s.size() ? m_s[m_pos + ahead] : '\0';
    }

    [[noreturn]] void refuseHere(const std::string& why) { throw Refused{why}; }

    // Checks the character at the current position for what may never be sent.
    void guard()
    {
        // The end is tested first, so a text that breaks off is reported as Unclosed rather than
        // as a wrong character. String literals do not pass through this check inside their
        // quotes, so "@" and spaces are allowed there as data.
        if (atEnd())
            throw Unclosed{};
        const char c = peek();
        if (c == '@')
            refuseHere("\"@\" (indirection) would run text as code");
        if (c == ' ' || c == '\t')
            refuseHere("a space ends the reference; what follows would run as a command");
    }

    void expect(char c)
    {
        guard();
        if (peek() != c)
            refuseHere(std::string("\"") + c + "\" expected at \"" + m_s.substr(m_pos, 12) + "\"");
        ++m_pos;
    }

    // Returns an empty string without moving when no letter, digit or "%" stands here; intrinsic()
    // relies on that to detect a bare "$".
    std::string name()
    {
        const std::size_t start = m_pos;
        if (!atEnd() && (peek() == '%' || isLetter(peek())))
            ++m_pos;
        while (!atEnd() && (isLetter(peek()) || isDigit(peek())))
            ++m_pos;
        return m_s.substr(start, m_pos - start);
    }

    // "^" [ "[" expressions "]" ] name [ "(" expressions ")" ]; a global name may hold
    // "." after its first character (not at its end).
    void globalReference(bool top)
    {
        // The flag top changes only the wording of a refusal; nested references follow the same
        // grammar as the outer one.
        expect('^');
        guard();
        if (peek() == '[') {
            // The list is closed by "]", which is passed down so that the operator scan does not
            // take that bracket for the "follows" operator.
            ++m_pos;
            expressionList(']');
        }
        guard();
        if (peek() == '|')
            refuseHere("a namespace between \"|\" is not accepted here");
        if (!(peek() == '%' || isLetter(peek())))
            refuseHere(top ? "a global name must follow \"^\""
                           : "a global reference inside a subscript needs a name");
        ++m_pos;
        while (!atEnd() && (isLetter(peek()) || isDigit(peek()) || peek() == '.'))
            ++m_pos;
        // The loop above takes dots greedily, so a trailing one shows only afterwards: "^A.B"
        // passes and "^A." is refused. At least one character has been consumed, so the index is
        // valid.
        if (m_s[m_pos - 1] == '.')
            refuseHere("a global name cannot end with \".\"");
        // Reaching the end here is no error, since a global name without subscripts is a complete
        // reference.
        if (!atEnd() && peek() == '(') {
            ++m_pos;
            expressionList(')');
        }
    }

    // Expressions separated by "," up to and including close.
    void expressionList(char close, bool selectPairs = false, bool omittable = false)
    {
        // After a comma the loop demands another argument, so "(1,)" is refused at the ")" unless
        // omittable is set. With it, "$LB(,1)" passes: the first turn sees the comma at once and
        // reads no expression.
        for (;;) {
            guard();
            if (omittable && (peek() == ',' || peek() == close)) {
                // an omitted argument ($LISTBUILD's empty elements)
            } else {
                expression(close);
                // $SELECT takes condition and value pairs, so each turn reads "condition:value"
                // before looking for a comma or the closing character.
                if (selectPairs) {
                    expect(':');
                    expression(close);
                }
            }
            guard();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            expect(close);
            return;
        }
    }

    // The binary operator at the current position, its length; 0 when there is none.
    // Inside brackets "]" closes the namespace rather than being "follows".
    std::size_t binaryOperator(char close) const
    {
        // The length includes a leading apostrophe: "'=" gives 2 and "']]" gives 3. An apostrophe
        // without an operator behind it gives 0 and nothing is consumed, so the caller then
        // refuses it as an unexpected character.
        std::size_t length = 0;
        if (peek() == '\'') // negated relation: '= '< '> '[ '] ']] '? '& '!
            length = 1;
        const char c = peek(length);
        // Applies only directly at bracket level. Inside parentheses the closing character is ")",
        // so in ^[(A]B)]C the first "]" is an operator and the second closes the namespace.
        if (c == ']' && close == ']' && length == 0)
            return 0;
        if (c == '*' && peek(length + 1) == '*')
            return length + 2;
        if (c == ']' && peek(length + 1) == ']')
            return length + 2;
        static const std::string_view single = "+-*/\\#_=<>[]&!?";
        if (c != '\0' && single.find(c) != std::string_view::npos)
            return length + 1;
        return 0;
    }

    void expression(char close)
    {
        operand();
        for (;;) {
            // The end is not judged here. A caller that still needs a closing character raises
            // Unclosed through its own guard() or expect().
            if (atEnd())
                return;
            const std::size_t length = binaryOperator(close);
            if (length == 0)
                return;
            // The last character of the operator tells a pattern match, plain or negated, from the
            // others. What follows it is pattern syntax, which operand() would misread.
            const bool pattern = m_s[m_pos + length - 1] == '?';
            m_pos += length;
            if (pattern)
                patternAtoms();
            else
                operand();
        }
    }

    void operand()
    {
        guard();
        // Signs and "not" may be stacked, as in "-'A". The guard after each one makes a text
        // ending in a sign Unclosed.
        while (peek() == '-' || peek() == '+' || peek() == '\'') {
            ++m_pos;
            guard();
        }
        const char c = peek();
        if (c == '"')
            stringLiteral();
        else if (isDigit(c) || (c == '.' && isDigit(peek(1))))
            number();
        else if (c == '(') {
            ++m_pos;
            expression(')');
            expect(')');
        } else if (c == '$')
            intrinsic();
        else if (c == '^')
            globalReference(false);
        else if (c == '%' || isLetter(c)) {
            // Covers a local variable with optional subscripts. An empty subscript list is
            // refused, because expressionList requires an expression here.
            name();
            if (!atEnd() && peek() == '(') {
                ++m_pos;
                expressionList(')');
            }
        } else
            refuseHere(std::string("unexpected \"") + c + "\"");
    }

    // A doubled quote stands for one quote inside the string, so "a""b" is a single literal. The
    // pair must be skipped together, or its first quote would end the string and the rest would be
    // scanned as code.
    void stringLiteral()
    {
        ++m_pos; // the opening quote
        for (;;) {
            if (atEnd())
                throw Unclosed{};
            if (peek() == '"') {
                if (peek(1) == '"') {
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return;
            }
            ++m_pos;
        }
    }

    void digits()
    {
        while (!atEnd() && isDigit(peek()))
            ++m_pos;
    }

    void number()
    {
        digits();
        if (peek() == '.') {
            ++m_pos;
            digits();
        }
        // An "E" belongs to the number only when digits follow, with or without a sign. The step
        // of 2 passes the "E" and the sign or first digit: in "1E-3" it skips "E-" and digits()
        // takes the 3.
        if (peek() == 'E' &&
            (isDigit(peek(1)) || ((peek(1) == '-' || peek(1) == '+') && isDigit(peek(2))))) {
            m_pos += 2;
            digits();
        }
    }

    void intrinsic()
    {
        ++m_pos; // "$"
        guard();
        if (peek() == '$')
            refuseHere("\"$$\" calls a routine, which would run code");
        std::string upper = name();
        if (upper.empty())
            refuseHere("\"$\" must be followed by a function or variable name");
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // The parenthesis selects the table, because some abbreviations occur in both: "$P(" is
        // checked as PIECE and a bare "$P" as PRINCIPAL. "$T" is accepted as a variable, but "$T("
        // is refused because no function in the table has that name.
        if (!atEnd() && peek() == '(') {
            if (!known(readingFunctions, upper))
                refuseHere("$" + upper + " is not a function known to only read");
            ++m_pos;
            const bool select = upper == "SELECT" || upper == "S";
            const bool listBuild = upper == "LISTBUILD" || upper == "LB";
            expressionList(')', select, listBuild);
            return;
        }
        if (!known(specialVariables, upper))
            refuseHere("$" + upper + " is not a known special variable");
    }

    // The pattern after "?": atoms of a repeat count ("3", ".", "1.3") and then codes,
    // a string literal or a parenthesised alternation.
    void patternAtoms()
    {
        guard();
        if (!(isDigit(peek()) || peek() == '.'))
            refuseHere("a pattern must start with a repeat count");
        // Each turn reads one count and its codes, string or alternation. For 1.3N1"-" the first
        // turn takes "1.3" and "N", the second "1" and the string. Any other character ends the
        // pattern and returns to expression(), which may find another operator there.
        while (!atEnd() && (isDigit(peek()) || peek() == '.')) {
            digits();
            if (peek() == '.') {
                ++m_pos;
                digits();
            }
            guard();
            if (peek() == '"') {
                stringLiteral();
            } else if (peek() == '(') {
                ++m_pos;
                for (;;) {
                    // Each alternative is itself a pattern, so "1(2N,3A)" calls this method once
                    // for "2N" and once for "3A".
                    patternAtoms();
                    guard();
                    if (peek() == ',') {
                        ++m_pos;
                        continue;
                    }
                    expect(')');
                    break;
                }
            } else if (isLetter(peek())) {
                while (!atEnd() && isLetter(peek()))
                    ++m_pos;
            } else {
                refuseHere("a pattern count must be followed by codes, a string or \"(\"");
            }
        }
    }

    // Held by reference, so the text must outlive the scanner; scan() uses a temporary scanner
    // within one statement.
    const std::string& m_s;
    std::size_t m_pos = 0;
};

// Turns the scanner's exceptions into a verdict, so neither type leaves this file. Running through
// without an exception means Accepted, the default of ReferenceCheck.
ReferenceCheck scan(const std::string& text)
{
    try {
        ReferenceScanner(text).wholeReference();
        return {};
    } catch (const Unclosed&) {
        return {ReferenceVerdict::Unclosed, "the reference is not closed"};
    } catch (const Refused& refused) {
        return {ReferenceVerdict::Refused, refused.reason};
    }
}

} // namespace

bool isGlobalName(const std::string& text)
{
    // The size test comes first because text[1] is read next; "^" alone is therefore no global
    // name.
    if (text.size() < 2 || text[0] != '^' || !(text[1] == '%' || isLetter(text[1])))
        return false;
    for (std::size_t i = 2; i < text.size(); ++i)
        if (!(isLetter(text[i]) || isDigit(text[i]) || text[i] == '.'))
            return false;
    return text.back() != '.';
}

ReferenceCheck checkGlobalReference(const std::string& reference)
{
    return scan(reference);
}

ReferenceCheck checkWildcardReference(const std::string& reference)
{
    // Without a "(" the whole text counts as the name. For "^ABC(1,*)" only "^ABC" is scanned, so
    // the mask need not follow the expression grammar.
    const std::string name = reference.substr(0, reference.find('('));
    // Tested before the scan so that "^AB*(" gets this reason instead of the scanner's remark
    // about text following the reference.
    if (name.find_first_of("*?") != std::string::npos)
        return {ReferenceVerdict::Refused,
                "a wildcard search needs a global name before its \"(\""};
    ReferenceCheck check = scan(name);
    if (check.verdict == ReferenceVerdict::Accepted && !name.empty() && name.back() == ')')
        return {ReferenceVerdict::Refused,
                "a wildcard search needs a global name before its \"(\""};
    return check;
}

} // namespace oskra::globaleditor
