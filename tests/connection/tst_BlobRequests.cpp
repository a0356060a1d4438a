// The requests of the BLOB transfer, byte for byte, against a scripted server with the
// session id 123: the lock protocol around each operation and its order, the 2048-byte
// blocks with doubled quotes, an empty stream, the -1 of a lock not obtained, the unlock
// after an exception, and the quoting of the name.
#include "tests/connection/ConnectTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace oskra::testing;

namespace {

// The s suffix matters: it keeps the trailing NUL, so Ok is five bytes, where a plain literal
// would end at the ">".
const std::string Ok = "<OK>\0"s;

// The set request. No separator stands between the reference and the value's length; the first
// length alone says where the reference ends. For LockResult("123") and "0" the bytes are w NUL 17
// NUL LockResult("123") 1 NUL 0.
std::string write(const std::string& reference, const std::string& value)
{
    return "w\0"s + std::to_string(reference.size()) + "\0"s + reference +
           std::to_string(value.size()) + "\0"s + value;
}

class BlobRequests : public ::testing::Test
{
protected:
    void SetUp() override { scriptRedirectAndLogon(listener, session); }
    // finish() joins the peer's thread before it hands back the failure text, so the verdict
    // covers the whole script.
    void TearDown() override
    {
        EXPECT_EQ(session.finish(), "");
        EXPECT_EQ(listener.finish(), "");
    }

    // Call it after the last script step is added, since the peer threads walk their step lists
    // without a lock. Both peers run before SetActive because the logon crosses from one to the
    // other.
    void activate()
    {
        listener.start();
        session.start();
        pointAt(connect, listener);
        connect.SetActive(true);
        ASSERT_TRUE(connect.GetActive());
    }

    // The lock taken for ^BLOB(7), with the lock result read as result.
    void expectLock(const std::string& result, bool setByExecute = false)
    {
        // The result is preset to 0 because the lock command writes to it only on timeout, as -1;
        // the read that follows therefore tells the two outcomes apart.
        session
            .expect(setByExecute ? request('x', "s LockResult(\"123\")=0")
                                 : write("LockResult(\"123\")", "0"))
            .send(Ok)
            .expect(request('x', "l +^BLOB(7):10 e  s LockResult(\"123\")=-1"))
            .send(Ok)
            .expect(request('r', "LockResult(\"123\")"))
            .send(chunk(result) + Ok);
    }
    void expectUnlock(bool killResult = true)
    {
        if (killResult)
            session.expect(request('k', "LockResult(\"123\")")).send(Ok);
        session.expect(request('x', "l -^BLOB(7)")).send(Ok);
    }

    // Both ports are bound on construction, so SetUp can write the session's port into the
    // listener's redirect before either runs.
    ScriptedPeer listener, session;
    TOskConnect connect;
};

} // namespace

TEST_F(BlobRequests, WriteSendsBlocksOf2048BytesWithQuotesDoubled)
{
    std::string bytes(5000, 'a');
    bytes[0] = '"';
    bytes[4999] = '"';
    expectLock("0");
    session.expect(request('x', "d ClearBLOB(7,0)")).send(Ok);
    // Blocks are cut before quotes are doubled: 5000 bytes give 2048 + 2048 + 904. The first is a
    // quote and 2047 letters, the last 903 letters and a quote.
    session.expect(request('x', "d AddBLOBBlock(7,\"\"\"" + std::string(2047, 'a') + "\")"))
        .send(Ok);
    session.expect(request('x', "d AddBLOBBlock(7,\"" + std::string(2048, 'a') + "\")")).send(Ok);
    session.expect(request('x', "d AddBLOBBlock(7,\"" + std::string(903, 'a') + "\"\"\")"))
        .send(Ok);
    expectUnlock();
    activate();
    std::stringstream stream(bytes);
    stream.seekg(100); // the whole stream is written, whatever its position
    EXPECT_EQ(connect.WriteBLOB(7, stream), 7);
    EXPECT_EQ(stream.tellg(), 0);
}

TEST_F(BlobRequests, EmptyStreamOnlyClearsTheBlob)
{
    expectLock("0");
    session.expect(request('x', "d ClearBLOB(7,0)")).send(Ok);
    expectUnlock();
    activate();
    std::stringstream empty;
    EXPECT_EQ(connect.WriteUncompressedBLOB(7, empty), 7);
}

TEST_F(BlobRequests, ReadTakesTheCountFromTheHeadersSecondPiece)
{
    expectLock("0");
    // The second piece, 2, leads to exactly two block reads; the other numbers, 0 and 5, would
    // give a different count.
    session.expect(request('r', "^BLOB(7)")).send(chunk("0~2~5~pic") + Ok);
    session.expect(request('r', "^BLOB(7,1)")).send(chunk("ab\0"s) + Ok);
    session.expect(request('r', "^BLOB(7,2)")).send(chunk("cd") + Ok);
    expectUnlock();
    activate();
    std::stringstream stream("old content that is longer");
    EXPECT_EQ(connect.ReadBLOB(7, stream), 7);
    // Three bytes and two, the NUL included; what follows them in the stream is not checked.
    EXPECT_EQ(stream.str().substr(0, 5), "ab\0cd"s);
}

TEST_F(BlobRequests, LockNotObtainedSkipsTheWork)
{
    expectLock("-1", true);
    // Even without the lock, the result is killed and the unlock sent.
    expectUnlock();
    activate();
    EXPECT_EQ(connect.DeleteBLOB(7), -1);
}

TEST_F(BlobRequests, DeleteSetsTheResultByExecute)
{
    expectLock("0", true);
    session.expect(request('x', "d DeleteBLOB(7)")).send(Ok);
    expectUnlock();
    activate();
    EXPECT_EQ(connect.DeleteBLOB(7), 7);
}

TEST_F(BlobRequests, ExceptionInTheWorkStillUnlocks)
{
    expectLock("0");
    expectUnlock(false); // the lock result stays; the lock goes
    activate();
    connect.OnBlobWrite = [](TOskConnect*, std::iostream&) { throw std::runtime_error("stop"); };
    std::stringstream stream("x");
    EXPECT_THROW(connect.WriteBLOB(7, stream), std::runtime_error);
    EXPECT_EQ(connect.GetBlockedDepth(), 0);
}

TEST_F(BlobRequests, CreateQuotesTheNameAndReadsTheId)
{
    session.expect(request('r', "$$CreateBLOB(\"a\"\"b\")")).send(chunk("12") + Ok);
    // An error reply comes alone, with no Ok after it, and yields id 0 instead of an exception.
    session.expect(request('r', "$$CreateBLOB(\"x\")")).send("<ERROR><UNDEFINED>\0"s);
    activate();
    EXPECT_EQ(connect.CreateBLOB("a\"b"), 12);
    EXPECT_EQ(connect.CreateBLOB("x"), 0);
}
