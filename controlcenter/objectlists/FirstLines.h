// The first-lines window's rows and the text its "Save As..." writes, without widgets.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace oskra::controlcenter {

// Caption and first line of each routine.
using FirstLineRows = std::vector<std::pair<std::string, std::string>>;

// "Routine's first lines", a blank line, the column captions and rules, then one line per
// row, caption and first line separated by a tab; every line ends with LF.
std::string FirstLinesText(const FirstLineRows& rows);

} // namespace oskra::controlcenter
