// BackgroundJobs: the threads of the jobs that JOB starts. Each runs one command line in
// its own Job and ends with it; an M error that ends it goes to the engine's error sink.
// The engine owns them: stopAll() asks every running one to halt and joins it, and the
// engine calls it before anything the jobs use goes away. Finished threads are joined
// when the next job starts, so a long-lived server does not collect them.
#pragma once

#include "server/engine/Engine.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oskra::server {

struct JobStatus;

class BackgroundJobs
{
public:
    BackgroundJobs() = default;
    ~BackgroundJobs() { stopAll(); }
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    // Starts job on a new thread running commandLine; returns its $JOB. Throws MError
    // ("JOB") when no thread can be started or the engine is shutting down.
    // status is the job's entry in the job table, through which stopAll() halts it.
    int start(std::unique_ptr<Job> job, std::shared_ptr<JobStatus> status, std::string commandLine);
    // Halts every running job and waits for all of them; later starts are refused.
    void stopAll();
    // Jobs whose thread has not ended yet.
    std::size_t running();

private:
    struct Runner
    {
        int pid = 0;
        std::shared_ptr<JobStatus> status;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reapFinished(); // with m_mutex held

    std::mutex m_mutex;
    std::vector<Runner> m_runners;
    bool m_stopping = false;
};

} // namespace oskra::server
