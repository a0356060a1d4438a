// The engine's $LIST reader over any bytes, and the shared element codec under it: what
// decodes must re-encode element by element to the same bytes' values.
#include "mvalue/ListCodec.h"
#include "server/engine/internal/ListValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto views = oskra::mvalue::splitList(bytes))
        for (const auto& view : *views)
            oskra::mvalue::listElementText(view);
    const auto elements = oskra::server::decodeList(bytes);
    if (!elements)
        return 0;
    for (const auto& element : *elements) {
        if (element.offset + element.size > size)
            std::abort();
        if (!element.value)
            continue;
        const auto again =
            oskra::server::decodeList(oskra::server::encodeListElement(*element.value));
        if (!again || again->size() != 1 || (*again)[0].value != element.value)
            std::abort(); // a value read from a list must survive its own encoding
    }
    return 0;
}
