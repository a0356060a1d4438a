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

namespace {

// A line node is every child of the routine's node that collates after the stamp at 0, as
// a $ORDER walk from 0 finds them; an empty line is stored as " ".
bool isLineSubscript(const std::string& subscript)
{
    return compareSubscripts(subscript, "0") > 0;
}

std::string lineText(const std::string& stored)
{
    return stored == " " ? std::string() : stored;
}

} // namespace

std::optional<std::vector<std::string>> readRoutineLines(GlobalStore& store, const std::string& ns,
                                                         const std::string& global,
                                                         const std::string& name)
{
    // One read of the whole subtree: the stamp at 0 and the lines 1..n in collation order.
    // Only a routine with nothing below its header needs a second look.
    std::vector<std::string> lines;
    bool below = false;
    store.descendants(ns, global, {name}, [&](const Subscripts& node, const std::string& text) {
        below = true;
        if (node.size() == 1 && isLineSubscript(node[0]))
            lines.push_back(lineText(text));
        return true;
    });
    if (!below && store.data(ns, global, {name}) == 0)
        return std::nullopt;
    return lines;
}

void forEachRoutine(GlobalStore& store, const std::string& ns, const std::string& global,
                    const std::function<bool(const std::string& name,
                                             const std::vector<std::string>& lines)>& visit)
{
    // The nodes come name by name; a routine is complete when the next name begins.
    std::string name;
    std::vector<std::string> lines;
    bool open = false;
    bool go = true;
    store.descendants(ns, global, {}, [&](const Subscripts& node, const std::string& text) {
        if (!open || node[0] != name) {
            if (open && !(go = visit(name, lines)))
                return false;
            name = node[0];
            lines.clear();
            open = true;
        }
        if (node.size() == 2 && isLineSubscript(node[1]))
            lines.push_back(lineText(text));
        return true;
    });
    if (open && go)
        visit(name, lines);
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
