// The request parser of RequestReader.h. Each call re-reads the pending request from its
// first byte with a small cursor (headers are short); once a header has told the total
// size, further calls wait for that many bytes without parsing again, so a large request
// arriving one byte at a time costs linear work.
#include "server/net/internal/RequestReader.h"

#include "mvalue/ListCodec.h"
#include "protocol/Protocol.h"

#include <string_view>

namespace oskra::server {

namespace {

// Outcome of reading one field: More means the bytes so far fit but end too early, Bad that no
// further bytes can repair them.
enum class Step
{
    Ok,
    More,
    Bad
};

// Reads fields from the front of the pending bytes.
struct Cursor
{
    // Views the reader's buffer, so a cursor must not outlive a change to it.
    std::string_view s;
    std::size_t pos = 0;

    Step literal(std::string_view lit)
    {
        // Compares only what has arrived: "f" against "fl:" gives More, "fx" gives Bad. The
        // position moves on a full match only.
        std::size_t have = std::min(lit.size(), s.size() - pos);
        if (s.substr(pos, have) != lit.substr(0, have))
            return Step::Bad;
        if (have < lit.size())
            return Step::More;
        pos += lit.size();
        return Step::Ok;
    }

    // Bytes up to the terminator (consumed, not returned), at most maxLen of them.
    Step until(char terminator, std::size_t maxLen, std::string& out)
    {
        std::size_t end = s.find(terminator, pos);
        // With exactly maxLen bytes and no terminator the answer is still More, as the terminator
        // may be the next byte.
        if (end == std::string_view::npos)
            return s.size() - pos > maxLen ? Step::Bad : Step::More;
        if (end - pos > maxLen)
            return Step::Bad;
        out.assign(s.substr(pos, end - pos));
        pos = end + 1;
        return Step::Ok;
    }

