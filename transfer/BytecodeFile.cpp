// BytecodeFile.h. The CRC comes from zlib, whose crc32 is the reflected IEEE polynomial
// with the all-ones start and final complement the file layout asks for.
#include "transfer/BytecodeFile.h"

#include <zlib.h>

namespace oskra::transfer {

namespace {

// Builds an unsigned number from width bytes, lowest byte first: the bytes 34 12 (hex) give
// 0x1234. The caller must have checked that at + width lies inside the string and keep width at 4
// or less. The cast to unsigned char stops bytes from 0x80 up from being sign-extended over the
// higher bits.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

constexpr std::size_t DataOffset = 26;

} // namespace

bool IsSoundObject(const std::string& object)
{
    // Makes the field reads below safe to index: the last of them ends at offset 25.
    if (object.size() < DataOffset)
        return false;
    // Three 16-bit lengths add up to at most 196605, so neither the sum nor the later cast to uInt
    // can overflow.
    const std::size_t length =
        littleEndian(object, 20, 2) + littleEndian(object, 22, 2) + littleEndian(object, 24, 2);
    // Bytes after the data part are allowed and stay outside the CRC.
    if (object.size() < DataOffset + length)
        return false;
    const auto* data = reinterpret_cast<const Bytef*>(object.data() + DataOffset);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(length));
    return static_cast<std::uint32_t>(crc) == littleEndian(object, 16, 4);
}

BytecodeFileReader::BytecodeFileReader(std::istream& in) : m_reader(in) {}

std::string BytecodeFileReader::readHeader()
{
    return m_reader.ReadCountedString(0xFFFF);
}

std::optional<BytecodeEntry> BytecodeFileReader::next()
{
    BytecodeEntry entry;
    entry.name = m_reader.ReadCountedString(0xFFFF);
    if (entry.name.empty())
        return std::nullopt;
    entry.object = m_reader.ReadCountedString(0xFFFF);
    return entry;
}

void BytecodeFileWriter::begin(const std::string& header)
{
    WriteCountedString(m_out, header);
}

void BytecodeFileWriter::write(const std::string& name, const std::string& object)
{
    WriteCountedString(m_out, name);
    WriteCountedString(m_out, object);
}

void BytecodeFileWriter::end()
{
    // The empty record stands where a name would, which is what makes next() return nullopt.
    WriteCountedString(m_out, "");
}

} // namespace oskra::transfer
