// The storage's node keys: any bytes as a stored key (a damaged file is refused with
// BadKey), a decoded key must encode back to the same bytes, and the fuzzed bytes as
// subscripts must encode to a key that decodes to them.
#include "server/storage/internal/KeyEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace keys = oskra::server::keys;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const keys::DecodedKey key = keys::decodeKey(bytes);
        if (keys::encodeNode(key.name, key.subscripts) != bytes)
            std::abort();
    } catch (const keys::BadKey&) {
    }
    // Subscripts: the bytes cut at every 0xFE.
    std::vector<std::string> subscripts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i)
        if (i == size || data[i] == 0xFE) {
            subscripts.emplace_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    const std::string encoded = keys::encodeNode("G", subscripts);
    const keys::DecodedKey decoded = keys::decodeKey(encoded);
    if (decoded.name != "G" || decoded.subscripts != subscripts)
        std::abort();
    keys::prefixSuccessor(encoded);
    keys::immediateSuccessor(bytes);
    return 0;
}
