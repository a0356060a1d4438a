// Global transfer files in four layouts: Cache and MSM, each as text lines ("Stream") or
// as counted records ("Variable Length"). Items 1 and 2 are the header and the export
// information (Cache: header first; MSM: information first), each maybe followed by
// "~Format=" and a tag; then reference and value pairs. A "*" reference is skipped with
// its value. The data ends at the end of the file, at a "**" reference, or at an empty
// reference (in the stream layouts only when the line after it is empty too, or the
// file ends there). Any other reference that does not begin with "^" is a stray item: the
// reading stops there and stray() says where, so an import can fail instead of taking
// the rest of the file for its end.
//
// Stream files made elsewhere: a file whose first line ends in a line feed alone keeps a
// carriage return at the end of a later line as data; and a line of exactly
// GtmRecordWidth bytes is continued by the lines after it (the reference M system's
// global output wraps longer lines there), up to an empty line, a "*" line or one that is
// a global reference itself.
#pragma once

#include "transfer/TransferItems.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace oskra::transfer {

enum class GlobalFormat
{
    CacheStream,
    CacheVariableLength,
    MsmStream,
    MsmVariableLength
};

// "Cache Stream", "Cache Variable Length", ...: the import dialog's names.
std::string GlobalFormatName(GlobalFormat format);
// The command line's names: "cache-stream", "msm-stream", "cache-varlen", "msm-varlen".
std::optional<GlobalFormat> GlobalFormatFromOption(const std::string& option);
bool IsStreamFormat(GlobalFormat format);

struct GlobalFileHeader
{
    std::string header; // "File was exported with header:"
    std::string info;   // "Exported by:"
};

struct GlobalPair
{
    std::string reference;
    std::string value;
};

// The width at which the reference system's global output wraps a long line.
inline constexpr std::size_t GtmRecordWidth = 2044;

// An item where a reference should stand that is neither a reference nor the end.
struct StrayItem
{
    std::uint64_t number = 0; // the line (stream) or record (variable length), from 1
    std::string text;
};

class GlobalFileReader
{
public:
    GlobalFileReader(std::istream& in, GlobalFormat format);

    // Reads the first two items.
    GlobalFileHeader readHeader();
    // The next pair to import; "*" pairs are passed over. nullopt at the end of the data.
    // When the file ends after a reference and before its value, or inside a counted
    // record, the result is nullopt and truncated() tells so; at a stray item it is nullopt
    // and stray() tells which.
    std::optional<GlobalPair> next();
    bool truncated() const { return m_truncated; }
    const std::optional<StrayItem>& stray() const { return m_stray; }
    ItemReader& reader() { return m_reader; }

private:
    std::string item();
    std::string line();
    std::string logicalLine(bool reference);
    bool endOfFile();
    void strayAt(std::uint64_t number, const std::string& text);

    ItemReader m_reader;
    bool m_stream;
    bool m_cache;
    bool m_truncated = false;
    std::optional<StrayItem> m_stray;
    std::uint64_t m_taken = 0;            // items (lines or records) taken so far
    std::optional<std::string> m_pending; // a line read ahead, not yet taken
};

struct GlobalFileOptions
{
    GlobalFormat format = GlobalFormat::CacheVariableLength;
    bool autoLoad = false; // the loader line; refused for the variable-length layouts
    std::string header;
    std::string info; // "OskraRE 2026-12-16 01:30" as the server answers it
};

// The M line that, run by a process reading the file as its current device, stores every
// following value line into the node its reference line names.
extern const char* const GlobalLoaderLine;

class GlobalFileWriter
{
public:
    // Throws std::invalid_argument for an autoload header with a variable-length layout.
    GlobalFileWriter(std::ostream& out, const GlobalFileOptions& options);
    void begin();
    void pair(const std::string& reference, const std::string& value);
    // After each global: the MSM layouts' "*" pair.
    void endGlobal();
    // After the last global.
    void end();

private:
    void item(const std::string& text);

    std::ostream& m_out;
    GlobalFileOptions m_options;
};

} // namespace oskra::transfer
