// Export.h.
#include "transfer/Export.h"

#include "mvalue/LiteralReference.h"
#include "mvalue/ValueDisplay.h"

#include "transfer/BytecodeFile.h"
#include "transfer/RoutineNames.h"
#include "transfer/TransferQueries.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <stdexcept>

namespace oskra::transfer {

namespace {

// Opening truncates, so an existing file loses its content here. The exports therefore check their
// names and options before they call this. Binary mode keeps line ends and object bytes exactly as
// written.
std::ofstream createFile(const std::string& fileName)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        throw TransferError("cannot create " + fileName);
    return out;
}

// Stream errors stay set, so this one check at the end also catches a failure of an earlier write.
// The flush comes first because a full disk may only show when the buffered bytes go out.
void checkWritten(std::ofstream& out, const std::string& fileName)
{
    out.flush();
    if (!out)
        throw TransferError("cannot write " + fileName);
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Strips spaces only, not tabs or line ends; a text of nothing but spaces becomes empty.
std::string trimmed(const std::string& text)
{
    const std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos)
        return {};
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

struct RoutineItem
{
    std::string name, type;
};

// Splits at the first dot: " abc.mac " gives the name "abc" and the type "MAC", and "abc" alone
// gets "INT". "A.B.INT" is refused, since its type would be "B.INT". The type is put in upper
// case, the name keeps its case.
RoutineItem routineItem(const std::string& item)
{
    const std::string text = trimmed(item);
    const std::size_t dot = text.find('.');
    RoutineItem r{text.substr(0, dot), dot == std::string::npos ? "" : upper(text.substr(dot + 1))};
    if (r.type.empty())
        r.type = "INT";
    if (!IsValidRoutineName(r.name) || (r.type != "INT" && r.type != "MAC" && r.type != "INC"))
        throw TransferError("\"" + text + "\" is not a routine name");
    return r;
}

// The caret is required and stays in the result. The size test comes first, so that an empty text
// is never indexed and a lone "^" is refused.
std::string checkedGlobal(const std::string& name)
{
    const std::string text = trimmed(name);
    if (text.size() < 2 || text[0] != '^' || !IsValidGlobalName(text.substr(1)))
        throw TransferError("\"" + text + "\" is not a global name");
    return text;
}

void checkObjectName(const std::string& name)
{
    if (!IsValidRoutineName(name))
        throw TransferError("\"" + name + "\" is not a routine name");
}

// Lists a problem, keeping the list short: past the limit only the count grows.
class ProblemList
{
public:
    explicit ProblemList(std::vector<std::string>& lines) : m_lines(lines) {}
    ~ProblemList()
    {
        if (m_unlisted)
            m_lines.push_back("... and " + std::to_string(m_unlisted) + " more");
    }
    // Not copyable, because each copy would add its own closing count to the same list.
    ProblemList(const ProblemList&) = delete;
    ProblemList& operator=(const ProblemList&) = delete;

    void add(const std::string& line)
    {
        if (m_lines.size() < MaxListedProblems)
            m_lines.push_back(line);
        else
            ++m_unlisted;
    }

private:
    std::vector<std::string>& m_lines;
    std::size_t m_unlisted = 0;
};

// The cast matters where char is signed: bytes from 128 up would otherwise be negative and count
// as control bytes.
bool hasControlBytes(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32)
            return true;
    return false;
}

// A reference as the server's $QUERY gave it, made fit for one line of a file: control
// bytes of its subscripts as $C(...).
std::string printableReference(const std::string& reference)
{
    if (!hasControlBytes(reference))
        return reference;
    // A reference that does not parse comes back unchanged, line feeds included. That is why
    // ExportGlobals still looks for a line feed in the result.
    const mvalue::LiteralReferenceParse parsed = mvalue::parseLiteralReference(reference);
    return parsed.reference ? mvalue::formatPrintableReference(*parsed.reference) : reference;
}

} // namespace

// With tm_hour 9, tm_min 5, tm_mday 3, tm_mon 1 and tm_year 124 the text is "9:05 3-Feb-2024".
// Only the minutes are padded to two digits.
std::string ExportTimeText(const std::tm& local)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char minutes[3] = {static_cast<char>('0' + local.tm_min / 10),
                       static_cast<char>('0' + local.tm_min % 10), 0};
    // tm_mon counts from 0 and tm_year from 1900. The clamp keeps a month out of range from
    // reading past the table.
    return std::to_string(local.tm_hour) + ":" + minutes + " " + std::to_string(local.tm_mday) +
           "-" + months[std::clamp(local.tm_mon, 0, 11)] + "-" +
           std::to_string(local.tm_year + 1900);
}

std::string ExportTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, unlike localtime, which shares a static one.
    localtime_r(&now, &local);
    return ExportTimeText(local);
}

