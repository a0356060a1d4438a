// JobTable: the jobs alive in the engine, by $JOB number, with what ^$J shows of each.
// Numbers are handed out in increasing order and never reused while the engine lives.
// Not the job itself (JobContext): only the shared, mutex-guarded status.
#pragma once

#include "server/engine/PerfCounters.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace oskra::server {

struct JobStatus;

class JobTable
{
public:
    int nextPid();
    void add(std::shared_ptr<JobStatus> status);
    void remove(int pid);
    std::vector<int> pids();
    std::shared_ptr<JobStatus> find(int pid);
    // Waits until job pid has left the table or timeout has passed; true when it left.
    bool waitRemoved(int pid, std::chrono::milliseconds timeout);
    // The counter summed over the running jobs and those that ended. A job's counts move
    // to the ended jobs' total under the same lock as its removal, so no reader sees a
    // counter go down.
    std::uint64_t counterSum(PerfCounter counter);

private:
    std::mutex m_mutex;
    std::condition_variable m_removed;
    int m_next = 1000;
    std::map<int, std::shared_ptr<JobStatus>> m_jobs;
    PerfCounterSet m_ended;
};

} // namespace oskra::server
