// How server routines reach the client of the job that runs them: a session sets the
// job's userData to a ServiceChannel, and wo^%srv sends each value through it as one
// "<GO ON>" chunk. A job without one (a console job) writes the values to its device.
// The event routines also find the session's event queue and its callback here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace oskra::server {

class EventSink;

class ServiceChannel
{
public:
    virtual ~ServiceChannel() = default;
    // false once the client cancelled the stream or went away: the caller should stop.
    virtual bool sendChunk(std::string_view value) = 0;
    // The session's event queue; null when the job has no session that can take events.
    virtual std::shared_ptr<EventSink> eventSink() { return nullptr; }
    // Whether the client of the running request went away (or cancelled it), looked up now.
    virtual bool clientGone() { return false; }
    // Asks the client of the running request (a "<CALLBACK>" frame) and waits for its
    // answer; nullopt when this request cannot carry a callback.
    virtual std::optional<std::string> callback(std::string_view /*command*/)
    {
        return std::nullopt;
    }
};

} // namespace oskra::server
