// Server events and callbacks end to end against a real oskrad: one session subscribes,
// another raises the event (RaiseEvent^%srv) and the first receives it through
// OnServerEvent while idle; unsubscribing stops them; an event raised while the
// subscriber is busy waits for the end of its reply; a callback from M ($$Callback^%srv)
// reaches OnCallback and its answer comes back into M; a subscriber that never reads
// costs the server only its capped queue, counted as dropped events.
#include "connection/Oskconnect.h"
#include "tests/support/OskradSuite.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <thread>

using namespace oskra::connection;

namespace {

struct Event
{
    std::string name, params;
    bool operator==(const Event&) const = default;
};

class ServerEventsLive : public oskra::testing::OskradSuite
{
protected:
    void SetUp() override
    {
        if (!oskra::testing::OskradProcess::available())
            GTEST_SKIP() << "no oskrad in this build";
    }

    std::unique_ptr<TOskConnect> connectClient(std::vector<Event>* events = nullptr)
    {
        auto c = std::make_unique<TOskConnect>();
        c->SetHost("127.0.0.1");
        c->SetServerPort(s_server->port());
        c->SetActive(true);
        EXPECT_TRUE(c->GetActive());
        if (events)
            c->OnServerEvent = [events](TOskConnect*, const std::string& name,
                                        const std::string& params) {
                events->push_back({name, params});
            };
        return c;
    }

    // What a GUI event loop does while the connection is idle: hand what arrives to
    // SocketReadHandler until count events were seen or nothing came for a while.
    static void receive(TOskConnect& c, const std::vector<Event>& events, std::size_t count,
                        int quietMs = 5000)
    {
        while (events.size() < count) {
            if (!c.IdleDataPending()) {
                pollfd p{c.SocketDescriptor(), POLLIN, 0};
                if (p.fd < 0 || ::poll(&p, 1, quietMs) <= 0)
                    return;
            }
            c.SocketReadHandler();
        }
    }

    // The value of the performance counter named name.
    static std::uint64_t counter(TOskConnect& c, const std::string& name)
    {
        const int count = std::stoi(c.Read("$v(\"perf\",1)"));
        for (int i = 1; i <= count; ++i)
            if (c.Read("$v(\"perf\",3," + std::to_string(i) + ")") == name)
                return std::stoull(c.Read("$v(\"perf\",2," + std::to_string(i) + ")"));
        ADD_FAILURE() << "no counter " << name;
        return 0;
    }
};

} // namespace

TEST_F(ServerEventsLive, SubscriberReceivesWhatAnotherSessionRaises)
{
    std::vector<Event> events;
    auto subscriber = connectClient(&events);
    auto raiser = connectClient();
    subscriber->SubscribeEvent("price", false);
    subscriber->SubscribeEvent("stock", false);
    EXPECT_EQ(raiser->Read("$$RaiseEvent^%srv(\"price\",\"ACME:12.5\")"), "1");
    raiser->Execute("d RaiseEvent^%srv(\"stock\",$c(0,1,2))");
    raiser->Execute("d RaiseEvent^%srv(\"unrelated\",1)");
    receive(*subscriber, events, 2);
    EXPECT_EQ(events, (std::vector<Event>{{"price", "ACME:12.5"}, {"stock", {"\0\1\2", 3}}}));

    // Unsubscribed: no more of those; the other subscription still works.
    subscriber->UnsubscribeEvent("price");
    EXPECT_EQ(raiser->Read("$$RaiseEvent^%srv(\"price\",\"13\")"), "0");
    EXPECT_EQ(raiser->Read("$$RaiseEvent^%srv(\"stock\",\"last\")"), "1");
    receive(*subscriber, events, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.back(), (Event{"stock", "last"}));
}

TEST_F(ServerEventsLive, NameWithDoubleQuotesIsSubscribedAsItStands)
{
    std::vector<Event> events;
    auto subscriber = connectClient(&events);
    auto raiser = connectClient();
    raiser->Execute("s ^kept=1");
    // Spliced unchanged, this name would end the literal and kill ^kept.
    const std::string name = "q\") k ^kept d SubsMsgs(\"q";
    subscriber->SubscribeEvent(name, false);
    EXPECT_EQ(raiser->Read("$g(^kept)"), "1");
    raiser->Execute("d RaiseEvent^%srv(\"q\"\") k ^kept d SubsMsgs(\"\"q\",\"p\")");
    receive(*subscriber, events, 1);
    EXPECT_EQ(events, (std::vector<Event>{{name, "p"}}));
}

