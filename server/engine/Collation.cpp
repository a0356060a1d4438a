// M collation order of subscripts. Numbers are compared by their decimal digits rather
// than through double, so that long canonic numbers keep their exact order.
#include "Collation.h"

#include <algorithm>

namespace oskra::server {

namespace {

// One pass over a subscript: whether it is a canonic number, its sign and the length of
// its integer part (digits before the point, the sign not counted).
struct NumberShape
{
    bool number = false;
    bool negative = false;
    bool zero = false;
    std::size_t intLength = 0;
};

NumberShape shapeOf(std::string_view t)
{
    NumberShape shape;
    std::size_t n = t.size();
    if (n == 0)
        return shape;
    std::size_t i = 0;
    if (t[0] == '-') {
        shape.negative = true;
        i = 1;
        if (n == 1)
            return shape;
    }
    std::size_t start = i;
    if (t[i] == '0') {
        // "0" alone is canonic; "-0", "01" and "0.5" are not
        shape.number = n == 1;
        shape.zero = shape.number;
        return shape;
    }
    while (i < n && t[i] >= '0' && t[i] <= '9')
        ++i;
    shape.intLength = i - start;
    if (i == n) {
        shape.number = shape.intLength > 0;
        return shape;
    }
    if (t[i] != '.' || i + 1 == n)
        return shape;
    ++i;
    while (i < n && t[i] >= '0' && t[i] <= '9')
        ++i;
    shape.number = i == n && t[n - 1] != '0';
    return shape;
}

// Compares two canonic numbers of the given shapes by their digits.
int compareNumbers(std::string_view a, const NumberShape& sa, std::string_view b,
                   const NumberShape& sb)
{
    if (sa.zero || sb.zero) {
        if (sa.zero && sb.zero)
            return 0;
        if (sa.zero)
            return sb.negative ? 1 : -1;
        return sa.negative ? -1 : 1;
    }
    if (sa.negative != sb.negative)
        return sa.negative ? -1 : 1;
    std::string_view ma = sa.negative ? a.substr(1) : a;
    std::string_view mb = sb.negative ? b.substr(1) : b;
    int c;
    if (sa.intLength != sb.intLength) {
        c = sa.intLength < sb.intLength ? -1 : 1;
    } else {
        // Equal integer lengths: the points line up, and with no trailing zeros the plain
        // byte order is the numeric order.
        // Short keys are the rule, so a plain loop beats a library call here.
        std::size_t n = std::min(ma.size(), mb.size()), i = 0;
        while (i < n && ma[i] == mb[i])
            ++i;
        if (i < n)
            c = static_cast<unsigned char>(ma[i]) < static_cast<unsigned char>(mb[i]) ? -1 : 1;
        else
            c = ma.size() == mb.size() ? 0 : (ma.size() < mb.size() ? -1 : 1);
    }
    return sa.negative ? -c : c;
}

} // namespace

bool isCanonicNumber(std::string_view t)
{
    return shapeOf(t).number;
}

namespace {

// A positive integer without leading zeros: the subscript a counting loop makes.
bool plainInteger(std::string_view t)
{
    if (static_cast<unsigned char>(t[0] - '1') > 8)
        return false;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (static_cast<unsigned char>(t[i] - '0') > 9)
            return false;
    return true;
}

} // namespace

int compareSubscripts(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return a.empty() ? (b.empty() ? 0 : -1) : 1;
    // Most trees are keyed by counters: two of them compare by length, then by digits,
    // without the general shape of each.
    if (plainInteger(a) && plainInteger(b)) {
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        const int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    NumberShape sa = shapeOf(a), sb = shapeOf(b);
    if (sa.number && sb.number)
        return compareNumbers(a, sa, b, sb);
    if (sa.number != sb.number)
        return sa.number ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string subscriptLiteral(std::string_view s)
{
    if (isCanonicNumber(s))
        return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

} // namespace oskra::server
