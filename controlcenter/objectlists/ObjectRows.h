// The rows of the routines, globals and bytecode lists and the rules that read their
// captions, without widgets: a routine's caption is NAME.TYPE, the type choosing the
// global its source lives in; a global's caption is its name with the caret; a compiled
// routine's caption is its name.
#pragma once

#include <string>
#include <vector>

namespace oskra::controlcenter {

struct ObjectRow
{
    std::string caption;
    std::string date; // the one sub-item: change or compile date; empty for globals
    std::string type; // a routine's "INT", "MAC" or "INC"; empty for the other lists

    bool operator==(const ObjectRow&) const = default;
};

// The entries of the routine type box, by index.
enum class RoutineTypeChoice : int
{
    Int = 0,
    Mac = 1,
    Inc = 2,
    MacAndInc = 3,
    All = 4,
};

// A routine caption split: the name up to the first ".", the type (second "."-piece, upper
// case; "INT" when missing or unknown) and the global of that type without its caret.
struct RoutineCaption
{
    std::string name;
    std::string type;
    std::string global;
};
RoutineCaption SplitRoutineCaption(const std::string& caption);

// Whether the global list leaves a name out when "Show Mapped Globals" is off: a "%"
// global outside %SYS, an "mtemp" global outside TEMP.
bool HiddenMappedGlobal(const std::string& name, const std::string& database);

// Whether a name passes the list's mask: an empty mask passes everything; "*" and "?" are
// the wildcards, letter case counts.
bool PassesMask(const std::string& name, const std::string& mask);

} // namespace oskra::controlcenter
