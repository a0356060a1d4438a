// M numbers: reading a string as a number, the canonic form, and arithmetic. Integers that
// fit 18 digits take an exact int64 path; + - * / of other numbers and the canonic form
// use 18-digit decimals (Decimal.cpp); the other operators go through long double and are
// cut to 18 significant digits when written. Not the evaluator.
#include "server/engine/internal/Number.h"

#include "server/engine/Engine.h"
#include "server/engine/internal/Decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace oskra::server {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Accepts an optional minus and 1 to 18 digits, nothing else: "007" gives 7, while "+5", "1.0",
// "-" and an empty string fail. The length limit keeps v below 10^18, so the loop cannot overflow.
// out is written only on success.
bool plainInteger(std::string_view t, long long& out)
{
    std::size_t i = 0;
    bool negative = false;
    if (!t.empty() && t[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i >= t.size() || t.size() - i > 18)
        return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            return false;
        v = v * 10 + (t[i] - '0');
    }
    out = negative ? -v : v;
    return true;
}

// Digits written backwards, two at a time from a table, into a buffer copied once:
// to_string sizes, fills with zeros and then writes, which showed in arithmetic loops.
std::string integerToString(long long v)
{
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930"
                                    "31323334353637383940414243444546474849505152535455565758596061"
                                    "62636465666768697071727374757677787980818283848586878889909192"
                                    "93949596979899";
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* p = end;
    // Negating in unsigned arithmetic is defined even for the smallest long long, whose magnitude
    // does not fit a signed one.
    unsigned long long magnitude =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    while (magnitude >= 100) {
        // The pair for n starts at index 2n. For 1234 the loop writes "34" and leaves 12, which
        // the branch below writes in front.
        std::size_t pair = static_cast<std::size_t>(magnitude % 100) * 2;
        magnitude /= 100;
        *--p = pairs[pair + 1];
        *--p = pairs[pair];
    }
    if (magnitude >= 10) {
        std::size_t pair = static_cast<std::size_t>(magnitude) * 2;
        *--p = pairs[pair + 1];
        *--p = pairs[pair];
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    if (v < 0)
        *--p = '-';
    return std::string(p, end);
}

// Moves i past a run of signs and returns whether the number of minus signs is odd: "--5" is
// positive and "-+5" negative.
bool readSigns(std::string_view t, std::size_t& i)
{
    bool negative = false;
    for (; i < t.size() && (t[i] == '+' || t[i] == '-'); ++i)
        negative ^= t[i] == '-';
    return negative;
}

// Reads the longest numeric start of the text and ignores the rest, so "12abc" is 12 and "abc" is
// 0. Leading signs may repeat, and only a capital E begins an exponent.
MNumber toNumber(std::string_view t)
{
    long long fast;
    if (plainInteger(t, fast))
        return static_cast<MNumber>(fast);
    std::size_t i = 0;
    bool negative = readSigns(t, i);
    std::string digits; // mantissa digits as written, the point kept
    std::size_t start = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
    }
    std::string_view mantissa = t.substr(start, i - start);
    // No digit was read, so the text counts as 0 whatever signs came before.
    if (mantissa.empty() || mantissa == ".")
        return 0;
    std::string text(mantissa);
    if (i < t.size() && t[i] == 'E') {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            ++j;
        // An E without digits after it is not an exponent: "3E" and "3E+" both read as 3.
        if (j < t.size() && isDigit(t[j])) {
            while (j < t.size() && isDigit(t[j]))
                ++j;
            std::string_view exponent = t.substr(i + 1, j - i - 1);
            // Exponents far out of range would overflow strtold; clamp them.
            long e = std::strtol(std::string(exponent).c_str(), nullptr, 10);
            if (e > 4000)
                e = 4000;
            if (e < -4000)
                e = -4000;
            text += "E" + std::to_string(e);
        }
    }
    MNumber v = std::strtold(text.c_str(), nullptr);
    return negative ? -v : v;
}

