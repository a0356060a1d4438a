// The workstation login as it crosses the wire, shared by the tools that run it and the
// server that guards it: the request that fetches the judging expression (key GUI of
// section Login in the server's oskra.ini), the two session variables the answers go
// into, and how the expression's reply is judged.
#pragma once

#include <algorithm>
#include <string_view>

namespace oskra::protocol {

inline constexpr std::string_view LoginExpressionRequest =
    "$$ReadString^%INI($v(\"proc\",6)_\"oskra.ini\",\"Login\",\"GUI\")";
inline constexpr std::string_view LoginUserVariable = "%username";
inline constexpr std::string_view LoginPasswordVariable = "%password";

// The verdict: the reply read as a decimal integer from its leading digits ("" or a reply
// without leading digits is 0); any value but 0 accepts.
inline bool loginReplyAccepted(std::string_view reply)
{
    const auto end =
        std::find_if(reply.begin(), reply.end(), [](char c) { return c < '0' || c > '9'; });
    return std::any_of(reply.begin(), end, [](char c) { return c != '0'; });
}

} // namespace oskra::protocol
