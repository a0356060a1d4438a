// The Engine facade: construction over a GlobalStore, the registries of native routines,
// $VIEW services and Z functions, and job creation. MError's text lives here too. The
// evaluator is in JobContext; this file only wires the shared tables together.
#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/JobContext.h"

#include <cctype>

namespace oskra::server {

// MError("UNDEFINED", "lab+2^ROU", "x") reads "<UNDEFINED>lab+2^ROU *x"; an empty detail drops the
// " *" as well. The base class is initialised first, so the text is built before the parameters
// are moved into the members.
MError::MError(std::string code, std::string place, std::string detail)
    : std::runtime_error("<" + code + ">" + place + (detail.empty() ? "" : " *" + detail)),
      m_code(std::move(code)), m_place(std::move(place)), m_detail(std::move(detail))
{
}

std::string MError::text() const
{
    return what();
}

namespace {

std::string upper(const std::string& s)
{
    std::string out = s;
    // The cast through unsigned char matters: std::toupper is undefined for the negative values
    // that bytes above 127 have where char is signed.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// Returns a copy, so the caller can run the routine after the shared lock is gone; an unknown
// routine or label gives an empty function.
NativeRoutine Engine::Impl::native(const std::string& routine, const std::string& label) const
{
    std::shared_lock lock(registryMutex);
    auto labels = natives.find(routine);
    if (labels == natives.end())
        return {};
    auto it = labels->second.find(label);
    return it == labels->second.end() ? NativeRoutine() : it->second;
}

std::string Engine::Impl::commandLineRoutineFor(const std::string& label) const
{
    std::shared_lock lock(registryMutex);
    auto labels = natives.find(commandLineRoutine);
    // Answers with the routine only when it has this label registered; an empty result means the
    // label is not found there.
    if (commandLineRoutine.empty() || labels == natives.end() || !labels->second.count(label))
        return {};
    return commandLineRoutine;
}

ViewService Engine::Impl::view(const std::string& kind) const
{
    std::shared_lock lock(registryMutex);
    auto it = views.find(kind);
    if (it == views.end())
        it = views.find(upper(kind)); // $v("DB",15) and $v("db",15) alike
    if (it == views.end()) {
        // Last resort for kinds registered in mixed case: with "Db" registered, "db" misses both
        // as written and as "DB", and only this scan finds it.
        for (auto v = views.begin(); v != views.end(); ++v)
            if (upper(v->first) == upper(kind))
                return v->second;
        return {};
    }
    return it->second;
}

// registerFunction stores its keys in upper case, so one lookup finds a name in whatever case it
// arrives.
ViewService Engine::Impl::function(const std::string& upperName) const
{
    std::shared_lock lock(registryMutex);
    auto it = functions.find(upper(upperName));
    return it == functions.end() ? ViewService() : it->second;
}

DeviceOpener Engine::Impl::deviceOpener(const std::string& name) const
{
    std::shared_lock lock(registryMutex);
    DeviceOpener best;
    std::size_t bestLength = 0;
    for (const auto& [prefix, fn] : deviceTypes) {
        // The longest matching prefix wins: with "|" and "|FILE|" registered, "|FILE|/a.log" goes
        // to the second, 6 characters against 1. The >= lets an empty prefix, of length 0, serve
        // as the fallback.
        if (name.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
            best = fn;
            bestLength = prefix.size();
        }
    }
    return best;
}

Engine::Engine(GlobalStore& store) : m_impl(std::make_unique<Impl>(store)) {}

Engine::~Engine()
{
    // Background jobs use the tables in m_impl, so they must end before it is destroyed.
    m_impl->background.stopAll();
}

void Engine::setFrameLimit(std::size_t frames)
{
    // Relaxed order is enough because the limit stands alone: no other data is published through
    // it.
    m_impl->frameLimit.store(frames, std::memory_order_relaxed);
}

std::size_t Engine::frameLimit() const
{
    return m_impl->frameLimit.load(std::memory_order_relaxed);
}

void Engine::setLocalsLimit(std::size_t bytes)
{
    m_impl->localsLimit.store(bytes, std::memory_order_relaxed);
}

std::size_t Engine::localsLimit() const
{
    return m_impl->localsLimit.load(std::memory_order_relaxed);
}

void Engine::setErrorSink(ErrorSink sink)
{
    std::lock_guard lock(m_impl->errorSinkMutex);
    m_impl->errorSink = std::move(sink);
}

void Engine::reportError(int pid, const MError& error)
{
    // The sink is copied under the lock and called outside it, so a slow sink holds up no other
    // thread and may itself call setErrorSink. Without a sink the error is dropped.
    ErrorSink sink;
    {
        std::lock_guard lock(m_impl->errorSinkMutex);
        sink = m_impl->errorSink;
    }
    if (sink)
        sink(pid, error);
}

std::size_t Engine::backgroundJobs()
{
    return m_impl->background.running();
}

GlobalStore& Engine::store()
{
    return m_impl->store;
}

// Registering the same label and routine again replaces the earlier function.
void Engine::registerNative(const std::string& routine, const std::string& label, NativeRoutine fn)
{
    std::unique_lock lock(m_impl->registryMutex);
    m_impl->natives[routine][label] = std::move(fn);
    // A call site resolved to a stored routine before must now find the native one.
    routinesChanged();
}

void Engine::setCommandLineRoutine(const std::string& routine)
{
    std::unique_lock lock(m_impl->registryMutex);
    m_impl->commandLineRoutine = routine;
}

void Engine::registerView(const std::string& kind, ViewService fn)
{
    std::unique_lock lock(m_impl->registryMutex);
    m_impl->views[kind] = std::move(fn);
}

void Engine::registerFunction(const std::string& upperName, ViewService fn)
{
    std::unique_lock lock(m_impl->registryMutex);
    m_impl->functions[upper(upperName)] = std::move(fn);
}

void Engine::registerDeviceType(const std::string& prefix, DeviceOpener fn)
{
    std::unique_lock lock(m_impl->registryMutex);
    m_impl->deviceTypes[prefix] = std::move(fn);
}

std::unique_ptr<Job> Engine::createJob(const JobOptions& options)
{
    int pid = m_impl->jobs.nextPid();
    auto status = std::make_shared<JobStatus>();
    status->pid = pid;
    status->nspace = options.nspace;
    status->device = options.deviceName;
    status->onKill = options.onKill;
    auto impl = std::make_unique<Job::Impl>(*this, options, pid, status);
    // Taken before the move below empties impl; the back pointer to the Job can be set only once
    // the Job exists.
    Job::Impl* context = impl.get();
    std::unique_ptr<Job> job(new Job(std::move(impl)));
    context->job = job.get();
    debugJobCreated(m_impl->debugWaiting, *status);
    // Entered last, so a job whose construction throws never reaches the table.
    m_impl->jobs.add(status);
    return job;
}

void Engine::setCounterSource(PerfCounter counter, std::function<std::uint64_t()> source)
{
    std::lock_guard lock(m_impl->counterSourceMutex);
    m_impl->counterSources.at(static_cast<std::size_t>(counter)) = std::move(source);
}

std::uint64_t Engine::counterValue(PerfCounter counter)
{
    // Jobs' counts of 5 and a source returning 3 give 8. The source runs with counterSourceMutex
    // held, so it must not call setCounterSource or counterValue.
    std::uint64_t value = m_impl->jobs.counterSum(counter);
    std::lock_guard lock(m_impl->counterSourceMutex);
    const auto& source = m_impl->counterSources.at(static_cast<std::size_t>(counter));
    return source ? value + source() : value;
}

void Engine::routinesChanged()
{
    // Reloads nothing itself and takes no lock, which lets registerNative call it while holding
    // registryMutex.
    m_impl->routineGeneration.fetch_add(1, std::memory_order_release);
}

void Engine::setServerDirectory(const std::string& dir)
{
    m_impl->serverDirectory = dir;
}

const std::string& Engine::serverDirectory() const
{
    return m_impl->serverDirectory;
}

} // namespace oskra::server
