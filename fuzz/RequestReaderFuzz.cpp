// The server's request reader: the bytes arrive in pieces of the sizes the input's first
// byte picks, every complete request is taken out (and its $LIST argument decoded where the
// session would), and a stream that cannot be resynchronised ends as the session ends it.
#include "server/net/internal/RequestReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using oskra::server::RequestReader;
    using oskra::server::RequestType;
    if (size == 0)
        return 0;
    const std::size_t step = 1 + data[0] % 128;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    --size;
    // A small limit so that refused lengths are reached as well as accepted ones.
    RequestReader reader(1 + data[0] * 16);
    oskra::server::Request request;
    for (std::size_t pos = 0; pos < size;) {
        const std::size_t count = std::min(step, size - pos);
        reader.feed(bytes + pos, count);
        pos += count;
        for (;;) {
            const RequestReader::Status status = reader.next(request);
            if (status == RequestReader::Status::NeedMore)
                break;
            if (status == RequestReader::Status::Error) {
                if (reader.mustClose())
                    return 0;
                continue;
            }
            if (request.type == RequestType::GroupRead ||
                request.type == RequestType::ClientAddress)
                oskra::server::decodeList(request.first);
            if (request.type == RequestType::SessionCreate)
                oskra::server::decodeList(request.second);
        }
    }
    return 0;
}
