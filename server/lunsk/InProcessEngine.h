// The bundled server's engine running inside a program: it takes the installation
// directory's lock (DirectoryLock.h), creates the installation when it is new (with the
// sample data, as oskrad does), opens its databases, equips the engine with the server
// routines and $VIEW services, and runs everything in one job whose principal device is
// the program's. M errors are written to the installation's log (mgr/oskra.log) as
// oskrad writes them. Writes are committed after every call, as a session commits after
// every request. Used by one thread at a time; knows nothing of the C interface
// (LunskEntryPoints.cpp).
#pragma once

#include "server/engine/Engine.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace oskra::server {

struct InProcessOptions
{
    std::filesystem::path installation;
    std::string nspace;             // empty: the installation's default namespace
    OutputDevice* output = nullptr; // WRITE output of the job; nullptr drops it
};

class InProcessEngine
{
public:
    // Throws DirectoryInUse when another process holds the directory, MError for an
    // unknown namespace, std::runtime_error when the installation cannot be opened.
    explicit InProcessEngine(const InProcessOptions& options);
    ~InProcessEngine();
    InProcessEngine(const InProcessEngine&) = delete;
    InProcessEngine& operator=(const InProcessEngine&) = delete;

    // Each throws MError for an M error nothing trapped. HALT ends the job; the next call
    // runs in a new one (its local variables are gone, as after a new session).
    void execute(std::string_view commandLine);
    std::string evaluate(std::string_view expression);
    void setLocal(const std::string& name, const std::string& value);

private:
    template <typename Fn> auto run(Fn&& fn) -> decltype(fn());
    void newJob();

    struct Parts;
    std::unique_ptr<Parts> m_parts;
    std::string m_nspace;
    OutputDevice* m_output;
    std::unique_ptr<Job> m_job;
};

} // namespace oskra::server
