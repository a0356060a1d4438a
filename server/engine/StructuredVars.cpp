// ^$G, ^$R, ^$J and ^$L over the store, the job table and the lock table. Only the first
// subscript level exists; deeper references are undefined. ^$R lists the routines that
// have source in ^ROUTINE or an object in ^rOBJ, the percent routines of %SYS included.
#include "server/engine/internal/StructuredVars.h"

#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/ListValues.h"

#include <algorithm>
#include <chrono>

namespace oskra::server {

namespace {

// The next (previous) name after from in a sorted candidate list.
std::string stepThrough(const std::vector<std::string>& sorted, const std::string& from,
                        int direction)
{
    auto less = [](const std::string& a, const std::string& b) {
        return compareSubscripts(a, b) < 0;
    };
    if (direction >= 0) {
        auto it = from.empty() ? sorted.begin()
                               : std::upper_bound(sorted.begin(), sorted.end(), from, less);
        return it == sorted.end() ? std::string() : *it;
    }
    auto it =
        from.empty() ? sorted.end() : std::lower_bound(sorted.begin(), sorted.end(), from, less);
    return it == sorted.begin() ? std::string() : *std::prev(it);
}

// $ORDER over ^$G, whose entries are "^" and a global name: past the caret a step compares
// names, which the store seeks; any other subscript collates before or after every entry.
std::string globalOrder(JobContext& job, const std::string& from, int direction)
{
    GlobalStore& store = job.shared.store;
    auto entry = [](const std::string& name) { return name.empty() ? name : "^" + name; };
    if (from.empty())
        return entry(store.nextGlobalName(job.nspace, "", direction));
    if (from == "^")
        return direction >= 0 ? entry(store.nextGlobalName(job.nspace, "", 1)) : std::string();
    if (from[0] == '^')
        return entry(store.nextGlobalName(job.nspace, from.substr(1), direction));
    const bool beforeAll = compareSubscripts(from, "^") < 0;
    if (beforeAll != (direction >= 0))
        return {};
    return entry(store.nextGlobalName(job.nspace, "", direction));
}

// Routine names: candidates from ^ROUTINE and ^rOBJ of the job's namespace, and the
// percent routines of %SYS.
std::string routineOrder(JobContext& job, const std::string& from, int direction)
{
    GlobalStore& store = job.shared.store;
    std::vector<std::string> found;
    for (const char* global : {"ROUTINE", "rOBJ"}) {
        std::string n = store.order(job.nspace, global, {from}, direction);
        if (!n.empty())
            found.push_back(n);
        if (job.nspace == "%SYS")
            continue;
        // Percent names sort before "&"; walking backward from above them starts there.
        std::string start = from;
        if (direction < 0 && (from.empty() || from[0] != '%'))
            start = "&";
        std::string p = store.order("%SYS", global, {start}, direction);
        if (!p.empty() && p[0] == '%')
            found.push_back(p);
    }
    if (found.empty())
        return {};
    auto less = [](const std::string& a, const std::string& b) {
        return compareSubscripts(a, b) < 0;
    };
    return direction >= 0 ? *std::min_element(found.begin(), found.end(), less)
                          : *std::max_element(found.begin(), found.end(), less);
}

bool routineExists(JobContext& job, const std::string& name)
{
    GlobalStore& store = job.shared.store;
    std::string ns = !name.empty() && name[0] == '%' && job.nspace != "%SYS" ? "%SYS" : job.nspace;
    for (const char* global : {"ROUTINE", "rOBJ"}) {
        if (store.data(job.nspace, global, {name}))
            return true;
        if (ns != job.nspace && store.data(ns, global, {name}))
            return true;
    }
    return false;
}

std::vector<std::string> jobIds(JobContext& job)
{
    std::vector<std::string> ids;
    for (int pid : job.shared.jobs.pids())
        ids.push_back(std::to_string(pid));
    return ids; // numeric order is collation order for canonic numbers
}

int pidOf(const std::string& s)
{
    if (!isCanonicNumber(s) || s.find('.') != std::string::npos || s[0] == '-' || s.size() > 9)
        return -1;
    return std::stoi(s);
}

std::string jobInfo(JobStatus& status)
{
    std::lock_guard lock(status.mutex);
    return encodeListElement(status.nspace) + encodeListElement(status.routine) +
           encodeListElement(status.device) + encodeListElement(status.lastGlobal) +
           encodeListElement(status.clientAddress);
}

std::vector<std::string> lockNames(JobContext& job)
{
    std::vector<std::string> names;
    for (const LockTable::Entry& e : job.shared.locks.entries())
        names.push_back(e.name);
    return names;
}

} // namespace

std::optional<std::string> ssvnGet(JobContext& job, const Ref& ref)
{
    if (ref.subs.size() != 1)
        return std::nullopt;
    const std::string& key = ref.subs[0];
    switch (ref.name[0]) {
    case 'G': {
        if (key.size() < 2 || key[0] != '^' ||
            job.shared.store.data(job.nspace, key.substr(1), {}) == 0)
            return std::nullopt;
        return std::string();
    }
    case 'R':
        if (!routineExists(job, key))
            return std::nullopt;
        return std::string();
    case 'J': {
        int pid = pidOf(key);
        auto status = pid < 0 ? nullptr : job.shared.jobs.find(pid);
        if (!status)
            return std::nullopt;
        return jobInfo(*status);
    }
    case 'L':
        for (const LockTable::Entry& e : job.shared.locks.entries())
            if (e.name == key)
                return std::to_string(e.pid) + ":" + std::to_string(e.count);
        return std::nullopt;
    }
    return std::nullopt;
}

int ssvnData(JobContext& job, const Ref& ref)
{
    if (ref.subs.empty())
        return ssvnOrder(job, Ref{ref.kind, ref.name, {}, {""}}, 1).empty() ? 0 : 10;
    return ssvnGet(job, ref) ? 1 : 0;
}

std::string ssvnOrder(JobContext& job, const Ref& ref, int direction)
{
    if (ref.subs.size() != 1)
        return {};
    const std::string& from = ref.subs[0];
    switch (ref.name[0]) {
    case 'G':
        return globalOrder(job, from, direction);
    case 'R':
        return routineOrder(job, from, direction);
    case 'J':
        return stepThrough(jobIds(job), from, direction);
    case 'L': {
        return stepThrough(lockNames(job), from, direction);
    }
    }
    return {};
}

constexpr std::chrono::seconds kKillWait{5};

void ssvnKill(JobContext& job, const Ref& ref)
{
    if (ref.subs.size() != 1)
        throw MError("PROTECT", job.place(), job.nameText(ref));
    switch (ref.name[0]) {
    case 'J': {
        int pid = pidOf(ref.subs[0]);
        auto status = pid < 0 ? nullptr : job.shared.jobs.find(pid);
        if (!status)
            return;
        status->haltRequested = true;
        std::function<void()> onKill;
        {
            std::lock_guard lock(status->mutex);
            onKill = status->onKill;
        }
        if (pid == job.pid)
            return;
        if (onKill)
            onKill();
        // The job halts at its next command boundary, lock wait or read; the killer is
        // answered when it has gone, so that a ^$J listed next no longer shows it. A job
        // stuck longer (a storage call that does not return) is left to end on its own.
        job.shared.jobs.waitRemoved(pid, kKillWait);
        return;
    }
    case 'L':
        job.shared.locks.releaseByName(ref.subs[0]);
        return;
    default:
        throw MError("PROTECT", job.place(), job.nameText(ref));
    }
}

} // namespace oskra::server