ExportResult ExportRoutines(TransferServer& server, const std::string& fileName,
                            const std::vector<std::string>& items,
                            const RoutineExportOptions& options, TransferMonitor& monitor)
{
    // Every item is parsed before the server is asked or the file is created, so one bad name
    // refuses the whole export and leaves an existing file as it was.
    std::vector<RoutineItem> routines;
    for (const std::string& item : items)
        routines.push_back(routineItem(item));
    RoutineFileOptions fileOptions;
    // The autoload header goes with the Ansi layout alone, so it overrides the format that was
    // asked for.
    fileOptions.format = options.autoLoad ? RoutineFormat::Ansi : options.format;
    fileOptions.autoLoad = options.autoLoad;
    fileOptions.header = options.header;
    fileOptions.exportTime = ExportTimeNow();
    fileOptions.program = options.program;
    fileOptions.routineCount = routines.size();
    // Only the Cache layout needs these server answers. They are fetched before createFile, so a
    // server error here does not cost the user an existing file.
    if (fileOptions.format == RoutineFormat::Cache) {
        fileOptions.nspace = server.read(queries::CurrentNamespace);
        server.execute(queries::TimeRoutine);
        fileOptions.cacheInfo = server.read(queries::RoutineOutputInfo);
    }
    std::ofstream out = createFile(fileName);
    RoutineFileWriter writer(out, fileOptions);
    writer.begin();
    ExportResult result;
    TransferProgress progress;
    progress.itemsKnown = routines.size();
    // Holds a reference to result.problems, so result has to be declared before it.
    ProblemList problems(result.problems);
    for (const RoutineItem& r : routines) {
        // Cancelling is looked at between routines only; a routine already begun is written whole.
        if (monitor.cancelled()) {
            result.cancelled = true;
            checkWritten(out, fileName);
            return result;
        }
        const std::string G = RoutineGlobal(r.type);
        const std::string item = r.name + "." + r.type;
        // Counts skipped routines too, so that progress can reach itemsKnown, while result.items
        // counts only those written.
        ++progress.itemsDone;
        const std::string exists = server.read(queries::RoutineExists(G, r.name));
        if (exists.empty() || exists == "0") {
            problems.add("Routine " + item + " does not exist.");
            monitor.progress(progress);
            continue;
        }
        const std::string stamp = server.read(queries::RoutineStamp(G, r.name));
        // The lines are gathered before any is written, because a line feed in a late line must
        // keep the whole routine out of the file.
        std::vector<std::string> lines;
        server.stream(queries::StreamRoutineLines(G, r.name), [&lines](const std::string& line) {
            // A line that is a single space is written as an empty line.
            lines.push_back(line == " " ? std::string() : line);
            return true;
        });
        // A line feed would split the line in the file and end the routine early there.
        const auto broken = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find('\n') != std::string::npos;
        });
        if (broken != lines.end()) {
            problems.add("Routine " + item + " was left out: its line " +
                         std::to_string(broken - lines.begin() + 1) +
                         " holds a line feed, which a routine file cannot carry.");
            monitor.progress(progress);
            continue;
        }
        writer.write(r.name, r.type, stamp, lines);
        ++result.items;
        monitor.progress(progress);
    }
    writer.end();
    checkWritten(out, fileName);
    return result;
}

ExportResult ExportGlobals(TransferServer& server, const std::string& fileName,
                           const std::vector<std::string>& globals,
                           const GlobalExportOptions& options, TransferMonitor& monitor)
{
    std::vector<std::string> names;
    for (const std::string& g : globals)
        names.push_back(checkedGlobal(g));
    GlobalFileOptions fileOptions;
    fileOptions.format = options.format;
    fileOptions.autoLoad = options.autoLoad;
    fileOptions.header = options.header;
    // GlobalFileWriter refuses the same combination, but with std::invalid_argument and only after
    // the file has been truncated. Checking here gives callers a TransferError and keeps the old
    // file.
    if (options.autoLoad && !IsStreamFormat(options.format))
        throw TransferError("Autoimport header requires one of stream format, select one again.");
    // Read before the file is created, for the same reason.
    fileOptions.info = server.read(queries::GlobalExportInfo(options.tag));
    std::ofstream out = createFile(fileName);
    GlobalFileWriter file(out, fileOptions);
    file.begin();
    ExportResult result;
    ProblemList problems(result.problems);
    TransferProgress progress;
    const bool stream = IsStreamFormat(options.format);
    for (const std::string& G : names) {
        if (monitor.cancelled()) {
            result.cancelled = true;
            break;
        }
        // The stream hands over references and values in turn, one per call, so the state between
        // two calls lives outside the callback. The chunks "^A(1)", "x", "^A(2)", "y" make two
        // pairs.
        std::string reference;
        bool haveReference = false;
        server.stream(queries::StreamGlobal(G), [&](const std::string& chunk) {
            if (!haveReference) {
                reference = chunk;
                haveReference = true;
                return true;
            }
            // Cleared before any return below; if a left-out node skipped this, the next reference
            // would be taken for a value and every later pair would be shifted.
            haveReference = false;
            // Only the line layouts need this; a counted record can hold control bytes, so there
            // the reference goes out as it came.
            if (stream) {
                reference = printableReference(reference);
                if (reference.find('\n') != std::string::npos ||
                    chunk.find('\n') != std::string::npos) {
                    // Returning true carries on with the next node: one node that cannot be
                    // written does not end the export.
                    ++result.brokenNodes;
                    problems.add(mvalue::ViewAsCaption(reference, true) +
                                 ": left out, its value holds a line feed, which a stream "
                                 "layout cannot carry.");
                    return true;
                }
            }
            file.pair(reference, chunk);
            ++result.items;
            // The monitor is called once per 256 written nodes, to keep its cost low on large
            // globals. It is also the only place where a cancel is noticed inside a global.
            if (result.items % 256 == 0) {
                progress.itemsDone = result.items;
                monitor.progress(progress);
                if (monitor.cancelled()) {
                    result.cancelled = true;
                    return false;
                }
            }
            return true;
        });
        // A global cut off by a cancel gets no closing mark; the file then ends after the last
        // whole pair.
        if (result.cancelled)
            break;
        file.endGlobal();
    }
    if (!result.cancelled)
        file.end();
    checkWritten(out, fileName);
    // Reports the exact total, since the callback only reports multiples of 256: for 300 nodes it
    // last said 256.
    progress.itemsDone = result.items;
    monitor.progress(progress);
    return result;
}

