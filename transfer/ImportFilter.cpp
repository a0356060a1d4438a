// ImportFilter.h.
#include "transfer/ImportFilter.h"

#include <cctype>

namespace oskra::transfer {

namespace {

bool isGlobalOrNode(const std::string& reference, const std::string& global)
{
    return reference == global || reference.rfind(global + "(", 0) == 0;
}

bool sameLetters(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

bool MayImportGlobal(const std::string& nspace, const std::string& reference)
{
    if (reference.size() > 1 && reference.compare(1, 5, "mtemp") == 0)
        return false;
    if (isGlobalOrNode(reference, "^rOBJ") || isGlobalOrNode(reference, "^ROUTINE"))
        return false;
    if (sameLetters(nspace, "%SYS"))
        return true;
    return !(reference.size() > 1 && reference[1] == '%');
}

} // namespace oskra::transfer
