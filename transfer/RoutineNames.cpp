// Global names met in transfer files.
#include "transfer/RoutineNames.h"

#include <cctype>

namespace oskra::transfer {

namespace {

// Checks the shape of a global name, with an ASCII-only test for its letters and digits.
bool isAsciiAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

bool IsValidGlobalName(std::string_view name)
{
    std::size_t i = !name.empty() && name[0] == '%' ? 1 : 0;
    // Refuses an empty name and a lone "%"; "%1" fails too, as a letter must come first.
    if (i >= name.size() || !std::isalpha(static_cast<unsigned char>(name[i])))
        return false;
    for (; i < name.size(); ++i)
        if (!isAsciiAlnum(name[i]))
            return false;
    return true;
}

} // namespace oskra::transfer
