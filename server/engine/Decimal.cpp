// Decimal arithmetic with 18 truncated digits (see internal/Decimal.h). Intermediate
// results use 128-bit integers: two 18-digit mantissas multiply to at most 36 digits,
// a dividend scaled by 10^20 stays below 10^38, and addends are aligned within 18
// positions of each other.
#include "server/engine/internal/Decimal.h"
#include "server/engine/internal/Number.h"

#include "server/engine/Engine.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace oskra::server {

namespace {

__extension__ typedef unsigned __int128 Wide; // 128-bit intermediates (GCC, Clang)

constexpr unsigned long long limit18 = 1'000'000'000'000'000'000ULL; // 10^18
constexpr unsigned long long limit17 = limit18 / 10;

Wide pow10(int n)
{
    Wide r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

int clampExponent(long long e)
{
    return static_cast<int>(std::clamp<long long>(e, INT_MIN / 4, INT_MAX / 4));
}

// Cuts a wide magnitude to 18 digits, truncating.
Decimal normalized(bool negative, Wide magnitude, long long exponent)
{
    while (magnitude >= limit18) {
        magnitude /= 10;
        ++exponent;
    }
    Decimal d;
    d.mantissa = static_cast<unsigned long long>(magnitude);
    d.negative = negative && d.mantissa != 0;
    d.exponent = d.mantissa ? clampExponent(exponent) : 0;
    return d;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int digitCount(unsigned long long m)
{
    int n = 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

} // namespace

Decimal parseDecimal(std::string_view t)
{
    std::size_t i = 0;
    bool negative = readSigns(t, i);
    unsigned long long mantissa = 0;
    int kept = 0;        // significant digits taken into the mantissa
    long long shift = 0; // power of ten the mantissa is short of
    bool point = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(c))
            break;
        if (mantissa == 0 && c == '0') {
            if (point)
                --shift; // a leading zero after the point
            continue;
        }
        if (kept < 18) {
            mantissa = mantissa * 10 + static_cast<unsigned long long>(c - '0');
            ++kept;
            if (point)
                --shift;
        } else if (!point) {
            ++shift; // a dropped digit before the point
        }
    }
    if (i < t.size() && t[i] == 'E') {
        std::size_t j = i + 1;
        bool minus = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            minus = t[j++] == '-';
        if (j < t.size() && isDigit(t[j])) {
            long long e = 0;
            for (; j < t.size() && isDigit(t[j]); ++j)
                e = std::min<long long>(e * 10 + (t[j] - '0'), 100000);
            shift += minus ? -e : e;
        }
    }
    return normalized(negative, mantissa, shift);
}

std::string formatDigits(bool negative, std::string digits, int exponent)
{
    if (exponent > 46)
        throw MError("MAXNUMBER");
    if (exponent < -43)
        return "0";
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        return "0";
    // value = 0.d1d2d3... × 10^(exponent+1)
    int pointPos = exponent + 1;
    std::string out;
    if (pointPos <= 0) {
        out = "." + std::string(static_cast<std::size_t>(-pointPos), '0') + digits;
    } else if (static_cast<std::size_t>(pointPos) >= digits.size()) {
        out = digits + std::string(pointPos - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<std::size_t>(pointPos)) + "." +
              digits.substr(static_cast<std::size_t>(pointPos));
    }
    return negative ? "-" + out : out;
}

std::string formatDecimal(const Decimal& value)
{
    if (value.mantissa == 0)
        return "0";
    std::string digits = std::to_string(value.mantissa);
    long long exponent =
        static_cast<long long>(value.exponent) + static_cast<long long>(digits.size()) - 1;
    return formatDigits(value.negative, std::move(digits), clampExponent(exponent));
}

Decimal addDecimal(const Decimal& x, const Decimal& y)
{
    if (x.mantissa == 0)
        return y;
    if (y.mantissa == 0)
        return x;
    // The sum keeps the eighteen digit positions below the larger operand's first digit;
    // digits of the smaller one beneath them are dropped before adding (1-1E-18 is 1).
    long long top = std::max(static_cast<long long>(x.exponent) + digitCount(x.mantissa),
                             static_cast<long long>(y.exponent) + digitCount(y.mantissa));
    long long low = top - 18;
    auto windowed = [low](const Decimal& d, long long& exponent) -> Wide {
        exponent = d.exponent;
        if (exponent >= low)
            return d.mantissa;
        long long drop = low - exponent;
        exponent = low;
        return drop > 18 ? 0 : d.mantissa / pow10(static_cast<int>(drop));
    };
    long long ex, ey;
    Wide a = windowed(x, ex), b = windowed(y, ey);
    long long exponent = std::min(ex, ey); // both within 18 positions of top
    a *= pow10(static_cast<int>(ex - exponent));
    b *= pow10(static_cast<int>(ey - exponent));
    if (x.negative == y.negative)
        return normalized(x.negative, a + b, exponent);
    if (a >= b)
        return normalized(x.negative, a - b, exponent);
    return normalized(y.negative, b - a, exponent);
}

Decimal multiplyDecimal(const Decimal& a, const Decimal& b)
{
    return normalized(a.negative != b.negative, Wide(a.mantissa) * b.mantissa,
                      static_cast<long long>(a.exponent) + b.exponent);
}

Decimal divideDecimal(const Decimal& a, const Decimal& b)
{
    if (a.mantissa == 0)
        return {};
    // An 18-digit dividend times 10^20 over an at most 18-digit divisor gives a quotient
    // of at least 19 digits, cut to 18 by normalized().
    unsigned long long m = a.mantissa;
    long long exponent = a.exponent;
    while (m < limit17) {
        m *= 10;
        --exponent;
    }
    Wide quotient = Wide(m) * pow10(20) / b.mantissa;
    return normalized(a.negative != b.negative, quotient,
                      exponent - 20 - static_cast<long long>(b.exponent));
}

} // namespace oskra::server