TEST_F(ServerEventsLive, OwnEventsComeBackOnlyWithTheFlag)
{
    std::vector<Event> events;
    auto session = connectClient(&events);
    session->SubscribeEvent("mine", false);
    EXPECT_EQ(session->Read("$$RaiseEvent^%srv(\"mine\",1)"), "0");
    session->SubscribeEvent("mine", true);
    EXPECT_EQ(session->Read("$$RaiseEvent^%srv(\"mine\",2)"), "1");
    receive(*session, events, 1);
    EXPECT_EQ(events, (std::vector<Event>{{"mine", "2"}}));
}

TEST_F(ServerEventsLive, EventForABusySessionWaitsForTheEndOfItsReply)
{
    std::vector<Event> events;
    auto subscriber = connectClient(&events);
    auto raiser = connectClient();
    subscriber->SubscribeEvent("ev", false);
    raiser->Execute("k ^busy,^go");
    // The subscriber's request runs until the raiser has raised the event.
    std::string reply = "not run";
    std::thread busy([&] { reply = subscriber->Execute("s ^busy=1 f  q:$g(^go)  h 0.05"); });
    raiser->Execute("f  q:$g(^busy)  h 0.05");
    EXPECT_EQ(raiser->Read("$$RaiseEvent^%srv(\"ev\",\"while busy\")"), "1");
    raiser->Execute("s ^go=1");
    busy.join();
    EXPECT_EQ(reply, "") << "the reply is the request's own, not the event";
    EXPECT_TRUE(events.empty());
    receive(*subscriber, events, 1);
    EXPECT_EQ(events, (std::vector<Event>{{"ev", "while busy"}}));
}

TEST_F(ServerEventsLive, CallbackFromMReachesTheClientAndItsAnswerComesBack)
{
    auto c = connectClient();
    std::vector<std::string> asked;
    c->OnCallback = [&](TOskConnect*, const std::string& command, std::string& answer) {
        asked.push_back(command);
        answer = "answer to " + command;
    };
    c->Execute("s a=$$Callback^%srv(\"first\"),b=$$Callback^%srv(\"sec\"\"ond\")");
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "sec\"ond"}));
    EXPECT_EQ(c->Read("a_\"|\"_b"), "answer to first|answer to sec\"ond");
    // Without a handler the answer is empty.
    c->OnCallback = nullptr;
    EXPECT_EQ(c->Read("\"[\"_$$Callback^%srv(\"q\")_\"]\""), "[]");
}

TEST_F(ServerEventsLive, SubscriberThatNeverReadsIsCappedAndTheDropsCounted)
{
    std::vector<Event> events;
    auto sleeper = connectClient(&events);
    auto raiser = connectClient();
    sleeper->SubscribeEvent("flood", false);
    const std::uint64_t droppedBefore = counter(*raiser, "Events dropped");
    // 2000 events of 30000 bytes: far more than the socket buffers and the queue hold.
    const int raised = 2000;
    raiser->Execute("s f=$j(\"\",30000) f i=1:1:" + std::to_string(raised) +
                    " d RaiseEvent^%srv(\"flood\",i_f)");
    const std::uint64_t dropped = counter(*raiser, "Events dropped") - droppedBefore;
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(raiser->Read("1+1"), "2") << "the server goes on serving";

    // Reading at last, the sleeper gets what was kept, ending with the newest event.
    receive(*sleeper, events, raised - static_cast<std::size_t>(dropped), 10000);
    ASSERT_EQ(events.size() + dropped, static_cast<std::size_t>(raised));
    EXPECT_EQ(events.back().params.substr(0, 4), std::to_string(raised));
    EXPECT_EQ(sleeper->Read("1+2"), "3") << "and the sleeper's session works";
}