ExportResult ExportBytecode(TransferServer& server, const std::string& fileName,
                            const std::vector<std::string>& names, const std::string& header,
                            TransferMonitor& monitor)
{
    // The trimmed names are kept, because the same text goes into the server request and into the
    // file.
    std::vector<std::string> checked;
    for (const std::string& name : names) {
        checked.push_back(trimmed(name));
        checkObjectName(checked.back());
    }
    std::ofstream out = createFile(fileName);
    BytecodeFileWriter file(out);
    file.begin(header);
    ExportResult result;
    TransferProgress progress;
    progress.itemsKnown = checked.size();
    for (const std::string& name : checked) {
        if (monitor.cancelled()) {
            result.cancelled = true;
            checkWritten(out, fileName);
            return result;
        }
        const std::string object = server.read(queries::ObjectValue(name));
        // An empty answer means there is no object. The name is passed over without an entry in
        // problems, so a caller can tell only by comparing result.items with the number of names.
        if (!object.empty()) {
            // A std::length_error from writing a record is turned into a TransferError that names
            // the routine, so callers have one type to catch. The file is then left without its
            // end record.
            try {
                file.write(name, object);
            } catch (const std::length_error& e) {
                throw TransferError("the object of " + name + ": " + e.what());
            }
            ++result.items;
        }
        ++progress.itemsDone;
        monitor.progress(progress);
    }
    file.end();
    checkWritten(out, fileName);
    return result;
}

BytecodeListing ListBytecode(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw TransferError("cannot open " + fileName);
    BytecodeFileReader file(in);
    BytecodeListing listing;
    // Has to come before next(): the header is a counted record like the others and would be taken
    // for the first name.
    listing.header = file.readHeader();
    while (std::optional<BytecodeEntry> entry = file.next()) {
        // Goes through the whole file before returning, keeping only the names. The objects are
        // dropped and read again by ImportBytecode, so they are not all held in memory.
        if (!IsSoundObject(entry->object))
            throw TransferError("File " + fileName + " contains routine " + entry->name +
                                " with illegal CRC.\nImport filed.");
        checkObjectName(entry->name);
        listing.names.push_back(entry->name);
    }
    return listing;
}

ExportResult ImportBytecode(TransferServer& server, const std::string& fileName,
                            const std::vector<std::string>& selected, OverwriteMode overwrite,
                            TransferMonitor& monitor)
{
    // A selected name that the file does not hold is passed over silently; result.items shows how
    // many objects were written.
    const std::set<std::string> wanted(selected.begin(), selected.end());
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw TransferError("cannot open " + fileName);
    BytecodeFileReader file(in);
    // The text is not needed here, but the read moves the file on to the first pair.
    file.readHeader();
    ExportResult result;
    while (std::optional<BytecodeEntry> entry = file.next()) {
        if (!wanted.count(entry->name))
            continue;
        // The first pass checked the file; it may have changed since.
        if (!IsSoundObject(entry->object))
            throw TransferError("File " + fileName + " contains routine " + entry->name +
                                " with illegal CRC.\nImport filed.");
        // Checked again because the name goes into the server requests just below.
        checkObjectName(entry->name);
        const std::string exists = server.read(queries::ObjectExists(entry->name));
        // A missing object is written in every mode. An existing one is replaced at once under
        // OverwriteAll, after a question under Ask, and otherwise left alone.
        bool write = exists.empty() || exists == "0" || overwrite == OverwriteMode::OverwriteAll;
        if (!write && overwrite == OverwriteMode::Ask) {
            const OverwriteAnswer answer = monitor.askOverwrite(
                "Compiled routine \"" + entry->name + "\" already exists. Owerwrite?");
            // Cancel ends the import, but objects already written stay on the server. Any other
            // answer but Yes skips this object alone.
            if (answer == OverwriteAnswer::Cancel) {
                result.cancelled = true;
                break;
            }
            write = answer == OverwriteAnswer::Yes;
        }
        if (write) {
            server.write(queries::ObjectNode(entry->name), entry->object);
            ++result.items;
        }
    }
    return result;
}

} // namespace oskra::transfer
