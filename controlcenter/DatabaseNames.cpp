/*
 * Splits comma text into sorted names and looks a name up with the same case-blind comparison the
 * sort uses.
 */
#include "controlcenter/DatabaseNames.h"

#include "mvalue/MatchString.h"
#include "mvalue/ValueDisplay.h"

#include <algorithm>

namespace oskra::controlcenter {

std::vector<std::string> parseDatabaseNames(const std::string& commaText)
{
    std::vector<std::string> names;
    mvalue::SetCommaText(names, commaText, ',');
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return mvalue::compareIgnoringCase(a, b) < 0;
    });
    return names;
}

int findDatabase(const std::vector<std::string>& names, const std::string& wanted)
{
    // Of names equal but for case the first wins; after parseDatabaseNames that is the one the
    // server sent first.
    for (size_t i = 0; i < names.size(); ++i)
        if (mvalue::compareIgnoringCase(names[i], wanted) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace oskra::controlcenter
