// A RoutineAccess that passes every request on and records it ("R expr", "W ref=value",
// "K ref", "X command", "L command" for a listing, "T command" for terminal output, "C"
// for a stream cancelled), so a test sees exactly what the editor sent and how many
// requests an operation cost.
#pragma once

#include "routineeditor/RoutineAccess.h"

#include <string>
#include <vector>

class RecordingRoutineAccess : public oskra::routineeditor::RoutineAccess
{
public:
    using TextSink = oskra::routineeditor::TextSink;

    explicit RecordingRoutineAccess(oskra::routineeditor::RoutineAccess& inner) : m_inner(inner) {}

    std::string Read(const std::string& e) override
    {
        requests.push_back("R " + e);
        return m_inner.Read(e);
    }
    std::string Write(const std::string& r, const std::string& v) override
    {
        requests.push_back("W " + r + "=" + v);
        return m_inner.Write(r, v);
    }
    std::string Kill(const std::string& r) override
    {
        requests.push_back("K " + r);
        return m_inner.Kill(r);
    }
    std::string Execute(const std::string& c) override
    {
        requests.push_back("X " + c);
        return m_inner.Execute(c);
    }
    std::string ExecuteList(const std::string& c, const TextSink& onItem) override
    {
        requests.push_back("L " + c);
        return m_inner.ExecuteList(c, onItem);
    }
    std::string ExecuteTerminal(const std::string& c, const TextSink& onOutput) override
    {
        requests.push_back("T " + c);
        return m_inner.ExecuteTerminal(c, onOutput);
    }
    oskra::connection::TConnectType ConnectType() const override { return m_inner.ConnectType(); }
    void CancelStream() override
    {
        requests.push_back("C");
        m_inner.CancelStream();
    }

    std::vector<std::string> requests;

private:
    oskra::routineeditor::RoutineAccess& m_inner;
};
