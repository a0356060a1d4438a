// Several jobs on one engine: the lock table (conflicts between ancestors and
// descendants, incremental counts, time-outs, waiting, release at the end of a job, ^$L
// and KILL of ^$L), the job table (^$J, $JOB, KILL of ^$J ending another job), and the
// directory variables ^$G and ^$R.
#include "EngineFixture.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace oskra::server::test {

namespace {

class Jobs : public EngineTest
{
protected:
    std::unique_ptr<Job> other = engine.createJob(JobOptions{});

    std::string pid(const Job& j) { return std::to_string(j.pid()); }
};

} // namespace

TEST_F(Jobs, LocksConflictAlongTheTree)
{
    job->execute("l +^a(1)");
    const char* cases[][2] = {
        {"l +^a(1):0", "0"},   {"l +^a(2):0", "1"}, {"l +^a:0", "0"},
        {"l +^a(1,5):0", "0"}, {"l +a(1):0", "1"},  {"l +(^b,^a(1)):0", "0"},
    };
    for (auto& c : cases) {
        other->execute(c[0]);
        EXPECT_EQ(other->evaluate("$t"), c[1]) << c[0];
    }
    // all or nothing: ^b was not taken by the failed group
    EXPECT_EQ(value("$d(^$L(\"^b\"))"), "0");
}

TEST_F(Jobs, LockCountsAndTheLockTableView)
{
    job->execute("l +^a(1,\"x\") l +^a(1,\"x\") l +b");
    std::string me = pid(*job);
    EXPECT_EQ(run("s n=\"\" f  s n=$o(^$L(n)) q:n=\"\"  w n,\"=\",^$L(n),\";\""),
              "^a(1,\"x\")=" + me + ":2;b=" + me + ":1;");
    job->execute("l -^a(1,\"x\")");
    EXPECT_EQ(value("$g(^$L(\"^a(1,\"\"x\"\")\"))"), me + ":1");
    job->execute("l ^c"); // a plain LOCK first releases every lock of the job
    EXPECT_EQ(run("s n=\"\" f  s n=$o(^$L(n)) q:n=\"\"  w n,\";\""), "^c;");
    // another job releases it through ^$L, as the lock list does
    other->setLocal("n", "^c");
    other->execute("k ^$L(n)");
    EXPECT_EQ(value("$o(^$L(\"\"))"), "");
    job->execute("l");
}

TEST_F(Jobs, LockWaitsUntilReleasedAndTimeOutsSetTest)
{
    job->execute("l +^w");
    auto start = std::chrono::steady_clock::now();
    other->execute("l +^w:.2");
    EXPECT_EQ(other->evaluate("$t"), "0");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));

    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        job->execute("l -^w");
    });
    other->execute("l +^w:10");
    releaser.join();
    EXPECT_EQ(other->evaluate("$t"), "1");
}

TEST_F(Jobs, LocksGoWithTheirJob)
{
    other->execute("l +^gone");
    other.reset();
    job->execute("l +^gone:0");
    EXPECT_EQ(value("$t"), "1");
}

TEST_F(Jobs, HaltRequestEndsAWaitForALock)
{
    job->execute("l +^held");
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other->requestHalt();
    });
    EXPECT_THROW(other->execute("l +^held"), JobHalted);
    stopper.join();
}

TEST_F(Jobs, JobTableShowsEveryJob)
{
    EXPECT_NE(value("$j"), other->evaluate("$j"));
    std::string first = value("$o(^$J(\"\"))");
    EXPECT_EQ(first, pid(*job));
    EXPECT_EQ(value("$o(^$J(" + first + "))"), pid(*other));
    EXPECT_EQ(value("$o(^$J(" + pid(*other) + "))"), "");
    other->execute("zn \"SAMPLES\" s x=$d(^last)");
    std::string info = "$G(^$J(\"" + pid(*other) + "\"))";
    EXPECT_EQ(value("$li(" + info + ",1)"), "SAMPLES");
    EXPECT_EQ(value("$li(" + info + ",3)"), "|TCP|");
    EXPECT_EQ(value("$li(" + info + ",4)"), "^last");
    EXPECT_EQ(value("$li(" + info + ",5)"), ""); // no client address reported yet
    other->setClientAddress("192.0.2.7");
    EXPECT_EQ(value("$li(" + info + ",5)"), "192.0.2.7");
    EXPECT_EQ(value("$ll(" + info + ")"), "5");
}

TEST_F(Jobs, KillOfAJobEndsItTellsItsSessionAndReturnsWhenItHasGone)
{
    // The session, told of the kill, ends its job on a thread of its own, as a server's
    // session thread does when its socket closes.
    std::unique_ptr<Job> victim;
    std::thread session;
    std::atomic<int> killed{0};
    std::atomic<bool> halted{false};
    JobOptions options;
    options.onKill = [&] {
        ++killed;
        session = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            try {
                victim->execute("w 1");
            } catch (const JobHalted&) {
                halted = true;
            }
            victim.reset();
        });
    };
    victim = engine.createJob(options);
    const std::string victimPid = pid(*victim);
    job->execute("k ^$J(\"" + victimPid + "\")");
    // Answered only when the job has left ^$J.
    EXPECT_EQ(value("$d(^$J(\"" + victimPid + "\"))"), "0");
    session.join();
    EXPECT_EQ(killed, 1);
    EXPECT_TRUE(halted);
}

TEST_F(Jobs, GlobalDirectoryListsNamesWithTheirCaret)
{
    job->execute("s ^b=1,^a(1)=1,^%z=1,^mtemp5=1");
    EXPECT_EQ(run("s n=\"\" f  s n=$o(^$G(n)) q:n=\"\"  w n,\";\""), "^%z;^a;^b;^mtemp5;");
    EXPECT_EQ(value("$o(^$g(\"^a\"))"), "^b");
    // Subscripts that are not "^name" collate before or after every entry.
    const char* edges[][2] = {{"$o(^$G(\"A\"))", "^%z"}, {"$o(^$G(1))", "^%z"},
                              {"$o(^$G(\"A\"),-1)", ""}, {"$o(^$G(\"z\"),-1)", "^mtemp5"},
                              {"$o(^$G(\"z\"))", ""},    {"$o(^$G(\"^\"),-1)", ""},
                              {"$o(^$G(\"^\"))", "^%z"}, {"$o(^$G(\"^c\"),-1)", "^b"}};
    for (const auto& [expression, expected] : edges)
        EXPECT_EQ(value(expression), expected) << expression;
    EXPECT_EQ(value("$d(^$G(\"^a\"))"), "1");
    EXPECT_EQ(value("$d(^$G(\"^q\"))"), "0");
}

TEST_F(Jobs, RoutineDirectoryListsSourceAndObjects)
{
    job->execute("s ^ROUTINE(\"B\",0)=1,^ROUTINE(\"D\",0)=1,^rOBJ(\"C\")=\"obj\",^rMAC(\"M\",0)=1");
    job->execute("zn \"%SYS\" s ^ROUTINE(\"%P\",0)=1,^ROUTINE(\"Q\",0)=1 zn \"USER\"");
    EXPECT_EQ(run("s n=\"\" f  s n=$o(^$R(n)) q:n=\"\"  w n,\";\""), "%P;B;C;D;");
    EXPECT_EQ(run("s n=\"\" f  s n=$o(^$R(n),-1) q:n=\"\"  w n,\";\""), "D;C;B;%P;");
    EXPECT_EQ(value("$d(^$R(\"C\"))_$d(^$R(\"M\"))_$d(^$R(\"%P\"))"), "101");
}

} // namespace oskra::server::test
