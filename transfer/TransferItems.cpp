// TransferItems.h.
#include "transfer/TransferItems.h"

#include <stdexcept>

namespace oskra::transfer {

// Reads and writes the text lines and counted records of transfer files as raw bytes, so lengths
// count bytes, not characters. The reader works straight on the caller's stream, which must
// outlive it, and its byte count, cut flag and long-line count build up over successive reads.
ItemReader::ItemReader(std::istream& in) : m_in(in) {}

std::string ItemReader::ReadFileLine()
{
    // One byte beyond the limit is kept so that a carriage return there can be told apart.
    std::string line;
    std::size_t length = 0;
    int last = 0;
    bool lineFeed = false;
    for (;;) {
        const int c = m_in.get();
        if (c == std::char_traits<char>::eof())
            break;
        ++m_bytesRead;
        if (c == '\n') {
            lineFeed = true;
            break;
        }
        ++length;
        last = c;
        // Holds up to 32 769 bytes, so 32 768 bytes of data plus a carriage return pass uncut: the
        // return is popped below.
        if (line.size() <= MaxItemLength)
            line += static_cast<char>(c);
    }
    m_lastCrLf = lineFeed && last == '\r';
    if (m_lastCrLf && !m_keepCr) {
        // When the line ran past the kept bytes, its carriage return was never stored, so only the
        // count drops.
        if (line.size() == length)
            line.pop_back();
        --length;
    }
    if (length > MaxItemLength) {
        line.resize(MaxItemLength);
        ++m_longLines;
    }
    return line;
}

std::string ItemReader::ReadCountedString(std::size_t limit)
{
    unsigned char bytes[2];
    m_in.read(reinterpret_cast<char*>(bytes), 2);
    const std::streamsize got = m_in.gcount();
    m_bytesRead += static_cast<std::uint64_t>(got);
    // No byte at all is an end between records; a single byte means the length itself was cut.
    if (got < 2) {
        if (got > 0)
            m_cutShort = true;
        return {};
    }
    // Low byte first: the bytes 2C 01 give 300.
    const std::size_t length = bytes[0] | (static_cast<std::size_t>(bytes[1]) << 8);
    if (length > limit)
        return {};
    std::string text(length, '\0');
    m_in.read(text.data(), static_cast<std::streamsize>(length));
    const std::streamsize read = m_in.gcount();
    m_bytesRead += static_cast<std::uint64_t>(read);
    if (static_cast<std::size_t>(read) < length) {
        m_cutShort = true;
        return {};
    }
    return text;
}

bool ItemReader::atEnd()
{
    // Peeking leaves the byte unread and uncounted.
    return m_in.peek() == std::char_traits<char>::eof();
}

void WriteFileLine(std::ostream& out, const std::string& text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.write("\r\n", 2);
}

void WriteCountedString(std::ostream& out, const std::string& text)
{
    if (text.size() > 0xFFFF)
        throw std::length_error("a record of " + std::to_string(text.size()) +
                                " bytes does not fit the file's 16-bit length");
    const std::size_t length = text.size();
    const char bytes[2] = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    out.write(bytes, 2);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace oskra::transfer
