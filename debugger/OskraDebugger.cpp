// The debug session's commands; see OskraDebugger.h. A reply "1" to any request about the
// job means it is gone: the user is told and the session ends (its detach request is
// still sent, so the server forgets the job on its side too).
#include "debugger/OskraDebugger.h"

#include "debugger/SourcePlace.h"
#include "mvalue/MList.h"
#include "mvalue/ValueDisplay.h"
#include "routineeditor/RoutineLabels.h"

#include <algorithm>
#include <cctype>

namespace oskra::debugger {

namespace {

// Upper-cases byte by byte for namespace comparisons. The lambda takes unsigned char because
// toupper is undefined for negative char values, which bytes above 127 can be.
std::string upper(std::string text)
{
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Accepts one to nine digits, so a later std::stoi can neither throw nor overflow: the largest
// value, 999999999, fits a 32-bit int. Signs and blanks are refused.
bool isProcessNumber(const std::string& text)
{
    return !text.empty() && text.size() < 10 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::string TOskraDebugger::namespaceOrConnection(const std::string& nameSpace) const
{
    return nameSpace.empty() ? m_host.ConnectionNameSpace() : nameSpace;
}

// ---- breakpoints and marks ---------------------------------------------------------------

void TOskraDebugger::ToggleBreakpoint(std::string nameSpace, const std::string& routine, int line)
{
    if (!m_host.IsServerConnection() || routine.empty() || line < 0)
        return;
    // Resolved before the search, so a breakpoint set with an empty namespace is stored under the
    // connection's namespace and found again either way.
    nameSpace = namespaceOrConnection(nameSpace);
    const auto found = std::ranges::find_if(Breakpoints, [&](const TBreakpoint& b) {
        return SameBreakpointPlace(b, nameSpace, routine, line);
    });
    if (found != Breakpoints.end()) {
        // Copied before the erase, because the server request still needs the fields.
        const TBreakpoint removed = *found;
        Breakpoints.erase(found);
        // The local list changes and is announced before the server is asked, so a failing request
        // leaves the user's change in place.
        m_host.BreakpointsChanged();
        if (State != dsDetached)
            ClearBreakpoint(removed);
    } else {
        TBreakpoint added{nameSpace, routine, "", 0, line};
        // Without the routine's lines the breakpoint is still kept, with an empty label and offset
        // 0.
        if (const auto lines = m_host.RoutineLines(nameSpace, routine)) {
            const routineeditor::LabelPosition position = routineeditor::LineToLabel(*lines, line);
            added.LabelName = position.label;
            added.Offset = position.offset;
        }
        Breakpoints.push_back(added);
        m_host.BreakpointsChanged();
        // Sent while running as well as while paused. Level -3 is used for the user's breakpoints,
        // -2 for the run-to-cursor one and -1 for a step into; a step over passes a level computed
        // from the stack.
        if (State != dsDetached)
            SendBreakpoint(-3, added);
    }
    if (OnBreakpointChange)
        OnBreakpointChange(nameSpace, line, routine);
}

bool TOskraDebugger::HasBreakpoint(const std::string& nameSpace, const std::string& routine,
                                   int line) const
{
    const std::string wanted = namespaceOrConnection(nameSpace);
    return std::ranges::any_of(Breakpoints, [&](const TBreakpoint& b) {
        return SameBreakpointPlace(b, wanted, routine, line);
    });
}

// The namespace plays no part: during a session every named routine counts as part of it.
bool TOskraDebugger::InSession(const std::string&, const std::string& routine) const
{
    return State != dsDetached && !routine.empty();
}

// Combines independent bits, so one line can be execution point and breakpoint at once. Lines are
// 1-based, and an ExecLine of -1 matches none of them.
unsigned TOskraDebugger::GetLineMarks(const std::string& nameSpace, const std::string& routine,
                                      int line) const
{
    if (line <= 0)
        return 0;
    unsigned marks = 0;
    // Routines starting with "%" are matched without their namespace: if execution is in %UT under
    // SYS, %UT opened under USER shows the mark too. An empty namespace on either side also
    // matches.
    const bool bothPercent = routine.starts_with('%') && ExecRoutine.starts_with('%');
    const bool sameNameSpace = bothPercent || nameSpace.empty() || ExecNameSpace.empty() ||
                               upper(nameSpace) == ExecNameSpace;
    if (line == ExecLine && routine == ExecRoutine && sameNameSpace)
        marks |= LineMark::ExecutionPoint;
    if (InSession(nameSpace, routine))
        marks |= LineMark::InSession;
    if (HasBreakpoint(nameSpace, routine, line))
        marks |= LineMark::Breakpoint;
    return marks;
}

// A "1" reply detaches the session inside this call. Callers that go on afterwards must look at
// State again.
void TOskraDebugger::SendBreakpoint(int level, const TBreakpoint& b)
{
    if (m_queries.sendBreakpoint(ProcessId, level, b) == "1")
        gone();
}

void TOskraDebugger::ClearBreakpoint(const TBreakpoint& b)
{
    if (m_queries.clearBreakpoint(ProcessId, b) == "1")
        gone();
}

// ---- attaching ----------------------------------------------------------------------------

bool TOskraDebugger::CanAttach()
{
    if (State == dsDetached)
        return true;
    m_host.ShowError(DebugText::AlreadyActive);
    return false;
}

// Attaches in one of several ways. A process number is requested directly; the other modes first
// make the server wait for the next process, then start or await one. Each failed start must
// cancel that wait.
void TOskraDebugger::Attach(const AttachChoice& choice)
{
    if (choice.Mode == amProcess) {
        // Text that is not a process number is dropped without a message here, unlike in
        // AttachFromCommandLine.
        if (!isProcessNumber(choice.ProcessId))
            return;
        const std::string reply = m_queries.attach(choice.ProcessId);
        if (reply == "1")
            m_host.ShowError(DebugText::Terminated);
        else if (reply == "2")
            m_host.ShowError(DebugText::Debugged);
        else
            AttachToProcess(std::stoi(choice.ProcessId));
        return;
    }
    // The wait must be registered before the job or console starts, or the new process could run
    // on without being caught.
    if (m_queries.waitNextProcess() == "2") {
        m_host.ShowError(DebugText::AnotherWaits);
        return;
    }
    if (choice.Mode == amJob) {
        std::string child;
        try {
            child = m_queries.startJob(choice.Option);
        } catch (const std::exception& error) {
            // The server would otherwise keep waiting on this session's behalf and catch
            // the next job anybody starts.
            m_queries.cancelWaiting();
            m_host.ShowError(error.what());
            return;
        }
        // Asks up to ten times, pausing after each "0", which means nothing has been caught yet.
        // Only the job just started is accepted; any other reply ends the loop and the attempt
        // fails.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::string caught = m_queries.caughtProcess();
            if (caught == "0") {
                m_host.Wait(20);
                continue;
            }
            if (caught == child && isProcessNumber(caught)) {
                AttachToProcess(std::stoi(caught));
                return;
            }
            break;
        }
        m_queries.cancelWaiting();
        m_host.ShowError(DebugText::JobFailed);
        return;
    }
    // A console that cannot start would leave the server waiting on this session's behalf.
    if (choice.Mode == amConsole &&
        !m_host.StartConsole(upper(m_host.ConnectionNameSpace()), choice.Option)) {
        m_queries.cancelWaiting();
        return;
    }
    // A result of 0 means no process was chosen or caught, and the state stays as it was.
    if (const int pid = m_host.RunWaitingDialog(); pid != 0)
        AttachToProcess(pid);
}

void TOskraDebugger::AttachFromCommandLine(const std::string& pid)
{
    if (!isProcessNumber(pid)) {
        m_host.ShowError("\"" + pid + "\" is not a process number.");
        return;
    }
    const std::string reply = m_queries.attach(pid);
    if (reply == "1")
        m_host.ShowError("The process number " + pid + " already is terminated.");
    else if (reply == "2")
        m_host.ShowError("The process number " + pid + " already is debugged.");
    else
        AttachToProcess(std::stoi(pid));
}

// Starts the session for a process the server has already handed over. State must be dsPaused
// before the views refresh, since the refresh methods fetch nothing otherwise.
void TOskraDebugger::AttachToProcess(int pid)
{
    m_host.FlashIfInactive();
    ProcessId = pid;
    // Removes the old execution mark until ShowSourcePlace finds the new line.
    ExecLine = -1;
    const bool wasDetached = State == dsDetached;
    State = dsPaused;
    m_host.LockEditors(true);
    // Iterates over a copy, because sending can end the session and call back into the host, where
    // the list might change.
    for (const TBreakpoint& b : std::vector<TBreakpoint>(Breakpoints)) {
        SendBreakpoint(-3, b);
        if (State == dsDetached)
            return;
    }
    m_host.CreateStackWindow();
    refreshViews();
    // The refresh talks to the job too and can find it gone, so the state is checked before any
    // source is opened.
    if (State == dsDetached)
        return;
    // CurrentPlace was just set by RefreshStack; it is empty when no frame offers a place.
    if (!CurrentPlace.empty())
        ShowSourcePlace(CurrentPlace, true);
    else
        m_host.FocusStackWindow();
    if (wasDetached)
        m_host.ShowInformation(DebugText::Attached);
}

// ---- session commands ---------------------------------------------------------------------

void TOskraDebugger::Run()
{
    if (State != dsPaused)
        return;
    const std::string reply = m_queries.run(ProcessId);
    if (reply == "0") {
        State = dsRunning;
        ExecNameSpace.clear();
        ExecRoutine.clear();
        ExecLine = -1;
        m_host.RepaintEditors();
        refreshViews();
    } else if (reply == "1") {
        gone();
    } else {
        unidentified();
    }
}

// Sends a step breakpoint that names no place, then resumes. If sending ends the session, Run sees
// the changed state and does nothing.
void TOskraDebugger::StepInto()
{
    if (State != dsPaused)
        return;
    StepBreakpoint = TBreakpoint{"", "", "", -1, -1};
    SendBreakpoint(-1, StepBreakpoint);
    Run();
}

void TOskraDebugger::StepOver()
{
    if (State != dsPaused)
        return;
    StepBreakpoint = TBreakpoint{"", "", "", -1, -1};
    // FrameCount comes from the last stack refresh, so with three frames the level sent is 2.
    SendBreakpoint(FrameCount - 1, StepBreakpoint);
    Run();
}

void TOskraDebugger::RunToCursor(std::string nameSpace, const std::string& routine, int line,
                                 const std::vector<std::string>& lines)
{
    if (State != dsPaused)
        return;
    nameSpace = namespaceOrConnection(nameSpace);
    if (routine.empty())
        return;
    // An earlier cursor breakpoint is withdrawn first, so at most one exists. It is reset before
    // the request, so the session end that a "1" triggers does not send it a second time.
    if (CursorBreakpoint) {
        const TBreakpoint previous = *CursorBreakpoint;
        CursorBreakpoint.reset();
        ClearBreakpoint(previous);
        if (State != dsPaused)
            return;
    }
    const routineeditor::LabelPosition position = routineeditor::LineToLabel(lines, line);
    TBreakpoint target{nameSpace, routine, position.label, position.offset, line};
    // If the user already has a breakpoint on that line, the job stops there anyway. A temporary
    // one is left out, as withdrawing it later would use the same place as the user's own.
    const bool userBreakpoint = std::ranges::any_of(Breakpoints, [&](const TBreakpoint& b) {
        return upper(b.NameSpace) == upper(nameSpace) && b.Routine == routine && b.Line == line;
    });
    if (!userBreakpoint) {
        CursorBreakpoint = target;
        SendBreakpoint(-2, target);
    }
    Run();
}

void TOskraDebugger::Pause()
{
    if (State != dsRunning)
        return;
    std::string reply = m_queries.pause(ProcessId);
    // "0" only confirms the pause request; the status reply then tells whether the job has really
    // stopped, which is "7".
    if (reply == "0")
        reply = m_queries.status(ProcessId);
    if (reply == "7") {
        stopped();
        if (State != dsPaused)
            return;
        m_host.FocusStackWindow();
        m_host.RepaintEditors();
        if (!CurrentPlace.empty())
            ShowSourcePlace(CurrentPlace, true);
        return;
    }
    dropCursorBreakpoint();
    if (reply == "1")
        gone();
    else
        unidentified();
}

// One poll of a running job. "7" means it stopped and "1" that it ended; any other reply leaves
// the session running until the next tick.
void TOskraDebugger::DebugWaitTick()
{
    if (State != dsRunning)
        return;
    const std::string reply = m_queries.status(ProcessId);
    if (reply == "7") {
        dropCursorBreakpoint();
        m_host.FlashIfInactive();
        stopped();
        if (State != dsPaused)
            return;
        m_host.RepaintEditors();
        if (!CurrentPlace.empty())
            ShowSourcePlace(CurrentPlace, true);
        else
            m_host.FocusStackWindow();
    } else if (reply == "1") {
        dropCursorBreakpoint();
        m_host.FlashIfInactive();
        m_host.ShowInformation(DebugText::Gone);
        Detach();
    }
}

void TOskraDebugger::stopped()
{
    dropCursorBreakpoint();
    State = dsPaused;
    // Withdrawn after every stop, whether or not a step caused it, so a leftover step breakpoint
    // does not halt a later run.
    ClearBreakpoint(StepBreakpoint);
    if (State != dsPaused)
        return;
    m_host.CreateStackWindow();
    refreshViews();
}

void TOskraDebugger::Reset()
{
    // Tests ProcessId rather than State; DropSession sets it to 0, so a second call does nothing.
    if (ProcessId == 0)
        return;
    m_queries.reset(ProcessId);
    EndDebugSession();
}

void TOskraDebugger::Detach()
{
    if (State == dsDetached)
        return;
    // Must come before the session is ended, because DropSession clears the process number this
    // request needs.
    m_queries.detach(ProcessId);
    EndDebugSession();
}

void TOskraDebugger::EndDebugSession()
{
    // The temporary breakpoint goes first, so a "gone" reply to its withdrawal ends the
    // session once more without sending it again.
    if (CursorBreakpoint) {
        const TBreakpoint dropped = *CursorBreakpoint;
        CursorBreakpoint.reset();
        ClearBreakpoint(dropped);
    }
    DropSession();
}

// Resets the local state without a server request. State changes before refreshViews, so the
// refresh methods only empty their data. Breakpoints and watches are kept for the next session.
void TOskraDebugger::DropSession()
{
    CursorBreakpoint.reset();
    State = dsDetached;
    ExecLine = -1;
    ProcessId = 0;
    m_host.LockEditors(false);
    refreshViews();
}

// Opens the routine of a place and puts the caret on its line. Only with isExecPoint does it move
// the execution mark; otherwise it is plain browsing.
void TOskraDebugger::ShowSourcePlace(const std::string& place, bool isExecPoint)
{
    const SourcePlace parsed = ParseSourcePlace(place);
    const std::string nameSpace =
        parsed.NameSpace.empty() ? upper(m_host.ConnectionNameSpace()) : parsed.NameSpace;
    const auto lines = m_host.OpenSourceWindow(nameSpace, parsed.Routine);
    if (!lines)
        return;
    if (isExecPoint) {
        ExecNameSpace = upper(nameSpace);
        ExecRoutine = parsed.Routine;
    }
    const int index = routineeditor::LabelToLine(*lines, parsed.LabelPart);
    if (index < 0)
        return;
    // The index is 0-based and ExecLine 1-based: index 4 gives ExecLine 5, while the caret call
    // takes 4.
    if (isExecPoint)
        ExecLine = index + 1;
    m_host.PlaceCaret(index);
}

void TOskraDebugger::gone()
{
    m_host.ShowError(DebugText::Gone);
    Detach();
}

void TOskraDebugger::unidentified()
{
    m_host.ShowError(DebugText::Unidentified);
    Detach();
}

void TOskraDebugger::dropCursorBreakpoint()
{
    if (!CursorBreakpoint)
        return;
    const TBreakpoint dropped = *CursorBreakpoint;
    // Reset before the request: a "1" reply leads through Detach to EndDebugSession, which would
    // otherwise withdraw it again.
    CursorBreakpoint.reset();
    ClearBreakpoint(dropped);
}

// ---- views --------------------------------------------------------------------------------

void TOskraDebugger::refreshViews()
{
    if (m_host.SystemVariablesOpen())
        RefreshVariables();
    if (m_host.WatchesOpen())
        RefreshWatches();
    RefreshStack();
    m_host.ViewsChanged();
}

void TOskraDebugger::RefreshStack()
{
    CurrentPlace.clear();
    Frames.clear();
    if (State != dsPaused)
        return;
    // Must precede stackFrames, which uses the depth this request leaves in the server session.
    if (m_queries.stackDepth(ProcessId) == "1") {
        gone();
        return;
    }
    // Collected in a local vector, so a failed or broken-off read leaves Frames empty rather than
    // half filled.
    std::vector<StackFrame> frames;
    const std::string tmp = m_queries.stackFrames(ProcessId, [&frames](const std::string& item) {
        const mvalue::TMList frame(item);
        frames.push_back({frame.GetList(1), frame.GetList(2), frame.GetList(3)});
    });
    if (tmp == "1") {
        gone();
        return;
    }
    Frames = std::move(frames);
    FrameCount = static_cast<int>(Frames.size());
    std::vector<std::string> places;
    for (const StackFrame& frame : Frames)
        places.push_back(frame.Place);
    CurrentPlace = CurrentPlaceOf(places, places.size());
}

void TOskraDebugger::RefreshVariables()
{
    SystemValues.clear();
    if (State != dsPaused)
        return;
    std::vector<std::string> values;
    const std::string tmp = m_queries.systemVariables(ProcessId, [&values](const std::string& v) {
        // Extra values are ignored, so each index stays valid in SystemVariableNames.
        if (values.size() < SystemVariableNames.size())
            values.push_back(v);
    });
    if (tmp == "1") {
        gone();
        return;
    }
    SystemValues = std::move(values);
}

void TOskraDebugger::RefreshWatches()
{
    // State is part of the condition because one evaluation can detach; the remaining watches are
    // then left alone.
    for (std::size_t i = 0; i < Watches.size() && State == dsPaused; ++i)
        EvaluateWatch(Watches[i]);
}

// Evaluates in up to three requests: the evaluation itself, then the error text, then the value if
// there was no error. The later reads depend on what the first left in the server session, so the
// order is fixed.
void TOskraDebugger::EvaluateWatch(TWatch& watch)
{
    if (State != dsPaused)
        return;
    // Until an answer comes (the request may fail), the old value is no longer the watch's.
    watch.Value.clear();
    // Stays in place if the request throws, so the watch shows as not accessible instead of empty.
    watch.ErrorText = NotAccessibleValue;
    const std::string reply = m_queries.evaluate(ProcessId, watch.Expression);
    if (reply == "0") {
        watch.ErrorText = m_queries.evaluationError();
        if (watch.ErrorText.empty())
            watch.Value = m_queries.evaluationValue();
    } else {
        watch.ErrorText = NotAccessibleValue;
        if (reply == "1")
            Detach();
        return;
    }
    if (!watch.ErrorText.empty())
        return;
    // The value is converted only after an error-free evaluation; the AsIs style keeps it as
    // received.
    if (watch.ViewStyle == TWatchViewStyle::AsString)
        watch.Value = mvalue::ViewAsText(watch.Value);
    else if (watch.ViewStyle == TWatchViewStyle::AsList)
        watch.Value = mvalue::ViewAsList(watch.Value);
}

void TOskraDebugger::AddWatch(TWatch watch)
{
    // Stored before evaluation, so the watch remains in the list even if the request throws.
    Watches.push_back(std::move(watch));
    EvaluateWatch(Watches.back());
    m_host.ViewsChanged();
}

std::optional<std::string> TOskraDebugger::HintValue(const std::string& expression)
{
    if (State != dsPaused)
        return std::nullopt;
    // Uses a temporary watch, so the user's list is untouched. An error or a session that ended
    // during evaluation gives no hint, while an empty value is still returned as a value.
    TWatch temporary{expression, "", "", TWatchViewStyle::AsString};
    EvaluateWatch(temporary);
    if (State != dsPaused || !temporary.ErrorText.empty())
        return std::nullopt;
    return temporary.Value;
}

} // namespace oskra::debugger
