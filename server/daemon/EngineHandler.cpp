// EngineHandler.h.
#include "server/daemon/EngineHandler.h"

#include "protocol/ConsoleInput.h"
#include "server/net/EventQueue.h"
#include "server/services/EventBroker.h"
#include "server/storage/internal/Database.h"

namespace oskra::server {

// The job's principal device: WRITE output goes to the running request's channel
// (the terminal stream of a "t" request; dropped by the channel otherwise).
class EngineHandler::ChannelDevice : public OutputDevice
{
public:
    void write(std::string_view bytes) override
    {
        // Without a channel, as during set() and kill(), the output is dropped.
        if (channel)
            channel->writeOutput(bytes);
    }
    // Not owned; run() sets it for one request and clears it afterwards.
    ReplyChannel* channel = nullptr;
};

// READ of the principal device: asks the console at the other end of the running
// request's channel. Only a console request's channel is interactive.
class EngineHandler::ChannelInput : public InputDevice
{
public:
    bool interactive() const override { return channel && channel->interactive(); }

    TerminalInput read(const TerminalRead& request, const std::function<bool()>& halted) override
    {
        protocol::ConsoleRead wanted;
        // Any kind other than Char and Chars is sent as a line read.
        wanted.kind = request.kind == TerminalRead::Kind::Char ? protocol::ConsoleRead::Kind::Char
                      : request.kind == TerminalRead::Kind::Chars
                          ? protocol::ConsoleRead::Kind::Chars
                          : protocol::ConsoleRead::Kind::Line;
        wanted.count = request.count;
        // A time-out of 5000 ms gives a limit of 5000 + 10000 = 15000 ms, and 0 gives 10000; a
        // negative time-out becomes -1, which adds no grace period.
        wanted.timeoutMs = request.timeoutMs;
        // The console keeps the time itself; the limit here only stops a client that
        // never answers from holding the job for ever after its time-out.
        const long limit = request.timeoutMs < 0 ? -1 : request.timeoutMs + AnswerGraceMs;
        std::string answer;
        ReplyChannel::InputStatus status =
            channel ? channel->askInput(protocol::encodeConsoleRead(wanted), limit, halted, answer)
                    : ReplyChannel::InputStatus::Unavailable;
        switch (status) {
        case ReplyChannel::InputStatus::Answered:
            // An answer that cannot be decoded raises <PROTOCOL> instead of passing for empty
            // input.
            if (auto decoded = protocol::decodeConsoleAnswer(answer)) {
                TerminalInput input;
                input.end = decoded->end == protocol::ConsoleAnswer::End::Complete
                                ? TerminalInput::End::Complete
                            : decoded->end == protocol::ConsoleAnswer::End::TimedOut
                                ? TerminalInput::End::TimedOut
                                : TerminalInput::End::EndOfInput;
                input.text = std::move(decoded->text);
                return input;
            }
            throw MError("PROTOCOL", {}, "malformed terminal input");
        case ReplyChannel::InputStatus::NoAnswer:
            // A console that stayed silent past the grace period looks to the program like an
            // ordinary timed-out read with no text.
            return TerminalInput{TerminalInput::End::TimedOut, {}};
        case ReplyChannel::InputStatus::Gone:
        case ReplyChannel::InputStatus::Stopped:
            // Ends the job's work instead of returning input; run() turns this into SessionHalted
            // for the caller.
            throw JobHalted();
        case ReplyChannel::InputStatus::Unavailable:
            break;
        }
        // Reached only through Unavailable, which includes the case that no channel is set.
        throw MError("NOTOPEN", {}, "terminal");
    }

