// RoutineStorage: reading and writing the routine layout of RoutineStorage.h.
#include "server/engine/RoutineStorage.h"

#include "server/engine/Collation.h"

namespace oskra::server {

std::string routineGlobal(const std::string& type)
{
    if (type == "MAC")
        return "rMAC";
    if (type == "INC")
        return "rINC";
    return "ROUTINE";
}

std::optional<std::vector<std::string>> readRoutineLines(GlobalStore& store, const std::string& ns,
                                                         const std::string& global,
                                                         const std::string& name)
{
    // One read of the whole subtree: the stamp at 0 and the lines 1..n in collation order.
    // A line is every child that collates after the stamp, as a $ORDER walk from 0 finds.
    // Only a routine with nothing below its header needs a second look.
    std::vector<std::string> lines;
    bool below = false;
    store.descendants(ns, global, {name}, [&](const Subscripts& node, const std::string& text) {
        below = true;
        if (node.size() == 1 && compareSubscripts(node[0], "0") > 0)
            lines.push_back(text == " " ? std::string() : text);
        return true;
    });
    if (!below && store.data(ns, global, {name}) == 0)
        return std::nullopt;
    return lines;
}

void writeRoutineLines(GlobalStore& store, const std::string& ns, const std::string& global,
                       const std::string& name, const std::vector<std::string>& lines,
                       const std::string& stamp)
{
    store.kill(ns, global, {name});
    std::size_t chars = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string text = lines[i].empty() ? std::string(" ") : lines[i];
        store.set(ns, global, {name, std::to_string(i + 1)}, text);
        chars += text.size();
    }
    store.set(ns, global, {name}, std::to_string(lines.size()) + "," + std::to_string(chars));
    store.set(ns, global, {name, "0"}, stamp);
}

} // namespace oskra::server
