// TryBuffer's state machine over the receive buffer, and the frame helpers.
//
//   Receiver states (WaitState) and what one TryBuffer call does in each:
//
//                    a "<GO ON>"/"<CALLBACK>" header is taken:
//   startFrame()     replyText = header NUL, ExpectedLength = N
//   ──────────────► wsCommand ─────────────────────────────► wsLength ◄───┐
//                       │                                        │        │ fewer than N
// any other header      │                                        └────────┘ bytes: false
// taken: replyText =    │                                        │
// header NUL, true      ▼                                        ▼  all N bytes buffered:
//                 (frame done)                             (frame done)  appended, true;
//                                                          stays wsLength until the next
//                                                          startFrame()
//
//   No NUL among the buffered bytes: false, nothing consumed (header incomplete).
//
// In wsLength with a header already in replyText, a later call only waits for the N
// payload bytes. Bytes of the following frame stay buffered for the next read.
// Invariant: m_buffer[m_buffered] == 0 after every consumed frame.
#include "connection/Receiver.h"
#include "protocol/Protocol.h"

#include <cstring>

namespace oskra::connection {

std::string_view frameMarker(std::string_view frame)
{
    const std::size_t open = frame.find('<');
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = frame.find('>', open);
    if (close == std::string_view::npos)
        return {};
    return frame.substr(open, close - open + 1);
}

long frameLength(std::string_view header)
{
    const std::size_t nul = header.find('\0');
    if (nul != std::string_view::npos)
        header = header.substr(0, nul);
    const std::size_t gt = header.find('>');
    if (gt == std::string_view::npos)
        return 0;
    const std::size_t colon = header.find(':', gt);
    if (colon == std::string_view::npos)
        return 0;
    const std::string_view digits = header.substr(colon + 1);
    if (digits.empty() || digits.size() > 9)
        return 0;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

FrameReceiver::FrameReceiver() : m_buffer(BufferSize + 1, '\0') {}

void FrameReceiver::reset()
{
    m_buffered = 0;
    m_buffer[0] = 0;
    m_waitState = wsCommand;
    m_expected = 0;
}

std::string FrameReceiver::takeAll()
{
    std::string bytes(m_buffer.data(), static_cast<std::size_t>(m_buffered));
    reset();
    return bytes;
}

void FrameReceiver::commit(int count)
{
    if (count > 0)
        m_buffered += count;
}

void FrameReceiver::consume(int count)
{
    const int rest = m_buffered - count;
    if (rest > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + count, static_cast<std::size_t>(rest));
    m_buffered = rest;
    m_buffer[static_cast<std::size_t>(rest)] = 0;
}

bool FrameReceiver::cannotComplete() const
{
    if (m_waitState == wsLength && m_expected > BufferSize)
        return true;
    return m_buffered >= BufferSize;
}

bool FrameReceiver::takePayload(std::string& replyText)
{
    if (m_buffered < m_expected)
        return false;
    replyText.append(m_buffer.data(), static_cast<std::size_t>(m_expected));
    consume(static_cast<int>(m_expected));
    return true;
}

bool FrameReceiver::TryBuffer(std::string& replyText)
{
    // A payload is pending behind a header already in replyText.
    if (m_waitState == wsLength)
        return takePayload(replyText);
    if (m_buffered == 0)
        return false;
    const void* nulAt = std::memchr(m_buffer.data(), 0, static_cast<std::size_t>(m_buffered));
    if (!nulAt)
        return false; // header incomplete
    const int headerLength = static_cast<int>(static_cast<const char*>(nulAt) - m_buffer.data());
    replyText.assign(m_buffer.data(), static_cast<std::size_t>(headerLength) + 1);
    const std::string_view marker = frameMarker(replyText);
    if (marker == protocol::GoOnMarker || marker == protocol::CallbackMarker) {
        m_waitState = wsLength;
        m_expected = frameLength(replyText);
    }
    consume(headerLength + 1);
    return m_waitState == wsLength ? takePayload(replyText) : true;
}

} // namespace oskra::connection
