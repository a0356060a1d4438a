// The database list of the tree: the server's comma text split into names, sorted
// without regard to case, and the name a connection's database selects.
#pragma once

#include <string>
#include <vector>

namespace oskra::controlcenter {

// Splits the comma text (items may be double-quoted) and sorts it without regard to
// case; names equal but for case keep their server order.
std::vector<std::string> parseDatabaseNames(const std::string& commaText);

// The index of the name equal to wanted without regard to case, -1 when there is none.
int findDatabase(const std::vector<std::string>& names, const std::string& wanted);

} // namespace oskra::controlcenter
