// The engine's debugger: one debugging job (a session of the Routine Editor) attaches to
// another job, stops it at line starts, lets it run, sets breakpoints and looks into it
// while it stands. Every call names the debugging job (by its $JOB) and the debugged one,
// so that a job is debugged by one session at a time and only that session drives it.
//
// A debugged job stops inside the engine's line hook and waits on a condition variable;
// what the debugger reads of it (values, the stack, system variables) is evaluated on the
// job's own thread while it stands, so the job's data is never touched from outside.
// A stopped job runs on by itself when its debugger's job ends (the session went away or
// was killed): it looks for its debugger every 50 ms while it waits, and an evaluation it
// runs for a debugger that went away meanwhile is cut short.
//
// Reset ends the debugged job as HALT would, at the line where it stands (or at its next
// line start when it runs): its open transaction is rolled back, its locks are released
// and the job ends: a job started by JOB ends, a console or client session is closed.
// No error trap runs, since HALT is no error.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace oskra::server {

class Engine;

// How the debugged job stands as its debugger sees it.
enum class DebugStatus
{
    Gone,    // no such job, or this debugger no longer holds it
    Running, // held, running (or idle between requests)
    Stopped, // held, standing at a line start
    Refused, // attach: another debugger holds it, or the job would debug itself;
             // wait-next: another debugger waits already
};

// One breakpoint. A breakpoint with a routine stops at its place (label+offset of the
// routine in nspace; % routines match in any namespace); one without a routine stops at
// any line. A level of 0 or more only stops at $STACK levels up to it.
struct DebugBreakpoint
{
    // The level codes of the debugger's requests.
    static constexpr int User = -3;        // kept until cleared
    static constexpr int RunToCursor = -2; // removed at the next stop
    static constexpr int StepInto = -1;    // removed at the next stop
    // 0 or more: step over, the $STACK level to stop at or above; removed at the next stop

    int level = User;
    std::string label;
    int offset = 0;
    int line = 0; // the line in the routine's editor; with nspace and routine its identity
    std::string nspace;
    std::string routine;

    bool temporary() const { return level != User; }
};

// One level of the debugged job's stack: how it was entered ("DO", "$$", "XECUTE"; empty
// for level 0), its place in the extended form label+offset^|"NS"|routine ("@" for code
// that is not in a routine) and the M code of its line.
struct DebugFrame
{
    std::string context;
    std::string place;
    std::string code;
};

// The value of an expression evaluated in the debugged job: the value, or the M error's
// text when the evaluation failed.
struct DebugValue
{
    std::string value;
    std::string error;
};

// The system variables a debugger shows, in this order.
inline constexpr const char* debugSystemVariables[] = {
    "$ECODE",     "$ESTACK", "$ETRAP", "$IO",     "$JOB", "$KEY", "$PRINCIPAL", "$QUIT",
    "$REFERENCE", "$STACK",  "$TEST",  "$TLEVEL", "$X",   "$Y",   "$ZERROR",
};
inline constexpr int debugSystemVariableCount = 15;

class Debugger
{
public:
    // clientGone, when given, tells whether the debugging job's client went away; a look
    // that waits for the job asks it (with whether the debugging job was killed) and, when
    // so, has the job end the evaluation at once, so that the session ends and releases
    // its jobs without waiting out the budget.
    explicit Debugger(Engine& engine, std::function<bool()> clientGone = {})
        : m_engine(engine), m_clientGone(std::move(clientGone))
    {
    }

    // Attaches debugger to job pid and waits (up to a second) for the job to stop at its
    // next line start. Stopped, Running (attached, the job runs no code yet), Gone,
    // Refused.
    DebugStatus attach(int debugger, int pid);
    // The job runs on freely; its breakpoints are dropped. Gone when not held.
    DebugStatus detach(int debugger, int pid);
    DebugStatus status(int debugger, int pid);
    // Asks the job to stop at its next line start and waits up to a second for it.
    DebugStatus pause(int debugger, int pid);
    // A stopped job runs on (until a breakpoint or a pause). Running or Gone.
    DebugStatus run(int debugger, int pid);
    // Ends the job as HALT would (see above) and detaches. Gone when not held.
    DebugStatus reset(int debugger, int pid);
    // Adds the breakpoint, replacing one of the same namespace, routine and line.
    DebugStatus setBreakpoint(int debugger, int pid, const DebugBreakpoint& breakpoint);
    DebugStatus clearBreakpoint(int debugger, int pid, int line, const std::string& nspace,
                                const std::string& routine);

    // Looking into a stopped job; nullopt with the job's status (through status) when it
    // does not stand under this debugger. Each look runs within debugEvaluationBudget
    // (JobDebug.h): an evaluation still running then is stopped, answers the error
    // <INTERRUPT>, and the job stands on where it stood.
    std::optional<DebugValue> evaluate(int debugger, int pid, const std::string& expression,
                                       DebugStatus& status);
    // The innermost level ($STACK) of the stopped job.
    std::optional<int> stackLevel(int debugger, int pid, DebugStatus& status);
    // Level 0 .. stackLevel(); an empty frame beyond.
    std::optional<DebugFrame> frame(int debugger, int pid, int level, DebugStatus& status);
    // The system variable of debugSystemVariables at index ("" beyond, or when the
    // variable has no value).
    std::optional<std::string> systemVariable(int debugger, int pid, int index,
                                              DebugStatus& status);

    // Waiting for the next job: a job created after waitNext that runs a routine line is
    // caught, attached to debugger and stopped at that line. Refused when another living
    // debugger waits already; Running otherwise.
    DebugStatus waitNext(int debugger);
    // Ends the waiting; a job caught for debugger is released.
    void cancelWait(int debugger);
    // The job caught for debugger, 0 while none.
    int caughtJob(int debugger);

private:
    Engine& m_engine;
    std::function<bool()> m_clientGone;
};

} // namespace oskra::server
