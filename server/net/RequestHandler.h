// What the protocol layer asks of whoever runs M: one RequestHandler per session (it owns
// the session's job), made by a RequestHandlerFactory when a session is created. The
// session hands every running request a ReplyChannel through which server routines
// stream chunks and WRITE output. Tests put a fake behind these; the daemon the engine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace oskra::server {

class EventQueue;

// A request failed; what() is the M error text sent after "<ERROR>".
class RequestError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The job ended (HALT, or killed by another job): the session closes after its reply.
class SessionHalted : public std::runtime_error
{
public:
    SessionHalted() : std::runtime_error("halted") {}
};

// The session's side of a request in progress.
class ReplyChannel
{
public:
    virtual ~ReplyChannel() = default;
    // Sends one "<GO ON>" chunk now (wo^%srv). false once the client cancelled the stream
    // or vanished; the producer should stop.
    virtual bool sendChunk(std::string_view value) = 0;
    // WRITE output: the raw terminal stream of a "t" request, dropped otherwise.
    virtual void writeOutput(std::string_view bytes) = 0;
    virtual bool cancelled() const = 0;
    // cancelled(), after looking (without reading) whether the client closed its
    // connection meanwhile: for a request that waits on something else than its output.
    virtual bool clientGone() { return cancelled(); }
    // The session's queue of server events for its client (null without a session).
    virtual std::shared_ptr<EventQueue> eventQueue() const { return nullptr; }
    // A "<CALLBACK>" frame with command to the client inside this request; the client's
    // answer, or nullopt when the request cannot carry one (terminal output streams, the
    // client went away, the server stops).
    virtual std::optional<std::string> callback(std::string_view /*command*/)
    {
        return std::nullopt;
    }

    // ---- terminal input, only in a console request
    enum class InputStatus
    {
        Unavailable, // not a console request: nobody can type
        Answered,    // answer holds the client's answer text
        NoAnswer,    // no answer within limitMs
        Gone,        // the client went away while waiting
        Stopped,     // stop() turned true, or the server is stopping, while waiting
    };
    virtual bool interactive() const { return false; }
    // Sends the read description to the client and waits for its answer, at most limitMs
    // milliseconds (-1: no limit), polling stop between short waits.
    virtual InputStatus askInput(std::string_view /*wanted*/, long /*limitMs*/,
                                 const std::function<bool()>& /*stop*/, std::string& /*answer*/)
    {
        return InputStatus::Unavailable;
    }
};

class RequestHandler
{
public:
    virtual ~RequestHandler() = default;
    // Every call may throw RequestError or SessionHalted.
    virtual std::string evaluate(std::string_view expression, ReplyChannel& channel) = 0;
    virtual void execute(std::string_view commandLine, ReplyChannel& channel) = 0;
    // A console's command line: as execute, with the client's terminal as the job's
    // principal device (output streamed, READ answered through channel.askInput).
    virtual void executeConsole(std::string_view commandLine, ReplyChannel& channel)
    {
        execute(commandLine, channel);
    }
    virtual void set(std::string_view reference, const std::string& value) = 0;
    virtual void kill(std::string_view reference) = 0;
    virtual void setClientAddress(const std::string& address) = 0;
    // Makes the job's writes so far durable; the session calls it before it sends the
    // client anything, so that nothing a client was told can be lost to a kill of the
    // server. Throws RequestError when the writes could not be kept.
    virtual void commit() {}
    // From another thread: end what runs now as soon as possible (server stop).
    virtual void interrupt() = 0;
};

// What a client asked for when it opened a session.
struct SessionRequest
{
    std::string nspace;      // empty for a bare connection: the configured default
    std::string user;        // from the session-create request's list
    std::string application; // idem (the password is never kept here)
    std::string peer;        // the client's address as the listener saw it
};

class RequestHandlerFactory
{
public:
    virtual ~RequestHandlerFactory() = default;
    // Throws RequestError when no session can be made (an unknown namespace).
    virtual std::unique_ptr<RequestHandler> createHandler(const SessionRequest& request) = 0;
};

} // namespace oskra::server
