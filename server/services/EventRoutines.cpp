// Server events and callbacks, for M code of any session:
//
//   d SubsMsgs(name,on,flag,cb)   on 1: this session subscribes to the event name; on 0: it
//                                 unsubscribes. flag 1: it also receives the events its own
//                                 session raises (otherwise those are not sent back to it).
//                                 cb names the client's handler ("OnMsgCallBack") and is
//                                 not used by the server.
//   d RaiseEvent^%srv(name,params)
//   $$RaiseEvent^%srv(name,params) raises the event: every subscribed session receives an
//                                 "<ONMSGCALLBACK>" frame holding $LB(name,params) once it is
//                                 idle (never inside a reply). The extrinsic answers the
//                                 number of sessions it was queued for.
//   $$Callback^%srv(command)      sends command to this session's own client as a
//                                 "<CALLBACK>" frame within the running request and
//                                 answers the client's answer (its OnCallback handler).
//
// Registered under %srv, so a client's command line calls them by label alone too.
#include "protocol/Protocol.h"
#include "server/engine/Engine.h"
#include "server/services/EventBroker.h"
#include "server/services/ServiceChannel.h"
#include "server/services/Services.h"

#include <cstdlib>

namespace oskra::server {

namespace {

// Header, NUL and payload of an event frame must fit the client's receive buffer; the
// header ("<ONMSGCALLBACK>0:" and the length) stays well within this margin.
constexpr std::size_t MaxEventPayload = protocol::FrameSize - 64;

std::string argument(const std::vector<NativeArg>& args, std::size_t i)
{
    return i < args.size() && args[i].present ? args[i].value : std::string();
}

// An M truth value: the number the text starts with is not 0.
bool truth(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr) != 0.0;
}

ServiceChannel* channelOf(Job& job)
{
    return static_cast<ServiceChannel*>(job.userData());
}

} // namespace

void registerEventRoutines(Engine& engine)
{
    auto broker = std::make_shared<EventBroker>();

    engine.registerNative(
        "%srv", "SubsMsgs",
        [broker](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
            const std::string name = argument(args, 0);
            ServiceChannel* channel = channelOf(job);
            std::shared_ptr<EventSink> sink = channel ? channel->eventSink() : nullptr;
            if (!sink)
                throw MError("NOTOPEN", "SubsMsgs^%srv", "no client takes events");
            if (truth(argument(args, 1)))
                broker->subscribe(name, sink, truth(argument(args, 2)));
            else
                broker->unsubscribe(name, sink.get());
            return std::nullopt;
        });

    engine.registerNative(
        "%srv", "RaiseEvent",
        [broker](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
            const std::string name = argument(args, 0);
            const std::string params = argument(args, 1);
            if (EventBroker::payload(name, params).size() > MaxEventPayload)
                throw MError("MAXSTRING", "RaiseEvent^%srv", name);
            ServiceChannel* channel = channelOf(job);
            std::shared_ptr<EventSink> own = channel ? channel->eventSink() : nullptr;
            return std::to_string(broker->raise(name, params, own.get()));
        });

    engine.registerNative("%srv", "Callback",
                          [](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
                              const std::string command = argument(args, 0);
                              if (command.size() > MaxEventPayload)
                                  throw MError("MAXSTRING", "Callback^%srv");
                              ServiceChannel* channel = channelOf(job);
                              std::optional<std::string> answer =
                                  channel ? channel->callback(command) : std::nullopt;
                              if (!answer)
                                  throw MError("NOTOPEN", "Callback^%srv", "no client to ask");
                              return answer;
                          });
}

} // namespace oskra::server
