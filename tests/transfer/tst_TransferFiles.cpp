// The readers and writers of the transfer layouts, on small files whose bytes are in the
// test: what each layout yields, the line and record rules, and round trips.
#include "transfer/BytecodeFile.h"
#include "transfer/Export.h"
#include "transfer/GlobalFile.h"
#include "transfer/ImportFilter.h"
#include "transfer/RoutineFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>

namespace oskra::transfer {
namespace {

// Builds one counted record: a length of two bytes, low byte first, then the text. record("ab") is
// 02 00 followed by ab. Tests that need a damaged record spell out its bytes instead.
std::string record(const std::string& text)
{
    std::ostringstream out;
    WriteCountedString(out, text);
    return out.str();
}

// ---------------------------------------------------------------- items

TEST(TransferItems, LinesDropCarriageReturnBeforeLineFeedOnly)
{
    // The input mixes both line endings, has a carriage return inside a line, an empty line and a
    // last line without an ending.
    std::istringstream in("a\r\nb\nc\rd\r\n\r\nlast");
    ItemReader reader(in);
    EXPECT_EQ(reader.ReadFileLine(), "a");
    EXPECT_EQ(reader.ReadFileLine(), "b");
    EXPECT_EQ(reader.ReadFileLine(), "c\rd");
    EXPECT_EQ(reader.ReadFileLine(), "");
    EXPECT_EQ(reader.ReadFileLine(), "last");
    EXPECT_TRUE(reader.atEnd());
    // Reading past the end also gives an empty string, so atEnd() is what tells the end of the
    // data from an empty line.
    EXPECT_EQ(reader.ReadFileLine(), "");
    // 3 + 2 + 5 + 2 + 4 = 16: line endings count, and the extra read at the end adds nothing.
    EXPECT_EQ(reader.bytesRead(), 16u);
}

TEST(TransferItems, OverLongLineIsCutAndTheNextLineStaysWhole)
{
    // The ten bytes beyond the limit are dropped together with the line ending. If they stayed in
    // the stream, they would come back as a line of their own and shift all that follows.
    std::istringstream in(std::string(MaxItemLength + 10, 'x') + "\r\nnext\n");
    ItemReader reader(in);
    EXPECT_EQ(reader.ReadFileLine(), std::string(MaxItemLength, 'x'));
    EXPECT_EQ(reader.ReadFileLine(), "next");
    EXPECT_EQ(reader.longLines(), 1u);
    // A line of exactly the limit followed by CR LF is not cut.
    std::istringstream exact(std::string(MaxItemLength, 'y') + "\r\n");
    // The carriage return belongs to the line ending and does not count towards the limit.
    ItemReader exactReader(exact);
    EXPECT_EQ(exactReader.ReadFileLine(), std::string(MaxItemLength, 'y'));
    EXPECT_EQ(exactReader.longLines(), 0u);
}

TEST(TransferItems, CountedRecords)
{
    // All 256 byte values, among them NUL and both line-break characters, show that the length
    // alone decides where a record ends.
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    struct Case
    {
        std::string bytes;
        std::string first;
        bool cutShort;
    };
    // A length of 5 with two bytes behind it, or half a length, is reported as cut short and
    // yields nothing of the partial text. No bytes at all is an ordinary end. 40 000 is 9C40 in
    // hexadecimal, hence the bytes 40 9C.
    const std::vector<Case> cases = {
        {record(all), all, false},
        {record(""), "", false},
        // 40 000 announced: read as an empty record.
        {std::string("\x40\x9c", 2) + std::string(40000, 'a'), "", false},
        {std::string("\x05\x00"
                     "ab",
                     4),
         "", true},
        {std::string("\x05", 1), "", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        ItemReader reader(in);
        EXPECT_EQ(reader.ReadCountedString(), c.first);
        EXPECT_EQ(reader.cutShort(), c.cutShort);
    }
    std::ostringstream tooLong;
    // 70 000 does not fit into a length of two bytes. Reduced to 16 bits it would announce 4464
    // bytes and the rest would be read as further records, so the writer throws.
    EXPECT_THROW(WriteCountedString(tooLong, std::string(70000, 'x')), std::length_error);
}

// ---------------------------------------------------------------- routine files

TEST(RoutineFile, HeaderLinesPerLayout)
{
    struct Case
    {
        std::string line1, line2;
        RoutineFormat format;
        std::optional<RoutineFormat> declared;
        std::string header, info;
    };
    const std::vector<Case> cases = {
        {"1:05 3-Dec-2026~Format=ANSI.S~", "my header", RoutineFormat::Ansi, RoutineFormat::Ansi,
         "my header", "1:05 3-Dec-2026"},
        {"exported~Format=MSM.S~", "h", RoutineFormat::Msm, RoutineFormat::Msm, "h", "exported"},
        {"Cache for Windows NT^^three routines^~Format=Cache.S~", "%RO on 03 Dec 2026",
         RoutineFormat::Cache, RoutineFormat::Cache, "three routines", "%RO on 03 Dec 2026"},
        {"plain text", "GT.M 03-DEC-2026", RoutineFormat::Ansi, std::nullopt, "GT.M 03-DEC-2026",
         "plain text"},
        {"a^b^c", "info", RoutineFormat::Cache, std::nullopt, "a^b^c", "info"},
    };
    for (const Case& c : cases) {
        // Detection looks at the first line alone and may find no layout, while the reading below
        // uses the layout it is given.
        EXPECT_EQ(DetectRoutineFormat(c.line1), c.declared) << c.line1;
        RoutineFileHeader h = ReadRoutineFileHeader(c.line1, c.line2, c.format);
        EXPECT_EQ(h.header, c.header) << c.line1;
        EXPECT_EQ(h.info, c.info) << c.line1;
    }
}

TEST(RoutineFile, RoutineHeaders)
{
    struct Case
    {
        std::string line, name, type, date;
    };
    // The type after a dot is matched without regard to case, and an unknown one such as xyz falls
    // back to INT but is still taken off the name. In the caret form the second piece is the type
    // and the fourth the date, with the third left unused.
    const std::vector<Case> cases = {
        {"ABC", "ABC", "INT", ""},
        {"ABC.mac", "ABC", "MAC", ""},
        {"ABC.inc", "ABC", "INC", ""},
        {"ABC.xyz", "ABC", "INT", ""},
        {"ABC^MAC^^66000,100^", "ABC", "MAC", "66000,100"},
        {"%Z^INT^0^65000,1", "%Z", "INT", "65000,1"},
    };
    for (const Case& c : cases) {
        RoutineHeader h = SplitRoutineHeader(c.line);
        EXPECT_EQ(h.name, c.name) << c.line;
        EXPECT_EQ(h.type, c.type) << c.line;
        EXPECT_EQ(h.date, c.date) << c.line;
    }
}

// Reads a whole file into memory in the order the reader demands: the header lines first, then for
// each routine header all of its lines until nextLine() returns nothing, and only then the next
// header.
std::vector<FileRoutine> readAll(const std::string& bytes, RoutineFormat format,
                                 RoutineFileReader::Pass pass)
{
    std::istringstream in(bytes);
    RoutineFileReader reader(in, format, pass);
    reader.skipHeader();
    std::vector<FileRoutine> out;
    while (std::optional<RoutineHeader> h = reader.nextHeader()) {
        FileRoutine r{*h, {}};
        while (std::optional<std::string> line = reader.nextLine())
            r.lines.push_back(*line);
        out.push_back(r);
    }
    return out;
}

TEST(RoutineFile, LoneDotRuleByLayoutAndPass)
{
    // A ends with a dot and an empty line, B has a dot between two lines of code. Line endings are
    // mixed too, so the rule must hold for both kinds.
    const std::string file = "h1\r\nh2\r\nA\r\n line1\r\n.\r\n\r\nB\n x\n.\n y\n\n\n";
    struct Case
    {
        RoutineFormat format;
        RoutineFileReader::Pass pass;
        std::vector<std::string> a, b;
        std::size_t routines;
    };
    // For A the Cache rule drops the dot and gives one line, while the Ansi import keeps it and
    // gives two. B comes out the same in each row, because its dot is not followed by an empty
    // line.
    const std::vector<Case> cases = {
        // Cache: "." before an empty line ends A unstored; "." before " y" is a line.
        {RoutineFormat::Cache, RoutineFileReader::Pass::Import, {" line1"}, {" x", ".", " y"}, 2},
        // ANSI import: "." is an ordinary line, so the empty line after it ends A.
        {RoutineFormat::Ansi,
         RoutineFileReader::Pass::Import,
         {" line1", "."},
         {" x", ".", " y"},
         2},
        // Listing applies the rule in every layout.
        {RoutineFormat::Ansi, RoutineFileReader::Pass::List, {" line1"}, {" x", ".", " y"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<FileRoutine> got = readAll(file, c.format, c.pass);
        // Asserted before the two elements are indexed. A dot taken wrongly as an end would change
        // this number.
        ASSERT_EQ(got.size(), c.routines);
        EXPECT_EQ(got[0].lines, c.a);
        EXPECT_EQ(got[1].lines, c.b);
    }
}

TEST(RoutineFile, OneRoutineWithoutEndMarkerAndLfLines)
{
    // The last line has neither a line ending nor an empty line after it, so the end of the file
    // must close the routine and still deliver " q".
    std::vector<FileRoutine> got =
        readAll("x\ny\nONE\n w 1\n q", RoutineFormat::Ansi, RoutineFileReader::Pass::Import);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header.name, "ONE");
    EXPECT_EQ(got[0].lines, (std::vector<std::string>{" w 1", " q"}));
}

TEST(RoutineFile, WrittenLayoutsReadBack)
{
    // The empty second line is the difficult one, since an empty line ends a routine in these
    // files.
    const std::vector<std::string> lines = {"START ; \"quoted\" \x01\xe9", "", " q"};
    for (RoutineFormat format : {RoutineFormat::Ansi, RoutineFormat::Msm, RoutineFormat::Cache}) {
        std::ostringstream out;
        RoutineFileOptions options;
        options.format = format;
        options.header = "hdr";
        options.exportTime = "1:05 3-Dec-2026";
        options.cacheInfo = "%RO on 03 Dec 2026  1:05 AM";
        RoutineFileWriter writer(out, options);
        writer.begin();
        writer.write("ABC", "MAC", "66000,5", lines);
        writer.write("%Z", "INT", "66000,6", {" w 1"});
        writer.end();
        const std::string bytes = out.str();
        std::istringstream first(bytes);
        ItemReader items(first);
        // The first two lines are taken through one ItemReader, as the header needs both and the
        // second read continues where this one stopped.
        const std::string line1 = items.ReadFileLine();
        // The writer has put its layout into the first line, so a file written here can be
        // recognised without being told.
        EXPECT_EQ(DetectRoutineFormat(line1), format);
        EXPECT_EQ(ReadRoutineFileHeader(line1, items.ReadFileLine(), format).header, "hdr");
        std::vector<FileRoutine> got = readAll(bytes, format, RoutineFileReader::Pass::Import);
        ASSERT_EQ(got.size(), 2u) << RoutineFormatName(format);
        EXPECT_EQ(got[0].header.name, "ABC");
        // Only the Cache header carries the type and the stamp.
        EXPECT_EQ(got[0].header.type, format == RoutineFormat::Cache ? "MAC" : "INT");
        EXPECT_EQ(got[0].header.date, format == RoutineFormat::Cache ? "66000,5" : "");
        // The empty line comes back as a single space. Stored as it was, it would have ended the
        // routine and lost the " q" after it.
        EXPECT_EQ(got[0].lines, (std::vector<std::string>{lines[0], " ", " q"}));
        EXPECT_EQ(got[1].lines, (std::vector<std::string>{" w 1"}));
    }
}

TEST(RoutineFile, CacheHeaderNamesTheDatabaseWhenEmptyAndAutoloadForcesAnsi)
{
    std::ostringstream cache;
    RoutineFileOptions options;
    options.format = RoutineFormat::Cache;
    options.nspace = "USER";
    // With the header left empty, the writer composes one from this count and the database name.
    options.routineCount = 3;
    RoutineFileWriter(cache, options).begin();
    // Compares the first line only, up to its carriage return.
    EXPECT_EQ(cache.str().substr(0, cache.str().find('\r')),
              "Cache for Windows NT^^Export 3 routines from database USER^~Format=Cache.S~");
    std::ostringstream autoload;
    // The format is still Cache here. The expected text shows that autoload overrides it: the
    // routine's header is the bare name ABC, without the type and the date passed to write().
    options.autoLoad = true;
    options.exportTime = "9:00 1-Jan-2027";
    RoutineFileWriter writer(autoload, options);
    writer.begin();
    writer.write("ABC", "MAC", "1,2", {" q"});
    // end() has not been called, so the text stops after the empty line that closes the routine
    // and has no trailer.
    EXPECT_EQ(autoload.str(),
              std::string(RoutineLoaderLine) +
                  "\r\n9:00 1-Jan-2027 Oskra Routine Editor export\r\nABC\r\n q\r\n\r\n");
}

TEST(RoutineFile, ExportTimeText)
{
    struct Case
    {
        int hour, minute, day, month, year;
        std::string text;
    };
    // Hours are written without a leading zero and minutes with one, as in 1:05 and 0:00. Months
    // count from 0 as in std::tm, so 11 is December.
    const std::vector<Case> cases = {
        {1, 5, 3, 11, 2026, "1:05 3-Dec-2026"},
        {23, 59, 31, 0, 2027, "23:59 31-Jan-2027"},
        {0, 0, 1, 6, 2000, "0:00 1-Jul-2000"},
    };
    for (const Case& c : cases) {
        // Zeroed first, because the fields not set below would otherwise hold arbitrary values.
        std::tm local{};
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_mday = c.day;
        local.tm_mon = c.month;
        // std::tm counts years from 1900, so 2026 is stored as 126.
        local.tm_year = c.year - 1900;
        EXPECT_EQ(ExportTimeText(local), c.text);
    }
}

// ---------------------------------------------------------------- global files

std::vector<GlobalPair> pairsOf(const std::string& bytes, GlobalFormat format, bool* truncated,
                                std::optional<StrayItem>* stray = nullptr)
{
    // Reads the two header items and then pairs until the reader returns none. The reader does not
    // say by that alone why it stopped, which is why the two flags can be asked for.
    std::istringstream in(bytes);
    GlobalFileReader reader(in, format);
    reader.readHeader();
    std::vector<GlobalPair> out;
    while (std::optional<GlobalPair> p = reader.next())
        out.push_back(*p);
    // Fetched after the loop, once the reader has stopped. A caller that does not care passes null
    // for either output.
    if (truncated)
        *truncated = reader.truncated();
    if (stray)
        *stray = reader.stray();
    return out;
}

using PairTexts = std::vector<std::pair<std::string, std::string>>;

// Turns the pairs into plain string pairs, which can be compared with literal lists and printed by
// the test library on a failure.
PairTexts textsOf(const std::vector<GlobalPair>& pairs)
{
    PairTexts texts;
    for (const GlobalPair& p : pairs)
        texts.emplace_back(p.reference, p.value);
    return texts;
}

// Long texts as their length and first and last bytes, so a failure prints short.
PairTexts shortened(const PairTexts& pairs)
{
    // Texts up to 40 bytes stay whole. Longer ones are reduced on both sides, so they are compared
    // by length, first eight and last eight bytes. 5000 times d becomes
    // dddddddd...(5000)...dddddddd.
    auto brief = [](const std::string& text) {
        return text.size() <= 40 ? text
                                 : text.substr(0, 8) + "...(" + std::to_string(text.size()) +
                                       ")..." + text.substr(text.size() - 8);
    };
    PairTexts out;
    for (const auto& [reference, value] : pairs)
        out.emplace_back(brief(reference), brief(value));
    return out;
}

TEST(GlobalFile, PairsPerLayout)
{
    using P = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        GlobalFormat format;
        std::string bytes;
        P pairs;
        bool truncated;
    };
    // The value with a line break is one record and stays whole. A "*" record ends the global and
    // the record after it is skipped with it. ^B has an empty value, and the next empty record, in
    // the place of a reference, ends the data.
    const std::string rec = record("h ; ~Format=5.V~") + record("info") + record("^A(1)") +
                            record("x\r\ny") + record("*") + record("ignored") + record("^B") +
                            record("") + record("") + record("");
    // In the first row the empty line after ^A(2) is its value and the two after that are the
    // trailer. Msm markers come as two equal lines, filling the places of a reference and a value.
    // A record with 9 bytes announced and 3 present counts as truncated, unlike one announcing 40
    // 000.
    const std::vector<Case> cases = {
        {GlobalFormat::CacheStream,
         "h ; ~Format=5.S~\r\ninfo\r\n^A(1)\r\nv\r\n^A(2)\r\n\r\n\r\n\r\n",
         {{"^A(1)", "v"}, {"^A(2)", ""}},
         false},
        {GlobalFormat::MsmStream,
         "info~Format=6.S~\nh\n^A\n1\n*\n*\n^B(\"x\")\n2\n*\n*\n**\n**\n",
         {{"^A", "1"}, {"^B(\"x\")", "2"}},
         false},
        {GlobalFormat::CacheVariableLength, rec, {{"^A(1)", "x\r\ny"}, {"^B", ""}}, false},
        // No end record: the end of the file ends the data.
        {GlobalFormat::CacheStream, "h\ni\n^A\n1\n", {{"^A", "1"}}, false},
        // The file ends after a reference: nothing invented for its value.
        {GlobalFormat::CacheStream, "h\ni\n^A\n1\n^B\n", {{"^A", "1"}}, true},
        {GlobalFormat::MsmVariableLength,
         record("i") + record("h") + record("^A") +
             std::string("\x09\x00"
                         "abc",
                         5),
         {},
         true},
        // A record announcing 40 000 bytes reads empty and ends the data.
        {GlobalFormat::MsmVariableLength,
         record("i") + record("h") + record("^A") + record("1") + std::string("\x40\x9c", 2) +
             std::string(40000, 'z'),
         {{"^A", "1"}},
         false},
    };
    for (const Case& c : cases) {
        bool truncated = false;
        std::vector<GlobalPair> got = pairsOf(c.bytes, c.format, &truncated);
        P pairs;
        for (const GlobalPair& p : got)
            pairs.emplace_back(p.reference, p.value);
        // The layout's name is printed with a failure, because the cases have no other label.
        EXPECT_EQ(pairs, c.pairs) << GlobalFormatName(c.format);
        EXPECT_EQ(truncated, c.truncated) << GlobalFormatName(c.format);
    }
}

TEST(GlobalFile, OnlyTheTrailerOrTheEndOfTheFileEndTheData)
{
    struct Case
    {
        GlobalFormat format;
        std::string bytes;
        PairTexts pairs;
        // Counted from 1 in items of the file, header included: lines in a stream layout, records
        // in a variable-length one.
        std::uint64_t strayAt; // 0: the data ends without a stray item
        std::string strayText;
    };
    const std::vector<Case> cases = {
        // A line that is no reference stops the reading and is reported.
        {GlobalFormat::CacheStream, "h\ni\n^A\n1\nA\n2\n^B\n3\n", {{"^A", "1"}}, 5, "A"},
        // Line feed alone: a value's own carriage return stays; the second line of a
        // value that held CR LF is stray.
        {GlobalFormat::CacheStream,
         "h\ni\n^A\ncr\r\n^B\ncrlf\r\nx\n^C\n3\n",
         {{"^A", "cr\r"}, {"^B", "crlf\r"}},
         7,
         "x"},
        // CR LF files: one carriage return ends a line, one before it is the value's.
        {GlobalFormat::CacheStream, "h\r\ni\r\n^A\r\nv\r\r\n\r\n\r\n", {{"^A", "v\r"}}, 0, ""},
        // One empty line with more data after it is not the trailer.
        {GlobalFormat::CacheStream, "h\ni\n^A\n\n\n^B\n1\n", {{"^A", ""}}, 5, ""},
        {GlobalFormat::CacheStream, "h\ni\n^A\n1\n\n", {{"^A", "1"}}, 0, ""},
        {GlobalFormat::MsmStream, "i\nh\n^A\n1\n*\n*\n**\n**\nafter\n", {{"^A", "1"}}, 0, ""},
        {GlobalFormat::MsmStream, "i\nh\n^A\n1\n*\n*\nB\n2\n", {{"^A", "1"}}, 7, "B"},
        {GlobalFormat::CacheVariableLength,
         record("h") + record("i") + record("^A") + record("1") + record("A") + record("2"),
         {{"^A", "1"}},
         5,
         "A"},
        // An empty record still ends the data.
        {GlobalFormat::CacheVariableLength,
         record("h") + record("i") + record("^A") + record("1") + record("") + record("x"),
         {{"^A", "1"}},
         0,
         ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        // Starts as true, so that the check below passes only if the reader's own answer was
        // stored.
        bool truncated = true;
        std::optional<StrayItem> stray;
        EXPECT_EQ(textsOf(pairsOf(c.bytes, c.format, &truncated, &stray)), c.pairs);
        EXPECT_FALSE(truncated);
        // Whether there is a stray item is decided by its number and not its text, because a stray
        // line can be empty.
        ASSERT_EQ(stray.has_value(), c.strayAt != 0);
        if (stray) {
            EXPECT_EQ(stray->number, c.strayAt);
            EXPECT_EQ(stray->text, c.strayText);
        }
    }
}

TEST(GlobalFile, LinesWrappedAtTheReferenceSystemsWidthAreJoined)
{
    const std::size_t w = GtmRecordWidth;
    const std::string longSubscript = "^L(\"" + std::string(2100, 'k') + "\")";
    // As the reference system's global output writes them: line feeds alone, every line
    // longer than the width continued on the next.
    const PairTexts nodes = {
        {"^L(1)", "short"},
        {"^L(2)", std::string(w - 1, 'a')},
        {"^L(3)", std::string(w, 'b')},
        {"^L(4)", std::string(w + 1, 'c')},
        {"^L(5)", std::string(5000, 'd')},
        {"^L(6)", std::string(w, 'x') + "^b^c"},
        {longSubscript, "long subscript"},
        {"^L(11)", std::string(2 * w, 'e')},
    };
    std::string file = "Hdr\nGT.M 18-DEC-2026 12:36:52\n";
    for (const auto& [reference, value] : nodes)
        for (const std::string& text : {reference, value}) {
            // Cuts the text into pieces of the width. A text of exactly that width gives one line
            // and no empty one after it.
            for (std::size_t at = 0; at < text.size(); at += w)
                file += text.substr(at, w) + "\n";
            // For an empty text the loop above writes nothing, yet it takes up a line of its own.
            // Without it, the next reference would be read as the value.
            if (text.empty())
                file += "\n";
        }
    // The two empty lines are the trailer. They follow a value of twice the width, so the last
    // full line stands right before them and must not be joined with them.
    file += "\n\n";
    std::optional<StrayItem> stray;
    EXPECT_EQ(shortened(textsOf(pairsOf(file, GlobalFormat::CacheStream, nullptr, &stray))),
              shortened(nodes));
    // The message is put together only if the check fails, that is when stray holds an item, so
    // dereferencing it there is valid.
    EXPECT_FALSE(stray) << "line " << stray->number << ": " << stray->text.substr(0, 20);

    // A value of the width itself before a "*" line, and one written here before a
    // reference: nothing is joined.
    const std::string msm = "i\nh\n^A\n" + std::string(w, 'z') + "\n*\n*\n**\n**\n";
    EXPECT_EQ(textsOf(pairsOf(msm, GlobalFormat::MsmStream, nullptr)),
              (PairTexts{{"^A", std::string(w, 'z')}}));
    std::ostringstream out;
    GlobalFileOptions options;
    options.format = GlobalFormat::CacheStream;
    GlobalFileWriter writer(out, options);
    writer.begin();
    writer.pair("^A", std::string(w, 'y'));
    writer.pair("^B", "");
    writer.end();
    EXPECT_EQ(textsOf(pairsOf(out.str(), GlobalFormat::CacheStream, nullptr)),
              (PairTexts{{"^A", std::string(w, 'y')}, {"^B", ""}}));
}

TEST(GlobalFile, HeaderItemsPerLayout)
{
    struct Case
    {
        GlobalFormat format;
        std::string bytes;
        std::string header, info;
    };
    // The Cache layouts put the header first and the info second, the Msm layouts the other way
    // round. The format tag is taken off the first item wherever it appears, but the " ; " before
    // it remains part of the header.
    const std::vector<Case> cases = {
        {GlobalFormat::CacheStream, "hdr ; ~Format=5.S~\nOskraRE x\n", "hdr ; ", "OskraRE x"},
        {GlobalFormat::MsmStream, "OskraRE x~Format=6.S~\nhdr\n", "hdr", "OskraRE x"},
        {GlobalFormat::CacheVariableLength, record("hdr") + record("i"), "hdr", "i"},
        {GlobalFormat::MsmVariableLength, record("i~Format=6.V~") + record("hdr"), "hdr", "i"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        GlobalFileHeader h = GlobalFileReader(in, c.format).readHeader();
        EXPECT_EQ(h.header, c.header);
        EXPECT_EQ(h.info, c.info);
    }
}

TEST(GlobalFile, EveryLayoutReadsBackWhatItWrote)
{
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
    // The samples cover a root node, doubled quotes in a subscript, bytes above 127 in both parts,
    // and an empty value, which a reader could mistake for the trailer.
    const std::vector<std::pair<std::string, std::string>> nodes = {
        {"^A", "root"},
        {"^A(\"q\"\"uote\",1)", "\"quoted\" value"},
        {std::string("^A(\"\xe9\x7f\")"), std::string("high \xff\x80 bytes")},
        {"^B(-1.5)", ""},
    };
    // Kept apart from the other nodes, because it contains line breaks and can be written to some
    // of the layouts only.
    const std::pair<std::string, std::string> binary = {"^C(1)", allBytes};
    for (GlobalFormat format :
         {GlobalFormat::CacheStream, GlobalFormat::MsmStream, GlobalFormat::CacheVariableLength,
          GlobalFormat::MsmVariableLength}) {
        std::ostringstream out;
        GlobalFileOptions options;
        options.format = format;
        options.header = "hdr";
        options.info = "OskraRE 2026-12-16 01:30";
        GlobalFileWriter writer(out, options);
        writer.begin();
        for (const auto& [ref, value] : nodes)
            writer.pair(ref, value);
        // Called once for ^A and ^B together, so the reader has to find the change of global from
        // the references.
        writer.endGlobal();
        // Line breaks and NULs in values survive only in the variable-length layouts.
        const bool counted = !IsStreamFormat(format);
        if (counted) {
            writer.pair(binary.first, binary.second);
            writer.endGlobal();
        }
        writer.end();
        std::vector<GlobalPair> got = pairsOf(out.str(), format, nullptr);
        // The four common nodes, and a fifth in the variable-length layouts. Asserted before the
        // elements are indexed.
        ASSERT_EQ(got.size(), nodes.size() + (counted ? 1 : 0)) << GlobalFormatName(format);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(got[i].reference, nodes[i].first);
            EXPECT_EQ(got[i].value, nodes[i].second);
        }
        if (counted) {
            EXPECT_EQ(got.back().value, allBytes);
        }
    }
}

TEST(GlobalFile, AutoloadOnlyForStreamLayouts)
{
    std::ostringstream out;
    GlobalFileOptions options;
    options.autoLoad = true;
    options.format = GlobalFormat::MsmVariableLength;
    // The refusal comes from the constructor. The same stream is used again below and compared in
    // full, so the refused writer must not have written anything to it.
    EXPECT_THROW(GlobalFileWriter(out, options), std::invalid_argument);
    options.format = GlobalFormat::MsmStream;
    options.info = "info";
    GlobalFileWriter writer(out, options);
    writer.begin();
    // The loader line takes the first place with the tag behind it, and the info moves to the
    // second line. Both end in CR LF.
    EXPECT_EQ(out.str(), std::string(GlobalLoaderLine) + " ; ~Format=6.S~\r\ninfo\r\n");
}

TEST(ImportFilter, MayImportGlobal)
{
    struct Case
    {
        std::string nspace, reference;
        bool imported;
    };
    // A percent global is taken in %SYS only, whose name is matched in either case. ^ROUTINE is
    // refused by its exact name, so ^ROUTINEX passes, while mtemp works as a prefix and also stops
    // ^mtempX. ^rOBJ is refused, but ^rMAC and ^rINC are let through.
    const std::vector<Case> cases = {
        {"USER", "^ABC(1)", true},
        {"USER", "^%ZGLOBAL", false},
        {"%SYS", "^%ZGLOBAL", true},
        {"%sys", "^%ZGLOBAL(1)", true},
        {"USER", "^ROUTINE(\"ABC\",1)", false},
        {"%SYS", "^ROUTINE", false},
        {"USER", "^ROUTINEX(1)", true},
        {"USER", "^rOBJ(\"ABC\")", false},
        {"%SYS", "^mtempX", false},
        {"USER", "^mtemp", false},
        {"USER", "^rMAC(\"ABC\",1)", true},
        {"USER", "^rINC(\"ABC\",1)", true},
        {"USER", "^", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayImportGlobal(c.nspace, c.reference), c.imported)
            << c.nspace << " " << c.reference;
}

// ---------------------------------------------------------------- bytecode files

// An object with a correct CRC over its data part of a, b and c bytes.
std::string soundObject(const std::string& data, std::size_t a, std::size_t b)
{
    // The object starts with 26 bytes: 16 filler bytes, the CRC at 16, and the three part lengths
    // at 20, 22 and 24. The data follows directly.
    std::string object(26, '\0');
    for (int i = 0; i < 16; ++i)
        object[static_cast<std::size_t>(i)] = static_cast<char>('A' + i);
    // The third length is what remains of the data, so a and b together must not exceed its size,
    // or the unsigned subtraction wraps round.
    const std::size_t c = data.size() - a - b;
    // Stores a number in two bytes, low byte first: 20000 is 4E20 in hexadecimal and becomes 20
    // 4E. Larger numbers than 65535 would lose their upper part.
    auto put16 = [&](std::size_t at, std::size_t v) {
        object[at] = static_cast<char>(v & 0xFF);
        object[at + 1] = static_cast<char>(v >> 8);
    };
    put16(20, a);
    put16(22, b);
    put16(24, c);
    // The inner call with a null buffer gives zlib's starting value. The sum runs over the data
    // alone and does not cover the 26 bytes before it.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                            static_cast<uInt>(data.size()));
    // The four CRC bytes are stored low byte first as well, starting at offset 16.
    for (int i = 0; i < 4; ++i)
        object[16 + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return object + data;
}

TEST(BytecodeFile, Soundness)
{
    // 16 bytes of data in parts of 4, 8 and 4, which makes an object of 42 bytes.
    const std::string good = soundObject("0123456789abcdef", 4, 8);
    // The IEEE CRC-32 of "123456789" is CBF43926.
    const std::string check = soundObject("123456789", 9, 0);
    // Checks the helper against a known result, so that an error in its byte order is not carried
    // into the cases below.
    EXPECT_EQ(check.substr(16, 4), std::string("\x26\x39\xf4\xcb", 4));
    struct Case
    {
        std::string object;
        bool sound;
    };
    std::string dataChanged = good;
    // Offset 30 is the fifth data byte, since the data begins at 26.
    dataChanged[30] ^= 1;
    std::string firstBytesChanged = good;
    // Offset 3 lies in the first 16 bytes, which the CRC does not cover, so this object still
    // counts as sound.
    firstBytesChanged[3] ^= 0x55;
    std::string crcChanged = good;
    crcChanged[17] ^= 1;
    // 25 bytes are one short of the fixed part, and an object without its last byte has less data
    // than its lengths announce. Bytes beyond the announced data do no harm to soundness.
    const std::vector<Case> cases = {
        {good, true},
        {check, true},
        {dataChanged, false},
        {firstBytesChanged, true},
        {crcChanged, false},
        {good.substr(0, 25), false},
        {good.substr(0, good.size() - 1), false},
        {good + "trailing", true},
        {"", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(IsSoundObject(cases[i].object), cases[i].sound) << "case " << i;
}

TEST(BytecodeFile, RoundTripAndEnds)
{
    // At 40 026 bytes, this object is longer than the 40 000 that a single counted record is
    // refused for on reading, so the file must carry it in some other way than one such record.
    const std::string a = soundObject(std::string(40000, '\x01'), 20000, 20000);
    const std::string b = soundObject("xyz", 1, 1);
    std::ostringstream out;
    BytecodeFileWriter writer(out);
    writer.begin("my header");
    writer.write("BIG", a);
    writer.write("%B", b);
    writer.end();
    std::istringstream in(out.str());
    BytecodeFileReader reader(in);
    EXPECT_EQ(reader.readHeader(), "my header");
    std::optional<BytecodeEntry> e1 = reader.next();
    std::optional<BytecodeEntry> e2 = reader.next();
    // Both entries are asserted together before either is dereferenced.
    ASSERT_TRUE(e1 && e2);
    EXPECT_EQ(e1->name, "BIG");
    EXPECT_EQ(e1->object, a);
    EXPECT_TRUE(IsSoundObject(e1->object));
    EXPECT_EQ(e2->object, b);
    EXPECT_FALSE(reader.next());
    // Without the end record the end of the file ends it; a cut object reads empty.
    const std::string cut = out.str().substr(0, out.str().size() - 2 - 10);
    std::istringstream cutIn(cut);
    BytecodeFileReader cutReader(cutIn);
    cutReader.readHeader();
    EXPECT_TRUE(cutReader.next());
    std::optional<BytecodeEntry> last = cutReader.next();
    // The entry itself is still returned, as its name was read. Only its object is empty, so a
    // caller has to test the object and not just the entry.
    ASSERT_TRUE(last);
    EXPECT_EQ(last->object, "");
    EXPECT_FALSE(IsSoundObject(last->object));
}

} // namespace
} // namespace oskra::transfer
