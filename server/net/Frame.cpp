// Frame building for Frame.h. The chunk size is fixed from the longest possible header
// ("<GO ON>:" and five digits, since no payload reaches 100000 bytes) so every chunk
// but the last has the same size.
#include "server/net/internal/Frame.h"
#include "protocol/Protocol.h"

#include <algorithm>

namespace oskra::server {

namespace {
const std::string GoOnPrefix = std::string(protocol::GoOnMarker) + ":";
constexpr std::size_t MaxLengthDigits = 5;
} // namespace

std::string plainFrame(std::string_view header)
{
    std::string frame(header);
    std::replace(frame.begin(), frame.end(), '\0', ' ');
    frame.push_back('\0');
    return frame;
}

std::string okFrame()
{
    return plainFrame(protocol::OkMarker);
}

std::string errorFrame(std::string_view mErrorText)
{
    std::string header(protocol::ErrorMarker);
    header += mErrorText;
    return plainFrame(header);
}

std::string invalidTypeFrame()
{
    return plainFrame(protocol::InvalidTypeMarker);
}

std::string callbackFrame(std::string_view identifier, std::string_view payload)
{
    std::string frame(protocol::CallbackMarker);
    frame += identifier;
    frame += ":";
    frame += std::to_string(payload.size());
    frame.push_back('\0');
    frame += payload;
    return frame;
}

std::string eventFrame(std::string_view payload)
{
    std::string frame(protocol::MessageCallbackMarker);
    frame += "0:";
    frame += std::to_string(payload.size());
    frame.push_back('\0');
    frame += payload;
    return frame;
}

std::size_t maxChunkPayload()
{
    return MaxFrameSize - GoOnPrefix.size() - MaxLengthDigits - 1;
}

void appendChunks(std::string& out, std::string_view value)
{
    do {
        std::size_t n = std::min(value.size(), maxChunkPayload());
        out += GoOnPrefix;
        out += std::to_string(n);
        out.push_back('\0');
        out.append(value.substr(0, n));
        value.remove_prefix(n);
    } while (!value.empty());
}

} // namespace oskra::server
