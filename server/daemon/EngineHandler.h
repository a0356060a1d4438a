// The bridge between a session and the M engine: one EngineHandler per session owns the
// session's Job, runs each request in it, turns M errors into the error text of the
// reply (and hands them to the engine's error sink, which the daemon points at its
// log), points WRITE output (and, for a console, READ of the principal device) at the
// request's channel, and is the job's ServiceChannel so that wo^%srv, the server events
// and callbacks reach the client.
// The factory makes one per new session.
#pragma once

#include "server/engine/Engine.h"
#include "server/net/RequestHandler.h"
#include "server/services/ServiceChannel.h"

#include <functional>
#include <memory>
#include <string>

namespace oskra::server {

class EngineHandler : public RequestHandler, public ServiceChannel
{
public:
    // Throws MError for an unknown namespace.
    EngineHandler(Engine& engine, const std::string& nspace);
    ~EngineHandler() override;

    std::string evaluate(std::string_view expression, ReplyChannel& channel) override;
    void execute(std::string_view commandLine, ReplyChannel& channel) override;
    void executeConsole(std::string_view commandLine, ReplyChannel& channel) override;
    void set(std::string_view reference, const std::string& value) override;
    void kill(std::string_view reference) override;
    void setClientAddress(const std::string& address) override;
    void commit() override;
    void interrupt() override;

    bool sendChunk(std::string_view value) override;
    // The session's event queue as the event routines see it; the same sink for the
    // session's whole life, so its subscriptions end with it.
    std::shared_ptr<EventSink> eventSink() override;
    std::optional<std::string> callback(std::string_view command) override;
    bool clientGone() override;

    // $PRINCIPAL of a job whose requests come from the console.
    static constexpr const char* ConsoleDeviceName = "|TRM|";

private:
    // Runs fn with the channel in place, translating the engine's exceptions.
    template <typename Fn> auto run(ReplyChannel* channel, Fn&& fn) -> decltype(fn());

    class ChannelDevice;
    class ChannelInput;
    class QueueSink;
    std::shared_ptr<QueueSink> m_sink;
    std::unique_ptr<ChannelDevice> m_device;
    std::unique_ptr<ChannelInput> m_input;
    std::unique_ptr<Job> m_job;
    ReplyChannel* m_channel = nullptr;
    bool m_console = false;
};

// The server log's line for an M error that ended a request or a JOBbed job:
// "M error in job 1003 at err+2^ABC: <UNDEFINED>err+2^ABC *x". The text holds the error's
// code, place and the name or value it is about, never the request's M text.
std::string errorLogLine(int pid, const MError& error);

class EngineHandlerFactory : public RequestHandlerFactory
{
public:
    EngineHandlerFactory(Engine& engine, std::string defaultNamespace)
        : m_engine(engine), m_defaultNamespace(std::move(defaultNamespace))
    {
    }
    std::unique_ptr<RequestHandler> createHandler(const SessionRequest& request) override;

private:
    Engine& m_engine;
    std::string m_defaultNamespace;
};

} // namespace oskra::server
