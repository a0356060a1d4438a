// The client's reply receiver, driven as the connection reads replies: each frame starts
// with startFrame(), then receives of the sizes the input's first byte picks are committed
// until TryBuffer cuts the frame out, or the frame can never complete (the connection then
// drops it and starts clean).
#include "connection/Receiver.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t step = 1 + data[0] % 64;
    ++data;
    --size;
    oskra::connection::FrameReceiver receiver;
    std::string reply;
    std::size_t pos = 0;
    for (;;) {
        reply.clear();
        receiver.startFrame();
        bool done = receiver.TryBuffer(reply);
        while (!done && pos < size) {
            const std::size_t count =
                std::min({step, size - pos, static_cast<std::size_t>(receiver.freeCount())});
            std::copy_n(data + pos, count, receiver.freeSpace());
            receiver.commit(static_cast<int>(count));
            pos += count;
            done = receiver.TryBuffer(reply);
            if (!done && receiver.cannotComplete()) {
                receiver.reset();
                break;
            }
        }
        if (!done && pos >= size)
            return 0;
    }
}
