// The debugger's two sides. The debugging session's thread calls Debugger: it changes a
// job's JobDebug under its mutex and, to look into a standing job, hands the job a task
// and waits for it. The debugged job's thread calls debugLineStart at each line start
// while the debugger's events are on: there it is caught for a waiting debugger, stops,
// and while it stands runs the tasks it is handed.
//
// A held job's states:
//   running ──pause, breakpoint, caught──▶ standing ──run, detach──▶ running
//   standing ──debugger's job gone, job killed──▶ running, released
//   any ──reset──▶ halts (JobHalted) where it stands or at its next line start
#include "server/engine/Debugger.h"

#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/JobContext.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace oskra::server {

namespace {

using namespace std::chrono_literals;

// Attach and pause wait this long for the job to stop before they answer.
constexpr auto stopWait = 1s;
// A standing job looks this often whether its debugger's job still lives.
constexpr auto lookSlice = 50ms;

constexpr unsigned debugLine = hook::Line << debugEventShift;

bool sameNamespace(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// A job that was asked to halt (killed) drives no debugging any more, even while its
// session is still winding down.
bool alive(JobTable& jobs, int pid)
{
    auto job = pid != 0 ? jobs.find(pid) : nullptr;
    return job && !job->haltRequested.load();
}

// No debugger holds the job any more; a standing job runs on. Under debug.mutex.
void release(JobStatus& status)
{
    JobDebug& d = status.debug;
    d.debugger = 0;
    d.pauseRequested = false;
    d.breakpoints.clear();
    if (!d.resetRequested && !d.catching)
        status.hookEvents.fetch_and(~debugLine);
    if (d.stopped)
        d.resume = true;
    d.changed.notify_all();
}

bool sameIdentity(const DebugBreakpoint& b, int line, const std::string& nspace,
                  const std::string& routine)
{
    return b.line == line && b.routine == routine && sameNamespace(b.nspace, nspace);
}

// Whether one of the breakpoints stops the job at the line it starts.
bool atBreakpoint(const std::vector<DebugBreakpoint>& breakpoints, JobContext& job)
{
    std::optional<JobPlace> place;
    bool placeRead = false;
    std::optional<int> level;
    for (const DebugBreakpoint& b : breakpoints) {
        if (!b.routine.empty()) {
            if (!placeRead) {
                place = job.placeOf(job.frameCount() - 1);
                placeRead = true;
            }
            if (!place || place->routine != b.routine || place->label != b.label ||
                place->offset != b.offset)
                continue;
            if (b.routine[0] != '%' && !b.nspace.empty() &&
                !sameNamespace(job.routineNamespace(b.routine), b.nspace))
                continue;
        }
        if (b.level >= 0) {
            if (!level)
                level = job.stackLevel();
            if (*level > b.level)
                continue;
        }
        return true;
    }
    return false;
}

// A job created while a debugger waited: it becomes that debugger's, unless another job
// was caught first or the debugger stopped waiting.
void claimForWaiter(JobContext& job)
{
    JobStatus& status = *job.status;
    DebugWaiting& waiting = job.shared.debugWaiting;
    std::lock_guard waitLock(waiting.mutex);
    if (!waiting.armed || waiting.waiter == status.pid || !alive(job.shared.jobs, waiting.waiter))
        return;
    std::lock_guard lock(status.debug.mutex);
    if (status.debug.debugger != 0)
        return;
    status.debug.debugger = waiting.waiter;
    status.debug.pauseRequested = true;
    status.debug.breakpoints.clear();
    waiting.armed = false;
    waiting.caught = status.pid;
}

// The job stands at its line start until it is to run on, doing its debugger's tasks.
void standHere(std::unique_lock<std::mutex>& lock, JobContext& job)
{
    JobStatus& status = *job.status;
    JobDebug& d = status.debug;
    d.pauseRequested = false;
    std::erase_if(d.breakpoints, [](const DebugBreakpoint& b) { return b.temporary(); });
    d.stopped = true;
    d.resume = false;
    d.changed.notify_all();
    while (!d.resume) {
        if (d.task) {
            auto task = std::move(d.task);
            d.task = nullptr;
            lock.unlock();
            task(job);
            lock.lock();
            d.taskDone = true;
            d.changed.notify_all();
            continue;
        }
        if (status.haltRequested.load() || !alive(job.shared.jobs, d.debugger)) {
            release(status);
            break;
        }
        d.changed.wait_for(lock, lookSlice);
    }
    d.stopped = false;
    d.resume = false;
    d.task = nullptr;
    d.changed.notify_all();
}

void haltForReset(JobStatus& status)
{
    status.debug.resetRequested = false;
    release(status);
    throw JobHalted();
}

// The place of a stack entry with the routine's namespace: label+offset^|"NS"|routine.
std::string extendedPlace(JobContext& job, const std::string& place)
{
    std::size_t caret = place.find('^');
    if (caret == std::string::npos)
        return place;
    std::string routine = place.substr(caret + 1);
    return place.substr(0, caret + 1) + "|\"" + job.routineNamespace(routine) + "\"|" + routine;
}

// Evaluation that leaves the job's $TEST and naked reference as they were.
std::string evaluateQuietly(JobContext& job, const std::string& expression)
{
    struct Keep
    {
        JobContext& job;
        bool test = job.test;
        std::optional<Ref> naked = job.naked;
        ~Keep()
        {
            job.test = test;
            job.naked = std::move(naked);
        }
    } keep{job};
    return job.evaluateInFrame(expression, job.frameCount() - 1);
}

} // namespace

void debugJobCreated(DebugWaiting& waiting, JobStatus& status)
{
    std::lock_guard waitLock(waiting.mutex);
    if (!waiting.armed)
        return;
    std::lock_guard lock(status.debug.mutex);
    status.debug.catching = true;
    status.hookEvents.fetch_or(debugLine);
}

void debugLineStart(JobContext& job)
{
    JobStatus& status = *job.status;
    JobDebug& d = status.debug;
    bool catching;
    {
        std::lock_guard lock(d.mutex);
        catching = d.catching;
        d.catching = false;
    }
    if (catching)
        claimForWaiter(job);

    std::unique_lock lock(d.mutex);
    if (d.resetRequested)
        haltForReset(status);
    if (d.debugger == 0) {
        status.hookEvents.fetch_and(~debugLine);
        return;
    }
    if (!d.pauseRequested && !atBreakpoint(d.breakpoints, job))
        return;
    if (!alive(job.shared.jobs, d.debugger)) {
        release(status);
        return;
    }
    standHere(lock, job);
    if (d.resetRequested)
        haltForReset(status);
}

// ---------------------------------------------------------------- the debugger's side

namespace {

// The requests on one job share their first steps: find the job, take its debug mutex
// and make sure debugger holds it. change runs with the job's status and the held lock
// and answers the request; Gone when the job is not there or not held by debugger.
template <class Change> DebugStatus onHeldJob(JobTable& jobs, int debugger, int pid, Change change)
{
    auto job = jobs.find(pid);
    if (!job)
        return DebugStatus::Gone;
    std::unique_lock lock(job->debug.mutex);
    if (job->debug.debugger != debugger)
        return DebugStatus::Gone;
    return change(*job, lock);
}

// Runs work on the standing job's thread and waits for it; false (with the job's status
// in status) when the job does not stand under debugger. work runs within the
// evaluation budget: past it the job's code throws DebugEvaluationExpired, which work may
// catch to report. The same happens at once when, while it waits, the debugging job is
// killed or clientGone says its client went away: the debugger's session then ends
// without waiting out the budget, and the jobs it held run on.
bool onStandingJob(JobTable& jobs, int debugger, int pid,
                   const std::function<void(JobContext&)>& work,
                   const std::function<bool()>& clientGone, DebugStatus& status)
{
    status =
        onHeldJob(jobs, debugger, pid, [&](JobStatus& job, std::unique_lock<std::mutex>& lock) {
            JobDebug& d = job.debug;
            if (!d.standing())
                return DebugStatus::Running;
            d.task = [&work](JobContext& context) {
                struct Bound
                {
                    JobContext& job;
                    ~Bound() { job.evaluationDeadline.reset(); }
                } bound{context};
                context.evaluationDeadline =
                    std::chrono::steady_clock::now() + debugEvaluationBudget;
                try {
                    work(context);
                } catch (...) { // a failed look leaves its result empty
                }
            };
            d.taskDone = false;
            d.evaluationCut = false;
            d.changed.notify_all();
            // A look that lasts is checked every slice: its asker may have gone meanwhile.
            while (!d.taskDone && d.stopped) {
                if (d.changed.wait_for(lock, lookSlice) == std::cv_status::timeout &&
                    !d.evaluationCut && (!alive(jobs, debugger) || (clientGone && clientGone())))
                    d.evaluationCut = true;
            }
            if (!d.taskDone)
                return d.debugger == debugger ? DebugStatus::Running : DebugStatus::Gone;
            return DebugStatus::Stopped;
        });
    return status == DebugStatus::Stopped;
}

DebugStatus heldStatus(const JobDebug& d, int debugger)
{
    if (d.debugger != debugger)
        return DebugStatus::Gone;
    return d.standing() ? DebugStatus::Stopped : DebugStatus::Running;
}

} // namespace

DebugStatus Debugger::attach(int debugger, int pid)
{
    JobTable& jobs = m_engine.impl().jobs;
    if (pid == debugger)
        return DebugStatus::Refused;
    auto job = jobs.find(pid);
    if (!job)
        return DebugStatus::Gone;
    JobDebug& d = job->debug;
    std::unique_lock lock(d.mutex);
    if (d.debugger != 0 && d.debugger != debugger && alive(jobs, d.debugger))
        return DebugStatus::Refused;
    if (d.debugger != debugger)
        d.breakpoints.clear();
    d.debugger = debugger;
    d.pauseRequested = !d.standing();
    job->hookEvents.fetch_or(debugLine);
    d.changed.wait_for(lock, stopWait, [&] { return d.standing() || d.debugger != debugger; });
    return heldStatus(d, debugger);
}

DebugStatus Debugger::detach(int debugger, int pid)
{
    return onHeldJob(m_engine.impl().jobs, debugger, pid, [](JobStatus& job, auto&) {
        release(job);
        return DebugStatus::Running;
    });
}

DebugStatus Debugger::status(int debugger, int pid)
{
    auto job = m_engine.impl().jobs.find(pid);
    if (!job)
        return DebugStatus::Gone;
    std::lock_guard lock(job->debug.mutex);
    return heldStatus(job->debug, debugger);
}

DebugStatus Debugger::pause(int debugger, int pid)
{
    return onHeldJob(m_engine.impl().jobs, debugger, pid, [&](JobStatus& job, auto& lock) {
        JobDebug& d = job.debug;
        if (!d.standing())
            d.pauseRequested = true;
        d.changed.wait_for(lock, stopWait, [&] { return d.standing() || d.debugger != debugger; });
        return heldStatus(d, debugger);
    });
}

DebugStatus Debugger::run(int debugger, int pid)
{
    return onHeldJob(m_engine.impl().jobs, debugger, pid, [](JobStatus& job, auto&) {
        JobDebug& d = job.debug;
        d.pauseRequested = false;
        if (d.stopped) {
            d.resume = true;
            d.changed.notify_all();
        }
        return DebugStatus::Running;
    });
}

DebugStatus Debugger::reset(int debugger, int pid)
{
    return onHeldJob(m_engine.impl().jobs, debugger, pid, [](JobStatus& job, auto&) {
        job.debug.resetRequested = true;
        release(job); // the events stay on until the job halts
        return DebugStatus::Running;
    });
}

DebugStatus Debugger::setBreakpoint(int debugger, int pid, const DebugBreakpoint& breakpoint)
{
    return onHeldJob(m_engine.impl().jobs, debugger, pid, [&](JobStatus& job, auto&) {
        std::erase_if(job.debug.breakpoints, [&](const DebugBreakpoint& b) {
            return sameIdentity(b, breakpoint.line, breakpoint.nspace, breakpoint.routine);
        });
        job.debug.breakpoints.push_back(breakpoint);
        return heldStatus(job.debug, debugger);
    });
}

DebugStatus Debugger::clearBreakpoint(int debugger, int pid, int line, const std::string& nspace,
                                      const std::string& routine)
{
    return onHeldJob(m_engine.impl().jobs, debugger, pid, [&](JobStatus& job, auto&) {
        std::erase_if(job.debug.breakpoints, [&](const DebugBreakpoint& b) {
            return sameIdentity(b, line, nspace, routine);
        });
        return heldStatus(job.debug, debugger);
    });
}

std::optional<DebugValue> Debugger::evaluate(int debugger, int pid, const std::string& expression,
                                             DebugStatus& status)
{
    DebugValue result;
    auto work = [&](JobContext& job) {
        try {
            result.value = evaluateQuietly(job, expression);
        } catch (const MError& e) {
            result.error = e.text();
        } catch (const DebugEvaluationExpired&) {
            result.error =
                MError("INTERRUPT", "",
                       "still running after " + std::to_string(debugEvaluationBudget.count()) +
                           " ms, stopped")
                    .text();
        }
    };
    if (!onStandingJob(m_engine.impl().jobs, debugger, pid, work, m_clientGone, status))
        return std::nullopt;
    return result;
}

std::optional<int> Debugger::stackLevel(int debugger, int pid, DebugStatus& status)
{
    int level = 0;
    auto work = [&](JobContext& job) { level = job.stackLevel(); };
    if (!onStandingJob(m_engine.impl().jobs, debugger, pid, work, m_clientGone, status))
        return std::nullopt;
    return level;
}

std::optional<DebugFrame> Debugger::frame(int debugger, int pid, int level, DebugStatus& status)
{
    DebugFrame frame;
    auto work = [&](JobContext& job) {
        std::vector<StackEntry> stack = job.liveStack();
        if (level < 0 || static_cast<std::size_t>(level) >= stack.size())
            return;
        const StackEntry& entry = stack[static_cast<std::size_t>(level)];
        frame = {entry.kind, extendedPlace(job, entry.place), entry.mcode};
    };
    if (!onStandingJob(m_engine.impl().jobs, debugger, pid, work, m_clientGone, status))
        return std::nullopt;
    return frame;
}

std::optional<std::string> Debugger::systemVariable(int debugger, int pid, int index,
                                                    DebugStatus& status)
{
    std::string value;
    auto work = [&](JobContext& job) {
        if (index >= 0 && index < debugSystemVariableCount)
            value = evaluateQuietly(job, debugSystemVariables[index]);
    };
    if (!onStandingJob(m_engine.impl().jobs, debugger, pid, work, m_clientGone, status))
        return std::nullopt;
    return value;
}

DebugStatus Debugger::waitNext(int debugger)
{
    DebugWaiting& waiting = m_engine.impl().debugWaiting;
    std::lock_guard lock(waiting.mutex);
    if (waiting.armed && waiting.waiter != debugger && alive(m_engine.impl().jobs, waiting.waiter))
        return DebugStatus::Refused;
    waiting.waiter = debugger;
    waiting.armed = true;
    waiting.caught = 0;
    return DebugStatus::Running;
}

void Debugger::cancelWait(int debugger)
{
    int caught = 0;
    {
        DebugWaiting& waiting = m_engine.impl().debugWaiting;
        std::lock_guard lock(waiting.mutex);
        if (waiting.waiter != debugger)
            return;
        caught = waiting.caught;
        waiting.waiter = 0;
        waiting.armed = false;
        waiting.caught = 0;
    }
    if (caught != 0)
        detach(debugger, caught);
}

int Debugger::caughtJob(int debugger)
{
    DebugWaiting& waiting = m_engine.impl().debugWaiting;
    std::lock_guard lock(waiting.mutex);
    return waiting.waiter == debugger ? waiting.caught : 0;
}

} // namespace oskra::server
