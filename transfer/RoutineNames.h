// The names import and export meet in files. Routine names and types follow the routine
// storage rules the Routine Editor keeps (one implementation, in routineeditor/); global
// names are checked here.
#pragma once

#include "routineeditor/RoutineStorage.h"

#include <string_view>

namespace oskra::transfer {

using routineeditor::IsValidRoutineName;
using routineeditor::RoutineGlobal;
using routineeditor::TypeFromExtension;

// A global name without the caret: an optional "%", a letter, then letters and digits.
bool IsValidGlobalName(std::string_view name);

} // namespace oskra::transfer
