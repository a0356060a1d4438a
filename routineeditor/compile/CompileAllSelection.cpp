// See CompileAllSelection.h.
#include "routineeditor/compile/CompileAllSelection.h"

#include "routineeditor/RoutineStorage.h"

namespace oskra::routineeditor {

// Walks the windows once, collecting indexes; an empty result means either a stop or nothing to
// compile.
std::vector<int> CompileAllWindows(const std::vector<CompileCandidate>& windows)
{
    std::vector<int> chosen;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const CompileCandidate& window = windows[i];
        const bool unnamed = window.name.empty();
        if (!unnamed && !window.editable)
            continue;
        // Tested before the type, so a modified INC window also stops the command, discarding
        // indexes already collected.
        if (unnamed || window.modified)
            return {};
        if (!SameRoutineType(window.type, "INC"))
            chosen.push_back(static_cast<int>(i));
    }
    return chosen;
}

} // namespace oskra::routineeditor
