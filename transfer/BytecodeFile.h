// Bytecode files (.oko): counted records — the header text, then name and object code
// pairs, then an empty record where a name would stand. An object is sound when the CRC-32
// (IEEE 802.3, as zlib's crc32 computes it) of its data part — the A + B + C bytes from
// offset 26, the three lengths at offsets 20, 22 and 24 — equals the value at offset 16.
// The first 16 bytes are not covered.
#pragma once

#include "transfer/TransferItems.h"

#include <optional>
#include <ostream>
#include <string>

namespace oskra::transfer {

bool IsSoundObject(const std::string& object);

struct BytecodeEntry
{
    std::string name;
    std::string object;
};

class BytecodeFileReader
{
public:
    explicit BytecodeFileReader(std::istream& in);
    std::string readHeader();
    // The next pair; nullopt at an empty name (or the end of the file).
    std::optional<BytecodeEntry> next();
    ItemReader& reader() { return m_reader; }

private:
    ItemReader m_reader;
};

class BytecodeFileWriter
{
public:
    explicit BytecodeFileWriter(std::ostream& out) : m_out(out) {}
    void begin(const std::string& header);
    void write(const std::string& name, const std::string& object);
    void end();

private:
    std::ostream& m_out;
};

} // namespace oskra::transfer
