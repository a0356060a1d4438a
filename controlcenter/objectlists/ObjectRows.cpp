// ObjectRows.h.
#include "controlcenter/objectlists/ObjectRows.h"

#include "mvalue/MatchString.h"
#include "routineeditor/RoutineStorage.h"

namespace oskra::controlcenter {

RoutineCaption SplitRoutineCaption(const std::string& caption)
{
    const std::size_t dot = caption.find('.');
    RoutineCaption split;
    split.name = caption.substr(0, dot);
    std::string type;
    // The type ends at a second dot or at the end of the caption, so "ABC.mac.2" gives the name
    // ABC and the type MAC.
    if (dot != std::string::npos)
        type = caption.substr(dot + 1, caption.find('.', dot + 1) - dot - 1);
    type = routineeditor::upperCase(type);
    split.type = type == "MAC" || type == "INC" ? type : "INT";
    split.global = routineeditor::RoutineGlobal(split.type);
    return split;
}

bool HiddenMappedGlobal(const std::string& name, const std::string& database)
{
    // Index 0 is the caret, so index 1 holds the first character of the name proper.
    if (name.size() > 1 && name[1] == '%' && database != "%SYS")
        return true;
    // All five letters must follow the caret in lower case: "^mtemp" is hidden, "^mtem" and
    // "^MTEMP" are not.
    return name.size() > 5 && name.compare(1, 5, "mtemp") == 0 && database != "TEMP";
}

bool PassesMask(const std::string& name, const std::string& mask)
{
    return mask.empty() || mvalue::MatchString(name, mask, true, '?', '*');
}

} // namespace oskra::controlcenter
