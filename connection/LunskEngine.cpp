// Default loader of the in-process engine: dlopen of the engine library by name and the
// look-up of its three entry points, with the texts the component reports on failure.
// The library, once loaded, stays loaded for the process (also after a failed look-up),
// as its entry points are process-wide. Driving the engine (settings record, VM
// creation, function table) is not built here yet: a complete library is refused with
// a clear message instead of being half-used.
#include "connection/LunskEngine.h"

#include <dlfcn.h>
#include <stdexcept>

namespace oskra::connection {

std::unique_ptr<TLunskEngine> loadLunskEngine(TOskConnect& /*owner*/)
{
    static void* library = nullptr;
    if (!library)
        library = ::dlopen(LunskLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error("Failed to load lunsk.dll.");
    for (const char* entry : {"CreateLunskVM", "FreeLunskVM", "GetDefaultSettingsVM"}) {
        if (!::dlsym(library, entry))
            throw std::runtime_error(std::string("Function ") + entry + " not found");
    }
    throw std::runtime_error("The in-process engine is not available in this build.");
}

} // namespace oskra::connection
