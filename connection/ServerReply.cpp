// ServerReply.h.
#include "connection/ServerReply.h"

#include "protocol/Protocol.h"

#include <algorithm>

namespace oskra::connection {

// Turns a raw reply into display text; the error variant only checks for the marker first, then
// shares the same stripping.
std::string ReplyMessageText(std::string_view reply)
{
    if (reply.starts_with(protocol::ErrorMarker))
        reply.remove_prefix(protocol::ErrorMarker.size());
    // Every trailing NUL goes, so an empty or all-NUL reply gives an empty string.
    while (!reply.empty() && reply.back() == '\0')
        reply.remove_suffix(1);
    std::string text(reply);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

std::optional<std::string> ServerErrorText(std::string_view reply)
{
    if (!reply.starts_with(protocol::ErrorMarker))
        return std::nullopt;
    return ReplyMessageText(reply);
}

} // namespace oskra::connection