// Infinity, the result of an overflowing calculation, raises MAXNUMBER here, while NaN is written
// as "0". Callers that must not turn NaN into 0 have to test their operands first, as power does.
std::string numberToString(MNumber v)
{
    if (std::isnan(v))
        return "0";
    if (std::isinf(v))
        throw MError("MAXNUMBER");
    if (v == 0)
        return "0";
    // Whole numbers in the exact range skip the decimal rounding below.
    if (std::fabs(v) <= static_cast<MNumber>(maxExactInteger) && v == std::trunc(v))
        return integerToString(static_cast<long long>(v));
    char buf[64];
    // 19 digits rounded, then cut to 18: the cut truncates as M implementations do
    // (2/3 is .666666666666666666), while the rounded 19th digit absorbs the binary
    // representation error (.3 is not cut to .299999999999999999).
    std::snprintf(buf, sizeof buf, "%.18Le", v);
    std::string_view s(buf);
    bool negative = s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    // Splits text such as 1.25e+01 into the digits without the point and the power of ten of the
    // first digit, here 1.
    std::size_t e = s.find('e');
    int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    std::string digits;
    for (char c : s.substr(0, e))
        if (isDigit(c))
            digits += c;
    digits.resize(std::min<std::size_t>(digits.size(), 18));
    return formatDigits(negative, std::move(digits), exponent);
}

// Leading zeros and a negative zero go on the fast path: "007" becomes "7" and "-0" becomes "0".
// Anything plainInteger rejects, "+5" included, takes the decimal path.
std::string canonic(std::string_view text)
{
    long long fast;
    if (plainInteger(text, fast))
        return integerToString(fast);
    return formatDecimal(parseDecimal(text));
}

bool isTrue(std::string_view text)
{
    // A single character is true only from 1 to 9. This agrees with toNumber, which reads any
    // other single character as 0.
    if (text.size() == 1)
        return text[0] >= '1' && text[0] <= '9';
    return toNumber(text) != 0;
}

// Cuts toward zero, so "-2.7" gives -2, and text that is not a number gives 0.
long long toInteger(std::string_view text)
{
    // Positions and counts are nearly always plain integers; they need no long double.
    long long fast;
    if (plainInteger(text, fast))
        return fast;
    MNumber v = std::trunc(toNumber(text));
    // Converting a long double outside the range of long long is undefined, so large values are
    // clamped first. At half the range, the sum of two results still fits.
    constexpr MNumber limit = static_cast<MNumber>(std::numeric_limits<long long>::max() / 2);
    if (v > limit)
        return std::numeric_limits<long long>::max() / 2;
    if (v < -limit)
        return -(std::numeric_limits<long long>::max() / 2);
    return static_cast<long long>(v);
}

namespace {

// Both operands as exact integers (when they are), for the int64 path.
bool bothIntegers(std::string_view a, std::string_view b, long long& x, long long& y)
{
    return plainInteger(a, x) && plainInteger(b, y);
}

std::string fromExact(long long v)
{
    // Adding two 18-digit integers can give 19 digits, as 999999999999999999 twice gives
    // 1999999999999999998. Such a value goes through the decimal form.
    if (v > maxExactInteger || v < -maxExactInteger)
        return formatDecimal(parseDecimal(std::to_string(v)));
    return integerToString(v);
}

} // namespace

// Returns false when the exact path cannot give the answer: overflow, a zero divisor, an unknown
// operator or a result beyond maxExactInteger. out then keeps its old value.
bool integerOperation(char op, long long x, long long y, long long& out)
{
    long long r = 0;
    switch (op) {
    case '+':
        if (__builtin_add_overflow(x, y, &r))
            return false;
        break;
    case '-':
        if (__builtin_sub_overflow(x, y, &r))
            return false;
        break;
    case '*':
        if (__builtin_mul_overflow(x, y, &r))
            return false;
        break;
    case '\\':
        if (y == 0)
            return false;
        // C++ division cuts toward zero, so -7\2 is -3.
        r = x / y;
        break;
    case '#':
        if (y == 0)
            return false;
        r = x % y;
        // The result takes the sign of the divisor, unlike the C++ remainder. For -7#3, r starts
        // as -1 and becomes 2; for 7#-3 it goes from 1 to -2.
        if (r != 0 && ((r < 0) != (y < 0)))
            r += y;
        break;
    default:
        return false;
    }
    if (r > maxExactInteger || r < -maxExactInteger)
        return false;
    out = r;
    return true;
}

std::string add(std::string_view a, std::string_view b)
{
    long long x, y;
    // Both operands are below 10^18 in magnitude, so the sum cannot overflow a long long.
    if (bothIntegers(a, b, x, y))
        return fromExact(x + y);
    return formatDecimal(addDecimal(parseDecimal(a), parseDecimal(b)));
}

