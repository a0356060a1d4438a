// The library's layout of an engine value (protocol/LunskInterface.h leaves it to the
// library; callers reserve EngineValueSize bytes): the length of the text, the text, and
// two spare bytes. Values are texts of at most CountedTextMax bytes, so converting one
// into a counted string always fits.
#pragma once

#include "protocol/LunskInterface.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace oskra::server {

struct EngineValue
{
    std::uint16_t length;
    char bytes[protocol::CountedTextMax];
    std::uint16_t spare;

    // text must hold at most CountedTextMax bytes.
    void assign(std::string_view text)
    {
        length = static_cast<std::uint16_t>(text.size());
        if (!text.empty()) // an empty view may have no data pointer
            std::memcpy(bytes, text.data(), text.size());
    }
    std::string_view text() const { return {bytes, length}; }
};
static_assert(sizeof(EngineValue) == protocol::EngineValueSize);

} // namespace oskra::server
