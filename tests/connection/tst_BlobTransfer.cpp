// BLOB transfer against a real oskrad: streams of every size that matters and every byte
// value written and read back, the header's block count, the stream events, the lock
// that serialises two writers, delete, an exception in the middle of a transfer, and a
// name holding double quotes.
#include "connection/Oskconnect.h"
#include "tests/support/OskradSuite.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace oskra::connection;

namespace {

// Bytes whose value runs through 0..255, shifted per stream so that two streams of one
// size differ.
std::string everyByte(std::size_t size, unsigned shift = 0)
{
    std::string bytes(size, '\0');
    // Since 7 is odd, i * 7 takes 256 different values over 256 consecutive positions, and i / 256
    // shifts the pattern by one per 256 bytes. Bytes 0, 1 and 256 are 0, 7 and 1, and byte 2048 is
    // 8, so neighbouring 2048-byte blocks differ and a swap would show.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256 + shift) & 0xff);
    return bytes;
}

class BlobTransfer : public oskra::testing::OskradSuite
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before s_server is used, and googletest then leaves out the
        // test body, so m_connect stays null without being dereferenced.
        if (!oskra::testing::OskradProcess::available())
            GTEST_SKIP() << "no oskrad in this build";
        m_connect = connectClient();
    }

    // A new session per call: locks and local variables belong to a session, so a test that needs
    // a rival for a lock opens a second client here. The namespace switch makes the clients
    // address the same ^BLOB global.
    std::unique_ptr<TOskConnect> connectClient()
    {
        auto c = std::make_unique<TOskConnect>();
        c->SetHost("127.0.0.1");
        c->SetServerPort(s_server->port());
        c->SetActive(true);
        EXPECT_TRUE(c->GetActive());
        c->Execute("zn \"USER\"");
        return c;
    }

    std::string readBack(int id)
    {
        std::stringstream out;
        EXPECT_EQ(m_connect->ReadBLOB(id, out), id);
        return out.str();
    }

    // Whether another session could take the BLOB's lock at once.
    bool lockIsFree(int id)
    {
        // A session can take a lock it already holds once more, so asking over m_connect would
        // prove nothing about a lock m_connect had left behind.
        auto other = connectClient();
        const std::string node = "^BLOB(" + std::to_string(id) + ")";
        // For id 7 this is l +^BLOB(7):0 s t=$t l:t -^BLOB(7). A timeout of 0 tries without
        // waiting, $t tells whether it worked, and the lock is given back if it was taken. The
        // local t stays in the session for the Read that follows.
        other->Execute("l +" + node + ":0 s t=$t l:t -" + node);
        return other->Read("t") == "1";
    }

    std::unique_ptr<TOskConnect> m_connect;
};

} // namespace

TEST_F(BlobTransfer, StreamsOfEverySizeComeBackByteForByte)
{
    // The sizes sit around the 2048-byte block: rounding up gives 0, 1, 1, 1, 2 and 489 blocks.
    for (std::size_t size : {0u, 1u, 2047u, 2048u, 2049u, 1000000u}) {
        SCOPED_TRACE(size);
        const int id = m_connect->CreateBLOB("size " + std::to_string(size));
        ASSERT_GT(id, 0);
        const std::string bytes = everyByte(size);
        std::stringstream in(bytes);
        EXPECT_EQ(m_connect->WriteBLOB(id, in), id);
        EXPECT_EQ(in.tellg(), 0) << "the stream is rewound";
        const std::string blocks = std::to_string((size + 2047) / 2048);
        EXPECT_EQ(m_connect->Read("$p(^BLOB(" + std::to_string(id) + "),\"~\",2)"), blocks);
        EXPECT_TRUE(readBack(id) == bytes);
        EXPECT_EQ(m_connect->Read("$d(LockResult)"), "0") << "the lock result is removed";
    }
}

TEST_F(BlobTransfer, RewritingReplacesTheBlocksAndTheEventsSeeTheStream)
{
    const int id = m_connect->CreateBLOB("events");
    std::stringstream big(everyByte(5000));
    EXPECT_EQ(m_connect->WriteUncompressedBLOB(id, big), id);
    std::stringstream small("x\"y");
    std::string seenByWrite;
    // The handler reads the stream to its end, yet all three bytes must still arrive in the BLOB.
    m_connect->OnBlobWrite = [&](TOskConnect* sender, std::iostream& stream) {
        EXPECT_EQ(sender, m_connect.get());
        seenByWrite.assign(std::istreambuf_iterator<char>(stream), {});
    };
    EXPECT_EQ(m_connect->WriteUncompressedBLOB(id, small), id);
    EXPECT_EQ(seenByWrite, "x\"y");
    EXPECT_EQ(m_connect->Read("$p(^BLOB(" + std::to_string(id) + "),\"~\",2)"), "1");

    std::string seenByRead;
    m_connect->OnBlobRead = [&](TOskConnect*, std::iostream& stream) {
        seenByRead.assign(std::istreambuf_iterator<char>(stream), {});
    };
    std::stringstream out;
    EXPECT_EQ(m_connect->ReadUncompressedBLOB(id, out), id);
    EXPECT_EQ(seenByRead, "x\"y");
    EXPECT_EQ(out.str(), "x\"y");
}

