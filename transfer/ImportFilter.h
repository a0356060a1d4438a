// Which nodes of a global file the import writes, tested in this order: references whose
// characters 2 to 6 are "mtemp" never; ^rOBJ and ^ROUTINE never (compiled and INT routines
// come in through their own imports, ^rMAC and ^rINC do come in); into %SYS (any letter
// case) everything else; elsewhere no "%" global.
#pragma once

#include <string>

namespace oskra::transfer {

bool MayImportGlobal(const std::string& nspace, const std::string& reference);

} // namespace oskra::transfer
