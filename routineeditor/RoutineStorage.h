// How the Routine Editor keeps routines on the server, as plain rules: the global of each
// routine type, the type of a file-name suffix, which names are routine names, the header
// and line texts a save writes, how the text read back splits into lines, the stamp's day
// count, and the tests that decide whether a window shows a routine and may store it.
// No requests here (RoutineQueries sends them) and no Qt, so every rule is tested alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oskra::routineeditor {

// The three routine types in the order of the type box and of the list images.
inline constexpr const char* RoutineTypes[] = {"INT", "MAC", "INC"};

// "ROUTINE", "rMAC" or "rINC" for "INT", "MAC", "INC" (any letter case); "ROUTINE" else.
std::string RoutineGlobal(std::string_view type);
// Image index of a type in the routine list: INT 0, MAC 1, INC 2, anything else 0.
int RoutineTypeImage(std::string_view type);
// Type of a suffix: "" gives INT; a leading "." is dropped and the next three characters
// are compared with INT, INC, MAC (letter case ignored); no match gives INT.
std::string TypeFromExtension(std::string_view extension);
// An optional leading "%", then ASCII letters and digits; 1 to 31 characters in all.
bool IsValidRoutineName(std::string_view name);
// Type texts compare without regard to letter case.
bool SameRoutineType(std::string_view a, std::string_view b);
std::string upperCase(std::string_view text);

// A recently-used entry NAME.TYPE split at its last dot: the name, and the type
// TypeFromExtension gives for what follows (INT for an entry without a dot).
struct RoutineEntry
{
    std::string name;
    std::string type;
};
RoutineEntry SplitRoutineEntry(std::string_view entry);
std::string RoutineEntryText(std::string_view name, std::string_view type);

// The text a save writes for a line: an empty line is stored as one blank.
std::string StoredLineText(const std::string& line);
// The header node's value: the number of lines and the sum of the stored line lengths.
std::string RoutineHeader(const std::vector<std::string>& lines);
// The lines of the text the read request writes: split at CR LF, LF or CR, a final line
// end adds no line; a stored blank line (" ") reads back as an empty line.
std::vector<std::string> SplitRoutineText(std::string_view text);

// The day count of a stamp ("66000,3600" gives 66000): its leading digits, 0 when none.
long long StampDayCount(std::string_view stamp);
// Whether the change check asks about a stamp read from the server: it differs from the
// one the window knows, is not empty and its day count is not zero.
bool StampSignalsChange(std::string_view stampRead, std::string_view windowStamp);

// Whether a routine of a window's namespace may be stored through a connection in
// connectionNamespace: "%" routines from %SYS, all others from their own namespace.
bool IsRoutineEditable(std::string_view connectionNamespace, std::string_view routineNamespace,
                       std::string_view routineName);

// What a window shows, for FindRoutineWindow.
struct RoutineIdentity
{
    std::string name;
    std::string type;
    std::string nameSpace; // upper case, or empty
};
// Whether a window showing `window` is the window of routine name/type in nameSpace
// (upper case): "%" routines match across namespaces; a window without a namespace
// belongs to the connection's.
bool RoutineWindowMatches(const RoutineIdentity& window, std::string_view name,
                          std::string_view type, std::string_view nameSpace,
                          std::string_view connectionNamespace);

} // namespace oskra::routineeditor
