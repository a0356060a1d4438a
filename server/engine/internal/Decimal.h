// Decimal: an M number as at most 18 significant decimal digits and a power of ten, with
// the four operators + - * / computed exactly and cut (never rounded) to 18 digits, as
// standard M implementations do: 2/3 is .666666666666666666 and 7/3-2 is
// .33333333333333333. Binary floating point cannot give these results reliably, so the
// arithmetic of Number.cpp runs here whenever an operand is not a plain integer.
#pragma once

#include <string>
#include <string_view>

namespace oskra::server {

struct Decimal
{
    bool negative = false;
    unsigned long long mantissa = 0; // < 10^18; 0 is zero whatever the sign
    int exponent = 0;                // value = ±mantissa × 10^exponent
};

// The numeric interpretation of text (leading signs, digits, a point, an exponent),
// digits after the eighteenth dropped.
Decimal parseDecimal(std::string_view text);
// The canonic text; throws MError("MAXNUMBER") beyond 10^47, gives "0" below 10^-43, like
// other M implementations.
std::string formatDecimal(const Decimal& value);
// Canonic text of digits d1d2... (no sign, leading digit not zero) meaning
// 0.d1d2... × 10^(exponent + 1); shared with the floating-point path.
std::string formatDigits(bool negative, std::string digits, int exponent);

Decimal addDecimal(const Decimal& a, const Decimal& b);
Decimal multiplyDecimal(const Decimal& a, const Decimal& b);
Decimal divideDecimal(const Decimal& a, const Decimal& b); // b not zero

} // namespace oskra::server
