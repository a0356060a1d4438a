// The routine naming rules import and export apply to names met in files: the type of a
// header's type field, the source global of a type, and which names are routine names.
// The Routine Editor keeps the same rules for its own windows.
#pragma once

#include <string>
#include <string_view>

namespace oskra::transfer {

// "" gives INT; a leading "." is dropped and the next three characters compared with INT,
// INC and MAC without regard to letter case; anything else gives INT.
std::string TypeFromExtension(std::string_view extension);
// "ROUTINE", "rMAC" or "rINC" for INT, MAC, INC; "ROUTINE" for anything else.
std::string RoutineGlobal(std::string_view type);
// An optional leading "%", then ASCII letters and digits; 1 to 31 characters in all.
bool IsValidRoutineName(std::string_view name);
// A global name without the caret: an optional "%", a letter, then letters and digits.
bool IsValidGlobalName(std::string_view name);

} // namespace oskra::transfer
