// EngineHandler.h.
#include "server/daemon/EngineHandler.h"

namespace oskra::server {

// The job's principal device: WRITE output goes to the running request's channel
// (the terminal stream of a "t" request; dropped by the channel otherwise).
class EngineHandler::ChannelDevice : public OutputDevice
{
public:
    void write(std::string_view bytes) override
    {
        if (channel)
            channel->writeOutput(bytes);
    }
    ReplyChannel* channel = nullptr;
};

EngineHandler::EngineHandler(Engine& engine, const std::string& nspace)
    : m_device(std::make_unique<ChannelDevice>())
{
    JobOptions options;
    options.nspace = nspace;
    options.device = m_device.get();
    options.userData = static_cast<ServiceChannel*>(this);
    m_job = engine.createJob(options);
}

EngineHandler::~EngineHandler() = default;

template <typename Fn> auto EngineHandler::run(ReplyChannel* channel, Fn&& fn) -> decltype(fn())
{
    struct Scope
    {
        EngineHandler& h;
        ~Scope()
        {
            h.m_channel = nullptr;
            h.m_device->channel = nullptr;
        }
    } scope{*this};
    m_channel = channel;
    m_device->channel = channel;
    try {
        return fn();
    } catch (const MError& e) {
        m_job->engine().reportError(m_job->pid(), e);
        throw RequestError(e.text());
    } catch (const JobHalted&) {
        throw SessionHalted();
    }
}

std::string EngineHandler::evaluate(std::string_view expression, ReplyChannel& channel)
{
    return run(&channel, [&] { return m_job->evaluate(expression); });
}

void EngineHandler::execute(std::string_view commandLine, ReplyChannel& channel)
{
    run(&channel, [&] { m_job->execute(commandLine); });
}

void EngineHandler::set(std::string_view reference, const std::string& value)
{
    run(nullptr, [&] { m_job->setReference(reference, value); });
}

void EngineHandler::kill(std::string_view reference)
{
    run(nullptr, [&] { m_job->killReference(reference); });
}

void EngineHandler::interrupt()
{
    m_job->requestHalt();
}

bool EngineHandler::sendChunk(std::string_view value)
{
    return m_channel && m_channel->sendChunk(value);
}

std::string errorLogLine(int pid, const MError& error)
{
    std::string line = "M error in job " + std::to_string(pid);
    if (!error.place().empty())
        line += " at " + error.place();
    return line + ": " + error.text();
}

std::unique_ptr<RequestHandler> EngineHandlerFactory::createHandler(const SessionRequest& request)
{
    const std::string nspace = request.nspace.empty() ? m_defaultNamespace : request.nspace;
    if (!m_engine.store().namespaceExists(nspace))
        throw RequestError("<NAMESPACE> *" + nspace);
    try {
        return std::make_unique<EngineHandler>(m_engine, nspace);
    } catch (const MError& e) {
        throw RequestError(e.text());
    }
}

} // namespace oskra::server
