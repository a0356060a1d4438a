// The engine's performance counters: each kind of M work moves its own counter by what
// it did, counts of a job that ended stay in the total, and counters kept outside the
// engine are read through their source. Also the end-of-file trap of device reads.
#include "EngineFixture.h"

#include <map>

using namespace oskra::server;
using oskra::server::test::EngineTest;

namespace {

// Tests compare readings taken before and after some work, so whatever the set-up already added to
// the engine's totals does not matter.
class PerfCounters : public EngineTest
{
protected:
    std::map<PerfCounter, std::uint64_t> snapshot()
    {
        std::map<PerfCounter, std::uint64_t> values;
        // Relies on the enumerators running from 0 to perfCounterCount - 1 without gaps.
        for (std::size_t i = 0; i < perfCounterCount; ++i)
            values[static_cast<PerfCounter>(i)] = engine.counterValue(static_cast<PerfCounter>(i));
        return values;
    }
};

} // namespace

TEST_F(PerfCounters, EachKindOfWorkMovesItsCounter)
{
    // Done before the first snapshot, so these SETs count in no case. The cases then run in order
    // on one job and share ^g: the KILL of ^g(3) removes what the first case set.
    job->execute("s ^g(1)=1,^g(2)=2");
    storeRoutine("PC", {"PC ; two lines", " q"});
    struct Case
    {
        const char* line;
        std::map<PerfCounter, std::uint64_t> growth; // counters not named stay put
    };
    const Case cases[] = {
        {"s ^g(3)=3", {{PerfCounter::GlobalWrites, 1}}},
        {"s x=$i(^g(4))", {{PerfCounter::GlobalWrites, 1}}},
        {"s x=$g(^g(1))_^g(2)", {{PerfCounter::GlobalReads, 2}}},
        {"s x=$d(^g)", {{PerfCounter::GlobalReads, 1}}},
        {"k ^g(3)", {{PerfCounter::GlobalKills, 1}}},
        {"s x=$o(^g(\"\")),x=$q(^g(1))", {{PerfCounter::OrderSteps, 2}}},
        {"l +^g(1),-^g(1)", {{PerfCounter::LockRequests, 2}}}, // a release is a request too
        {"l ^a,^b l", {{PerfCounter::LockRequests, 2}}},
        {"d ^PC", {{PerfCounter::RoutineCalls, 1}, {PerfCounter::LinesExecuted, 2}}},
        {"s x=1,y=x+1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto before = snapshot();
        job->execute(c.line);
        const auto after = snapshot();
        // Walks the whole snapshot, not just the counters a case names, so a line that also moves
        // another counter fails. For "l ^a,^b l" the growth must be exactly 2: the closing LOCK
        // without arguments adds nothing.
        for (const auto& [counter, value] : before) {
            const auto it = c.growth.find(counter);
            EXPECT_EQ(after.at(counter) - value, it == c.growth.end() ? 0U : it->second)
                << perfCounterName(counter);
        }
    }
}

TEST_F(PerfCounters, AnEndedJobsCountsStayInTheTotal)
{
    auto other = engine.createJob({});
    other->execute("f i=1:1:10 s ^h(i)=i");
    // Read while the other job still lives, so the total must include running jobs. The equality
    // after the reset shows that its counts are neither lost nor added twice.
    const std::uint64_t withOther = engine.counterValue(PerfCounter::GlobalWrites);
    EXPECT_GE(withOther, 10U);
    other.reset();
    EXPECT_EQ(engine.counterValue(PerfCounter::GlobalWrites), withOther);
    job->execute("s ^h(11)=11");
    EXPECT_EQ(engine.counterValue(PerfCounter::GlobalWrites), withOther + 1);
}

TEST_F(PerfCounters, OutsideCountersComeFromTheirSource)
{
    EXPECT_EQ(engine.counterValue(PerfCounter::BytesIn), 0U);
    std::uint64_t received = 41;
    // The source is called at each reading, so 41 becomes 100 without registering again. It holds
    // a reference to received, so this counter may be read only while that variable lives.
    engine.setCounterSource(PerfCounter::BytesIn, [&received] { return received; });
    EXPECT_EQ(engine.counterValue(PerfCounter::BytesIn), 41U);
    received = 100;
    EXPECT_EQ(engine.counterValue(PerfCounter::BytesIn), 100U);
}

TEST_F(PerfCounters, EveryCounterHasAName)
{
    for (std::size_t i = 0; i < perfCounterCount; ++i)
        EXPECT_FALSE(perfCounterName(static_cast<PerfCounter>(i)).empty()) << i;
}

namespace {

class OneLineDevice : public MDevice
{
public:
    void write(std::string_view) override {}
    std::optional<std::string> readLine() override
    {
        if (m_done)
            return std::nullopt;
        m_done = true;
        return "only";
    }

private:
    bool m_done = false;
};

} // namespace

TEST_F(PerfCounters, ReadPastTheEndRaisesOnlyWithTheTrapOn)
{
    engine.registerDeviceType(
        "|ONE|", [](Job&, const std::string&, const std::vector<std::string>&) {
            return std::unique_ptr<MDevice>(std::make_unique<OneLineDevice>());
        });
    EXPECT_FALSE(job->endOfFileTrap());
    // x takes the one line and y meets the end. With the trap off the line runs on, and $ZEOF is
    // saved in e before the CLOSE.
    job->execute("o \"|ONE|a\" u \"|ONE|a\" r x,y s e=$zeof c \"|ONE|a\"");
    EXPECT_EQ(job->getLocal("x"), "only");
    EXPECT_EQ(job->getLocal("e"), "1");
    job->setEndOfFileTrap(true);
    // The second name opens a fresh device with its line unread, so it is the READ of y that
    // raises.
    EXPECT_EQ(errorOf("o \"|ONE|b\" u \"|ONE|b\" r x,y"), "<ENDOFFILE> *|ONE|b");
}
