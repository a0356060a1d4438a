// Incremental parser of client requests: bytes go in as they arrive (whole, in pieces,
// one at a time), complete requests or protocol errors come out. Lengths above a limit
// are refused; when the request's extent is still known its bytes are skipped so the
// connection can go on, otherwise the caller must close it. Not a socket owner.
#pragma once

#include "server/net/Request.h"

#include <cstddef>
#include <string>

namespace oskra::server {

enum class ProtocolError
{
    None,
    InvalidType, // first bytes are no known request: reply "<INVALID TYPE>"
    BadHeader,   // a length or name field is malformed
    TooLong,     // a declared length is above the limit
};

class RequestReader
{
public:
    static constexpr std::size_t DefaultMaxLength = 1 << 20;
    static constexpr std::size_t MaxHeaderLength = 256;

    explicit RequestReader(std::size_t maxLength = DefaultMaxLength);

    void feed(const char* data, std::size_t size);
    void feed(const std::string& bytes) { feed(bytes.data(), bytes.size()); }

    enum class Status
    {
        NeedMore,
        Complete,
        Error
    };
    // Takes the next request out of the buffered bytes. On Error, error() tells which and
    // mustClose() whether the stream could be resynchronised (the offending bytes are
    // dropped either way).
    Status next(Request& out);
    ProtocolError error() const { return m_error; }
    bool mustClose() const { return m_mustClose; }
    std::size_t buffered() const { return m_buffer.size() - m_start; }

private:
    Status fail(ProtocolError error, bool mustClose);
    void compact();

    std::string m_buffer;
    std::size_t m_start = 0;   // first unconsumed byte
    std::size_t m_discard = 0; // bytes of a refused request still to skip
    std::size_t m_needed = 0;  // total bytes the pending request needs (0: unknown)
    std::size_t m_maxLength;
    ProtocolError m_error = ProtocolError::None;
    bool m_mustClose = false;
};

} // namespace oskra::server
