// M numeric semantics: how a string is read as a number, the canonic form a number is
// written in, and the arithmetic operators. Results have at most 18 significant digits,
// the rest cut off: + - * / and canonic forms are exact decimals (Decimal.h), the other
// operators go through long double (64-bit mantissa). This is not the evaluator: it
// knows nothing of variables or errors' places.
#pragma once

#include <string>
#include <string_view>

namespace oskra::server {

using MNumber = long double;

// The largest integer of 18 digits: beyond it numbers are decimals cut to 18 digits.
inline constexpr long long maxExactInteger = 999'999'999'999'999'999LL;

// The numeric interpretation of a string: the longest leading part that reads as a number
// (signs, digits, one point, an exponent "E" with digits); 0 when there is none.
MNumber toNumber(std::string_view text);
// The canonic text of a number: no "+", no leading or trailing zeros, ".5", "-0" → "0".
std::string numberToString(MNumber value);
// toNumber then numberToString (the unary "+" of M).
std::string canonic(std::string_view text);
// True when the value of text is not 0 (M truth).
bool isTrue(std::string_view text);
// Reads text as an integer (truncating toward zero), as $PIECE or $EXTRACT positions do.
long long toInteger(std::string_view text);

// Arithmetic on canonic results. Division by zero throws MError("DIVIDE").
std::string add(std::string_view a, std::string_view b);
std::string subtract(std::string_view a, std::string_view b);
std::string multiply(std::string_view a, std::string_view b);
std::string divide(std::string_view a, std::string_view b);
std::string integerDivide(std::string_view a, std::string_view b); // "\": truncated
std::string modulo(std::string_view a, std::string_view b);        // "#": sign of b
std::string power(std::string_view a, std::string_view b);         // "**"
std::string negate(std::string_view a);

// True when text is digits only, at most 18 of them, after an optional "-" ("-12" and "012"
// read, "+12" and "1.0" do not): their value in out. The fast path of the operators.
bool plainInteger(std::string_view text, long long& out);
// The canonic text of an integer.
std::string integerToString(long long value);
// x op y for op one of + - * \ # when both are plain integers and the result is exact and
// has at most 18 digits; false otherwise (including division by zero), and the text
// operators above then decide.
bool integerOperation(char op, long long x, long long y, long long& out);
// True for the operators integerOperation knows: "+", "-", "*", "\\" and "#".
inline bool isIntegerOperator(std::string_view op)
{
    return op.size() == 1 &&
           (op[0] == '+' || op[0] == '-' || op[0] == '*' || op[0] == '\\' || op[0] == '#');
}

// Reads the leading "+" and "-" of a number's text from pos on, leaving pos after them;
// true when they make it negative (an odd number of "-").
bool readSigns(std::string_view text, std::size_t& pos);

// Numeric comparisons (operators < and >).
bool lessThan(std::string_view a, std::string_view b);

} // namespace oskra::server
