// Reply frame building: plain frames, error frames and "<GO ON>" chunking at the client's
// 32768-byte buffer (header, NUL and payload together).
#include "server/net/internal/Frame.h"

#include <gtest/gtest.h>

using namespace oskra::server;

namespace {

struct Chunk
{
    std::string header;
    std::string payload;
};

std::vector<Chunk> split(const std::string& bytes)
{
    std::vector<Chunk> chunks;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nul = bytes.find('\0', pos);
        Chunk c{bytes.substr(pos, nul - pos), {}};
        std::size_t n = std::stoul(c.header.substr(8));
        c.payload = bytes.substr(nul + 1, n);
        pos = nul + 1 + n;
        chunks.push_back(c);
    }
    return chunks;
}

} // namespace

TEST(Frame, PlainFramesEndWithOneNul)
{
    EXPECT_EQ(okFrame(), std::string("<OK>\0", 5));
    EXPECT_EQ(invalidTypeFrame(), std::string("<INVALID TYPE>\0", 15));
    EXPECT_EQ(errorFrame("<UNDEFINED> *x"), std::string("<ERROR><UNDEFINED> *x\0", 22));
    // A NUL inside an error text must not end the frame early.
    EXPECT_EQ(errorFrame(std::string("a\0b", 3)), std::string("<ERROR>a b\0", 11));
}

TEST(Frame, ChunkingKeepsEveryFrameWithinTheBuffer)
{
    struct Case
    {
        std::size_t size;
        std::size_t frames;
    };
    const std::size_t max = maxChunkPayload();
    for (Case c : {Case{0, 1}, {1, 1}, {5, 1}, {max, 1}, {max + 1, 2}, {3 * max, 3}, {100000, 4}}) {
        std::string value(c.size, 'v');
        for (std::size_t i = 0; i < value.size(); i += 7)
            value[i] = static_cast<char>(i % 256); // NULs and all byte values ride along
        std::string out;
        appendChunks(out, value);
        auto chunks = split(out);
        ASSERT_EQ(chunks.size(), c.frames) << c.size;
        std::string joined;
        for (const Chunk& chunk : chunks) {
            EXPECT_LE(chunk.header.size() + 1 + chunk.payload.size(), MaxFrameSize);
            EXPECT_EQ(chunk.header, "<GO ON>:" + std::to_string(chunk.payload.size()));
            joined += chunk.payload;
        }
        EXPECT_EQ(joined, value) << c.size;
    }
    // The largest chunk fills the buffer exactly.
    std::string out;
    appendChunks(out, std::string(max, 'x'));
    EXPECT_EQ(out.size(), MaxFrameSize);
}
