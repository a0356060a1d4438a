#include "controlcenter/DatabaseNames.h"

#include "mvalue/ValueDisplay.h"

#include <algorithm>
#include <cctype>

namespace oskra::controlcenter {

namespace {

int compareWithoutCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::toupper(static_cast<unsigned char>(a[i]));
        const int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

std::vector<std::string> parseDatabaseNames(const std::string& commaText)
{
    std::vector<std::string> names;
    mvalue::SetCommaText(names, commaText, ',');
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareWithoutCase(a, b) < 0;
    });
    return names;
}

int findDatabase(const std::vector<std::string>& names, const std::string& wanted)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (compareWithoutCase(names[i], wanted) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace oskra::controlcenter
