// NameLists.h.
#include "transfer/NameLists.h"

#include "mvalue/MatchString.h"
#include "transfer/TransferQueries.h"

namespace oskra::transfer {

namespace {

// Fetches the names of globals or compiled routines and narrows them by a mask. Both lists go
// through one streaming helper, which tests each name as it arrives; the mask is not part of the
// command, so the server sends names regardless of it.
std::vector<std::string> streamed(TransferServer& server, const std::string& command,
                                  const std::string& mask)
{
    std::vector<std::string> names;
    server.stream(command, [&names, &mask](const std::string& name) {
        if (!name.empty() && NameFitsMask(name, mask))
            names.push_back(name);
        return true;
    });
    return names;
}

} // namespace

bool MaskFilters(const std::string& mask)
{
    return mask.find_first_of("*?") != std::string::npos;
}

bool NameFitsMask(const std::string& name, const std::string& mask)
{
    // The wildcard test comes first, so the mask "AB" keeps "XYZ" too instead of being compared
    // with it.
    return !MaskFilters(mask) || mvalue::MatchString(name, mask, true, '?', '*');
}

std::vector<std::string> ListGlobalNames(TransferServer& server, const std::string& mask)
{
    // The names carry their caret; a mask typed without one ("A*") means the same names.
    const std::string withCaret = mask.empty() || mask[0] == '^' ? mask : "^" + mask;
    return streamed(server, queries::StreamGlobalNames, withCaret);
}

std::vector<std::string> ListObjectNames(TransferServer& server, const std::string& mask)
{
    // Unlike a global mask, this one is used as typed, with no caret put before it.
    return streamed(server, queries::StreamRoutineNames("rOBJ"), mask);
}

} // namespace oskra::transfer