TEST_F(BlobTransfer, DeleteRemovesTheBlob)
{
    const int id = m_connect->CreateBLOB("gone");
    std::stringstream in(everyByte(3000));
    m_connect->WriteBLOB(id, in);
    EXPECT_EQ(m_connect->DeleteBLOB(id), id);
    // $d of 0 means neither the header node nor anything below it is left.
    EXPECT_EQ(m_connect->Read("$d(^BLOB(" + std::to_string(id) + "))"), "0");
    EXPECT_EQ(readBack(id), "");
    EXPECT_TRUE(lockIsFree(id));
}

TEST_F(BlobTransfer, TwoWritersAreSerialisedByTheLock)
{
    const int id = m_connect->CreateBLOB("shared");
    const std::string a = everyByte(300000, 1), b = everyByte(300000, 2);
    auto second = connectClient();
    // Each thread has its own client and stream, and resultB is read after the join, so the
    // threads share nothing but constant data.
    int resultA = 0, resultB = 0;
    std::thread writerB([&] {
        std::stringstream in(b);
        resultB = second->WriteBLOB(id, in);
    });
    std::stringstream in(a);
    resultA = m_connect->WriteBLOB(id, in);
    writerB.join();
    EXPECT_EQ(resultA, id);
    EXPECT_EQ(resultB, id) << "the second waited for the first";
    const std::string stored = readBack(id);
    EXPECT_TRUE(stored == a || stored == b) << "one whole stream, never a mix";
}

TEST_F(BlobTransfer, LockHeldElsewhereGivesMinusOneAndLeavesTheBlob)
{
    const int id = m_connect->CreateBLOB("held");
    std::stringstream first("kept");
    m_connect->WriteBLOB(id, first);
    auto holder = connectClient();
    // The lock belongs to the holder's session and outlasts this request, so WriteBLOB has to run
    // into its timeout.
    holder->Execute("l +^BLOB(" + std::to_string(id) + ")");
    std::stringstream other("lost");
    EXPECT_EQ(m_connect->WriteBLOB(id, other), -1); // after the 10 seconds of the lock
    EXPECT_EQ(m_connect->Read("$d(LockResult)"), "0");
    holder->Execute("l -^BLOB(" + std::to_string(id) + ")");
    EXPECT_EQ(readBack(id), "kept");
}

TEST_F(BlobTransfer, ExceptionInTheMiddleStillReleasesTheLock)
{
    const int id = m_connect->CreateBLOB("thrown");
    m_connect->OnBlobWrite = [](TOskConnect*, std::iostream&) {
        throw std::runtime_error("disk of the workstation full");
    };
    std::stringstream in("data");
    EXPECT_THROW(m_connect->WriteBLOB(id, in), std::runtime_error);
    EXPECT_EQ(m_connect->GetBlockedDepth(), 0);
    EXPECT_TRUE(lockIsFree(id));
    m_connect->OnBlobWrite = nullptr;
    // The handler threw before reading from the stream, so the same stream can be written again.
    EXPECT_EQ(m_connect->WriteBLOB(id, in), id);
    EXPECT_EQ(readBack(id), "data");
}

TEST_F(BlobTransfer, NameWithDoubleQuotesIsStoredAndRunsNothing)
{
    // Spliced unchanged, this name would close the literal and raise ^Injected.
    const std::string name = "a\")_$i(^Injected)_(\"";
    const int id = m_connect->CreateBLOB(name);
    ASSERT_GT(id, 0);
    EXPECT_EQ(m_connect->Read("$d(^Injected)"), "0");
    // The name starts at the fourth ~ piece; asking for pieces 4 to 99 would return it whole even
    // if it held a ~ itself.
    EXPECT_EQ(m_connect->Read("$p(^BLOB(" + std::to_string(id) + "),\"~\",4,99)"), name);
    EXPECT_EQ(m_connect->CreateBLOB("plain \"quoted\" name"), id + 1);
}
