// GlobalFile.h.
#include "transfer/GlobalFile.h"

#include <stdexcept>

namespace oskra::transfer {

namespace {

bool isCache(GlobalFormat format)
{
    return format == GlobalFormat::CacheStream || format == GlobalFormat::CacheVariableLength;
}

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

const char* const GlobalLoaderLine = "n l r l f  r l q:$e(l)'=\"^\"  r @l ";

std::string GlobalFormatName(GlobalFormat format)
{
    for (const FormatNames& f : formatNames)
        if (f.format == format)
            return f.name;
    return {};
}

std::optional<GlobalFormat> GlobalFormatFromOption(const std::string& option)
{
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

std::string GlobalFileReader::item()
{
    return m_stream ? m_reader.ReadFileLine() : m_reader.ReadCountedString();
}

GlobalFileHeader GlobalFileReader::readHeader()
{
    const std::string first = item();
    const std::string second = item();
    if (m_cache)
        return {beforeMarker(first), second};
    return {second, beforeMarker(first)};
}

std::optional<GlobalPair> GlobalFileReader::next()
{
    for (;;) {
        GlobalPair pair;
        pair.reference = item();
        if (m_reader.cutShort()) {
            m_truncated = true;
            return std::nullopt;
        }
        if (pair.reference.empty() || (pair.reference != "*" && pair.reference[0] != '^'))
            return std::nullopt;
        // A value line may be empty; only the end of the file is missing data.
        if (m_reader.atEnd()) {
            m_truncated = pair.reference != "*";
            return std::nullopt;
        }
        pair.value = item();
        if (m_reader.cutShort()) {
            m_truncated = true;
            return std::nullopt;
        }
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
    const std::string tag =
        std::string(cache ? "5" : "6") + (IsStreamFormat(o.format) ? ".S~" : ".V~");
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
    if (!isCache(m_options.format)) {
        item("*");
        item("*");
    }
}

void GlobalFileWriter::end()
{
    const std::string last = isCache(m_options.format) ? "" : "**";
    item(last);
    item(last);
}

} // namespace oskra::transfer
