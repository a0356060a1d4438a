// Which editor windows Compile All compiles, decided on plain facts about each window in
// the windows' order. Only windows that are unnamed or editable in the current namespace
// take part; the first of them that is still modified or unnamed (its save failed or was
// cancelled) stops the whole command, so that no stale server copy is compiled; the
// others count unless they are INC routines, which are never compiled.
#pragma once

#include <string>
#include <vector>

namespace oskra::routineeditor {

struct CompileCandidate
{
    std::string name; // "" while unnamed
    std::string type;
    bool editable = false;
    bool modified = false;
};

// Indexes of the windows to compile, in order; empty when nothing is compiled.
std::vector<int> CompileAllWindows(const std::vector<CompileCandidate>& windows);

} // namespace oskra::routineeditor
