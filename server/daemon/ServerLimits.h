// The server's resource limits as oskra.ini sets them, read at every start:
//   [Server]  ProcessLimit  sessions at once (stored ones included)          64
//   [Server]  IdleTimeout   seconds a session may stay without a request     86400
//   [Server]  SendTimeout   seconds a client may leave a reply untaken       60
//   [Process] FrameCount    stack frames of a job (DO, extrinsics, XECUTE)   1024
//   [Process] Storage       megabytes of a job's local variables            16
// A missing, empty or non-numeric value takes the default; 0 turns a limit off, except
// FrameCount, which is never below a small floor.
#pragma once

#include "server/services/ServerPaths.h"

#include <cstddef>
#include <string>

namespace oskra::server {

struct ServerLimits
{
    std::size_t maxSessions = 64;
    int idleTimeoutMs = 86400 * 1000;
    int sendTimeoutMs = 60 * 1000;
    std::size_t frameCount = 1024;
    std::size_t localsBytes = std::size_t{16} << 20;

    static constexpr std::size_t MinFrameCount = 16;
};

ServerLimits readServerLimits(const ServerPaths& paths);

// The workstation login's judging expression: [Login] GUI of oskra.ini as it is now.
std::string readLoginExpression(const ServerPaths& paths);

} // namespace oskra::server
