// Engine::Impl: what all jobs of one engine share — the store, the lock and job tables,
// and the registries of native routines, $VIEW services and Z functions. Internal to the
// engine; sessions reach it only through Engine's public methods.
#pragma once

#include "server/engine/Engine.h"
#include "server/engine/internal/BackgroundJobs.h"
#include "server/engine/internal/JobDebug.h"
#include "server/engine/internal/Jobs.h"
#include "server/engine/internal/Locks.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace oskra::server {

struct Engine::Impl
{
    explicit Impl(GlobalStore& s) : store(s) {}

    GlobalStore& store;
    LockTable locks;
    JobTable jobs;
    std::string serverDirectory;
    std::atomic<std::uint64_t> routineGeneration{0}; // moves when any compiled code changes
    std::atomic<std::size_t> frameLimit{Engine::DefaultFrameLimit};
    std::atomic<std::size_t> localsLimit{0}; // bytes; 0: none

    mutable std::shared_mutex registryMutex;
    // routine → label → code; looked up by routine first so that a call copies no names
    std::map<std::string, std::map<std::string, NativeRoutine>> natives;
    std::map<std::string, ViewService> views;        // kind as registered
    std::map<std::string, ViewService> functions;    // upper-case name without "$"
    std::map<std::string, DeviceOpener> deviceTypes; // name prefix
    std::string commandLineRoutine;                  // see Engine::setCommandLineRoutine

    // Copies of the registered entries (empty functions when none is registered).
    NativeRoutine native(const std::string& routine, const std::string& label) const;
    // The command-line routine when it has a native entry label, else "".
    std::string commandLineRoutineFor(const std::string& label) const;
    ViewService view(const std::string& kind) const;
    ViewService function(const std::string& upperName) const;
    DeviceOpener deviceOpener(const std::string& name) const; // by the longest prefix

    std::mutex counterSourceMutex;
    std::array<std::function<std::uint64_t()>, perfCounterCount> counterSources;

    std::mutex errorSinkMutex;
    ErrorSink errorSink;

    DebugWaiting debugWaiting;

    // Last, so that its threads are joined before the tables they use go away.
    BackgroundJobs background;
};

} // namespace oskra::server
