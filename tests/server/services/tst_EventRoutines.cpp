// Server events and callbacks as M code calls them: the broker's subscriptions (on, off,
// own events, sessions that ended), SubsMsgs and RaiseEvent^%srv between two jobs of one
// engine whose channels stand in for sessions, and $$Callback^%srv through a channel.
#include "mvalue/ListCodec.h"
#include "server/engine/Engine.h"
#include "server/engine/MemoryGlobalStore.h"
#include "server/services/EventBroker.h"
#include "server/services/ServiceChannel.h"
#include "server/services/Services.h"

#include <gtest/gtest.h>

using namespace oskra::server;

namespace {

// Keeps the payloads it accepts, in order of arrival. Setting ended makes it refuse further ones,
// as the sink of a finished session would.
class RecordingSink : public EventSink
{
public:
    bool post(const std::string& payload) override
    {
        // A refused payload is not recorded, and the false result keeps it out of the count that
        // raise returns.
        if (ended)
            return false;
        payloads.push_back(payload);
        return true;
    }
    std::vector<std::string> payloads;
    bool ended = false;
};

// A session's side as the event routines see it.
class SessionChannel : public ServiceChannel
{
public:
    bool sendChunk(std::string_view) override { return true; }
    // The same sink comes back on each call, so its address can identify the session when it
    // raises an event or unsubscribes.
    std::shared_ptr<EventSink> eventSink() override { return sink; }
    // Answers at once with whatever the test put in answer beforehand. An empty optional means
    // that the question could not be put to the client.
    std::optional<std::string> callback(std::string_view command) override
    {
        asked.emplace_back(command);
        return answer;
    }
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::vector<std::string> asked;
    std::optional<std::string> answer;
};

// Builds the expected payload: two list elements back to back, the name and then the parameters,
// so either may hold any byte.
std::string event(const std::string& name, const std::string& params)
{
    return oskra::mvalue::stringElement(name) + oskra::mvalue::stringElement(params);
}

// Both jobs belong to one engine, so an event raised in one can reach the other. The jobs are
// declared last and so destroyed first, while the engine, store and channels they use still exist.
class EventRoutinesTest : public ::testing::Test
{
protected:
    EventRoutinesTest()
    {
        registerEventRoutines(m_engine);
        // Lets the tests write "d SubsMsgs(...)" on a command line without naming the routine.
        m_engine.setCommandLineRoutine("%srv");
        m_a = jobFor(&m_channelA);
        m_b = jobFor(&m_channelB);
    }

    // The channel is handed over as a raw pointer, so it must outlive the job. Null makes a job
    // that has no client.
    std::unique_ptr<Job> jobFor(ServiceChannel* channel)
    {
        JobOptions options;
        options.userData = channel;
        return m_engine.createJob(options);
    }

    MemoryGlobalStore m_store;
    Engine m_engine{m_store};
    SessionChannel m_channelA, m_channelB;
    std::unique_ptr<Job> m_a, m_b;
};

} // namespace

TEST(EventBroker, SubscribersGetTheEventsTheySubscribedTo)
{
    EventBroker broker;
    auto one = std::make_shared<RecordingSink>();
    auto two = std::make_shared<RecordingSink>();
    broker.subscribe("price", one, false);
    broker.subscribe("price", two, false);
    broker.subscribe("stock", two, false);
    broker.subscribe("price", one, false); // twice: still one subscription

    // The result counts the sinks that took the event: 2 here, not 3, although "one" subscribed
    // twice.
    EXPECT_EQ(broker.raise("price", "12", nullptr), 2);
    EXPECT_EQ(broker.raise("stock", "", nullptr), 1);
    EXPECT_EQ(broker.raise("other", "x", nullptr), 0);
    EXPECT_EQ(one->payloads, std::vector<std::string>{event("price", "12")});
    EXPECT_EQ(two->payloads, (std::vector<std::string>{event("price", "12"), event("stock", "")}));

    // Only this sink's subscription to this name goes; "two" still gets "13".
    broker.unsubscribe("price", one.get());
    EXPECT_EQ(broker.raise("price", "13", nullptr), 1);
    EXPECT_EQ(one->payloads.size(), 1u);
}

