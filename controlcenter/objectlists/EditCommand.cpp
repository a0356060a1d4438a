// EditCommand.h.
#include "controlcenter/objectlists/EditCommand.h"

namespace oskra::controlcenter {

namespace {

// Both editors get the same switches in the same order. Switch and value are separate elements:
// host "db1", port 5000, database "USER" and caption "ABC.INT" give -host, db1, -port, 5000,
// -database, USER, -name, ABC.INT.
std::vector<std::string> arguments(const EditTarget& target, const std::string& caption)
{
    std::vector<std::string> list;
    if (!target.host.empty())
        list = {"-host", target.host};
    else
        list = {"-address", target.address};
    list.insert(list.end(), {"-port", std::to_string(target.port), "-database", target.database,
                             "-name", caption});
    return list;
}

} // namespace

EditCommand EditRoutineCommand(const EditTarget& target, const std::string& caption)
{
    return {"oskrare", arguments(target, caption)};
}

EditCommand EditGlobalCommand(const EditTarget& target, const std::string& caption)
{
    return {"oskrage", arguments(target, caption)};
}

} // namespace oskra::controlcenter
