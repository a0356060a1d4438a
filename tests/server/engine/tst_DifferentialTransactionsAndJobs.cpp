// Routines with transactions and JOB run on this engine and on the reference M
// implementation (fis-gtm); their WRITE output must be identical. The JOBbed routines
// talk to their starter through globals and the lock table only, so the comparison does
// not depend on timing. Skipped, with a message, where the reference is not installed.
#include "DifferentialFixture.h"

namespace oskra::server::test {

namespace {

const std::vector<std::string> routine = {
    "TXDIFF ; transactions and JOB",
    "tx s ^dt(1)=\"a\",^dt(1,1)=11 ts  s ^dt(1)=\"b\",^dt(2)=2 k ^dt(1) w $tl tro  w $tl,^dt(1),"
    "$d(^dt(2)),^dt(1,1),!",
    " ts  s x=$i(^dt(3)) ts  m ^du(4)=^dt tc  w $tl tro  w $d(^dt(3)),$d(^du(4)),!",
    " q",
    "nest s ^dt=0 ts  s ^dt=1 ts  s ^dt=2 ts  s ^dt=3 w $tl tro 2 w $tl,^dt tro -1 w $tl,^dt "
    "tro  w $tl,^dt,!",
    " q",
    "piece s ^dt=\"a,b,c\" ts  s $p(^dt,\",\",2)=\"X\" w ^dt tro  w \" \",^dt,!",
    " q",
    "child(n,s) s ^du(\"child\")=n*2_s q",
    "job j child^TXDIFF(21,\"x\")::10 w $t,\" \" d wait w ^du(\"child\"),!",
    " q",
    "wait f i=1:1:1000 q:$d(^du(\"child\"))  h .01",
    " q",
    // the child holds ^du("run") while it lives and halts inside a transaction
    "txjob l +^du(\"go\") j txchild^TXDIFF",
    " f i=1:1:1000 l +^du(\"run\"):0 q:'$t  l -^du(\"run\") h .01",
    " l -^du(\"go\") l +^du(\"run\"):10 w $t,$d(^du(\"tx\")),! l",
    " q",
    "txchild l +^du(\"run\") ts  s ^du(\"tx\")=1 l +^du(\"go\") h",
};

const std::vector<std::string> lines = {
    "d tx^TXDIFF", "d nest^TXDIFF", "d piece^TXDIFF", "d job^TXDIFF", "d txjob^TXDIFF",
};

class DifferentialTransactionsAndJobs : public DifferentialTest
{
};

} // namespace

TEST_F(DifferentialTransactionsAndJobs, RoutinesWriteTheSameAsTheReference)
{
    ASSERT_TRUE(reference.addRoutine("TXDIFF", routine)) << reference.error();
    std::vector<std::string> expected = reference.run(lines);
    ASSERT_EQ(expected.size(), lines.size()) << reference.error();
    storeRoutine("TXDIFF", routine);
    ASSERT_EQ(job->compileRoutine("TXDIFF"), 0) << device.text; // the compiled code runs
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(ours(lines[i]), expected[i]) << "case: " << lines[i];
}

} // namespace oskra::server::test
