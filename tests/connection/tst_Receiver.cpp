// The receive buffer's state machine without sockets: frames cut out of bytes that
// arrive whole, one byte at a time, or several frames at once; payloads with NUL; the
// marker and length helpers; frames that can never fit.
#include "connection/Receiver.h"
#include "tests/connection/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace std::string_literals;
using namespace oskra::connection;
using oskra::testing::escapeBytes;

namespace {

// Feeds bytes in pieces of pieceSize and reads frames the way a single-frame read
// does: startFrame at the beginning of each frame, TryBuffer after every piece.
std::vector<std::string> readFrames(const std::string& bytes, std::size_t pieceSize)
{
    FrameReceiver receiver;
    std::vector<std::string> frames;
    std::string reply;
    receiver.startFrame();
    std::size_t fed = 0;
    for (;;) {
        // Buffered frames are taken out before more bytes are fed. One piece may hold several
        // frames, and the continue returns here until none is complete, so the last ones are not
        // lost when the input ends.
        if (receiver.TryBuffer(reply)) {
            frames.push_back(reply);
            // Each frame starts with an empty reply, so no bytes of the previous one can end up in
            // it.
            reply.clear();
            receiver.startFrame();
            continue;
        }
        // Reached only when the buffer yields no complete frame. An unfinished tail is dropped
        // with the receiver: "<OK>\0<GO ON>:4\0ab" returns one frame.
        if (fed == bytes.size())
            break;
        // The last piece may be shorter: 5 bytes in pieces of 3 go in as 3 and 2. A pieceSize of 0
        // would never reach the end of non-empty input.
        const std::size_t n = std::min(pieceSize, bytes.size() - fed);
        // The copy does not check for room, so the input must fit in the free space. commit
        // follows it because only then do the bytes count as received.
        std::memcpy(receiver.freeSpace(), bytes.data() + fed, n);
        receiver.commit(static_cast<int>(n));
        fed += n;
    }
    return frames;
}

struct FrameCase
{
    const char* name;
    std::string bytes;
    std::vector<std::string> frames;
};

// An expected frame includes its header, the NUL and the payload. Joined, the frames of a row give
// back its input, except for the held-back tail in the last row. The length decides where a
// payload ends: after "<GO ON>:5\0" the five bytes "<OK>\0" are data, and only the second "<OK>\0"
// is a frame.
const FrameCase FrameCases[] = {
    {"plain frame", "<OK>\0"s, {"<OK>\0"s}},
    {"payload with NUL", "<GO ON>:5\0ab\0cd"s, {"<GO ON>:5\0ab\0cd"s}},
    {"two frames together", "<GO ON>:1\0x<OK>\0"s, {"<GO ON>:1\0x"s, "<OK>\0"s}},
    {"lone NUL between frames", "<OK>\0\0<OK>\0"s, {"<OK>\0"s, "\0"s, "<OK>\0"s}},
    {"text before the marker", "junk<GO ON>:2\0hi"s, {"junk<GO ON>:2\0hi"s}},
    {"callback with identifier", "<CALLBACK>12:3\0abc"s, {"<CALLBACK>12:3\0abc"s}},
    {"unparsable length is 0", "<GO ON>:x\0<OK>\0"s, {"<GO ON>:x\0"s, "<OK>\0"s}},
    {"empty chunk", "<GO ON>:0\0<OK>\0"s, {"<GO ON>:0\0"s, "<OK>\0"s}},
    {"payload looks like a frame", "<GO ON>:5\0<OK>\0<OK>\0"s, {"<GO ON>:5\0<OK>\0"s, "<OK>\0"s}},
    {"incomplete frame is held back", "<OK>\0<GO ON>:4\0ab"s, {"<OK>\0"s}},
};

} // namespace