TEST(EventBroker, OwnEventsOnlyWhenAskedAndEndedSessionsDropOut)
{
    EventBroker broker;
    auto self = std::make_shared<RecordingSink>();
    auto echo = std::make_shared<RecordingSink>();
    broker.subscribe("e", self, false);
    broker.subscribe("e", echo, true);
    // The last argument is the raiser. "self" subscribed with false and is passed over, so only
    // "echo" counts.
    EXPECT_EQ(broker.raise("e", "1", self.get()), 1);
    // Now "echo" raises and its flag is true, so both sinks get the event.
    EXPECT_EQ(broker.raise("e", "2", echo.get()), 2);
    EXPECT_EQ(self->payloads, std::vector<std::string>{event("e", "2")});
    EXPECT_EQ(echo->payloads.size(), 2u);

    // Subscribing again changes the flag.
    broker.subscribe("e", self, true);
    EXPECT_EQ(broker.raise("e", "3", self.get()), 2);

    echo->ended = true; // a session that ended refuses; one that is gone is skipped
    // This drops the test's own reference. The 0 below holds only if the broker does not keep a
    // subscriber alive.
    self.reset();
    EXPECT_EQ(broker.raise("e", "4", nullptr), 0);
}

TEST_F(EventRoutinesTest, SubsMsgsAndRaiseEventBetweenTwoJobs)
{
    // The second argument switches the subscription on (1) or off (0); the third asks for the
    // job's own events too.
    m_a->execute("d SubsMsgs(\"ev\",1,0,\"OnMsgCallBack\")");
    EXPECT_EQ(m_b->evaluate("$$RaiseEvent^%srv(\"ev\",\"a:b\")"), "1");
    m_b->execute("d RaiseEvent^%srv(\"ev\",$c(0,1)) d RaiseEvent^%srv(\"other\",1)");
    EXPECT_EQ(m_channelA.sink->payloads,
              (std::vector<std::string>{event("ev", "a:b"), event("ev", std::string("\0\1", 2))}));
    // The raiser's own subscription without the flag gets nothing back.
    EXPECT_EQ(m_a->evaluate("$$RaiseEvent^%srv(\"ev\",\"mine\")"), "0");
    m_a->execute("d SubsMsgs(\"ev\",1,1,\"OnMsgCallBack\")");
    EXPECT_EQ(m_a->evaluate("$$RaiseEvent^%srv(\"ev\",\"mine\")"), "1");

    m_a->execute("d SubsMsgs(\"ev\",0,0,\"OnMsgCallBack\")");
    EXPECT_EQ(m_b->evaluate("$$RaiseEvent^%srv(\"ev\",\"late\")"), "0");
    // The three are "a:b", the two control bytes and the second "mine"; the first "mine" and
    // "late" never arrived.
    EXPECT_EQ(m_channelA.sink->payloads.size(), 3u);
    EXPECT_TRUE(m_channelB.sink->payloads.empty());
}

TEST_F(EventRoutinesTest, EventsAndCallbacksNeedAClient)
{
    auto background = jobFor(nullptr); // a JOBbed job: nobody to tell
    try {
        background->execute("d SubsMsgs^%srv(\"ev\",1,0,\"OnMsgCallBack\")");
        ADD_FAILURE() << "subscribed without a client";
    } catch (const MError& e) {
        EXPECT_EQ(e.code(), "NOTOPEN");
    }
    EXPECT_EQ(background->evaluate("$$RaiseEvent^%srv(\"ev\",1)"), "0") << "raising is fine";
    EXPECT_THROW(background->evaluate("$$Callback^%srv(\"q\")"), MError);
    // An event must fit one frame of the client's receive buffer.
    try {
        // $j pads the empty string to 40000 characters. Nobody has subscribed in this test, so the
        // size is checked even when there is no receiver.
        m_a->evaluate("$$RaiseEvent^%srv(\"ev\",$j(\"\",40000))");
        ADD_FAILURE() << "an oversized event was raised";
    } catch (const MError& e) {
        EXPECT_EQ(e.code(), "MAXSTRING");
    }
}

TEST_F(EventRoutinesTest, CallbackAnswersWhatTheClientAnswered)
{
    m_channelA.answer = "yes";
    m_a->execute("s r=$$Callback^%srv(\"continue?\")");
    EXPECT_EQ(m_a->evaluate("r"), "yes");
    // The question reaches the channel once and unchanged.
    EXPECT_EQ(m_channelA.asked, std::vector<std::string>{"continue?"});
    m_channelA.answer.reset(); // the request could not ask
    EXPECT_THROW(m_a->execute("s r=$$Callback^%srv(\"again?\")"), MError);
}
