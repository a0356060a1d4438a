// TOskraDebugger, the Routine Editor's debug session: the state of the one job being
// debugged, the breakpoints and watches kept across sessions, and every session command
// (attach, run, step, run to cursor, pause, the poll, reset, detach, the end), each a
// request of DebugQueries followed by what its reply means. Windows and message boxes are
// reached through DebugHost, so the whole session runs in tests without a display.
//
//   dsDetached --attach--> dsPaused --run/step/run to cursor ("0")--> dsRunning
//   dsRunning --poll or pause ("7")--> dsPaused
//   dsPaused, dsRunning --detach, reset, process gone, unexpected reply--> dsDetached
#pragma once

#include "debugger/Breakpoint.h"
#include "debugger/DebugHost.h"
#include "debugger/DebugQueries.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oskra::debugger {

enum class TDebugState : std::uint8_t
{
    dsDetached = 0,
    dsPaused = 1,
    dsRunning = 2
};
using enum TDebugState;

enum class TAttachMode : int
{
    amProcess = 0,
    amNextRun = 1,
    amConsole = 2,
    amJob = 3
};
using enum TAttachMode;

struct AttachChoice
{
    TAttachMode Mode = amProcess;
    std::string Option;    // the console or job text
    std::string ProcessId; // mode amProcess
};

struct StackFrame
{
    std::string Context;
    std::string Place;
    std::string Code;
};

// The session's messages.
namespace DebugText {
inline constexpr const char* Gone = "Debugged process does not exists.\r\nDebugger detached.";
inline constexpr const char* Unidentified = "Unudentified error occured.\r\nDebugger detached.";
inline constexpr const char* AlreadyActive = "Debugger already is active.";
inline constexpr const char* AnotherWaits =
    "Another Oskra Debugger already waits next run Oskra process.";
inline constexpr const char* Terminated = "This process already is terminated.";
inline constexpr const char* Debugged = "This process already is debugged.";
inline constexpr const char* JobFailed = "Failed to run new Oskra process under debugger.";
inline constexpr const char* Attached =
    "Debugger was attached to target Oskra process,\ncheck all need breakpoints are setted up "
    "and run process\nby command Debugger | Run or press F9.";
} // namespace DebugText

class TOskraDebugger
{
public:
    TOskraDebugger(DebugQueries& queries, DebugHost& host) : m_queries(queries), m_host(host) {}

    std::function<void(const std::string& nameSpace, int line, const std::string& routine)>
        OnBreakpointChange;
    int ProcessId = 0;
    int ExecLine = -1;
    std::vector<TBreakpoint> Breakpoints;
    std::vector<TWatch> Watches;
    TDebugState State = dsDetached;
    std::string ExecNameSpace;
    std::string ExecRoutine;

    TBreakpoint StepBreakpoint;
    std::optional<TBreakpoint> CursorBreakpoint;
    // The call stack of the last stop (frame 0 first) and the innermost routine place.
    std::vector<StackFrame> Frames;
    std::string CurrentPlace;
    // Frames at the last stop; kept when the stack window is closed, for Step Over.
    int FrameCount = 0;
    // The system variables' values, in SystemVariableNames order, while paused.
    std::vector<std::string> SystemValues;

    // ---- breakpoints and marks ---------------------------------------------------
    // Label and offset of a new breakpoint come from the routine's open INT window.
    void ToggleBreakpoint(std::string nameSpace, const std::string& routine, int line);
    bool HasBreakpoint(const std::string& nameSpace, const std::string& routine, int line) const;
    bool InSession(const std::string& nameSpace, const std::string& routine) const;
    unsigned GetLineMarks(const std::string& nameSpace, const std::string& routine, int line) const;
    void SendBreakpoint(int level, const TBreakpoint& b);
    void ClearBreakpoint(const TBreakpoint& b);

    // ---- attaching ---------------------------------------------------------------
    // False (with the message) while a session exists.
    bool CanAttach();
    void Attach(const AttachChoice& choice);
    // "-debug <pid>" of the command line.
    void AttachFromCommandLine(const std::string& pid);
    void AttachToProcess(int pid);

    // ---- session commands --------------------------------------------------------
    void Run();
    void StepInto();
    void StepOver();
    // The caret's 1-based line of an editor window and that window's lines.
    void RunToCursor(std::string nameSpace, const std::string& routine, int line,
                     const std::vector<std::string>& lines);
    void Pause();
    void DebugWaitTick();
    void Reset();
    void Detach();
    void EndDebugSession();
    // Ends the session on this side without a request: for a connection that is going or
    // gone, over which the job can no longer be told.
    void DropSession();
    void ShowSourcePlace(const std::string& place, bool isExecPoint);

    // ---- views -------------------------------------------------------------------
    void RefreshStack();
    void RefreshVariables();
    void RefreshWatches();
    void EvaluateWatch(TWatch& watch);
    void AddWatch(TWatch watch);
    // The value hint: the expression's text view, or nothing when it has no value.
    std::optional<std::string> HintValue(const std::string& expression);

private:
    void gone();
    void unidentified();
    void dropCursorBreakpoint();
    // The stop of a running process: the common steps of the poll and of Pause.
    void stopped();
    void refreshViews();
    std::string namespaceOrConnection(const std::string& nameSpace) const;

    DebugQueries& m_queries;
    DebugHost& m_host;
};

} // namespace oskra::debugger
