// Server events between sessions: which sessions subscribed to which event names, and
// the raising of an event to them. A session is represented by its EventSink, which
// queues the event for delivery when the session is idle; the broker holds sinks weakly,
// so a session that ended simply stops receiving. Thread-safe: any session's job may
// subscribe or raise at any time.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace oskra::server {

class EventSink
{
public:
    virtual ~EventSink() = default;
    // Queues one event's payload (the $LIST of name and parameters) for the client;
    // false when the session has ended and will take no more.
    virtual bool post(const std::string& payload) = 0;
};

class EventBroker
{
public:
    // ownEvents: the subscriber also receives the events its own session raises.
    void subscribe(const std::string& name, const std::shared_ptr<EventSink>& sink, bool ownEvents);
    void unsubscribe(const std::string& name, const EventSink* sink);
    // Queues the event for every subscriber of name (raiser: the raising session's sink,
    // or null for a job without a client). Returns the number of sessions it was queued for.
    int raise(const std::string& name, const std::string& params, const EventSink* raiser);

    // The payload of an event frame: $LB(name, params).
    static std::string payload(const std::string& name, const std::string& params);

private:
    struct Subscription
    {
        std::weak_ptr<EventSink> sink;
        const EventSink* key = nullptr;
        bool ownEvents = false;
    };

    std::mutex m_mutex;
    std::map<std::string, std::vector<Subscription>> m_subscriptions;
};

} // namespace oskra::server
