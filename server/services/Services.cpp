// registerServices: the one call that equips an Engine with every service of this folder.
#include "server/services/Services.h"

#include "server/engine/Engine.h"

namespace oskra::server {

void registerServices(Engine& engine, const ServerPaths& paths)
{
    engine.setServerDirectory(paths.serverDirectoryText());
    registerSrvRoutine(engine);
    registerIniRoutines(engine, paths);
    registerViewServices(engine, paths);
    registerMonitorServices(engine, paths);
    registerLoginRoutine(engine);
    registerMacroPreprocessor(engine);
    registerTimeRoutine(engine);
    registerGlobalImportRoutine(engine);
    registerRoutineSearchRoutine(engine);
    registerBlobRoutines(engine);
    registerEventRoutines(engine);
    engine.setCommandLineRoutine("%srv");
    registerDebugServices(engine);
}

} // namespace oskra::server
