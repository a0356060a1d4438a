// The data commands the Routine Editor sends, as a small interface: the program hands its
// TOskConnect through OskConnectRoutineAccess, which binds OnGroupRead or OnTerminalOutput
// for the length of one request and then puts the previous handler back; tests put a
// recording wrapper in between to see every request text. No windows here.
#pragma once

#include "connection/Oskconnect.h"

#include <functional>
#include <string>

namespace oskra::routineeditor {

using connection::TConnectType;
using connection::TOskConnect;

using TextSink = std::function<void(const std::string& text)>;

class RoutineAccess
{
public:
    virtual ~RoutineAccess() = default;
    virtual std::string Read(const std::string& Expression) = 0;
    virtual std::string Write(const std::string& Reference, const std::string& Value) = 0;
    virtual std::string Kill(const std::string& Reference) = 0;
    virtual std::string Execute(const std::string& CommandLine) = 0;
    // Execute with every streamed item (OnGroupRead) handed to onItem.
    virtual std::string ExecuteList(const std::string& CommandLine, const TextSink& onItem) = 0;
    // ExecuteTerminal with every piece of terminal output handed to onOutput.
    virtual std::string ExecuteTerminal(const std::string& CommandLine,
                                        const TextSink& onOutput) = 0;
    // The connection's kind: the list request differs for the in-process engine.
    virtual TConnectType ConnectType() const = 0;
    // Asks the server to stop the stream of the request in progress; its remaining chunks
    // still arrive until the server notices.
    virtual void CancelStream() {}
};

class OskConnectRoutineAccess : public RoutineAccess
{
public:
    explicit OskConnectRoutineAccess(TOskConnect& connect) : m_connect(connect) {}

    std::string Read(const std::string& e) override { return m_connect.Read(e); }
    std::string Write(const std::string& r, const std::string& v) override
    {
        return m_connect.Write(r, v);
    }
    std::string Kill(const std::string& r) override { return m_connect.Kill(r); }
    std::string Execute(const std::string& c) override { return m_connect.Execute(c); }
    std::string ExecuteList(const std::string& c, const TextSink& onItem) override;
    std::string ExecuteTerminal(const std::string& c, const TextSink& onOutput) override;
    TConnectType ConnectType() const override { return m_connect.ConnectType; }
    void CancelStream() override { m_connect.CancelGroupRead(); }

private:
    TOskConnect& m_connect;
};

} // namespace oskra::routineeditor
