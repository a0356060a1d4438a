// Pattern match: the pattern is parsed into atoms (min, max, what), then matched by a
// recursive backtracking walk. Patterns are short, so no compilation cache is kept.
#include "server/engine/internal/Pattern.h"

#include "server/engine/Engine.h"

#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace oskra::server {

namespace {

// Tests whether a whole subject string fits a pattern. PatternParser turns the text into a
// sequence of atoms, nesting one sequence per alternative, and patternMatch hands the result to
// matchFrom. matchFrom takes one atom at a time and recurses for the rest, so a failure further on
// returns to the previous choice of repetitions. Alternations go through repeat and alternationAt,
// which call back into matchFrom. Positions are always offsets from the start of the subject.
struct PatternAtom
{
    int min = 0, max = INT_MAX;
    unsigned codes = 0;  // bit per code letter
    std::string literal; // when codes == 0 and no alternatives
    std::vector<std::vector<PatternAtom>> alternatives;
};

using Sequence = std::vector<PatternAtom>;

// Each code is its own bit, so one unsigned can hold a set of them: 1AN stores A | N = 17.
enum : unsigned
{
    A = 1,
    C = 2,
    E = 4,
    L = 8,
    N = 16,
    P = 32,
    U = 64
};

// True when at least one code in the set accepts c. Ranges are ASCII, so bytes from 128 up match
// only E; a space (32) counts as P.
bool matchesCodes(unsigned codes, unsigned char c)
{
    if ((codes & E))
        return true;
    if ((codes & C) && (c < 32 || c == 127))
        return true;
    if ((codes & N) && std::isdigit(c))
        return true;
    if ((codes & U) && c >= 'A' && c <= 'Z')
        return true;
    if ((codes & L) && c >= 'a' && c <= 'z')
        return true;
    if ((codes & A) && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return true;
    if ((codes & P) && c >= 32 && c < 127 && !std::isalnum(c))
        return true;
    return false;
}

// Recursive descent over one cursor, m_i, which atom and sequence both advance. The parser only
// views the pattern text, while atoms own copies of their literals.
class PatternParser
{
public:
    explicit PatternParser(std::string_view p) : m_p(p) {}

    Sequence sequence(bool nested)
    {
        Sequence seq;
        while (m_i < m_p.size()) {
            // The delimiter stays unread for atom to handle. At top level a ',' or ')' reaches
            // atom instead and raises SYNTAX, having no count.
            if (nested && (m_p[m_i] == ',' || m_p[m_i] == ')'))
                break;
            seq.push_back(atom());
        }
        // Rejects an empty pattern and also an empty alternative, as in 1(,2N).
        if (seq.empty())
            throw MError("SYNTAX");
        return seq;
    }

private:
    // Returns 0 without moving when no digit is there, so callers test for a digit first to tell a
    // missing count from a written 0.
    int number()
    {
        int v = 0;
        while (m_i < m_p.size() && std::isdigit(static_cast<unsigned char>(m_p[m_i])))
            v = v * 10 + (m_p[m_i++] - '0');
        return v;
    }

    PatternAtom atom()
    {
        PatternAtom a;
        bool hasMin = m_i < m_p.size() && std::isdigit(static_cast<unsigned char>(m_p[m_i]));
        int first = number();
        if (m_i < m_p.size() && m_p[m_i] == '.') {
            ++m_i;
            // Either bound may be left out: 2.4N gives 2 to 4, .4N gives 0 to 4, 2.N gives 2 to
            // INT_MAX.
            a.min = hasMin ? first : 0;
            bool hasMax = m_i < m_p.size() && std::isdigit(static_cast<unsigned char>(m_p[m_i]));
            int second = number();
            a.max = hasMax ? second : INT_MAX;
        } else {
            if (!hasMin)
                throw MError("SYNTAX");
            a.min = a.max = first;
        }
        if (m_i >= m_p.size())
            throw MError("SYNTAX");
        char c = m_p[m_i];
        if (c == '"') {
            ++m_i;
            for (;;) {
                if (m_i >= m_p.size())
                    throw MError("SYNTAX");
                if (m_p[m_i] == '"') {
                    // A doubled quote stands for one quote inside the literal, so "a""b" yields
                    // a"b.
                    if (m_i + 1 < m_p.size() && m_p[m_i + 1] == '"') {
                        a.literal += '"';
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                a.literal += m_p[m_i++];
            }
            return a;
        }
        if (c == '(') {
            ++m_i;
            for (;;) {
                a.alternatives.push_back(sequence(true));
                if (m_i < m_p.size() && m_p[m_i] == ',') {
                    ++m_i;
                    continue;
                }
                if (m_i < m_p.size() && m_p[m_i] == ')') {
                    ++m_i;
                    break;
                }
                throw MError("SYNTAX");
            }
            return a;
        }
        while (m_i < m_p.size() && std::isalpha(static_cast<unsigned char>(m_p[m_i]))) {
            switch (std::toupper(static_cast<unsigned char>(m_p[m_i]))) {
            case 'A':
                a.codes |= A;
                break;
            case 'C':
                a.codes |= C;
                break;
            case 'E':
                a.codes |= E;
                break;
            case 'L':
                a.codes |= L;
                break;
            case 'N':
                a.codes |= N;
                break;
            case 'P':
                a.codes |= P;
                break;
            case 'U':
                a.codes |= U;
                break;
            default:
                throw MError("SYNTAX");
            }
            ++m_i;
        }
        if (!a.codes)
            throw MError("SYNTAX");
        return a;
    }

    std::string_view m_p;
    std::size_t m_i = 0;
};

bool matchFrom(const Sequence& seq, std::size_t atomIndex, std::string_view s, std::size_t pos,
               int depth);

// Matches one occurrence of an alternation at pos, calling next for each end position.
template <typename Next>
bool alternationAt(const PatternAtom& a, std::string_view s, std::size_t pos, int depth,
                   Next&& next)
{
    // Cutting the subject at end makes the alternative's own end-of-sequence test mean "stops
    // exactly at end"; pos stays valid because the cut keeps the front.
    for (const Sequence& alt : a.alternatives) {
        // try every end position of this alternative
        for (std::size_t end = pos; end <= s.size(); ++end) {
            if (matchFrom(alt, 0, s.substr(0, end), pos, depth + 1) && next(end))
                return true;
        }
    }
    return false;
}

// count is the number of occurrences already matched before pos.
bool repeat(const Sequence& seq, std::size_t atomIndex, std::string_view s, std::size_t pos,
            int count, int depth)
{
    const PatternAtom& a = seq[atomIndex];
    // Bounds the recursion that repeated alternations cause. Without them, depth grows only by one
    // per atom.
    if (depth > 2000)
        throw MError("PATTERN");
    // Enough repetitions: try the rest of the pattern first (shortest match), then more.
    if (count >= a.min && matchFrom(seq, atomIndex + 1, s, pos, depth + 1))
        return true;
    if (count >= a.max || pos > s.size())
        return false;
    if (!a.alternatives.empty()) {
        return alternationAt(a, s, pos, depth, [&](std::size_t end) {
            // An occurrence must consume something; otherwise an alternative that can match
            // nothing, such as .N, could repeat at the same position until the depth limit.
            return end > pos && repeat(seq, atomIndex, s, end, count + 1, depth + 1);
        });
    }
    return false;
}

bool matchFrom(const Sequence& seq, std::size_t atomIndex, std::string_view s, std::size_t pos,
               int depth)
{
    if (atomIndex == seq.size())
        return pos == s.size();
    const PatternAtom& a = seq[atomIndex];
    if (!a.alternatives.empty())
        return repeat(seq, atomIndex, s, pos, 0, depth);
    if (a.codes || !a.literal.empty()) {
        // Runs of codes or literals are counted first, then tried shortest first.
        std::size_t step = a.codes ? 1 : a.literal.size();
        // ends[k] is the position after k repetitions. For 1.3N on "12ab", ends becomes {0, 1, 2},
        // and the rest is tried from 1, then from 2.
        std::vector<std::size_t> ends{pos};
        std::size_t p = pos;
        while (static_cast<int>(ends.size()) - 1 < a.max && p + step <= s.size()) {
            bool ok = a.codes ? matchesCodes(a.codes, static_cast<unsigned char>(s[p]))
                              : s.substr(p, step) == a.literal;
            if (!ok)
                break;
            p += step;
            ends.push_back(p);
        }
        // With fewer repetitions than min, k starts past the end and the atom fails.
        for (std::size_t k = static_cast<std::size_t>(a.min); k < ends.size(); ++k)
            if (matchFrom(seq, atomIndex + 1, s, ends[k], depth + 1))
                return true;
        return false;
    }
    return matchFrom(seq, atomIndex + 1, s, pos, depth + 1); // 3"" matches nothing
}

} // namespace

bool patternMatch(std::string_view subject, std::string_view pattern)
{
    PatternParser parser(pattern);
    // Parsing finishes before matching starts, so a malformed pattern raises SYNTAX whatever the
    // subject is.
    Sequence seq = parser.sequence(false);
    return matchFrom(seq, 0, subject, 0, 0);
}

} // namespace oskra::server
