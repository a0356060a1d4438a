// The two kinds of item transfer files are made of, read from and written to byte streams
// without any character set conversion:
//   - text lines: bytes up to a line feed; a carriage return before it is dropped (unless
//     the reader is told the file's lines end in a line feed alone); at most
//     MaxItemLength bytes are kept, the rest of an over-long line is skipped (and counted,
//     so an import can say that something was cut);
//   - counted records: a 16-bit little-endian length, then that many bytes.
// The reader keeps the bytes consumed so callers can show progress, and notes whether the
// file ended in the middle of an item (a truncated file) rather than between items.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace oskra::transfer {

inline constexpr std::size_t MaxItemLength = 32768;

class ItemReader
{
public:
    explicit ItemReader(std::istream& in);

    // Empty at the end of the file.
    std::string ReadFileLine();
    // Whether the last line read ended in a carriage return and a line feed.
    bool lastLineEndedInCrLf() const { return m_lastCrLf; }
    // For files whose lines end in a line feed alone: a carriage return before the line
    // feed is then data and stays in the line.
    void keepCarriageReturns(bool keep) { m_keepCr = keep; }
    // A length above limit reads as 0 and its bytes are left in place (the caller takes
    // the empty record as the end of the data). When fewer bytes than the length remain,
    // the record is empty and cutShort() becomes true.
    std::string ReadCountedString(std::size_t limit = MaxItemLength);

    // No byte is left to read.
    bool atEnd();
    // The file ended inside a counted record or its length.
    bool cutShort() const { return m_cutShort; }
    // Lines longer than MaxItemLength met so far.
    std::size_t longLines() const { return m_longLines; }
    std::uint64_t bytesRead() const { return m_bytesRead; }

private:
    std::istream& m_in;
    std::uint64_t m_bytesRead = 0;
    std::size_t m_longLines = 0;
    bool m_cutShort = false;
    bool m_lastCrLf = false;
    bool m_keepCr = false;
};

// Text lines end with CR LF. A counted record holds at most 65 535 bytes: a longer text
// throws std::length_error rather than write a length that reads back wrong.
void WriteFileLine(std::ostream& out, const std::string& text);
void WriteCountedString(std::ostream& out, const std::string& text);

} // namespace oskra::transfer
