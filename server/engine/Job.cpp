// The Job facade: one M process as the session layer sees it. Every call runs through
// the JobContext; this file adds the job's lifetime (entry in the job table, locks
// released and an open transaction rolled back at the end) and the plain entry points for requests.
#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/JobContext.h"

namespace oskra::server {

Job::Job(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// The order matters: the rollback runs while the job still holds its locks, so a job waiting for
// one of them does not get it before the changes are undone. The table entry goes last, because
// its removal wakes waitRemoved, whose caller may then count on the locks being free.
Job::~Job()
{
    Engine::Impl& shared = m_impl->shared;
    // A job that ends inside a transaction leaves nothing of it behind.
    if (m_impl->transaction.active()) {
        try {
            m_impl->transaction.rollback(shared.store, 0);
            m_impl->engine.routinesChanged();
        } catch (const std::exception& e) {
            // An exception leaving a destructor would end the whole process. Reporting it here
            // also lets the two steps below run after a failed rollback.
            m_impl->engine.reportError(m_impl->pid, MError("TROLLBACK", {}, e.what()));
        }
    }
    shared.locks.releaseAll(m_impl->pid);
    shared.jobs.remove(m_impl->pid);
}

int Job::pid() const
{
    return m_impl->pid;
}

Engine& Job::engine()
{
    return m_impl->engine;
}

const std::string& Job::nspace() const
{
    return m_impl->nspace;
}

void Job::setNamespace(const std::string& nspace)
{
    m_impl->setNamespace(nspace);
}

OutputDevice* Job::device() const
{
    return m_impl->device;
}

void Job::setDevice(OutputDevice* device)
{
    m_impl->device = device;
}

void Job::setPrincipalName(const std::string& name)
{
    if (m_impl->currentDevice == name)
        m_impl->currentDevice.clear();
    m_impl->deviceName = name;
    // The status object is also handed out by JobTable::find, so its copy of the name is written
    // under its own mutex. The job's own fields above are set outside that lock.
    std::lock_guard lock(m_impl->status->mutex);
    m_impl->status->device = name;
}

void Job::setClientAddress(const std::string& address)
{
    std::lock_guard lock(m_impl->status->mutex);
    m_impl->status->clientAddress = address;
}

bool Job::endOfFileTrap() const
{
    return m_impl->endOfFileTrap;
}

void Job::setEndOfFileTrap(bool on)
{
    m_impl->endOfFileTrap = on;
}

void* Job::userData() const
{
    return m_impl->userData;
}

void Job::execute(std::string_view commandLine)
{
    m_impl->checkHalt();
    m_impl->executeText(commandLine);
}

std::string Job::evaluate(std::string_view expression)
{
    m_impl->checkHalt();
    // The local owns the parsed tree, which has to outlive the evaluation that walks it.
    NodePtr node = m_impl->parseExpression(expression);
    return m_impl->eval(*node);
}

void Job::setReference(std::string_view reference, const std::string& value)
{
    m_impl->checkHalt();
    NodePtr node = m_impl->parseReference(reference);
    m_impl->set(m_impl->resolve(*node), value);
}

void Job::killReference(std::string_view reference)
{
    m_impl->checkHalt();
    NodePtr node = m_impl->parseReference(reference);
    m_impl->kill(m_impl->resolve(*node));
}

int Job::compileRoutine(const std::string& name)
{
    m_impl->checkHalt();
    return m_impl->compileRoutine(name);
}

void Job::setLocal(const std::string& name, const std::string& value)
{
    // The length is checked before the table is touched, so a value refused here leaves the old
    // one in place.
    JobContext::checkLength(value);
    m_impl->locals.set(name, {}, value);
}

std::optional<std::string> Job::getLocal(const std::string& name) const
{
    const LocalNode* node = m_impl->locals.find(name, {});
    // A node can exist without a value of its own: after SET x(1)=5 alone, x is found because it
    // has a child, yet the result is nullopt, the same as for an unknown name. An empty string
    // that was set comes back as an empty string.
    if (!node || !node->value)
        return std::nullopt;
    return node->value->text();
}

void Job::killLocal(const std::string& name)
{
    // With no subscripts the whole tree goes, descendants included. A tree shared with a
    // by-reference parameter is emptied in place, so both names see the kill.
    m_impl->locals.kill(name, {});
}

void Job::requestHalt()
{
    // This only raises a flag and returns without waiting for the job to end.
    m_impl->status->haltRequested = true;
}

void Job::setHook(JobHook hook, unsigned events)
{
    m_impl->setHook(std::move(hook), events);
}

std::size_t Job::frameCount() const
{
    return m_impl->frameCount();
}

std::optional<JobPlace> Job::framePlace(std::size_t frame) const
{
    return m_impl->placeOf(frame);
}

std::optional<JobPlace> Job::currentPlace() const
{
    // The index is tested before it is decremented, which keeps the unsigned counter from
    // wrapping: three frames are tried as 2, 1, 0, and no frames give nullopt. Frames without a
    // place are skipped.
    for (std::size_t i = m_impl->frameCount(); i-- > 0;)
        if (auto place = m_impl->placeOf(i))
            return place;
    return std::nullopt;
}

std::string Job::evaluateInFrame(std::string_view expression, std::size_t frame)
{
    m_impl->checkHalt();
    return m_impl->evaluateInFrame(expression, frame);
}

} // namespace oskra::server
