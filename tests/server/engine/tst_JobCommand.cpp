// The JOB command: a new job on its own thread with the actual parameters by value, in the
// starter's namespace, listed in ^$J while it runs, its number in $ZCHILD, $TEST after a
// time-out, its output dropped; an M error that ends it reaches the engine's error sink;
// it can be ended through ^$J, and destroying the engine halts and joins every such job.
#include "EngineFixture.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace oskra::server::test {

namespace {

const std::vector<std::string> jobRoutine = {
    "JT ; routines run by JOB",
    "run(a,b,c) s ^jt(\"a\")=a,^jt(\"b\")=$g(b,\"none\"),^jt(\"c\")=$g(c,\"none\")",
    " s ^jt(\"pid\")=$j,^jt(\"io\")=$io,^jt(\"ns\")=$znspace w \"dropped\",!",
    " s ^jt(\"done\")=1 q",
    "wait s ^jt(\"waiting\")=$j f  q:$d(^jt(\"go\"))  h .02",
    " s ^jt(\"done\")=1 q",
    "err s ^jt(\"started\")=1 w nosuch q",
    "spin f  s ^jt(\"spin\")=$g(^jt(\"spin\"))+1",
    "locked l +^jt(\"lock\") h 600",
};

// Waits until the condition holds or ten seconds have passed.
template <typename Condition> bool waitFor(Condition condition)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class JobCommand : public EngineTest
{
protected:
    JobCommand()
    {
        storeRoutine("JT", jobRoutine);
        engine.setErrorSink([this](int pid, const MError& e) {
            std::lock_guard lock(mutex);
            errors.push_back(std::to_string(pid) + " " + e.text());
        });
    }

    bool globalSet(const std::string& reference)
    {
        return waitFor([&] { return value("$d(" + reference + ")") != "0"; });
    }

    std::vector<std::string> loggedErrors()
    {
        std::lock_guard lock(mutex);
        return errors;
    }

    std::mutex mutex;
    std::vector<std::string> errors;
};

} // namespace

TEST_F(JobCommand, RunsTheEntryWithItsParametersByValue)
{
    EXPECT_EQ(run("s x=\"a\"\"q\",y=2 j run^JT(x,y+1):(nosuch=1):5 w $t"), "1");
    ASSERT_TRUE(globalSet("^jt(\"done\")"));
    EXPECT_EQ(value("^jt(\"a\")_\"|\"_^jt(\"b\")_\"|\"_^jt(\"c\")"), "a\"q|3|none");
    EXPECT_EQ(value("^jt(\"pid\")"), value("$zchild"));
    EXPECT_NE(value("$zchild"), value("$j"));
    EXPECT_EQ(value("^jt(\"io\")_\"|\"_^jt(\"ns\")"), "|NULL||USER");
    EXPECT_TRUE(waitFor([&] { return engine.backgroundJobs() == 0; }));
    EXPECT_TRUE(loggedErrors().empty());
    // an omitted actual stays undefined in the new job
    job->execute("k ^jt j run^JT(1,,\"z\")");
    ASSERT_TRUE(globalSet("^jt(\"done\")"));
    EXPECT_EQ(value("^jt(\"b\")_^jt(\"c\")"), "nonez");
    EXPECT_TRUE(loggedErrors().empty());
}

TEST_F(JobCommand, RunsInTheStartersNamespace)
{
    job->execute("zn \"SAMPLES\"");
    storeRoutine("JT", jobRoutine);
    job->execute("j run^JT(1,2)");
    ASSERT_TRUE(globalSet("^jt(\"done\")"));
    EXPECT_EQ(value("^jt(\"ns\")"), "SAMPLES");
    EXPECT_EQ(value("$d(^|\"USER\"|jt)"), "0");
}

TEST_F(JobCommand, IsListedInTheJobTableWhileItRuns)
{
    job->execute("j wait^JT");
    ASSERT_TRUE(globalSet("^jt(\"waiting\")"));
    std::string child = value("$zchild");
    EXPECT_EQ(value("^jt(\"waiting\")"), child);
    EXPECT_EQ(value("$d(^$J(" + child + "))"), "1");
    EXPECT_EQ(value("$li(^$J(" + child + "),1)_\"|\"_$li(^$J(" + child + "),3)"), "USER||NULL|");
    job->execute("s ^jt(\"go\")=1");
    ASSERT_TRUE(globalSet("^jt(\"done\")"));
    EXPECT_TRUE(waitFor([&] { return value("$d(^$J(" + child + "))") == "0"; }));
}

TEST_F(JobCommand, AnErrorEndsTheJobAndIsReported)
{
    job->execute("j err^JT");
    std::string child = value("$zchild");
    ASSERT_TRUE(waitFor([&] { return !loggedErrors().empty(); }));
    EXPECT_EQ(loggedErrors(), std::vector<std::string>{child + " <UNDEFINED>err^JT *nosuch"});
    EXPECT_TRUE(waitFor([&] { return engine.backgroundJobs() == 0; }));
    EXPECT_EQ(value("$d(^$J(" + child + "))"), "0");
}

TEST_F(JobCommand, EndsThroughTheJobTable)
{
    job->execute("j spin^JT");
    ASSERT_TRUE(globalSet("^jt(\"spin\")"));
    job->execute("k ^$J($zchild)");
    EXPECT_TRUE(waitFor([&] { return engine.backgroundJobs() == 0; }));
    EXPECT_TRUE(loggedErrors().empty());
}

TEST_F(JobCommand, RefusesWhatItCannotStart)
{
    const char* cases[][2] = {
        {"j nosuch^NOSUCH", "<NOROUTINE>"},
        {"j nolabel^JT", "<NOLINE>"},
        {"s x=1 j run^JT(.x)", "<PARAMETER>"},
        // an indirect name cannot add commands to what the new job runs
        {"s l=\"run  s ^jt(1)=1\" j @l^JT", "<NOLINE>"},
        {"s r=\"JT(1) s ^jt(1)=1\" j run^@r", "<NOLINE>"},
        {"j", "<SYNTAX>"},
    };
    for (auto& c : cases)
        EXPECT_NE(errorOf(c[0]).find(c[1]), std::string::npos) << c[0] << ": " << errorOf(c[0]);
    EXPECT_EQ(engine.backgroundJobs(), 0u);
    EXPECT_EQ(value("$d(^jt)"), "0");
}

// Destroying an engine halts its running jobs (a busy loop, a HANG, a LOCK wait) and
// joins them; under the sanitizers nothing may leak or race.
TEST(JobCommandShutdown, DestroyingTheEngineStopsRunningJobs)
{
    MemoryGlobalStore store;
    auto engine = std::make_unique<Engine>(store);
    auto starter = engine->createJob(JobOptions{});
    starter->execute("s ^ROUTINE(\"JT\",0)=1");
    for (std::size_t i = 0; i < jobRoutine.size(); ++i)
        starter->setReference("^ROUTINE(\"JT\"," + std::to_string(i + 1) + ")", jobRoutine[i]);
    starter->execute("l +^jt(\"lock\") j spin^JT,wait^JT,locked^JT");
    ASSERT_TRUE(waitFor([&] { return starter->evaluate("$d(^jt(\"waiting\"))") == "1"; }));
    EXPECT_EQ(engine->backgroundJobs(), 3u);
    starter.reset();
    engine.reset();
    EXPECT_EQ(store.get("USER", "jt", {"done"}), std::nullopt);
}

} // namespace oskra::server::test
