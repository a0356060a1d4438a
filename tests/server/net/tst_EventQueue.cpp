// The per-session queue of server events: order, the cap that drops the oldest and
// counts it, the wake descriptor, and a closed queue that takes nothing more.
#include "server/net/EventQueue.h"
#include "server/net/NetCounters.h"
#include "server/net/Socket.h"

#include <gtest/gtest.h>

using namespace oskra::server;

TEST(EventQueue, FullQueueDropsTheOldestAndCountsIt)
{
    EventQueue queue(2);
    const std::uint64_t before = netCounters().eventsDropped.load();
    EXPECT_FALSE(waitReadable(queue.wakeDescriptor(), 0));
    for (const char* e : {"a", "b", "c", "d"})
        EXPECT_TRUE(queue.push(e));
    EXPECT_TRUE(waitReadable(queue.wakeDescriptor(), 0)) << "events wait";
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.dropped(), 2u);
    EXPECT_EQ(netCounters().eventsDropped.load() - before, 2u);
    EXPECT_EQ(queue.pop(), "c");
    EXPECT_EQ(queue.pop(), "d");
    EXPECT_EQ(queue.pop(), std::nullopt);
    queue.clearWake();
    EXPECT_FALSE(waitReadable(queue.wakeDescriptor(), 0));
}

TEST(EventQueue, ClosedQueueRefusesAndForgets)
{
    EventQueue queue;
    EXPECT_EQ(queue.capacity(), EventQueue::DefaultCapacity);
    queue.push("waiting");
    queue.close();
    EXPECT_FALSE(queue.push("late"));
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_EQ(queue.dropped(), 0u) << "what a closed session forgets is not a drop";
}
