// JobTable: registration of jobs and $JOB numbering. Not ^$J's formatting, which lives
// with the other structured variables.
#include "server/engine/internal/Jobs.h"

#include "server/engine/internal/JobContext.h"

namespace oskra::server {

int JobTable::nextPid()
{
    std::lock_guard lock(m_mutex);
    // Incrementing under the lock gives concurrent callers different numbers. The number is not in
    // the table until add is called.
    return ++m_next;
}

void JobTable::add(std::shared_ptr<JobStatus> status)
{
    std::lock_guard lock(m_mutex);
    m_jobs[status->pid] = std::move(status);
}

void JobTable::remove(int pid)
{
    std::lock_guard lock(m_mutex);
    auto it = m_jobs.find(pid);
    if (it == m_jobs.end())
        return;
    // The counters move into the ended total under the same lock as the erase, so counterSum
    // neither loses nor doubles them: 10 ended plus 5 from this job is 15 before and after.
    m_ended.addAll(it->second->counters);
    m_jobs.erase(it);
    m_removed.notify_all();
}

bool JobTable::waitRemoved(int pid, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked again at each wake-up, since the removal of another job also
    // notifies. A pid not in the table returns true at once; false means the job was still there
    // at the time-out.
    return m_removed.wait_for(lock, timeout, [&] { return !m_jobs.contains(pid); });
}

std::uint64_t JobTable::counterSum(PerfCounter counter)
{
    std::lock_guard lock(m_mutex);
    std::uint64_t sum = m_ended.value(counter);
    for (const auto& entry : m_jobs)
        sum += entry.second->counters.value(counter);
    return sum;
}

std::vector<int> JobTable::pids()
{
    std::lock_guard lock(m_mutex);
    std::vector<int> out;
    for (const auto& entry : m_jobs)
        out.push_back(entry.first);
    return out;
}

std::shared_ptr<JobStatus> JobTable::find(int pid)
{
    std::lock_guard lock(m_mutex);
    auto it = m_jobs.find(pid);
    // The shared pointer keeps the status alive for the caller even if the job is removed
    // meanwhile.
    return it == m_jobs.end() ? nullptr : it->second;
}

} // namespace oskra::server
