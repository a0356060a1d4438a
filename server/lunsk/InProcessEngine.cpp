// InProcessEngine.h.
#include "server/lunsk/InProcessEngine.h"

#include "server/daemon/DirectoryLock.h"
#include "server/daemon/EngineHandler.h"
#include "server/daemon/Installation.h"
#include "server/daemon/SampleData.h"
#include "server/daemon/ServerLog.h"
#include "server/services/Services.h"
#include "server/storage/SqliteGlobalStore.h"

#include <type_traits>

namespace oskra::server {

// In the order they must come up (and go down in reverse): nothing is opened before the
// lock is held.
struct InProcessEngine::Parts
{
    explicit Parts(const std::filesystem::path& dir)
        : installation(ServerPaths(dir)), lock(installation.paths()), fresh(installation.create()),
          log(installation.paths().logFile()),
          store(installation.databases(), installation.databaseOptions()), engine(store)
    {
        if (fresh)
            loadSampleData(store, "SAMPLES");
        registerServices(engine, installation.paths());
        // M errors go to the installation's log, as oskrad's do.
        engine.setErrorSink(
            [this](int pid, const MError& error) { log.write(errorLogLine(pid, error)); });
    }

    Installation installation;
    DirectoryLock lock;
    bool fresh;
    ServerLog log;
    SqliteGlobalStore store;
    Engine engine;
};

InProcessEngine::InProcessEngine(const InProcessOptions& options)
    : m_parts(std::make_unique<Parts>(options.installation)),
      m_nspace(options.nspace.empty() ? m_parts->installation.defaultNamespace() : options.nspace),
      m_output(options.output)
{
    if (!m_parts->store.namespaceExists(m_nspace))
        throw MError("NAMESPACE", {}, m_nspace);
    newJob();
}

InProcessEngine::~InProcessEngine()
{
    m_job.reset();
    m_parts->store.commit();
}

void InProcessEngine::newJob()
{
    m_job.reset();
    JobOptions options;
    options.nspace = m_nspace;
    options.device = m_output;
    options.deviceName = "|LUNSK|";
    m_job = m_parts->engine.createJob(options);
}

// Writes are committed also when an M error ends the call: what ran before the error
// stays, as it does for a session's request.
template <typename Fn> auto InProcessEngine::run(Fn&& fn) -> decltype(fn())
{
    GlobalStore& store = m_parts->store;
    try {
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            store.commit();
        } else {
            auto result = fn();
            store.commit();
            return result;
        }
    } catch (const JobHalted&) {
        newJob();
        store.commit();
        return decltype(fn())();
    } catch (const MError& e) {
        m_parts->engine.reportError(m_job->pid(), e);
        store.commit();
        throw;
    }
}

void InProcessEngine::execute(std::string_view commandLine)
{
    run([&] { m_job->execute(commandLine); });
}

std::string InProcessEngine::evaluate(std::string_view expression)
{
    return run([&] { return m_job->evaluate(expression); });
}

void InProcessEngine::setLocal(const std::string& name, const std::string& value)
{
    run([&] { m_job->setLocal(name, value); });
}

} // namespace oskra::server
