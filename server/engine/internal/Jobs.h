// JobTable: the jobs alive in the engine, by $JOB number, with what ^$J shows of each.
// Numbers are handed out in increasing order and never reused while the engine lives.
// Not the job itself (JobContext): only the shared, mutex-guarded status.
#pragma once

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

private:
    std::mutex m_mutex;
    int m_next = 1000;
    std::map<int, std::shared_ptr<JobStatus>> m_jobs;
};

} // namespace oskra::server
