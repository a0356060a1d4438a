// The reply receiver of the connection component: the 32768-byte receive buffer, its
// fill count and the two-state machine that cuts complete reply frames out of it
// (TryBuffer), plus the small helpers that read a frame's marker and payload length.
// It never touches a socket: the component receives into freeSpace() and commits.
#pragma once

#include "connection/Oskconnect.h"
#include "protocol/Protocol.h"

#include <string>
#include <string_view>
#include <vector>

namespace oskra::connection {

// The marker of a frame: from its first "<" to the first ">" after it, inclusive;
// empty when there is none.
std::string_view frameMarker(std::string_view frame);

// The payload length a "<GO ON>"/"<CALLBACK>" header announces: the decimal number
// after the first ":" that follows the first ">" (header ends at its NUL or its end).
// 0 when it does not parse (or is negative).
long frameLength(std::string_view header);

class FrameReceiver
{
public:
    static constexpr int BufferSize = static_cast<int>(protocol::FrameSize);

    FrameReceiver();

    // Takes one complete frame out of the buffer into replyText (header, NUL and any
    // payload); false when the buffered bytes do not yet hold one.
    bool TryBuffer(std::string& replyText);

    // Start of a single-frame read: back to looking for a header.
    void startFrame() { m_waitState = wsCommand; }
    // Forgets every buffered byte (a new connection starts clean).
    void reset();
    // Hands out every buffered byte and starts clean (the idle side takes them).
    std::string takeAll();

    // Where and how much the next receive may write; commit() adds the count.
    char* freeSpace() { return m_buffer.data() + m_buffered; }
    int freeCount() const { return BufferSize - m_buffered; }
    void commit(int count);

    // True when the frame being assembled can never fit the buffer: the buffer is full
    // without a complete frame, or a header announced a payload larger than the buffer.
    bool cannotComplete() const;

    int BufferedCount() const { return m_buffered; }
    TWaitState WaitState() const { return m_waitState; }
    long ExpectedLength() const { return m_expected; }
    const char* ReceiveBuffer() const { return m_buffer.data(); }

private:
    // Appends the pending payload once all of it is buffered.
    bool takePayload(std::string& replyText);
    // Drops count bytes from the start; the rest moves down and a 0 follows it.
    void consume(int count);

    std::vector<char> m_buffer; // BufferSize bytes plus the 0 written after the data
    int m_buffered = 0;
    TWaitState m_waitState = wsCommand;
    long m_expected = 0;
};

} // namespace oskra::connection