std::string subtract(std::string_view a, std::string_view b)
{
    long long x, y;
    if (bothIntegers(a, b, x, y))
        return fromExact(x - y);
    Decimal negated = parseDecimal(b);
    // Flips the sign of b but leaves zero non-negative, so that adding it gives a - b without a
    // negative zero operand.
    negated.negative = !negated.negative && negated.mantissa != 0;
    return formatDecimal(addDecimal(parseDecimal(a), negated));
}

std::string multiply(std::string_view a, std::string_view b)
{
    long long x, y, r;
    // Two 18-digit factors can exceed a long long: 3000000000 times 4000000000 overflows and is
    // done in decimals instead.
    if (bothIntegers(a, b, x, y) && !__builtin_mul_overflow(x, y, &r))
        return fromExact(r);
    return formatDecimal(multiplyDecimal(parseDecimal(a), parseDecimal(b)));
}

std::string divide(std::string_view a, std::string_view b)
{
    // Integers take the decimal path too, since their quotient is often not whole. The divisor is
    // tested before a is parsed.
    Decimal divisor = parseDecimal(b);
    if (divisor.mantissa == 0)
        throw MError("DIVIDE");
    return formatDecimal(divideDecimal(parseDecimal(a), divisor));
}

std::string integerDivide(std::string_view a, std::string_view b)
{
    long long x, y;
    if (bothIntegers(a, b, x, y)) {
        long long r = 0;
        if (!integerOperation('\\', x, y, r))
            throw MError("DIVIDE"); // y is 0
        return integerToString(r);
    }
    MNumber d = toNumber(b);
    if (d == 0)
        throw MError("DIVIDE");
    // Cuts toward zero like the integer path: 7.5\2 gives 3 and -7.5\2 gives -3.
    return numberToString(std::trunc(toNumber(a) / d));
}

std::string modulo(std::string_view a, std::string_view b)
{
    long long x, y;
    if (bothIntegers(a, b, x, y)) {
        long long r = 0;
        if (!integerOperation('#', x, y, r))
            throw MError("DIVIDE"); // y is 0: the result of two 18-digit integers fits
        return integerToString(r);
    }
    MNumber d = toNumber(b);
    if (d == 0)
        throw MError("DIVIDE");
    MNumber n = toNumber(a);
    // Rounding the quotient down gives the result the sign of the divisor, as on the integer path.
    // For -7.5#2 the quotient -3.75 becomes -4, and -7.5 + 8 is 0.5.
    return numberToString(n - d * std::floor(n / d));
}

std::string power(std::string_view a, std::string_view b)
{
    MNumber base = toNumber(a), exponent = toNumber(b);
    // Zero to a negative power would divide by zero.
    if (base == 0 && exponent < 0)
        throw MError("DIVIDE");
    // std::pow returns NaN for a negative base with a fractional exponent, and numberToString
    // would write that as "0", hiding the error.
    if (base < 0 && exponent != std::trunc(exponent))
        throw MError("ILLEGAL VALUE");
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 64) {
        // Repeated multiplication keeps integral powers exact.
        long long n = static_cast<long long>(std::fabs(exponent));
        // Squares factor for each bit of n and multiplies it in where the bit is set. For 3 to the
        // power 5, result becomes 3, factor goes to 9 and then 81, and result ends at 243. An
        // exponent of 0 skips the loop and gives 1, even for base 0.
        MNumber result = 1, factor = base;
        while (n) {
            if (n & 1)
                result *= factor;
            factor *= factor;
            n >>= 1;
        }
        // A negative exponent is applied last, as one division, so the loop works only with the
        // magnitude.
        return numberToString(exponent < 0 ? 1 / result : result);
    }
    return numberToString(std::pow(base, exponent));
}

std::string negate(std::string_view a)
{
    long long x;
    // The magnitude is below 10^18, so -x cannot overflow, and zero stays "0" without a sign.
    if (plainInteger(a, x))
        return fromExact(-x);
    return numberToString(-toNumber(a));
}

// Compares by numeric value, not by collation: an empty string or plain text counts as 0 and so is
// less than 1. Integers of up to 18 digits are compared exactly.
bool lessThan(std::string_view a, std::string_view b)
{
    long long x, y;
    if (bothIntegers(a, b, x, y))
        return x < y;
    return toNumber(a) < toNumber(b);
}

} // namespace oskra::server
