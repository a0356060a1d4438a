// d restart^%RESTART: asks the server to restart in place. The routine only passes the
// request on to the daemon (which registers it with its own way of restarting) and
// returns, so the caller's reply can still go out; the daemon then stops its sessions
// cleanly, reopens its configuration and databases and listens again on the same port.
// Every committed global stays: nothing is held outside the store between requests.
// An engine without a daemon (in-process use) has no such routine.
#include "server/engine/Engine.h"
#include "server/services/Services.h"

namespace oskra::server {

void registerRestartRoutine(Engine& engine, std::function<void()> requestRestart)
{
    engine.registerNative("%RESTART", "restart",
                          [requestRestart = std::move(requestRestart)](
                              Job&, std::vector<NativeArg>&) -> std::optional<std::string> {
                              requestRestart();
                              return std::nullopt;
                          });
}

} // namespace oskra::server
