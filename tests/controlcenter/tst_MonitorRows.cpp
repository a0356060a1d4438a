// The monitor pages' plain logic: rows from the server's replies, their CSV lines, the
// debugger's command line, the moving averages of the performance list and the rates of
// its chart.
#include "controlcenter/monitor/CounterRates.h"
#include "controlcenter/monitor/MonitorRows.h"
#include "controlcenter/monitor/PerfMonCounters.h"
#include "mvalue/MList.h"

#include <gtest/gtest.h>

using namespace oskra::controlcenter;
using oskra::mvalue::TMList;

TEST(MonitorRows, JobAndLockRowsFromReplies)
{
    const TMList list;
    const std::string info =
        list.lb({std::string("SAMPLES"), std::string("ROU"), std::string("|TCP|"),
                 std::string("^x"), std::string("127.0.0.1")});
    const JobRow job = jobRow("1004", info);
    EXPECT_EQ(job.process, "1004");
    EXPECT_EQ(job.database, "SAMPLES");
    EXPECT_EQ(job.routine, "ROU");
    EXPECT_EQ(job.device, "|TCP|");
    EXPECT_EQ(job.lastGlobal, "^x");
    const JobRow bare = jobRow("7", list.lb({std::string("USER")}));
    EXPECT_EQ(bare.database, "USER");
    EXPECT_EQ(bare.routine, "");
    EXPECT_EQ(bare.lastGlobal, "");

    struct Case
    {
        std::string info, job, count;
    };
    const Case cases[] = {
        {"1004:2", "1004", "2"}, {"1004", "1004", ""}, {"", "", ""}, {"5:1:x", "5", "1"}};
    for (const Case& c : cases) {
        const LockRow row = lockRow("^a(1)", c.info);
        EXPECT_EQ(row.name, "^a(1)");
        EXPECT_EQ(row.job, c.job) << c.info;
        EXPECT_EQ(row.count, c.count) << c.info;
    }
}

TEST(MonitorRows, CsvLines)
{
    const std::vector<JobRow> jobs = {{"1001", "USER", "", "|TCP|", "^x(1)"}};
    EXPECT_EQ(jobsCsv(jobs, ';', true),
              (std::vector<std::string>{"Process;Database;Routine;Device;\"Last Global\"",
                                        "1001;USER;;|TCP|;^x(1)"}));
    EXPECT_EQ(jobsCsv(jobs, '\t', false), (std::vector<std::string>{"1001\tUSER\t\t|TCP|\t^x(1)"}));
    EXPECT_TRUE(jobsCsv({}, ';', false).empty());
    // a name holding the separator or a quote is quoted, inner quotes doubled
    const std::vector<LockRow> locks = {{"^a(\"x;y\")", "1001", "1"}, {"^b", "1002", "3"}};
    EXPECT_EQ(
        locksCsv(locks, ';', true),
        (std::vector<std::string>{"Name;Job;Count", "\"^a(\"\"x;y\"\")\";1001;1", "^b;1002;3"}));
}

TEST(MonitorRows, DebugJobArguments)
{
    struct Case
    {
        ServerOptions server;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"db.example", "10.0.0.5", 1972},
         {"-host", "db.example", "-port", "1972", "-database", "USER", "-debug", "1004"}},
        {{"", "10.0.0.5", 1973},
         {"-address", "10.0.0.5", "-port", "1973", "-database", "USER", "-debug", "1004"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debugJobArguments(c.server, "USER", "1004"), c.expected);
}

TEST(PerfMonCounters, MiddleIsTheMeanOfTheLastTwelve)
{
    PerfMonCounters counters;
    counters.addName("a");
    counters.addName("b");
    std::optional<PerfMonCounters::Update> last;
    for (int v = 1; v <= 13; ++v) {
        counters.beginValues();
        last = counters.acceptValue(std::to_string(v));
        counters.acceptValue("0");
        ASSERT_TRUE(last);
        if (v == 2) {
            EXPECT_EQ(last->middle, 1); // (1 + 2) / 2, truncated
        }
    }
    EXPECT_EQ(last->row, 0U);
    EXPECT_EQ(last->current, "13");
    EXPECT_EQ(last->middle, 7); // 2..13: 90 / 12, truncated
    EXPECT_EQ(counters.history(0).size(), PerfMonCounters::HistoryLength);
    EXPECT_EQ(counters.history(0).front(), 2);

    // a value beyond the known counters is ignored; text is read by its leading number
    counters.beginValues();
    counters.acceptValue(" 12abc");
    EXPECT_EQ(counters.history(0).back(), 12);
    EXPECT_TRUE(counters.acceptValue("5"));
    EXPECT_FALSE(counters.acceptValue("6"));
    // values past the range of int stay exact
    counters.beginValues();
    EXPECT_EQ(counters.acceptValue("9000000000")->current, "9000000000");
    EXPECT_EQ(counters.history(0).back(), 9000000000LL);

    // shown again: the averages start from the next value
    counters.clearHistories();
    counters.beginValues();
    EXPECT_EQ(counters.acceptValue("40")->middle, 40);
}

TEST(CounterRates, GrowthPerSecondOverTheWindow)
{
    CounterRates rates(10'000);
    EXPECT_TRUE(rates.rates(0).empty());
    rates.addSamples(0, {100, 5});
    EXPECT_TRUE(rates.rates(0).empty());
    rates.addSamples(1000, {150, 5});
    rates.addSamples(3000, {250, 4}); // the second counter went down: no point for it
    rates.addSamples(3000, {999, 9}); // the same moment again says nothing
    const auto first = rates.rates(0);
    ASSERT_EQ(first.size(), 2U);
    EXPECT_DOUBLE_EQ(first[0].secondsAgo, -2.0);
    EXPECT_DOUBLE_EQ(first[0].perSecond, 50.0);
    EXPECT_DOUBLE_EQ(first[1].secondsAgo, 0.0);
    EXPECT_DOUBLE_EQ(first[1].perSecond, 50.0);
    EXPECT_EQ(rates.rates(1).size(), 1U);
    EXPECT_TRUE(rates.rates(7).empty());
    // samples that fell out of the window are dropped
    rates.addSamples(20'000, {1950, 4});
    const auto later = rates.rates(0);
    ASSERT_EQ(later.size(), 1U);
    EXPECT_DOUBLE_EQ(later[0].perSecond, 100.0);
}
