// What a debug session needs from the program around it: the connection's namespace,
// message boxes, the editor windows and the debugger's views. The Routine Editor's main
// window implements it; tests put a recorder in its place and run the session without a
// display.
#pragma once

#include "debugger/Breakpoint.h"

#include <optional>
#include <string>
#include <vector>

namespace oskra::debugger {

class DebugHost
{
public:
    virtual ~DebugHost() = default;

    virtual std::string ConnectionNameSpace() const = 0;
    // A server connection (not the in-process engine): breakpoints need one.
    virtual bool IsServerConnection() const = 0;

    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowInformation(const std::string& text) = 0;
    // Draws the user's attention when the program is not the active one.
    virtual void FlashIfInactive() = 0;

    // paused: every editor window read-only; otherwise writable where the routine may be
    // edited. Either way every editor window is repainted.
    virtual void LockEditors(bool paused) = 0;
    virtual void RepaintEditors() = 0;

    virtual bool WatchesOpen() const = 0;
    virtual bool SystemVariablesOpen() const = 0;
    virtual void CreateStackWindow() = 0;
    virtual void FocusStackWindow() = 0;
    // The session's stack, variables, watches or breakpoints changed: open views redisplay.
    virtual void ViewsChanged() = 0;
    virtual void BreakpointsChanged() = 0;

    // The lines of the open INT editor window of a routine, if there is one.
    virtual std::optional<std::vector<std::string>> RoutineLines(const std::string& nameSpace,
                                                                 const std::string& routine) = 0;
    // Opens the INT routine or activates its window, brings it to the front and returns
    // its lines; nothing when no window could be had.
    virtual std::optional<std::vector<std::string>>
    OpenSourceWindow(const std::string& nameSpace, const std::string& routine) = 0;
    // Puts the caret at the start of a 0-based line of the window OpenSourceWindow gave,
    // centred, focused and repainted.
    virtual void PlaceCaret(int lineIndex) = 0;

    // Attach modes: the console program started for the user (false, the user told why,
    // when it could not start); the waiting dialog (the process number caught, 0 when
    // cancelled or when the console ended first); a short wait between catching attempts.
    virtual bool StartConsole(const std::string& nameSpace, const std::string& option) = 0;
    virtual int RunWaitingDialog() = 0;
    virtual void Wait(int milliseconds) = 0;
};

} // namespace oskra::debugger
