// M collation order of subscripts. Numbers are compared by their decimal digits rather
// than through double, so that long canonic numbers keep their exact order.
#include "Collation.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace oskra::server {

bool isCanonicNumber(std::string_view t)
{
    if (t.empty())
        return false;
    std::size_t i = 0;
    if (t[0] == '-') {
        i = 1;
        if (t.size() == 1)
            return false;
    }
    std::string_view body = t.substr(i);
    if (body == "0")
        return i == 0; // "-0" is not canonic
    std::size_t dot = body.find('.');
    std::string_view intPart = body.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
    if (!std::all_of(intPart.begin(), intPart.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    if (!std::all_of(frac.begin(), frac.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    if (dot != std::string_view::npos) {
        if (frac.empty() || frac.back() == '0')
            return false; // "1." and "1.50" are not canonic
        if (!intPart.empty())
            return intPart[0] != '0'; // "0.5" is written ".5"
        return true;
    }
    return !intPart.empty() && intPart[0] != '0';
}

namespace {

// Compares two non-negative canonic magnitudes written as digits with an optional point.
int compareMagnitude(std::string_view a, std::string_view b)
{
    std::size_t da = a.find('.'), db = b.find('.');
    std::string_view ia = a.substr(0, da), ib = b.substr(0, db);
    // Zero is the only canonic number whose integer part is "0"; a fraction has none.
    if (ia == "0")
        ia = {};
    if (ib == "0")
        ib = {};
    if (ia.size() != ib.size())
        return ia.size() < ib.size() ? -1 : 1;
    if (int c = ia.compare(ib))
        return c < 0 ? -1 : 1;
    std::string_view fa = da == std::string_view::npos ? "" : a.substr(da + 1);
    std::string_view fb = db == std::string_view::npos ? "" : b.substr(db + 1);
    if (int c = fa.compare(fb)) // no trailing zeros, so plain comparison is numeric
        return c < 0 ? -1 : 1;
    return 0;
}

int compareNumbers(std::string_view a, std::string_view b)
{
    bool na = a[0] == '-', nb = b[0] == '-';
    if (na != nb)
        return na ? -1 : 1;
    int c = compareMagnitude(na ? a.substr(1) : a, nb ? b.substr(1) : b);
    return na ? -c : c;
}

} // namespace

int compareSubscripts(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return a.empty() ? (b.empty() ? 0 : -1) : 1;
    bool numA = isCanonicNumber(a), numB = isCanonicNumber(b);
    if (numA && numB)
        return compareNumbers(a, b);
    if (numA != numB)
        return numA ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace oskra::server
