// EventBroker.h.
#include "server/services/EventBroker.h"

#include "mvalue/ListCodec.h"

#include <algorithm>

namespace oskra::server {

void EventBroker::subscribe(const std::string& name, const std::shared_ptr<EventSink>& sink,
                            bool ownEvents)
{
    std::lock_guard lock(m_mutex);
    std::vector<Subscription>& list = m_subscriptions[name];
    // The raw key alone can't identify a subscriber: a new sink may get the address of a destroyed
    // one, so an entry counts as the same only while its weak pointer is live. A stale match falls
    // through and is erased below before the new entry goes in.
    for (Subscription& s : list) {
        if (s.key == sink.get() && !s.sink.expired()) {
            s.ownEvents = ownEvents; // subscribing again changes the flag only
            return;
        }
    }
    std::erase_if(list, [&](const Subscription& s) { return s.sink.expired(); });
    list.push_back({sink, sink.get(), ownEvents});
}

void EventBroker::unsubscribe(const std::string& name, const EventSink* sink)
{
    std::lock_guard lock(m_mutex);
    auto it = m_subscriptions.find(name);
    if (it == m_subscriptions.end())
        return;
    std::erase_if(it->second,
                  [&](const Subscription& s) { return s.key == sink || s.sink.expired(); });
    if (it->second.empty())
        m_subscriptions.erase(it);
}

int EventBroker::raise(const std::string& name, const std::string& params, const EventSink* raiser)
{
    // Strong references keep the chosen sinks alive once the lock is released, even if their
    // sessions end before the posting loop reaches them.
    std::vector<std::shared_ptr<EventSink>> targets;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_subscriptions.find(name);
        if (it == m_subscriptions.end())
            return 0;
        std::erase_if(it->second, [](const Subscription& s) { return s.sink.expired(); });
        // A null raiser equals no live subscriber's key, so everyone gets the event. lock() can
        // still fail here, as a sink may die just after the sweep above.
        for (const Subscription& s : it->second)
            if (s.key != raiser || s.ownEvents)
                if (std::shared_ptr<EventSink> sink = s.sink.lock())
                    targets.push_back(std::move(sink));
    }
    // Posting takes each session's own lock; none is taken while the broker's is held.
    const std::string bytes = payload(name, params);
    int queued = 0;
    // A sink that refuses is not counted: three targets with one already ended give 2.
    for (const std::shared_ptr<EventSink>& sink : targets)
        queued += sink->post(bytes) ? 1 : 0;
    return queued;
}

std::string EventBroker::payload(const std::string& name, const std::string& params)
{
    // Encoded list elements simply concatenate into a longer list, so no outer header is needed.
    return mvalue::stringElement(name) + mvalue::stringElement(params);
}

} // namespace oskra::server
