// GlobalFile.h.
#include "transfer/GlobalFile.h"

#include "mvalue/LiteralReference.h"

#include <stdexcept>

namespace oskra::transfer {

namespace {

bool isCache(GlobalFormat format)
{
    return format == GlobalFormat::CacheStream || format == GlobalFormat::CacheVariableLength;
}

// The caret test comes first and spares the parser most value lines, as logicalLine calls this for
// lines of both kinds.
bool isGlobalReference(const std::string& text)
{
    return !text.empty() && text[0] == '^' && mvalue::parseLiteralReference(text).reference;
}

// Cuts the text at the marker: "info~Format=6.S~" gives "info". Without a marker the whole text is
// kept.
std::string beforeMarker(const std::string& text)
{
    const std::size_t at = text.find("~Format=");
    return at == std::string::npos ? text : text.substr(0, at);
}

struct FormatNames
{
    GlobalFormat format;
    const char* name;
    const char* option;
};

constexpr FormatNames formatNames[] = {
    {GlobalFormat::CacheStream, "Cache Stream", "cache-stream"},
    {GlobalFormat::CacheVariableLength, "Cache Variable Length", "cache-varlen"},
    {GlobalFormat::MsmStream, "MSM Stream", "msm-stream"},
    {GlobalFormat::MsmVariableLength, "MSM Variable Length", "msm-varlen"},
};

} // namespace

// The "*" lines between the globals of the MSM layout are passed over, not taken for the end.
const char* const GlobalLoaderLine = "n l r l f  r l q:$e(l)'=\"^\"&(l'=\"*\")  r:l'=\"*\" @l ";

std::string GlobalFormatName(GlobalFormat format)
{
    for (const FormatNames& f : formatNames)
        if (f.format == format)
            return f.name;
    return {};
}

std::optional<GlobalFormat> GlobalFormatFromOption(const std::string& option)
{
    // The match is exact, so case counts and an unknown name gives nullopt.
    for (const FormatNames& f : formatNames)
        if (option == f.option)
            return f.format;
    return std::nullopt;
}

bool IsStreamFormat(GlobalFormat format)
{
    return format == GlobalFormat::CacheStream || format == GlobalFormat::MsmStream;
}

GlobalFileReader::GlobalFileReader(std::istream& in, GlobalFormat format)
    : m_reader(in), m_stream(IsStreamFormat(format))
{
    m_cache = isCache(format);
}

// Counts a line when it is handed out, not when it is read ahead, so that the item numbers given
// by stray() stay right.
std::string GlobalFileReader::line()
{
    ++m_taken;
    if (m_pending) {
        std::string text = std::move(*m_pending);
        m_pending.reset();
        return text;
    }
    return m_reader.ReadFileLine();
}

// A line read ahead still counts as data, even when the stream itself is at its end.
bool GlobalFileReader::endOfFile()
{
    return !m_pending && m_reader.atEnd();
}

std::string GlobalFileReader::item()
{
    if (m_stream)
        return line();
    ++m_taken;
    return m_reader.ReadCountedString();
}

// Joins wrapped lines: 5000 bytes stored as lines of 2044, 2044 and 912 come back as one text. A
// full line followed by "^A(2)" stays alone, and "^A(2)" waits in m_pending for the next call.
std::string GlobalFileReader::logicalLine(bool reference)
{
    std::string text = line();
    std::size_t last = text.size(); // of the last line joined
    // Tests the length of the last line joined, not of the whole text: a shorter line is the last
    // piece.
    while (last == GtmRecordWidth) {
        // A reference that is whole already was not wrapped.
        if (reference && isGlobalReference(text))
            break;
        if (endOfFile())
            break;
        if (!m_pending)
            m_pending = m_reader.ReadFileLine();
        const std::string& after = *m_pending;
        if (after.empty() || after == "*" || after == "**" || isGlobalReference(after))
            break;
        // The size is taken before line() is called, since that empties m_pending, to which after
        // refers.
        last = after.size();
        text += line();
    }
    return text;
}

void GlobalFileReader::strayAt(std::uint64_t number, const std::string& text)
{
    m_stray = StrayItem{number, text};
}

GlobalFileHeader GlobalFileReader::readHeader()
{
    const std::string first = item();
    // The first line tells how the file's lines end: where a line feed alone ends them, a
    // carriage return before one belongs to the line.
    if (m_stream)
        m_reader.keepCarriageReturns(!m_reader.lastLineEndedInCrLf());
    // Read after the carriage return rule is set, so that the rule holds from the second line on.
    const std::string second = item();
    if (m_cache)
        return {beforeMarker(first), second};
    return {second, beforeMarker(first)};
}

std::optional<GlobalPair> GlobalFileReader::next()
{
    for (;;) {
        // Noted before reading, because a wrapped reference takes several lines and a stray item
        // is reported by its first. After the two header items m_taken is 2, so the first
        // reference is item 3.
        const std::uint64_t at = m_taken + 1;
        GlobalPair pair;
        pair.reference = m_stream ? logicalLine(true) : item();
        // Looked at before the text, as a record cut off by the end of the file must not pass for
        // a reference or an end mark.
        if (m_reader.cutShort()) {
            m_truncated = true;
            return std::nullopt;
        }
        if (pair.reference.empty()) {
            // The stream trailer is two empty lines; one empty line with data after it is
            // a value line out of place, not the end.
            if (!m_stream || endOfFile() || line().empty())
                return std::nullopt;
            strayAt(at, pair.reference);
            return std::nullopt;
        }
        if (pair.reference == "**")
            return std::nullopt;
        if (pair.reference != "*" && pair.reference[0] != '^') {
            strayAt(at, pair.reference);
            return std::nullopt;
        }
        // A value line may be empty; only the end of the file is missing data.
        if (endOfFile()) {
            // A "*" with nothing after it only closes a global, so no data is missing.
            m_truncated = pair.reference != "*";
            return std::nullopt;
        }
        pair.value = m_stream ? logicalLine(false) : item();
        if (m_reader.cutShort()) {
            m_truncated = true;
            return std::nullopt;
        }
        // Falls through to the next turn for a "*", whose value has been read and is dropped with
        // it.
        if (pair.reference != "*")
            return pair;
    }
}

GlobalFileWriter::GlobalFileWriter(std::ostream& out, const GlobalFileOptions& options)
    : m_out(out), m_options(options)
{
    if (m_options.autoLoad && !IsStreamFormat(m_options.format))
        throw std::invalid_argument(
            "Autoimport header requires one of stream format, select one again.");
}

void GlobalFileWriter::item(const std::string& text)
{
    if (IsStreamFormat(m_options.format))
        WriteFileLine(m_out, text);
    else
        WriteCountedString(m_out, text);
}

void GlobalFileWriter::begin()
{
    const GlobalFileOptions& o = m_options;
    const bool cache = isCache(o.format);
    // The tag is "5.S~" for Cache Stream and "6.V~" for MSM Variable Length.
    const std::string tag =
        std::string(cache ? "5" : "6") + (IsStreamFormat(o.format) ? ".S~" : ".V~");
    // The loader line must be the first in the file, so it takes the header's place and o.header
    // is not written.
    if (o.autoLoad) {
        item(std::string(GlobalLoaderLine) + (cache ? " ; ~Format=5.S~" : " ; ~Format=6.S~"));
        item(o.info);
    } else if (cache) {
        item(o.header + " ; ~Format=" + tag);
        item(o.info);
    } else {
        item(o.info + "~Format=" + tag);
        item(o.header);
    }
}

void GlobalFileWriter::pair(const std::string& reference, const std::string& value)
{
    item(reference);
    item(value);
}

void GlobalFileWriter::endGlobal()
{
    // Two items, because next() reads a "*" together with a value; a single one would shift the
    // pairs after it.
    if (!isCache(m_options.format)) {
        item("*");
        item("*");
    }
}

void GlobalFileWriter::end()
{
    // Also written twice: in a stream layout the reader takes one empty line with data after it
    // for a stray item, and only two for the end.
    const std::string last = isCache(m_options.format) ? "" : "**";
    item(last);
    item(last);
}

} // namespace oskra::transfer
