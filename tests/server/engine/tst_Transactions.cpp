// TSTART, TCOMMIT, TROLLBACK and $TLEVEL: every kind of global change undone by a
// rollback (SET, SET $PIECE, KILL of subtrees, MERGE, $INCREMENT), nested levels and
// partial rollbacks, what another job sees, and the rollback of a job that ends inside a
// transaction. Locals are left as they are.
#include "EngineFixture.h"

#include <future>
#include <thread>

namespace oskra::server::test {

namespace {

class Transactions : public EngineTest
{
protected:
    // Every node of ^g and ^h in $QUERY order with its value, as one text.
    std::string dump()
    {
        return run("f g=\"^g\",\"^h\" s r=g w:$d(@r)#2 r,\"=\",@r,\";\" "
                   "f  s r=$q(@r) q:r=\"\"  w r,\"=\",@r,\";\"");
    }

    void fixture()
    {
        job->execute("k ^g,^h s ^g=0,^g(1)=\"a,b,c\",^g(1,2)=12,^g(2)=2,^g(2,\"x\")=\"x\","
                     "^g(3,1)=31,^h(5)=5");
    }
};

} // namespace

TEST_F(Transactions, RollbackRestoresEveryChangedGlobal)
{
    const char* changes[] = {
        "s ^g(1)=\"new\",^g(9)=9,^new=1",
        "s $p(^g(1),\",\",2)=\"B\",$e(^g(2),3)=\"z\"",
        "k ^g(1)",
        "k ^g",
        "k ^g(3) s ^g(3,2)=32",
        "m ^h(6)=^g(1) m ^g(2)=^h",
        "w $i(^g(2)),$i(^g(7),5),$i(^h(5),-1)",
        "s ^g(3)=\"root of a subtree\"",
        "k ^g(1,2) s ^g(1,2,3)=123,^g(1)=\"changed\"",
        "s ^g(4)=1 k ^g(4) s ^g(4)=2 k ^g s ^g(4)=3",
        "ts  s ^g(8)=8 tc  k ^h",
    };
    for (const char* change : changes) {
        fixture();
        std::string before = dump();
        job->execute("ts");
        run(change);
        EXPECT_NE(dump(), before) << change;
        job->execute("tro");
        EXPECT_EQ(dump(), before) << change;
        EXPECT_EQ(value("$d(^new)"), "0") << change;
        EXPECT_EQ(value("$tl"), "0") << change;
    }
}

TEST_F(Transactions, CommitKeepsTheChanges)
{
    fixture();
    job->execute("ts  s ^g(1)=\"kept\" k ^h tc");
    EXPECT_EQ(value("$tl"), "0");
    EXPECT_EQ(value("^g(1)_$d(^h)"), "kept0");
    // nothing of the committed transaction is left to roll back by a later one
    job->execute("ts  s ^g(2)=\"undone\" tro");
    EXPECT_EQ(value("^g(1)_^g(2)"), "kept2");
}

TEST_F(Transactions, NestedLevelsAndPartialRollback)
{
    fixture();
    struct Case
    {
        const char* line;
        const char* output;
    } cases[] = {
        // an inner commit only closes its level; the outer rollback still undoes it
        {"ts  s ^g(1)=1 ts  s ^g(2)=1 w $tl tc  w $tl tro  w $tl,^g(1),^g(2)", "210a,b,c2"},
        // TROLLBACK n goes back to level n and keeps what the levels up to n changed
        {"ts  s ^g(1)=1 ts  s ^g(2)=1 ts  s ^g(3)=1 tro 1 w $tl,^g(1),^g(2),$d(^g(3)) tro",
         "11210"},
        // a negative level counts back from the current one
        {"ts  ts  ts  s ^g(2)=\"in\" tro -2 w $tl,^g(2) tc  w $tl", "120"},
        {"ts  s ^g(1)=1 ts  s ^g(1)=2 tro 1 w ^g(1) tc  w ^g(1)", "11"},
        {"ts ():serial ts * ts (a,b) ts  w $tl tro", "4"},
    };
    for (const Case& c : cases) {
        fixture();
        EXPECT_EQ(run(c.line), c.output) << c.line;
        EXPECT_EQ(value("$tl"), "0") << c.line;
    }
}

TEST_F(Transactions, LocalsAreNotRestored)
{
    EXPECT_EQ(run("s x=1 ts  s x=2,y=3 k z tro  w x,y"), "23");
}

TEST_F(Transactions, ErrorsOutsideATransaction)
{
    const char* lines[] = {"tc", "tro", "ts  tro 1", "ts  tro 2", "ts  tro -1 tro"};
    for (const char* line : lines) {
        EXPECT_NE(errorOf(line).find("<TLEVEL>"), std::string::npos) << line;
        job->execute("f  q:'$tl  tro");
    }
    EXPECT_NE(errorOf("ts (^g)").find("<SYNTAX>"), std::string::npos);
}

TEST_F(Transactions, AnotherJobSeesTheRestoredValuesAfterRollback)
{
    std::unique_ptr<Job> other = engine.createJob(JobOptions{});
    fixture();
    job->execute("ts  s ^g(1)=\"uncommitted\" k ^h s ^g(9)=9");
    job->execute("tro");
    EXPECT_EQ(other->evaluate("^g(1)_\"|\"_$d(^h(5))_\"|\"_$d(^g(9))"), "a,b,c|1|0");
}

TEST_F(Transactions, AJobThatEndsInsideATransactionRollsItBack)
{
    fixture();
    const char* ends[] = {"", "h"}; // the session closes; HALT
    for (const char* end : ends) {
        std::unique_ptr<Job> other = engine.createJob(JobOptions{});
        other->execute("ts  s ^g(1)=\"gone\" k ^h(5) ts  s ^g(2)=$i(^g(2))");
        if (*end) {
            EXPECT_THROW(other->execute(end), JobHalted);
        }
        other.reset();
        EXPECT_EQ(value("^g(1)_\"|\"_^g(2)_\"|\"_$d(^h(5))"), "a,b,c|2|1") << end;
    }
    // killed through ^$J by another job, whose kill returns when the job has gone
    std::promise<void> told;
    JobOptions options;
    options.onKill = [&] { told.set_value(); };
    std::unique_ptr<Job> other = engine.createJob(options);
    other->execute("ts  s ^g(1)=\"killed\"");
    std::thread killer([&] { job->execute("k ^$J(" + std::to_string(other->pid()) + ")"); });
    told.get_future().wait();
    EXPECT_THROW(other->execute("w 1"), JobHalted);
    other.reset();
    killer.join();
    EXPECT_EQ(value("^g(1)"), "a,b,c");
}

} // namespace oskra::server::test
