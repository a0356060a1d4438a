// RoutineStorage: how routines are kept in globals, the layout every tool and server part
// shares. A routine NAME of a type lives in one global (INT in ^ROUTINE, MAC in ^rMAC, INC
// in ^rINC): G(NAME) holds "n,c" (lines, and characters of the stored lines), G(NAME,0)
// the $HOROLOG stamp of the last save, G(NAME,i) line i, an empty line stored as " ".
#pragma once

#include "server/engine/GlobalStore.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oskra::server {

// "ROUTINE", "rMAC" or "rINC" for the type texts "INT", "MAC" and "INC"; "ROUTINE" else.
std::string routineGlobal(const std::string& type);

// Lines 1..n of NAME in global (" " read back as an empty line); nullopt when G(NAME) has
// neither value nor lines.
std::optional<std::vector<std::string>> readRoutineLines(GlobalStore& store, const std::string& ns,
                                                         const std::string& global,
                                                         const std::string& name);

// Every routine in global, in name order, with its lines as readRoutineLines gives them:
// one read of the whole global instead of a name step and a read per routine. visit
// returns false to stop the walk.
void forEachRoutine(GlobalStore& store, const std::string& ns, const std::string& global,
                    const std::function<bool(const std::string& name,
                                             const std::vector<std::string>& lines)>& visit);

// Replaces NAME in global with lines, its header and stamp. Not atomic: a reader may see
// the routine half written. Code that jobs run must then be reloaded (Engine::routinesChanged).
void writeRoutineLines(GlobalStore& store, const std::string& ns, const std::string& global,
                       const std::string& name, const std::vector<std::string>& lines,
                       const std::string& stamp);

} // namespace oskra::server
