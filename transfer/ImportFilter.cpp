// ImportFilter.h.
#include "transfer/ImportFilter.h"

#include "mvalue/MatchString.h"

namespace oskra::transfer {

namespace {

// Decides whether a reference from a global file may be written into a namespace; the first rule
// that matches wins. Testing for "(" lets ^rOBJ("A") count as ^rOBJ while ^rOBJX does not.
bool isGlobalOrNode(const std::string& reference, const std::string& global)
{
    return reference == global || reference.rfind(global + "(", 0) == 0;
}

} // namespace

bool MayImportGlobal(const std::string& nspace, const std::string& reference)
{
    // The size test also keeps compare from throwing std::out_of_range on an empty reference.
    if (reference.size() > 1 && reference.compare(1, 5, "mtemp") == 0)
        return false;
    if (isGlobalOrNode(reference, "^rOBJ") || isGlobalOrNode(reference, "^ROUTINE"))
        return false;
    if (mvalue::equalsIgnoringCase(nspace, "%SYS"))
        return true;
    return !(reference.size() > 1 && reference[1] == '%');
}

} // namespace oskra::transfer
