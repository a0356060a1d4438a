// The BLOB store as a client's command lines call it, through a real Engine and Job over
// the in-memory store: the header and blocks in ^BLOB, Ids, names that hold the header's
// delimiter or quotes, refused Ids, and the labels called without a routine name only
// from a command line.
#include "server/engine/Engine.h"
#include "server/engine/MemoryGlobalStore.h"
#include "server/services/Services.h"

#include <gtest/gtest.h>

using namespace oskra::server;

namespace {

class BlobRoutinesTest : public ::testing::Test
{
protected:
    BlobRoutinesTest()
    {
        registerBlobRoutines(m_engine);
        m_engine.setCommandLineRoutine("%srv");
        m_job = m_engine.createJob({});
    }

    std::string eval(const std::string& e) { return m_job->evaluate(e); }
    void run(const std::string& c) { m_job->execute(c); }

    MemoryGlobalStore m_store;
    Engine m_engine{m_store};
    std::unique_ptr<Job> m_job;
};

} // namespace

TEST_F(BlobRoutinesTest, BlocksAndHeaderFollowTheCalls)
{
    const std::string id = eval("$$CreateBLOB(\"photo\")");
    EXPECT_EQ(id, "1");
    EXPECT_EQ(eval("^BLOB(1)"), "0~0~0~photo");

    run("d ClearBLOB(1,0)");
    run("d AddBLOBBlock(1,\"ab\"\"c\")");
    run("d AddBLOBBlock(1,$c(0,13,10,255))");
    EXPECT_EQ(eval("$p(^BLOB(1),\"~\",2)"), "2") << "the client reads the count here";
    EXPECT_EQ(eval("^BLOB(1)"), "0~2~8~photo");
    EXPECT_EQ(eval("^BLOB(1,1)"), "ab\"c");
    EXPECT_EQ(eval("^BLOB(1,2)"), std::string("\0\r\n\xff", 4));

    // Writing again starts over; the name stays.
    run("d ClearBLOB(1,0)");
    EXPECT_EQ(eval("^BLOB(1)"), "0~0~0~photo");
    EXPECT_EQ(eval("$d(^BLOB(1,1))"), "0");

    EXPECT_EQ(eval("$$CreateBLOB(\"second\")"), "2");
    run("d DeleteBLOB(1)");
    EXPECT_EQ(eval("$d(^BLOB(1))"), "0");
    EXPECT_EQ(eval("$d(^BLOB(2))"), "1");
}

TEST_F(BlobRoutinesTest, NamesAreKeptAsTheyStand)
{
    // A "~" in the name must not move the block count; quotes arrive undoubled.
    m_job->setLocal("n", "a~b\"c");
    EXPECT_EQ(eval("$$CreateBLOB(n)"), "1");
    EXPECT_EQ(eval("$p(^BLOB(1),\"~\",2)"), "0");
    EXPECT_EQ(eval("$p(^BLOB(1),\"~\",4,99)"), "a~b\"c");
}

TEST_F(BlobRoutinesTest, WritesToAnIdNobodyCreatedAreKeptAndItsIdIsNotHandedOutAgain)
{
    run("d ClearBLOB(1,0) d AddBLOBBlock(1,\"x\")");
    EXPECT_EQ(eval("^BLOB(1)"), "0~1~1~");
    EXPECT_EQ(eval("$$CreateBLOB(\"new\")"), "2");
    EXPECT_EQ(eval("^BLOB(1,1)"), "x");
}

TEST_F(BlobRoutinesTest, BadIdsAndMissingHeadersAreErrors)
{
    for (const char* call :
         {"d ClearBLOB(\"1)\",0)", "d ClearBLOB(0,0)", "d ClearBLOB(-1,0)", "d DeleteBLOB(\"\")",
          "d AddBLOBBlock(1.5,\"x\")", "d DeleteBLOB(\"1,2\")"}) {
        try {
            run(call);
            ADD_FAILURE() << call << " was accepted";
        } catch (const MError& e) {
            EXPECT_EQ(e.code(), "FUNCTION") << call;
        }
    }
    try {
        run("d AddBLOBBlock(7,\"x\")");
        ADD_FAILURE() << "a block without a header was accepted";
    } catch (const MError& e) {
        EXPECT_EQ(e.code(), "UNDEFINED");
    }
    EXPECT_EQ(eval("$d(^BLOB)"), "0") << "nothing was written";
}

TEST_F(BlobRoutinesTest, LabelAloneReachesTheRoutinesOnlyFromACommandLine)
{
    EXPECT_EQ(eval("$$CreateBLOB^%srv(\"q\")"), "1");
    run("x \"d DeleteBLOB(1)\"");
    EXPECT_EQ(eval("$d(^BLOB(1))"), "0");
    // Inside a routine a label alone is that routine's own label.
    m_job->setReference("^ROUTINE(\"R\",1)", "R s x=$$CreateBLOB(\"z\") q");
    m_job->setReference("^ROUTINE(\"R\",2)", "CreateBLOB(n) q \"own \"_n");
    run("s ^ROUTINE(\"R\",0)=$h");
    run("d ^R");
    EXPECT_EQ(eval("x"), "own z");
    // An unknown label is still an error.
    EXPECT_THROW(run("d NoSuchLabel(1)"), MError);
}
