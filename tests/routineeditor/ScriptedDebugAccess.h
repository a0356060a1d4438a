// Between the main window and its real session: the debugger's requests (the "dbg" calls
// of $VIEW and the locals they leave) are answered from a script that plays one debugged
// job, everything else goes on to the server. Every debugger request is recorded as the
// editor's recorder writes it, so a test sees what each command sent without a job to
// debug.
#pragma once

#include "mvalue/MList.h"
#include "routineeditor/RoutineAccess.h"

#include <map>
#include <string>
#include <vector>

class ScriptedDebugAccess : public oskra::routineeditor::RoutineAccess
{
public:
    using TextSink = oskra::routineeditor::TextSink;

    explicit ScriptedDebugAccess(oskra::routineeditor::RoutineAccess& inner) : m_inner(inner) {}

    // Replies by exact request text; the same reply for every read of it.
    std::map<std::string, std::string> replies;
    // The job's frames: context, place, code.
    std::vector<std::vector<std::string>> frames;
    std::vector<std::string> systemValues = std::vector<std::string>(15);
    std::vector<std::string> requests;

    static bool isDebug(const std::string& text)
    {
        return text.find("$v(\"dbg\"") != std::string::npos || text == "dbg" || text == "dbgerr" ||
               text == "tmp" || text == "$zchild";
    }

    std::string Read(const std::string& e) override
    {
        if (!isDebug(e))
            return m_inner.Read(e);
        requests.push_back("R " + e);
        const auto found = replies.find(e);
        return found == replies.end() ? "" : found->second;
    }
    std::string Execute(const std::string& c) override
    {
        if (!isDebug(c))
            return m_inner.Execute(c);
        requests.push_back("X " + c);
        return "";
    }
    std::string ExecuteList(const std::string& c, const TextSink& onItem) override
    {
        if (!isDebug(c))
            return m_inner.ExecuteList(c, onItem);
        requests.push_back("L " + c);
        if (c.find(",1008,") != std::string::npos) {
            for (const auto& frame : frames) {
                oskra::mvalue::TMList list;
                for (int i = 0; i < 3; ++i)
                    list.SetList(i + 1, frame[i]);
                onItem(list.GetAllList());
            }
        } else {
            for (const std::string& value : systemValues)
                onItem(value);
        }
        return "";
    }
    std::string Write(const std::string& r, const std::string& v) override
    {
        return m_inner.Write(r, v);
    }
    std::string Kill(const std::string& r) override { return m_inner.Kill(r); }
    std::string ExecuteTerminal(const std::string& c, const TextSink& onOutput) override
    {
        return m_inner.ExecuteTerminal(c, onOutput);
    }
    oskra::connection::TConnectType ConnectType() const override { return m_inner.ConnectType(); }

    int count(const std::string& request) const
    {
        int n = 0;
        for (const std::string& r : requests)
            n += r == request;
        return n;
    }

private:
    oskra::routineeditor::RoutineAccess& m_inner;
};
