// shrinkProgram: one pass removes what it can; passes repeat until one removes nothing.
#include "fuzz/mprogram/Shrinker.h"

namespace oskra::fuzz {

std::vector<std::string> quietRoutine()
{
    return {"ZZFZ ;generated", " q", "A1 q", "A2 q", "A3(p,r) q", "F1(p) q 1", "J q"};
}

Program shrinkProgram(const Program& program, const std::function<bool(const Program&)>& fails)
{
    Program best = program;
    best.forms.clear();
    bool changed = true;
    while (changed) {
        changed = false;
        // Going backwards keeps the indices still to come valid, since an erase shifts only
        // positions already visited.
        for (std::size_t i = best.commands.size(); i-- > 0;) {
            if (best.commands.size() == 1)
                break;
            Program candidate = best;
            candidate.commands.erase(candidate.commands.begin() + static_cast<std::ptrdiff_t>(i));
            if (fails(candidate)) {
                best = std::move(candidate);
                changed = true;
            }
        }
        // Without this comparison an accepted swap would succeed again in each pass and the loop
        // would not end.
        if (best.routine != quietRoutine()) {
            Program candidate = best;
            candidate.routine = quietRoutine();
            if (fails(candidate)) {
                best = std::move(candidate);
                changed = true;
            }
        }
    }
    return best;
}

} // namespace oskra::fuzz
