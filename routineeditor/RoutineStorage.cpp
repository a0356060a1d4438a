// The storage contract's rules; see RoutineStorage.h. The line split keeps every byte of a
// line (NUL included): only CR and LF end lines.
#include "routineeditor/RoutineStorage.h"

#include <algorithm>
#include <cctype>

namespace oskra::routineeditor {

std::string upperCase(std::string_view text)
{
    std::string result(text);
    // toupper is undefined for negative values, which bytes above 127 can be in a signed char,
    // hence the cast to unsigned char.
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool SameRoutineType(std::string_view a, std::string_view b)
{
    return upperCase(a) == upperCase(b);
}

// The result is always one of three fixed names, so the type text itself never gets into the M
// requests built from it.
std::string RoutineGlobal(std::string_view type)
{
    if (SameRoutineType(type, "MAC"))
        return "rMAC";
    if (SameRoutineType(type, "INC"))
        return "rINC";
    return "ROUTINE";
}

int RoutineTypeImage(std::string_view type)
{
    if (SameRoutineType(type, "MAC"))
        return 1;
    if (SameRoutineType(type, "INC"))
        return 2;
    return 0;
}

std::string TypeFromExtension(std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    // Only the first three characters count, so ".macro" gives MAC. The result is the upper-case
    // spelling from the table, not the caller's.
    const std::string_view head = extension.substr(0, 3);
    for (const char* type : {"INT", "INC", "MAC"}) {
        if (SameRoutineType(head, type))
            return type;
    }
    return "INT";
}

// The limit of 31 includes the "%". A lone "%" passes, since all_of is true for an empty rest. No
// quote can pass, which lets RoutineQueries put the name between quotes unescaped.
bool IsValidRoutineName(std::string_view name)
{
    if (name.empty() || name.size() > 31)
        return false;
    std::string_view rest = name.front() == '%' ? name.substr(1) : name;
    return std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

RoutineEntry SplitRoutineEntry(std::string_view entry)
{
    const std::size_t dot = entry.rfind('.');
    if (dot == std::string_view::npos)
        return {std::string(entry), "INT"};
    // The suffix is passed with its dot, which TypeFromExtension drops: "A.B.MAC" gives the name
    // A.B and the type MAC.
    return {std::string(entry.substr(0, dot)), TypeFromExtension(entry.substr(dot))};
}

std::string RoutineEntryText(std::string_view name, std::string_view type)
{
    return std::string(name) + "." + std::string(type);
}

std::string StoredLineText(const std::string& line)
{
    return line.empty() ? std::string(" ") : line;
}

std::string RoutineHeader(const std::vector<std::string>& lines)
{
    std::size_t characters = 0;
    // Lengths are taken from the stored text, so an empty line counts as 1: "AB" and an empty line
    // give "2,3".
    for (const std::string& line : lines)
        characters += StoredLineText(line).size();
    return std::to_string(lines.size()) + "," + std::to_string(characters);
}

std::vector<std::string> SplitRoutineText(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A text ending in a line break leaves start at the size, so no extra line follows; "\n\n"
    // gives two empty lines.
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        // Reverses StoredLineText; a line that held exactly one blank before the save therefore
        // also comes back empty.
        lines.push_back(line == " " ? std::string() : std::move(line));
        // Steps over the LF of a CR LF pair, which would otherwise be read as the end of another,
        // empty line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

long long StampDayCount(std::string_view stamp)
{
    long long days = 0;
    for (char c : stamp) {
        if (c < '0' || c > '9')
            break;
        // Capping at every digit keeps the next multiplication by ten within long long, however
        // many digits the stamp has.
        days = std::min(days * 10 + (c - '0'), 1'000'000'000'000LL);
    }
    return days;
}

bool StampSignalsChange(std::string_view stampRead, std::string_view windowStamp)
{
    // The whole stamps are compared, so "66000,3700" against "66000,3600" signals a change on the
    // same day. A stamp without leading digits has day count 0 and never does.
    return stampRead != windowStamp && !stampRead.empty() && StampDayCount(stampRead) != 0;
}

bool IsRoutineEditable(std::string_view connectionNamespace, std::string_view routineNamespace,
                       std::string_view routineName)
{
    if (!routineName.empty() && routineName.front() == '%' &&
        upperCase(connectionNamespace) == "%SYS")
        return true;
    // This also covers "%" routines outside %SYS: they are editable when both namespaces are
    // equal.
    return upperCase(connectionNamespace) == upperCase(routineNamespace);
}

bool RoutineWindowMatches(const RoutineIdentity& window, std::string_view name,
                          std::string_view type, std::string_view nameSpace,
                          std::string_view connectionNamespace)
{
    // Two "%" names only waive the namespace comparison; the names themselves must still be equal
    // below.
    const bool bothPercent =
        !name.empty() && name.front() == '%' && !window.name.empty() && window.name.front() == '%';
    // nameSpace is compared as given, so a caller passing lower case would find no match here. The
    // window's and the connection's namespaces are raised to upper case first.
    const bool sameNamespace =
        bothPercent || upperCase(window.nameSpace) == nameSpace ||
        (window.nameSpace.empty() && nameSpace == upperCase(connectionNamespace));
    // Routine names compare with letter case, types without.
    return sameNamespace && window.name == name && SameRoutineType(window.type, type);
}

} // namespace oskra::routineeditor
