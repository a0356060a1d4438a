// RoutineNames.h.
#include "transfer/RoutineNames.h"

#include <cctype>

namespace oskra::transfer {

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

std::string TypeFromExtension(std::string_view extension)
{
    if (!extension.empty() && extension[0] == '.')
        extension = extension.substr(1, 3);
    std::string upper(extension);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "INC" || upper == "MAC")
        return upper;
    return "INT";
}

std::string RoutineGlobal(std::string_view type)
{
    const std::string t = TypeFromExtension(type);
    return t == "MAC" ? "rMAC" : t == "INC" ? "rINC" : "ROUTINE";
}

bool IsValidRoutineName(std::string_view name)
{
    if (name.empty() || name.size() > 31)
        return false;
    const std::size_t from = name[0] == '%' ? 1 : 0;
    if (from == name.size())
        return false;
    for (std::size_t i = from; i < name.size(); ++i)
        if (!isAsciiAlnum(name[i]))
            return false;
    return true;
}

bool IsValidGlobalName(std::string_view name)
{
    std::size_t i = !name.empty() && name[0] == '%' ? 1 : 0;
    if (i >= name.size() || !std::isalpha(static_cast<unsigned char>(name[i])))
        return false;
    for (; i < name.size(); ++i)
        if (!isAsciiAlnum(name[i]))
            return false;
    return true;
}

} // namespace oskra::transfer
