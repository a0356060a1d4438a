// A DebugHost that writes down what the session asked of the windows ("error: ...",
// "info: ...", "open NS ROUTINE", "caret 4", "lock", "unlock", ...), with the open
// routine windows and the open views as plain data a test sets up.
#pragma once

#include "debugger/DebugHost.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The session's questions are answered from the public fields, which a test may change between
// commands. Calls with an empty body leave no event, so a test comparing the whole event list need
// not expect them.
class RecordingHost : public oskra::debugger::DebugHost
{
public:
    using Lines = std::vector<std::string>;

    std::string nameSpace = "USER";
    bool serverConnection = true;
    bool watchesOpen = false;
    bool variablesOpen = false;
    // The process number the dialog is said to have caught; with 0 the session attaches nothing.
    int waitingDialogResult = 0;
    bool consoleStarts = true;
    // Routine windows by (namespace, routine).
    std::map<std::pair<std::string, std::string>, Lines> windows;
    std::vector<std::string> events;

    // Compares the whole text, so an event's beginning alone is not found.
    bool saw(const std::string& event) const
    {
        for (const std::string& e : events) {
            if (e == event)
                return true;
        }
        return false;
    }

    std::string ConnectionNameSpace() const override { return nameSpace; }
    bool IsServerConnection() const override { return serverConnection; }
    void ShowError(const std::string& text) override { events.push_back("error: " + text); }
    void ShowInformation(const std::string& text) override { events.push_back("info: " + text); }
    void FlashIfInactive() override {}
    void LockEditors(bool paused) override { events.push_back(paused ? "lock" : "unlock"); }
    void RepaintEditors() override {}
    bool WatchesOpen() const override { return watchesOpen; }
    bool SystemVariablesOpen() const override { return variablesOpen; }
    void CreateStackWindow() override {}
    void FocusStackWindow() override { events.push_back("focus stack"); }
    void ViewsChanged() override {}
    void BreakpointsChanged() override {}
    std::optional<Lines> RoutineLines(const std::string& ns, const std::string& routine) override
    {
        // The key is matched with its letter case, so the session has to pass the namespace in the
        // form the test stored it.
        auto found = windows.find({ns, routine});
        if (found == windows.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<Lines> OpenSourceWindow(const std::string& ns,
                                          const std::string& routine) override
    {
        // The request is recorded even when there is no such window. Opening adds nothing to the
        // windows, so an unknown routine gives no lines.
        events.push_back("open " + ns + " " + routine);
        return RoutineLines(ns, routine);
    }
    void PlaceCaret(int lineIndex) override
    {
        events.push_back("caret " + std::to_string(lineIndex));
    }
    bool StartConsole(const std::string& ns, const std::string& option) override
    {
        events.push_back("console " + ns + " " + option);
        return consoleStarts;
    }
    int RunWaitingDialog() override
    {
        events.push_back("waiting dialog");
        return waitingDialogResult;
    }
    void Wait(int milliseconds) override
    {
        // Returns at once, so a command that waits between its polls takes no real time in a test.
        events.push_back("wait " + std::to_string(milliseconds));
    }
};
