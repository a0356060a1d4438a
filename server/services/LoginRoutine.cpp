// $$check^%LOGIN(user,password): the judging expression of the workstation login calls
// it with the session's %username and %password. 1 when the password matches the user's
// stored hash, 0 otherwise (no user, no record, wrong password alike).
#include "server/engine/Engine.h"
#include "server/services/PasswordHash.h"
#include "server/services/Services.h"

namespace oskra::server {

void registerLoginRoutine(Engine& engine)
{
    engine.registerNative(
        "%LOGIN", "check",
        [](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
            std::string user = args.size() > 0 ? args[0].value : std::string();
            std::string password = args.size() > 1 ? args[1].value : std::string();
            return std::string(checkLogin(job.engine().store(), user, password) ? "1" : "0");
        });
}

} // namespace oskra::server
