// JobDebug: what a debugger holds of one job, kept in the job's shared status so that
// the debugger's session finds it by $JOB, and the functions the job's own thread calls
// at a line start and the engine calls when it creates a job. Debugger.cpp implements
// both sides; Debugger.h describes the behaviour.
#pragma once

#include "server/engine/Debugger.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace oskra::server {

class JobContext;
struct JobStatus;

// How long the job may spend on one evaluation for its debugger (a watch, the value hint,
// a system variable): an expression that calls code that never ends (an endless FOR, a
// HANG, a READ or a LOCK that waits) is stopped there and the job stands on.
inline constexpr std::chrono::milliseconds debugEvaluationBudget{2000};

// Thrown in the job's thread when an evaluation for its debugger ran out of its budget. No
// M error: the job's error traps and $ECODE never see it, so nothing can catch it on the
// way out of the code the evaluation called.
class DebugEvaluationExpired : public std::exception
{
public:
    const char* what() const noexcept override { return "debugger evaluation expired"; }
};

// The debugger's events sit above the job hook's own in JobStatus::hookEvents.
inline constexpr unsigned debugEventShift = 8;

struct JobDebug
{
    std::mutex mutex;
    std::condition_variable changed; // any field below changed
    int debugger = 0;                // $JOB of the debugging job; 0: none
    bool catching = false;           // created while a debugger waited for the next job
    bool stopped = false;            // the job stands in its line hook
    bool resume = false;             // the standing job is to run on
    bool pauseRequested = false;     // stop at the next line start
    bool resetRequested = false;     // halt at the next line start, or now when standing
    std::vector<DebugBreakpoint> breakpoints;
    // Work the standing job does for its debugger on its own thread; the job clears it
    // when done (or when it runs on).
    std::function<void(JobContext&)> task;
    bool taskDone = false;
    // The debugger no longer waits for the task (its job was killed, its client went
    // away): the job ends the evaluation as at the end of its budget. Read without the
    // mutex by the job's checks.
    std::atomic<bool> evaluationCut{false};
    bool standing() const { return stopped && !resume; }
};

// The debugger that waits for the next job to start (one per engine).
struct DebugWaiting
{
    std::mutex mutex;
    int waiter = 0;     // $JOB of the debugger that waits or waited last
    bool armed = false; // a new job is still to be caught
    int caught = 0;     // the job caught for waiter
};

// A new job, before it runs: when a debugger waits, the job's first line start is to be
// reported to it.
void debugJobCreated(DebugWaiting& waiting, JobStatus& status);

// The job's thread at a line start while the debugger's events are on: catches the job
// for a waiting debugger, stops it at a pause, a reset or a breakpoint, and serves its
// debugger while it stands.
void debugLineStart(JobContext& job);

} // namespace oskra::server
