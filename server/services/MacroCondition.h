// The condition of #if and #elseif, evaluated after its macros are expanded. It is a small
// constant expression, not M: there are no variables and no functions, and the usual
// precedence applies (M's strict left-to-right order would surprise in a condition).
//
//   operands     numbers (12, -3.5, .5) and string literals ("abc", "" for a quote)
//   unary        '  (not)   -   +
//   multiply     *   /
//   add          +   -
//   compare      =  '=  <  >  <=  >=  '<  '>      (one comparison, not a chain)
//   and          &   &&
//   or           !   ||
//   grouping     ( ... )
//
// = and '= compare numbers by value when both sides are numbers or numeric strings, and
// text otherwise. Every other operator, and the truth of the result, needs numbers: a
// non-numeric string there, a name left over (an undefined word), a stray character or a
// division by zero is a MacroFault, never a silent true or false.
#pragma once

#include <string_view>

namespace oskra::server {

// True when expression is non-zero; throws MacroFault when it cannot be evaluated.
bool evaluateMacroCondition(std::string_view expression);

} // namespace oskra::server
