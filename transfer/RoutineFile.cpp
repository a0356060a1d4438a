// RoutineFile.h.
#include "transfer/RoutineFile.h"

#include "transfer/RoutineNames.h"

#include <algorithm>
#include <cctype>

namespace oskra::transfer {

namespace {

// Reads and writes text files of routines in three layouts and recognises a layout by the marker
// in the first line. A reader's caller gets past the two header lines, then alternates
// nextHeader() with nextLine() calls until nullopt, since a routine header is known only by its
// place after the previous routine's end. The writer mirrors this with begin(), one write() per
// routine and end(). Both sides rely on empty lines as terminators, so no source line may be
// written empty.
constexpr const char* FormatMarker = "~Format=";

std::string lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a signed char can give for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Field n (1-based) of text split at delimiter; "" past the last.
std::string field(const std::string& text, char delimiter, int n)
{
    // For "A^INT^^5" and n = 4, start moves from 0 to 2, 6 and 7, and the result is "5". Two
    // delimiters in a row give an empty field.
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        start = text.find(delimiter, start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    const std::size_t end = text.find(delimiter, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string beforeMarker(const std::string& line)
{
    const std::size_t at = line.find(FormatMarker);
    return at == std::string::npos ? line : line.substr(0, at);
}

} // namespace

// Each routine replaces the stored one (lines, "lines,characters" header, stamp; its old
// object goes, as with the import). A carriage return that ends a line is dropped, for
// systems whose READ keeps it.
const char* const RoutineLoaderLine =
    "n h,r,l,i,c r h f  r r s r=$tr(r,$c(13)) q:r=\"\"  s h=$p(r,\"^\",4) s:'h h=$h "
    "s r=$p(r,\"^\"),(i,c)=0 k ^ROUTINE(r),^rOBJ(r) f  r l s:$a(l,$l(l))=13 l=$e(l,1,$l(l)-1) "
    "s:l=\"\" ^ROUTINE(r,0)=h,^ROUTINE(r)=i_\",\"_c q:l=\"\"  s i=i+1,c=c+$l(l),^ROUTINE(r,i)=l";

std::string RoutineFormatName(RoutineFormat format)
{
    switch (format) {
    case RoutineFormat::Ansi:
        return "ANSI";
    case RoutineFormat::Msm:
        return "MSM";
    case RoutineFormat::Cache:
        return "Cache";
    }
    return {};
}

std::optional<RoutineFormat> RoutineFormatFromName(std::string name)
{
    name = lower(std::move(name));
    for (RoutineFormat f : {RoutineFormat::Ansi, RoutineFormat::Msm, RoutineFormat::Cache})
        if (lower(RoutineFormatName(f)) == name)
            return f;
    return std::nullopt;
}

std::optional<RoutineFormat> DetectRoutineFormat(const std::string& firstLine)
{
    if (firstLine.find("~Format=ANSI.S~") != std::string::npos)
        return RoutineFormat::Ansi;
    if (firstLine.find("~Format=MSM.S~") != std::string::npos)
        return RoutineFormat::Msm;
    if (firstLine.find("~Format=Cache.S~") != std::string::npos)
        return RoutineFormat::Cache;
    return std::nullopt;
}

RoutineFileHeader ReadRoutineFileHeader(const std::string& line1, const std::string& line2,
                                        RoutineFormat format)
{
    if (format == RoutineFormat::Cache) {
        // "Cache for Windows NT^^My export^~Format=Cache.S~" gives "My export", its third field.
        // Without the marker the fields cannot be relied on, so the whole line is shown.
        const bool marked = line1.find(FormatMarker) != std::string::npos;
        return {marked ? field(line1, '^', 3) : line1, line2};
    }
    return {line2, beforeMarker(line1)};
}

RoutineHeader SplitRoutineHeader(const std::string& line)
{
    // "A^INT^^5^" holds no dot, so it splits at "^" into name A, extension INT and stamp 5. A bare
    // name has no stamp.
    const char delimiter = line.find('.') != std::string::npos ? '.' : '^';
    return {field(line, delimiter, 1), TypeFromExtension(field(line, delimiter, 2)),
            field(line, delimiter, 4)};
}

RoutineFileReader::RoutineFileReader(std::istream& in, RoutineFormat format, Pass pass)
    : m_reader(in), m_format(format), m_pass(pass)
{
}

void RoutineFileReader::skipHeader()
{
    m_reader.ReadFileLine();
    m_reader.ReadFileLine();
}

std::optional<RoutineHeader> RoutineFileReader::nextHeader()
{
    const std::string line = m_reader.ReadFileLine();
    if (line.empty())
        return std::nullopt;
    return SplitRoutineHeader(line);
}

std::optional<std::string> RoutineFileReader::nextLine()
{
    // A line kept here was found non-empty when it was read ahead, so it cannot be the routine's
    // end.
    if (m_pending) {
        std::string line = std::move(*m_pending);
        m_pending.reset();
        return line;
    }
    std::string line = m_reader.ReadFileLine();
    if (line.empty())
        return std::nullopt;
    const bool loneDotRule = m_pass == Pass::List || m_format == RoutineFormat::Cache;
    // "." and then an empty line are both consumed and end the routine, leaving the reader at the
    // next header. "." and then "X" returns "." now and "X" on the next call.
    if (line == "." && loneDotRule) {
        std::string next = m_reader.ReadFileLine();
        if (next.empty())
            return std::nullopt;
        m_pending = std::move(next);
    }
    return line;
}

void RoutineFileReader::skipRoutine()
{
    while (nextLine()) {
    }
}

RoutineFileWriter::RoutineFileWriter(std::ostream& out, const RoutineFileOptions& options)
    : m_out(out), m_options(options)
{
    // write() chooses its header form by format alone, so the layout is forced here and not just
    // in begin(). The change touches only the writer's own copy of the options.
    if (m_options.autoLoad)
        m_options.format = RoutineFormat::Ansi;
}

void RoutineFileWriter::begin()
{
    const RoutineFileOptions& o = m_options;
    // These two lines carry no "~Format=" marker, so DetectRoutineFormat gives nullopt for a file
    // with the loader line.
    if (o.autoLoad) {
        WriteFileLine(m_out, RoutineLoaderLine);
        WriteFileLine(m_out, o.exportTime + " " + o.program);
        return;
    }
    switch (o.format) {
    case RoutineFormat::Ansi:
        WriteFileLine(m_out, o.exportTime + "~Format=ANSI.S~");
        WriteFileLine(m_out, o.header);
        break;
    case RoutineFormat::Msm:
        WriteFileLine(m_out, o.exportTime + "~Format=MSM.S~");
        WriteFileLine(m_out, o.header);
        break;
    case RoutineFormat::Cache: {
        // With no header typed, 3 routines and the namespace USER, the text is "Export 3 routines
        // from database USER".
        const std::string header = o.header.empty() ? "Export " + std::to_string(o.routineCount) +
                                                          " routines from database " + o.nspace
                                                    : o.header;
        WriteFileLine(m_out, "Cache for Windows NT^^" + header + "^~Format=Cache.S~");
        WriteFileLine(m_out, o.cacheInfo);
        break;
    }
    }
}

void RoutineFileWriter::write(const std::string& name, const std::string& type,
                              const std::string& date, const std::vector<std::string>& lines)
{
    // The doubled "^" leaves the third field empty and puts the stamp in the fourth, where
    // SplitRoutineHeader looks for it. The other layouts keep neither type nor stamp.
    if (m_options.format == RoutineFormat::Cache)
        WriteFileLine(m_out, name + "^" + type + "^^" + date + "^");
    else
        WriteFileLine(m_out, name);
    // An empty source line would end the routine when read back, and the line after it would be
    // taken for a header. The blank prevents that, and is what the reader then returns.
    for (const std::string& line : lines)
        WriteFileLine(m_out, line.empty() ? " " : line);
    WriteFileLine(m_out, "");
}

void RoutineFileWriter::end()
{
    // The first of these stands where a header would, which makes nextHeader() report the end of
    // the routines.
    for (int i = 0; i < 3; ++i)
        WriteFileLine(m_out, "");
}

} // namespace oskra::transfer
