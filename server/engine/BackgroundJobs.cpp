// BackgroundJobs: starting, reaping and stopping the threads of JOBbed jobs.
#include "server/engine/internal/BackgroundJobs.h"

#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/JobContext.h"

#include <system_error>

namespace oskra::server {

namespace {

void runToEnd(std::unique_ptr<Job> job, const std::string& commandLine)
{
    Engine& engine = job->engine();
    const int pid = job->pid();
    try {
        job->execute(commandLine);
    } catch (const MError& e) {
        engine.reportError(pid, e);
    } catch (const JobHalted&) {
        // HALT, k ^$J(pid) or the engine stopping: an ordinary end
    } catch (const std::exception& e) {
        engine.reportError(pid, MError("JOB", {}, e.what()));
    }
    // Destroying the job rolls back an open transaction, frees its locks and takes it
    // out of ^$J, still on this thread.
    job.reset();
    // What the job wrote is durable when it has ended, not only at the store's next round.
    try {
        engine.store().commit();
    } catch (const std::exception& e) {
        engine.reportError(pid, MError("JOB", {}, e.what()));
    }
}

} // namespace

int BackgroundJobs::start(std::unique_ptr<Job> job, std::shared_ptr<JobStatus> status,
                          std::string commandLine)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        throw MError("JOB", {}, "the server is stopping");
    reapFinished();
    Runner runner;
    runner.pid = job->pid();
    runner.status = std::move(status);
    runner.done = std::make_shared<std::atomic<bool>>(false);
    try {
        runner.thread = std::thread(
            [job = std::move(job), line = std::move(commandLine), done = runner.done]() mutable {
                runToEnd(std::move(job), line);
                done->store(true);
            });
    } catch (const std::system_error& e) {
        throw MError("JOB", {}, e.what());
    }
    int pid = runner.pid;
    m_runners.push_back(std::move(runner));
    return pid;
}

void BackgroundJobs::reapFinished()
{
    for (auto it = m_runners.begin(); it != m_runners.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_runners.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t BackgroundJobs::running()
{
    std::lock_guard lock(m_mutex);
    reapFinished();
    return m_runners.size();
}

void BackgroundJobs::stopAll()
{
    std::vector<Runner> runners;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        runners.swap(m_runners);
    }
    for (Runner& r : runners)
        r.status->haltRequested = true;
    for (Runner& r : runners)
        r.thread.join();
}

} // namespace oskra::server