    // A decimal length closed by NUL.
    Step length(std::size_t& n)
    {
        std::string digits;
        // Ten digits at most keep the value below 10^10, so a 64-bit size_t cannot overflow; an
        // endless run of digits turns Bad instead of waiting for ever.
        Step st = until('\0', 10, digits);
        if (st != Step::Ok)
            return st;
        // A lone NUL is no length; a zero length has to be written as "0".
        if (digits.empty())
            return Step::Bad;
        n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return Step::Bad;
            n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        return Step::Ok;
    }
};

// What parse found out, with offsets counted from the first pending byte. The parser changes no
// reader state; next() applies the result.
struct Parsed
{
    RequestReader::Status status = RequestReader::Status::NeedMore;
    ProtocolError error = ProtocolError::None;
    bool mustClose = false;
    std::size_t consumed = 0; // bytes of the request (Complete) or of its header (TooLong)
    std::size_t discard = 0;  // payload bytes to skip after a TooLong header
    std::size_t needed = 0;   // total size once known (NeedMore)
};

Parsed more(std::size_t needed = 0)
{
    Parsed p;
    p.needed = needed;
    return p;
}

Parsed bad(ProtocolError e, bool close)
{
    Parsed p;
    p.status = RequestReader::Status::Error;
    p.error = e;
    p.mustClose = close;
    return p;
}

// Call it only for a step that was not Ok. A broken header hides where the request ends, so the
// connection cannot be kept in step and must close.
Parsed fromStep(Step st)
{
    return st == Step::More ? more() : bad(ProtocolError::BadHeader, true);
}

// A payload of n bytes at the cursor, the request's last piece.
Parsed payload(Cursor& c, std::size_t n, std::size_t maxLength, std::string& out)
{
    // Tested before waiting for the bytes, so an oversized payload is refused from its header
    // alone. Since its length is known, the stream can go on after it and no close is needed.
    if (n > maxLength) {
        Parsed p = bad(ProtocolError::TooLong, false);
        p.consumed = c.pos;
        p.discard = n;
        return p;
    }
    if (c.s.size() - c.pos < n)
        return more(c.pos + n);
    out.assign(c.s.substr(c.pos, n));
    c.pos += n;
    Parsed p;
    p.status = RequestReader::Status::Complete;
    p.consumed = c.pos;
    return p;
}

struct SessionPrefix
{
    std::string_view prefix;
    RequestType type;
};

// Tried in order and the first full match wins, so no prefix may be the beginning of a later one.
constexpr SessionPrefix SessionPrefixes[] = {
    {protocol::SessionCreatePrefix, RequestType::SessionCreate},
    {protocol::SessionReopenPrefix, RequestType::SessionReopen},
    {protocol::CancelGroupReadPrefix, RequestType::CancelGroupRead},
};

// Needs at least one byte in s. It may fill parts of r before it returns NeedMore or Error, so r
// counts only on Complete.
Parsed parse(std::string_view s, std::size_t maxLength, Request& r)
{
    Cursor c{s};
    std::size_t n = 0;
    Step st;
    auto typed = [&](RequestType t) { r.type = t; };
    switch (s[0]) {
    case protocol::ReadRequest:
    case protocol::ExecuteRequest:
    case protocol::KillRequest:
    case protocol::TerminalRequest:
    case protocol::CallbackAnswerRequest:
    case protocol::ConsoleRequest:
    case protocol::WriteRequest: {
        const char kind = s[0];
        typed(kind == protocol::ReadRequest             ? RequestType::Read
              : kind == protocol::ExecuteRequest        ? RequestType::Execute
              : kind == protocol::KillRequest           ? RequestType::Kill
              : kind == protocol::TerminalRequest       ? RequestType::Terminal
              : kind == protocol::CallbackAnswerRequest ? RequestType::CallbackAnswer
              : kind == protocol::ConsoleRequest        ? RequestType::Console
                                                        : RequestType::Write);
        // The type letter alone decides nothing yet: the NUL after it must arrive before the
        // request is accepted as one of these types.
        if (s.size() < 2)
            return more();
        if (s[1] != '\0')
            return bad(ProtocolError::InvalidType, false);
        c.pos = 2;
        if ((st = c.length(n)) != Step::Ok)
            return fromStep(st);
        if (kind != protocol::WriteRequest)
            return payload(c, n, maxLength, r.first);
        // Only a write has another length and payload behind this one, so skipping n bytes would
        // not reach its end; the connection closes instead.
        if (n > maxLength)
            return bad(ProtocolError::TooLong, true);
        // The second length is still unread, so no total can be given and the header is parsed
        // again on the next call.
        if (s.size() - c.pos < n)
            return more();
        r.first.assign(s.substr(c.pos, n));
        c.pos += n;
        if ((st = c.length(n)) != Step::Ok)
            return fromStep(st);
        return payload(c, n, maxLength, r.second);
    }
    case 'f':
        typed(RequestType::GroupRead);
        if ((st = c.literal(protocol::GroupReadPrefix)) != Step::Ok)
            return st == Step::More ? more() : bad(ProtocolError::InvalidType, false);
        if ((st = c.length(n)) != Step::Ok)
            return fromStep(st);
        return payload(c, n, maxLength, r.first);
    case 's':
        // Two requests start with this letter, and the second byte picks between them. The store
        // request is complete at two bytes, with no length or terminator.
        if (s.size() < 2)
            return more();
        if (s.substr(0, 2) == protocol::StoreRequest) {
            typed(RequestType::Store);
            Parsed p;
            p.status = RequestReader::Status::Complete;
            p.consumed = 2;
            return p;
        }
        typed(RequestType::ClientAddress);
        if ((st = c.literal(protocol::ClientAddressPrefix)) != Step::Ok)
            return st == Step::More ? more() : bad(ProtocolError::InvalidType, false);
        if ((st = c.length(n)) != Step::Ok)
            return fromStep(st);
        return payload(c, n, maxLength, r.first);
    case 'l':
        typed(RequestType::Logon);
        if ((st = c.literal(protocol::LogonPrefix)) != Step::Ok)
            return st == Step::More ? more() : bad(ProtocolError::InvalidType, false);
        break;
    case 'M': {
        // The session requests share their first bytes; the whole prefix tells them apart.
        const SessionPrefix* found = nullptr;
        // Set when the bytes so far are the start of some prefix: "MR:" alone could still become
        // any of the three, so it must wait, not fail.
        bool partial = false;
        for (const SessionPrefix& candidate : SessionPrefixes) {
            Cursor probe{s};
            st = probe.literal(candidate.prefix);
            if (st == Step::Ok) {
                found = &candidate;
                c.pos = probe.pos;
                break;
            }
            partial = partial || st == Step::More;
        }
        if (!found)
            return partial ? more() : bad(ProtocolError::InvalidType, false);
        typed(found->type);
        // The other two carry only an id and share the ending after the switch with the logon.
        if (found->type != RequestType::SessionCreate)
            break;
        // The namespace is closed by a colon, not NUL, and may have at most 64 bytes.
        if ((st = c.until(':', 64, r.first)) != Step::Ok)
            return fromStep(st);
        if ((st = c.length(n)) != Step::Ok)
            return fromStep(st);
        if (n > maxLength)
            return bad(ProtocolError::TooLong, true);
        return payload(c, n, maxLength, r.second);
    }
    default:
        return bad(ProtocolError::InvalidType, false);
    }
    // Logon, SessionReopen and CancelGroupRead end with one NUL-terminated field.
    if ((st = c.until('\0', 128, r.first)) != Step::Ok)
        return fromStep(st);
    Parsed p;
    p.status = RequestReader::Status::Complete;
    p.consumed = c.pos;
    return p;
}

} // namespace

RequestReader::RequestReader(std::size_t maxLength) : m_maxLength(maxLength) {}

void RequestReader::feed(const char* data, std::size_t size)
{
    std::string_view in(data, size);
    // Bytes of a refused payload are dropped before they reach the buffer: with 110 left to
    // discard, a block of 4096 adds its last 3986.
    if (m_discard > 0) {
        std::size_t skip = std::min(m_discard, in.size());
        m_discard -= skip;
        in.remove_prefix(skip);
    }
    m_buffer.append(in);
}

RequestReader::Status RequestReader::fail(ProtocolError error, bool mustClose)
{
    m_error = error;
    m_mustClose = mustClose;
    // The size belonged to the request just given up; left in place, it would hold back the next
    // one.
    m_needed = 0;
    return Status::Error;
}

void RequestReader::compact()
{
    // Erasing the front moves all that follows, so it waits until everything is consumed or over
    // 65536 dead bytes have piled up. Many small requests in one block thus don't each shift the
    // rest.
    if (m_start > 0 && (m_start == m_buffer.size() || m_start > 65536)) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
}

// Gives at most one request per call, so callers repeat it until NeedMore before they feed again.
// The argument is assigned only on Complete.
RequestReader::Status RequestReader::next(Request& out)
{
    m_error = ProtocolError::None;
    m_mustClose = false;
    // A NUL between requests (the one that ends a quoted session identifier) is skipped.
    while (m_start < m_buffer.size() && m_buffer[m_start] == '\0')
        ++m_start;
    compact();
    std::size_t have = m_buffer.size() - m_start;
    // Also guards parse against empty input. Once the total is known, this comparison replaces
    // parsing until all bytes are there.
    if (have == 0 || (m_needed > 0 && have < m_needed))
        return Status::NeedMore;

    std::string_view pending(m_buffer.data() + m_start, have);
    Request request;
    Parsed p = parse(pending, m_maxLength, request);
    switch (p.status) {
    case Status::NeedMore:
        m_needed = p.needed;
        // Without a known total, nothing else bounds the buffer. The limit leaves room for headers
        // plus one full argument, which a write may hold before its second length arrives.
        if (p.needed == 0 && have > MaxHeaderLength + m_maxLength) {
            m_start = m_buffer.size();
            compact();
            return fail(ProtocolError::BadHeader, true);
        }
        return Status::NeedMore;
    case Status::Complete:
        m_needed = 0;
        // The request owns copies of its fields, so the buffer may be compacted although pending
        // viewed it.
        m_start += p.consumed;
        compact();
        out = std::move(request);
        return Status::Complete;
    case Status::Error:
        break;
    }
    if (p.error == ProtocolError::TooLong && !p.mustClose) {
        // Skip the refused payload: what is buffered now, the rest as it arrives.
        m_start += p.consumed;
        // With a refused payload of 150 bytes and 40 buffered, 40 are skipped here and 110 are
        // left for feed(). Whatever follows a fully buffered payload stays and is parsed next.
        std::size_t skip = std::min(p.discard, m_buffer.size() - m_start);
        m_start += skip;
        m_discard = p.discard - skip;
    } else {
        // The extent of the bad request is unknown: drop everything received so far.
        m_start = m_buffer.size();
    }
    compact();
    return fail(p.error, p.mustClose);
}

std::vector<std::string> decodeList(const std::string& list)
{
    const auto elements = mvalue::splitList(list);
    if (!elements)
        return {};
    std::vector<std::string> items;
    items.reserve(elements->size());
    for (const mvalue::ListElementView& e : *elements)
        items.push_back(mvalue::listElementText(e).value_or(std::string()));
    return items;
}

} // namespace oskra::server