    static constexpr long AnswerGraceMs = 10000;
    ReplyChannel* channel = nullptr;
};

// Server events for this session go into its session's queue.
class EngineHandler::QueueSink : public EventSink
{
public:
    // Inside the parentheses queue is the parameter, not the member. The shared pointer keeps the
    // queue alive for as long as the sink exists.
    explicit QueueSink(std::shared_ptr<EventQueue> queue) : queue(std::move(queue)) {}
    bool post(const std::string& payload) override { return queue->push(payload); }
    const std::shared_ptr<EventQueue> queue;
};

namespace {

// The error text of a request the storage failed: a full disk is <DBFULL>, as a full
// database file is; anything else the storage reports is <SYSTEM>.
std::string storageFaultText(const StorageError& e)
{
    return (e.cause() == StorageError::Cause::DiskFull ? "<DBFULL> *" : "<SYSTEM> *") +
           std::string(e.what());
}

} // namespace

// The job receives plain pointers to the two devices, so they are created before it and must
// remain valid while it uses them.
EngineHandler::EngineHandler(Engine& engine, const std::string& nspace)
    : m_device(std::make_unique<ChannelDevice>()), m_input(std::make_unique<ChannelInput>())
{
    JobOptions options;
    options.nspace = nspace;
    options.device = m_device.get();
    options.input = m_input.get();
    // The address handed over is that of the ServiceChannel base, which need not equal the
    // handler's own, so a reader of userData must take it as a ServiceChannel.
    options.userData = static_cast<ServiceChannel*>(this);
    m_job = engine.createJob(options);
}

// Defaulted here because the unique_ptr members need the complete ChannelDevice and ChannelInput
// to delete them, and those are defined in this file.
EngineHandler::~EngineHandler() = default;

// Runs one piece of job work with the channel connected to the handler, the output device and the
// input device, and translates the engine's exceptions into those of the session layer. The result
// of fn is passed through, void included.
template <typename Fn> auto EngineHandler::run(ReplyChannel* channel, Fn&& fn) -> decltype(fn())
{
    struct Scope
    {
        EngineHandler& h;
        // Clears the three pointers on return and on exception alike, so none is left pointing at
        // the channel of a finished request. As scope stands outside the try block, the handlers
        // below still run with the channel set.
        ~Scope()
        {
            h.m_channel = nullptr;
            h.m_device->channel = nullptr;
            h.m_input->channel = nullptr;
        }
    } scope{*this};
    m_channel = channel;
    m_device->channel = channel;
    m_input->channel = channel;
    try {
        return fn();
    } catch (const MError& e) {
        // Reported before the conversion, because RequestError takes only the text and the place
        // of the error would be lost.
        m_job->engine().reportError(m_job->pid(), e);
        throw RequestError(e.text());
    } catch (const JobHalted&) {
        throw SessionHalted();
    } catch (const StorageError& e) {
        throw RequestError(storageFaultText(e));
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

void EngineHandler::executeConsole(std::string_view commandLine, ReplyChannel& channel)
{
    // From the first console request on, the job's principal device is the terminal.
    if (!m_console) {
        // Done before the command runs, so the first one already sees the terminal name. The flag
        // limits it to once per handler, and a later plain execute() does not undo it.
        m_job->setPrincipalName(ConsoleDeviceName);
        m_console = true;
    }
    execute(commandLine, channel);
}

void EngineHandler::setClientAddress(const std::string& address)
{
    m_job->setClientAddress(address);
}

void EngineHandler::set(std::string_view reference, const std::string& value)
{
    // No channel is passed: if this work writes, the output is dropped, and a READ of the
    // principal device fails with <NOTOPEN>.
    run(nullptr, [&] { m_job->setReference(reference, value); });
}

void EngineHandler::kill(std::string_view reference)
{
    run(nullptr, [&] { m_job->killReference(reference); });
}

void EngineHandler::commit()
{
    try {
        // Goes straight to the store without run(), so it translates its own exceptions. The
        // StorageError handler stands first so that a full disk is still reported as <DBFULL>.
        m_job->engine().store().commit();
    } catch (const StorageError& e) {
        throw RequestError(storageFaultText(e));
    } catch (const std::exception& e) {
        throw RequestError(std::string("<SYSTEM>") + e.what());
    }
}

void EngineHandler::interrupt()
{
    m_job->requestHalt();
}

bool EngineHandler::sendChunk(std::string_view value)
{
    // False also when no request with a channel is running.
    return m_channel && m_channel->sendChunk(value);
}

bool EngineHandler::clientGone()
{
    return m_channel && m_channel->clientGone();
}

std::shared_ptr<EventSink> EngineHandler::eventSink()
{
    // The sink is made on the first call that finds a channel with an event queue, then reused for
    // later requests. Until then the result is null and the next call tries again.
    if (!m_sink && m_channel)
        if (std::shared_ptr<EventQueue> queue = m_channel->eventQueue())
            m_sink = std::make_shared<QueueSink>(std::move(queue));
    return m_sink;
}

std::optional<std::string> EngineHandler::callback(std::string_view command)
{
    // Without a channel there is nobody to ask, and the result is nullopt.
    return m_channel ? m_channel->callback(command) : std::nullopt;
}

std::string errorLogLine(int pid, const MError& error)
{
    // For job 7 the line starts "M error in job 7", followed by " at " and the place when there is
    // one, then ": " and the error text.
    std::string line = "M error in job " + std::to_string(pid);
    if (!error.place().empty())
        line += " at " + error.place();
    return line + ": " + error.text();
}

std::unique_ptr<RequestHandler> EngineHandlerFactory::createHandler(const SessionRequest& request)
{
    // An empty namespace in the request selects the default one, which must pass the same
    // existence check.
    const std::string nspace = request.nspace.empty() ? m_defaultNamespace : request.nspace;
    if (!m_engine.store().namespaceExists(nspace))
        throw RequestError("<NAMESPACE> *" + nspace);
    try {
        // The constructor creates the job outside run(), so an MError from it has to be converted
        // here.
        return std::make_unique<EngineHandler>(m_engine, nspace);
    } catch (const MError& e) {
        throw RequestError(e.text());
    }
}

} // namespace oskra::server