TEST(FrameReceiver, CutsFramesTheSameWayWhateverTheSegmentSize)
{
    for (const FrameCase& c : FrameCases) {
        // Pieces of 1 byte put a break at every position, within markers, lengths and payloads
        // alike; the full size delivers everything in one go.
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.bytes.size()}) {
            const std::vector<std::string> frames = readFrames(c.bytes, piece);
            // This must stop the test on a mismatch, because the loop below indexes both lists
            // with the same i.
            ASSERT_EQ(frames.size(), c.frames.size()) << c.name << ", pieces of " << piece;
            for (std::size_t i = 0; i < frames.size(); ++i)
                EXPECT_EQ(frames[i], c.frames[i])
                    << c.name << ", pieces of " << piece << ": " << escapeBytes(frames[i]);
        }
    }
}

TEST(FrameReceiver, KeepsTheFollowingFrameAndZeroAfterTheData)
{
    FrameReceiver receiver;
    const std::string bytes = "<GO ON>:2\0ab<OK>\0"s;
    std::memcpy(receiver.freeSpace(), bytes.data(), bytes.size());
    receiver.commit(static_cast<int>(bytes.size()));
    std::string reply;
    receiver.startFrame();
    ASSERT_TRUE(receiver.TryBuffer(reply));
    EXPECT_EQ(receiver.WaitState(), wsLength); // stays until the next frame starts
    EXPECT_EQ(receiver.ExpectedLength(), 2);
    // Of the 17 bytes, the first frame takes 12 (a 10-byte header and "ab"), which leaves the 5 of
    // "<OK>\0".
    EXPECT_EQ(receiver.BufferedCount(), 5);
    // Reads one byte past the buffered five to check the zero after the data. The explicit size is
    // needed because the frame itself contains a NUL.
    EXPECT_EQ(std::string(receiver.ReceiveBuffer(), 6), "<OK>\0\0"s);
}

TEST(FrameReceiver, ReportsFramesThatCanNeverFit)
{
    // TryBuffer fails for all the rows; cannotComplete has to tell "never" from "not yet". In "<GO
    // ON>:1" the 1 may be just the first digit, so more bytes can still complete the frame.
    struct Case
    {
        const char* name;
        std::string bytes;
        bool hopeless;
    } cases[] = {
        {"payload larger than the buffer", "<GO ON>:40000\0abc"s, true},
        {"full buffer without a NUL", std::string(FrameReceiver::BufferSize, 'h'), true},
        {"largest payload that fits", "<GO ON>:32768\0abc"s, false},
        {"header still arriving", "<GO ON>:1"s, false},
    };
    for (const Case& c : cases) {
        FrameReceiver receiver;
        // The full-buffer row copies exactly BufferSize bytes, so a new receiver must offer its
        // whole buffer as free space.
        std::memcpy(receiver.freeSpace(), c.bytes.data(), c.bytes.size());
        receiver.commit(static_cast<int>(c.bytes.size()));
        std::string reply;
        receiver.startFrame();
        EXPECT_FALSE(receiver.TryBuffer(reply)) << c.name;
        EXPECT_EQ(receiver.cannotComplete(), c.hopeless) << c.name;
    }
}

TEST(FrameHelpers, MarkerAndLength)
{
    using oskra::connection::frameLength;
    using oskra::connection::frameMarker;
    EXPECT_EQ(frameMarker("xx<GO ON>:5"), "<GO ON>");
    EXPECT_EQ(frameMarker("<OK>\0"s), "<OK>");
    EXPECT_EQ(frameMarker("no marker"), "");
    EXPECT_EQ(frameLength("<GO ON>:17"), 17);
    EXPECT_EQ(frameLength("<CALLBACK>3:12\0xyz"s), 12);
    EXPECT_EQ(frameLength("a:9<GO ON>:4"), 4); // the ":" after the ">" counts
    // Text that is not a plain number gives 0, just like a real length of zero. In "4x" the
    // leading 4 is not used.
    EXPECT_EQ(frameLength("<GO ON>:"), 0);
    EXPECT_EQ(frameLength("<GO ON>:-4"), 0);
    EXPECT_EQ(frameLength("<GO ON>:4x"), 0);
}
