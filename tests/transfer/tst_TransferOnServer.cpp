// Imports and exports against a real oskrad: round trips through every layout, the
// routine import's overwrite, compile and cancel rules, the global import's filter and
// its two write paths, references that must never run, and the bytecode check.
#include "TransferServerFixture.h"

#include "mvalue/ListCodec.h"
#include "transfer/BytecodeFile.h"
#include "transfer/Export.h"
#include "transfer/GlobalImport.h"
#include "transfer/RoutineImport.h"

#include <fstream>
#include <sstream>

namespace oskra::transfer::test {
namespace {

// Every byte value from 0 to 255 in order, 256 bytes in all. The counter is an int because an
// unsigned char would wrap at 255 and the loop would never end.
std::string allBytes()
{
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}

std::string slurp(const std::string& path)
{
    // Binary mode keeps CR LF pairs and high bytes as they stand in the file; the CRC case patches
    // these bytes and writes them back.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void spit(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next line of a test can already read the file. Old contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lines a routine holds on the server, read node by node.
std::vector<std::string> routineLines(TransferServer& server, const std::string& G,
                                      const std::string& N)
{
    std::vector<std::string> lines;
    // The routine's own node holds "lines,characters". $g gives an empty string for a routine that
    // does not exist, which is then taken as no lines.
    const std::string header = server.read("$g(^" + G + "(\"" + N + "\"))");
    // Takes the part before the comma: "3,15" gives 3. The count decides how far the loop reads,
    // so a line node beyond it would not show up in the result.
    const long count = header.empty() ? 0 : std::stol(header.substr(0, header.find(',')));
    for (long i = 1; i <= count; ++i)
        lines.push_back(server.read("$g(^" + G + "(\"" + N + "\"," + std::to_string(i) + "))"));
    return lines;
}

// Writes a routine straight into the server's global, without the code under test. For "TWL ;
// old", " w 1" and " q" the header becomes "3,15": 9 + 4 + 2 characters, line ends not counted.
void storeRoutine(TransferServer& server, const std::string& G, const std::string& N,
                  const std::vector<std::string>& lines)
{
    // Without the kill, a longer routine stored earlier under this name would leave its last lines
    // behind.
    server.kill("^" + G + "(\"" + N + "\")");
    long characters = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        server.write("^" + G + "(\"" + N + "\"," + std::to_string(i + 1) + ")", lines[i]);
        characters += static_cast<long>(lines[i].size());
    }
    // A fixed time stamp, so that a test can tell a stamp that was kept from one the import made
    // from the clock.
    server.write("^" + G + "(\"" + N + "\",0)", "66000,3600");
    server.write("^" + G + "(\"" + N + "\")",
                 std::to_string(lines.size()) + "," + std::to_string(characters));
}

TEST_F(TransferOnServer, RoutinesRoundTripThroughEveryLayout)
{
    // The lines hold what a layout could mangle: quotes, a control character, high bytes, doubled
    // quotes and a lone dot. Their lengths are 27, 11, 1 and 2, so the header must come back as
    // "4,41".
    const std::vector<std::string> source = {"TRT ; \"quotes\" and \x01 and \xe9\xff",
                                             " w \"a\"\"b\",!", ".", " q"};
    for (RoutineFormat format : {RoutineFormat::Ansi, RoutineFormat::Msm, RoutineFormat::Cache}) {
        SCOPED_TRACE(RoutineFormatName(format));
        storeRoutine(*m_server, "ROUTINE", "TRT", source);
        storeRoutine(*m_server, "rMAC", "TRM", {"TRM ; macro", " q"});
        RecordingMonitor monitor;
        RoutineExportOptions options;
        options.format = format;
        const std::string path = file("r.rou");
        // The plain name "TRT" is taken as an INT routine from ^ROUTINE, while the suffix .MAC
        // sends the export to ^rMAC.
        ExportResult exported =
            ExportRoutines(*m_server, path, {"TRT", "TRM.MAC"}, options, monitor);
        EXPECT_EQ(exported.items, 2u);
        // Both originals go, so whatever is read afterwards can only have come from the file.
        m_server->kill("^ROUTINE(\"TRT\")");
        m_server->kill("^rMAC(\"TRM\")");

        const RoutineFileSummary summary = ReadRoutineFileSummary(path);
        EXPECT_EQ(summary.declared, format);
        const RoutineListing listing = ListRoutines(path, format);
        // The ANSI and MSM headers carry no type: the macro comes back as INT.
        const std::string macroItem = format == RoutineFormat::Cache ? "TRM.MAC" : "TRM.INT";
        EXPECT_EQ(listing.items, (std::vector<std::string>{"TRT.INT", macroItem}));
        RoutineImportOptions importOptions;
        importOptions.format = format;
        importOptions.selected = listing.items;
        // With compiling off, the checks below see the lines just as the import stored them.
        importOptions.compile = false;
        RoutineImportResult result = ImportRoutines(*m_server, path, importOptions, monitor);
        EXPECT_EQ(result.imported, listing.items);
        // In the Cache layout a lone "." before a non-empty line stays a line.
        EXPECT_EQ(routineLines(*m_server, "ROUTINE", "TRT"), source);
        std::size_t characters = 0;
        for (const std::string& line : source)
            characters += line.size();
        EXPECT_EQ(m_server->read("$g(^ROUTINE(\"TRT\"))"), "4," + std::to_string(characters));
        // The Cache layout carries the time stamp of each routine, so the stored one must return;
        // the other two layouts do not bring it back.
        const std::string stamp = m_server->read("$g(^ROUTINE(\"TRT\",0))");
        if (format == RoutineFormat::Cache)
            EXPECT_EQ(stamp, "66000,3600");
        else
            EXPECT_NE(stamp, "66000,3600"); // the import's own $h
        // Under ANSI and MSM the macro was imported as an INT, so TRM has to be cleared from both
        // globals before the next layout.
        m_server->kill("^ROUTINE(\"TRM\")");
        m_server->kill("^rMAC(\"TRM\")");
    }
}

TEST_F(TransferOnServer, RoutineImportOverwriteAndCompileRules)
{
    const std::string path = file("c.rou");
    // Two header lines come first. Then each routine is a name line, its code lines and an empty
    // line, and one more empty line ends the file. CBAD has an open parenthesis so that its
    // compile fails, and the underscore makes BAD_NAME an invalid name.
    spit(path, "x~Format=ANSI.S~\r\nh\r\nCOK\r\nCOK ; fine\r\n q\r\n\r\nCBAD\r\nCBAD ; bad\r\n s "
               "x=(\r\n\r\n"
               "CINC.INC\r\n ; include\r\n\r\nBAD_NAME\r\n q\r\n\r\n\r\n");
    // COK must exist beforehand with another first line, so that keeping it and overwriting it
    // give different results.
    storeRoutine(*m_server, "ROUTINE", "COK", {"COK ; old", " q"});
    m_server->write("^rOBJ(\"CINC\")", "keep");
    const RoutineListing listing = ListRoutines(path, RoutineFormat::Ansi);
    // A name without a type is listed as INT, and an invalid name goes into a list of its own
    // instead of stopping the listing.
    EXPECT_EQ(listing.items, (std::vector<std::string>{"COK.INT", "CBAD.INT", "CINC.INC"}));
    EXPECT_EQ(listing.invalid, (std::vector<std::string>{"BAD_NAME.INT"}));

    RoutineImportOptions options;
    options.selected = listing.items;
    options.overwrite = OverwriteMode::DontOverwrite;
    RecordingMonitor monitor;
    ImportRoutines(*m_server, path, options, monitor);
    // Not overwritten, but still compiled as it is checked.
    EXPECT_EQ(m_server->read("$g(^ROUTINE(\"COK\",1))"), "COK ; old");
    // $d gives 1 for a node with a value and no descendants, so an object was made for COK
    // although its source was left alone.
    EXPECT_EQ(m_server->read("$d(^rOBJ(\"COK\"))"), "1");
    EXPECT_EQ(m_server->read("$g(^rOBJ(\"CINC\"))"), "keep"); // INC: never compiled
    // The order matters: the imports are reported first and compiling starts after them. COK has
    // no import message because it was not overwritten.
    const std::vector<std::string> expected = {
        "Routine CBAD.INT has been imported.",
        "Routine CINC.INC has been imported.",
        "Compile routine COK.INT",
        "Routine COK.INT compiled successfully.",
        "Compile routine CBAD.INT",
    };
    // Five known messages, at least one error text and the closing line make seven. The assertion
    // stops the test here if there are fewer, as index 5 is read below.
    ASSERT_GE(monitor.messages.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(monitor.messages.begin(), monitor.messages.begin() + 5),
              expected);
    // The wording of a compile error comes from the server, so only the word ERROR is looked for.
    EXPECT_NE(monitor.messages[5].find("ERROR"), std::string::npos) << monitor.messages[5];
    EXPECT_EQ(monitor.messages.back(), "All done.");

    // Ask: No keeps COK, Cancel on the next question ends with "All done.".
    options.overwrite = OverwriteMode::Ask;
    RecordingMonitor asking;
    // The answers are used up in the order of the questions. CBAD exists by now because the first
    // import stored it, even though it did not compile.
    asking.answers = {OverwriteAnswer::No, OverwriteAnswer::Cancel};
    ImportRoutines(*m_server, path, options, asking);
    // CINC.INC exists too, but Cancel ends the import before its turn, so there is no third
    // question.
    EXPECT_EQ(asking.questions,
              (std::vector<std::string>{"Routine \"COK.INT\" already exists. Owerwrite?",
                                        "Routine \"CBAD.INT\" already exists. Owerwrite?"}));
    // A Cancel given to a question also drops the compile step: COK would otherwise be compiled
    // here as it was in the first import.
    EXPECT_EQ(asking.messages, (std::vector<std::string>{"All done."}));
}

// If the INT were compiled as well, the result would depend on which came last. The file holds
// both with different first lines, so the text left in ^ROUTINE shows which source won.
TEST_F(TransferOnServer, MacAndIntOfOneNameCompileOnlyTheMac)
{
    const std::string path = file("m.rou");
    spit(path, "Cache for Windows NT^^h^~Format=Cache.S~\r\ni\r\nMI^MAC^^66000,1^\r\nMI ; mac\r\n "
               "q\r\n\r\n"
               "MI^INT^^66000,1^\r\nMI ; int\r\n q\r\n\r\n\r\n");
    RoutineImportOptions options;
    options.format = RoutineFormat::Cache;
    options.selected = ListRoutines(path, RoutineFormat::Cache).items;
    ASSERT_EQ(options.selected, (std::vector<std::string>{"MI.MAC", "MI.INT"}));
    RecordingMonitor monitor;
    ImportRoutines(*m_server, path, options, monitor);
    std::size_t compiles = 0;
    // A message counts if it starts with the prefix. The success message starts with "Routine" and
    // so is not counted a second time.
    for (const std::string& m : monitor.messages)
        compiles += m.rfind("Compile routine ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(compiles, 1u);
    // Messages 0 and 1 report the two imports, so the first compile is at index 2.
    EXPECT_EQ(monitor.messages[2], "Compile routine MI.MAC");
    // The preprocessor made the INT from the macro source.
    EXPECT_EQ(m_server->read("$g(^ROUTINE(\"MI\",1))"), "MI ; mac");
}

TEST_F(TransferOnServer, RoutineImportCancel)
{
    const std::string path = file("x.rou");
    // The two header lines declare no format, so the file is read in the layout the options have
    // by default.
    spit(path, "a\r\nb\r\nCX1\r\n q\r\n\r\nCX2\r\n q\r\n\r\n\r\n");
    // Both names are cleared first, so no overwrite question can arise and a CX2 left by an
    // earlier run cannot spoil the last check.
    m_server->kill("^ROUTINE(\"CX1\")");
    m_server->kill("^ROUTINE(\"CX2\")");
    RoutineImportOptions options;
    options.selected = {"CX1.INT", "CX2.INT"};
    RecordingMonitor monitor;
    monitor.cancelAfter = 2; // CX1 passes both checks, Cancel before CX2
    RoutineImportResult result = ImportRoutines(*m_server, path, options, monitor);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.imported, (std::vector<std::string>{"CX1.INT"}));
    // Cancelling through the monitor ends with this message, unlike Cancel given to an overwrite
    // question, which ends with "All done.".
    EXPECT_EQ(monitor.messages.back(), "Routine import interrupted.");
    EXPECT_EQ(m_server->read("$d(^ROUTINE(\"CX2\"))"), "0");
}

// A line the server cannot hold must be found before the old routine is touched. Otherwise a
// failure halfway would leave a mixture of old and new lines, or an object that no longer matches
// its source.
TEST_F(TransferOnServer, RoutineImportReplacesARoutineWholeOrNotAtAll)
{
    // Lines longer than the server's longest string; the last is cut by the reader too.
    for (const std::size_t length : {std::size_t{32001}, std::size_t{32768}, std::size_t{40000}}) {
        SCOPED_TRACE(length);
        storeRoutine(*m_server, "ROUTINE", "TWL", {"TWL ; old", " w 1", " q"});
        m_server->write("^rOBJ(\"TWL\")", "old object");
        m_server->kill("^ROUTINE(\"TWN\")");
        const std::string path = file("w.rou");
        // The code around the run of letters adds 7 characters, so the three lengths give lines of
        // 32008, 32775 and 40007. The long line is the second of TWL, and a normal routine follows
        // to show that the import goes on.
        spit(path, "x~Format=ANSI.S~\r\nh\r\nTWL\r\nTWL ; new\r\n s x=\"" +
                       std::string(length, 'a') +
                       "\"\r\n q\r\n\r\nTWN\r\nTWN ; next\r\n q\r\n\r\n\r\n");
        RoutineImportOptions options;
        options.selected = {"TWL.INT", "TWN.INT"};
        RecordingMonitor monitor;
        const RoutineImportResult result = ImportRoutines(*m_server, path, options, monitor);
        EXPECT_EQ(routineLines(*m_server, "ROUTINE", "TWL"),
                  (std::vector<std::string>{"TWL ; old", " w 1", " q"}));
        // Lines, header, stamp and object are checked one by one, because each is a separate node
        // that a partial import could have changed.
        EXPECT_EQ(m_server->read("$g(^ROUTINE(\"TWL\"))"), "3,15");
        EXPECT_EQ(m_server->read("$g(^ROUTINE(\"TWL\",0))"), "66000,3600");
        EXPECT_EQ(m_server->read("$g(^rOBJ(\"TWL\"))"), "old object");
        EXPECT_EQ(result.refused, (std::vector<std::string>{"TWL.INT"}));
        // The refusal is reported in the result and not thrown, so the caller has to look at
        // refused and problems to learn of it.
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_NE(result.problems[0].find("TWL.INT has not been imported: its line 2"),
                  std::string::npos)
            << result.problems[0];
        // The rest of the file is imported and compiled; the refused routine is not compiled.
        EXPECT_EQ(result.imported, (std::vector<std::string>{"TWN.INT"}));
        EXPECT_EQ(routineLines(*m_server, "ROUTINE", "TWN"),
                  (std::vector<std::string>{"TWN ; next", " q"}));
        for (const std::string& m : monitor.messages)
            EXPECT_EQ(m.find("Compile routine TWL"), std::string::npos) << m;
        EXPECT_EQ(monitor.messages.back(), "All done.");
    }
    // The longest line the server holds is imported.
    const std::string path = file("w.rou");
    // The 6 characters before the letters and the closing quote after them make 7, so this line is
    // exactly MaxRoutineLineLength long. Together with the loop it checks both sides of the limit.
    const std::string longest = " s x=\"" + std::string(MaxRoutineLineLength - 7, 'b') + "\"";
    spit(path, "x\r\nh\r\nTWL\r\nTWL\r\n" + longest + "\r\n\r\n\r\n");
    RoutineImportOptions options;
    options.selected = {"TWL.INT"};
    options.compile = false;
    RecordingMonitor monitor;
    EXPECT_TRUE(ImportRoutines(*m_server, path, options, monitor).refused.empty());
    EXPECT_EQ(routineLines(*m_server, "ROUTINE", "TWL"),
              (std::vector<std::string>{"TWL", longest}));
}

// Runs the first line of a file as M with the file as the current device, as a user runs
// an autoload file on the server.
void runAutoload(TransferServer& server, const std::string& path)
{
    // The M code opens the file, makes it the current device, reads its first line into x,
    // executes x and closes the file. The u must come before the r, since the executed line reads
    // the rest from the current device. A double quote in the path would end the M string.
    server.execute("s f=\"|FILE|" + path + "\" o f u f r x x x c f");
}

TEST_F(TransferOnServer, AutoloadFilesLoadWhatTheyHoldWhenRun)
{
    // The lone dot and the empty line are the hard cases here, since a loader reading line by line
    // could take either for an end mark.
    const std::vector<std::string> first = {"TAA ; \"quoted\"", " w 1", ".", "", " q"};
    const std::vector<std::string> second = {"TAB", " q"};
    storeRoutine(*m_server, "ROUTINE", "TAA", first);
    storeRoutine(*m_server, "ROUTINE", "TAB", second);
    RoutineExportOptions options;
    options.autoLoad = true;
    RecordingMonitor monitor;
    const std::string rou = file("auto.rou");
    ASSERT_EQ(ExportRoutines(*m_server, rou, {"TAA", "TAB"}, options, monitor).items, 2u);
    // TAA is replaced, not added to; TAB is made anew.
    storeRoutine(*m_server, "ROUTINE", "TAA", {"TAA ; other", " w 2", " w 3", " w 4", " q", " q"});
    // Gives the loader an object to remove. If it stayed, the server would hold an object that
    // does not belong to the new source.
    m_server->write("^rOBJ(\"TAA\")", "stale object");
    m_server->kill("^ROUTINE(\"TAB\")");
    runAutoload(*m_server, rou);
    // The first pair fixes the type of the list, which lets the second be written as plain braces.
    for (const auto& [name, lines] : {std::pair{std::string("TAA"), first}, {"TAB", second}}) {
        SCOPED_TRACE(name);
        std::vector<std::string> stored;
        long characters = 0;
        for (const std::string& line : lines) {
            // An empty line is exported as one blank.
            stored.push_back(line.empty() ? " " : line);
            // The count follows the stored text, so the blank standing for an empty line counts as
            // one. For TAA that is 14 + 4 + 1 + 1 + 2, which makes the header "5,22".
            characters += static_cast<long>(stored.back().size());
        }
        EXPECT_EQ(routineLines(*m_server, "ROUTINE", name), stored);
        EXPECT_EQ(m_server->read("$g(^ROUTINE(\"" + name + "\"))"),
                  std::to_string(lines.size()) + "," + std::to_string(characters));
        // The stamp's value is left open; the test asks only that the loader sets one.
        EXPECT_NE(m_server->read("$g(^ROUTINE(\"" + name + "\",0))"), "");
    }
    EXPECT_EQ(m_server->read("$d(^rOBJ(\"TAA\"))"), "0");

    // Globals, in both stream layouts, two globals each.
    const Nodes nodes = {{"^TAG", "root"},
                         {"^TAG(1,\"q\"\"uote\")", "\"v\""},
                         {std::string("^TAG(2,\"\xe9\")"), std::string("hi \xff")},
                         {"^TAG(3)", ""},
                         {"^TAG(\"a\nb\")", "subscript with a line feed"}};
    for (GlobalFormat format : {GlobalFormat::CacheStream, GlobalFormat::MsmStream}) {
        SCOPED_TRACE(GlobalFormatName(format));
        m_server->kill("^TAG");
        m_server->kill("^TAH");
        for (const auto& [reference, value] : nodes)
            m_server->write(reference, value);
        m_server->write("^TAH(1)", "second");
        GlobalExportOptions globalOptions;
        globalOptions.format = format;
        globalOptions.autoLoad = true;
        const std::string gsa = file("auto.gsa");
        ExportResult exported =
            ExportGlobals(*m_server, gsa, {"^TAG", "^TAH"}, globalOptions, monitor);
        // Five nodes of ^TAG and one of ^TAH, so six items: an item of a global export is a node,
        // not a global.
        ASSERT_EQ(exported.items, nodes.size() + 1);
        m_server->kill("^TAG");
        m_server->kill("^TAH");
        runAutoload(*m_server, gsa);
        // The comparison includes order, so the list above has to name the nodes in the order the
        // server walks them, numeric subscripts before text.
        EXPECT_EQ(nodesOf("^TAG"), nodes);
        EXPECT_EQ(nodesOf("^TAH"), (Nodes{{"^TAH(1)", "second"}}));
    }
}

// Nodes with quotes, control characters and high bytes in subscripts and values.
Nodes awkwardNodes(bool stream)
{
    // Listed in the server's own order, because the tests compare the list with nodesOf. "01" is
    // not a number in canonical form, so it sorts among the text subscripts after 1 and 2.
    Nodes nodes = {
        {"^TXG", "root"},
        {"^TXG(-1.5)", ""},
        {"^TXG(1)", "one"},
        {"^TXG(1,\"q\"\"uote\")", "\"quoted\""},
        {std::string("^TXG(2,\"\x01\x7f\xe9\xff\")"), std::string("\x02 high \xff\x80")},
        {"^TXG(\"01\")", "text subscript"},
        // Too big to share a batch: written on its own, in its place.
        {"^TXG(\"big\")", std::string(31990, 'b')},
    };
    // A stream layout puts a value on one line, so values with line breaks are added only for the
    // variable length layouts. This gives 7 nodes for a stream and 9 otherwise.
    if (!stream) {
        nodes.push_back({"^TXG(\"z\")", allBytes()});
        nodes.push_back({"^TXG(\"z\",\"a\r\nb\")", "line\r\nbreaks"});
    }
    return nodes;
}

TEST_F(TransferOnServer, GlobalsRoundTripThroughEveryLayoutAndBothWritePaths)
{
    for (GlobalFormat format :
         {GlobalFormat::CacheStream, GlobalFormat::MsmStream, GlobalFormat::CacheVariableLength,
          GlobalFormat::MsmVariableLength}) {
        // The same nodes go through both write paths and must give the same result.
        for (bool batched : {true, false}) {
            SCOPED_TRACE(GlobalFormatName(format) + (batched ? " batched" : " per node"));
            const Nodes nodes = awkwardNodes(IsStreamFormat(format));
            m_server->kill("^TXG");
            m_server->kill("^TXH");
            for (const auto& [reference, value] : nodes)
                m_server->write(reference, value);
            m_server->write("^TXH(1)", "second global");
            // Makes sure that the server took the nodes as given and in this order, so that a
            // later mismatch points to the export or import.
            ASSERT_EQ(nodesOf("^TXG"), nodes);
            RecordingMonitor monitor;
            GlobalExportOptions exportOptions;
            exportOptions.format = format;
            exportOptions.header = "round trip";
            const std::string path = file("g.gbl");
            ExportResult exported =
                ExportGlobals(*m_server, path, {"^TXG", "^TXH"}, exportOptions, monitor);
            EXPECT_EQ(exported.items, nodes.size() + 1);
            EXPECT_EQ(exported.brokenNodes, 0u);
            // Only the first 10 characters, the length of "round trip", are compared, which allows
            // for further text after it in the header line.
            EXPECT_EQ(ReadGlobalFileHeader(path, format).header.substr(0, 10), "round trip");
            m_server->kill("^TXG");
            m_server->kill("^TXH");
            GlobalImportOptions importOptions;
            importOptions.format = format;
            importOptions.batched = batched;
            GlobalImportResult result =
                ImportGlobals(*m_server, path, "USER", importOptions, monitor);
            // Checks the path the import reports it used. If it had quietly changed over, both
            // passes would be testing the same path.
            EXPECT_EQ(result.batched, batched);
            // The extra one is the single node of ^TXH, so 8 nodes are written for a stream layout
            // and 10 for the others.
            EXPECT_EQ(result.written, nodes.size() + 1);
            EXPECT_EQ(nodesOf("^TXG"), nodes);
            EXPECT_EQ(nodesOf("^TXH"), (Nodes{{"^TXH(1)", "second global"}}));
        }
    }
}

TEST_F(TransferOnServer, LineFeedsInAStreamLayoutAreCarriedOrLeftOut)
{
    m_server->kill("^TLF");
    m_server->write("^TLF(1)", "one");
    m_server->write("^TLF(2)", "two\nlines");
    m_server->write("^TLF(\"a\nb\")", "x");
    for (GlobalFormat format :
         {GlobalFormat::CacheStream, GlobalFormat::MsmStream, GlobalFormat::MsmVariableLength}) {
        SCOPED_TRACE(GlobalFormatName(format));
        const bool stream = IsStreamFormat(format);
        RecordingMonitor monitor;
        GlobalExportOptions options;
        options.format = format;
        const std::string path = file("lf.gbl");
        // A value that cannot be written does not stop the export: the node is counted in
        // brokenNodes, named in problems and left out, and the nodes after it still go into the
        // file.
        ExportResult result = ExportGlobals(*m_server, path, {"^TLF"}, options, monitor);
        // A subscript's line feed goes as $C(10); a value's cannot go in a line at all.
        EXPECT_EQ(result.items, stream ? 2u : 3u);
        EXPECT_EQ(result.brokenNodes, stream ? 1u : 0u);
        ASSERT_EQ(result.problems.size(), stream ? 1u : 0u);
        if (stream) {
            EXPECT_NE(result.problems[0].find("^TLF(2)"), std::string::npos) << result.problems[0];
        }
        m_server->kill("^TLF");
        GlobalImportOptions importOptions;
        importOptions.format = format;
        EXPECT_EQ(ImportGlobals(*m_server, path, "USER", importOptions, monitor).written,
                  result.items);
        // ^TLF(2) has to go in between the other two, as nodesOf returns the nodes in the server's
        // order.
        Nodes expected = {{"^TLF(1)", "one"}};
        if (!stream)
            expected.push_back({"^TLF(2)", "two\nlines"});
        expected.push_back({"^TLF(\"a\nb\")", "x"});
        EXPECT_EQ(nodesOf("^TLF"), expected);
        // A stream pass loses this node, so it is put back for the next layout. The other two
        // nodes have just been imported and need no help.
        m_server->write("^TLF(2)", "two\nlines");
    }
}

TEST_F(TransferOnServer, RoutineExportLeavesOutWhatItCannotWrite)
{
    storeRoutine(*m_server, "ROUTINE", "TXK", {"TXK", " q"});
    storeRoutine(*m_server, "ROUTINE", "TXL", {"TXL", " w \"a\nb\"", " q"});
    m_server->kill("^ROUTINE(\"TXNONE\")");
    const std::string path = file("x.rou");
    RecordingMonitor monitor;
    // The two routines that cannot be exported come before the good one, which shows that neither
    // ends the export. The problems follow the order of the names.
    const ExportResult result =
        ExportRoutines(*m_server, path, {"TXNONE", "TXL", "TXK"}, {}, monitor);
    EXPECT_EQ(result.items, 1u);
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(result.problems[0], "Routine TXNONE.INT does not exist.");
    EXPECT_NE(result.problems[1].find("TXL.INT was left out: its line 2 holds a line feed"),
              std::string::npos)
        << result.problems[1];
    // The file holds the one routine that could be written, and reads back whole.
    EXPECT_EQ(ListRoutines(path, RoutineFormat::Ansi).items, (std::vector<std::string>{"TXK.INT"}));
    // Asking for a routine that does not exist must not create an empty node for it.
    EXPECT_EQ(m_server->read("$d(^ROUTINE(\"TXNONE\"))"), "0");
}

TEST_F(TransferOnServer, GlobalImportFilterAndCancelAreTheSameOnBothPaths)
{
    const std::string path = file("f.gsa");
    // After two header lines the file is a series of pairs, a reference on one line and its value
    // on the next. Nodes to be written stand at both ends and among those to be passed over, so a
    // filter that stopped at the first unwanted node would be noticed.
    spit(path, "h ; ~Format=5.S~\r\ni\r\n^TFA(1)\r\na\r\n^%TFZ(1)\r\npercent\r\n"
               "^ROUTINE(\"TFR\",1)\r\n q\r\n^rOBJ(\"TFR\")\r\nobj\r\n^mtempTF\r\nm\r\n*\r\nx\r\n"
               "^rMAC(\"TFM\",1)\r\n ; mac\r\n^TFA(2)\r\nb\r\n\r\n\r\n");
    for (bool batched : {true, false}) {
        m_server->kill("^TFA");
        m_server->kill("^rMAC(\"TFM\")");
        RecordingMonitor monitor;
        GlobalImportOptions options;
        options.format = GlobalFormat::CacheStream;
        options.batched = batched;
        GlobalImportResult result = ImportGlobals(*m_server, path, "USER", options, monitor);
        // The two ^TFA nodes and the ^rMAC line are the three written. The file has eight pairs
        // and four count as skipped, so one pair is in neither count.
        EXPECT_EQ(result.written, 3u);
        EXPECT_EQ(result.skipped, 4u);
        EXPECT_EQ(nodesOf("^TFA"), (Nodes{{"^TFA(1)", "a"}, {"^TFA(2)", "b"}}));
        EXPECT_EQ(m_server->read("$g(^rMAC(\"TFM\",1))"), " ; mac");
        EXPECT_EQ(m_server->read("$d(^%TFZ)"), "0");
        EXPECT_EQ(m_server->read("$d(^ROUTINE(\"TFR\"))"), "0");

        // Cancel after the first pair: that node stays, the rest is not written.
        m_server->kill("^TFA");
        RecordingMonitor cancelling;
        cancelling.cancelAfter = 1;
        result = ImportGlobals(*m_server, path, "USER", options, cancelling);
        EXPECT_TRUE(result.cancelled);
        // On the batched path this means that a pair already accepted is still sent to the server
        // when Cancel comes, and is not dropped with the batch.
        EXPECT_EQ(nodesOf("^TFA"), (Nodes{{"^TFA(1)", "a"}}));
    }
}

TEST_F(TransferOnServer, ReferencesThatWouldRunCodeAreRefused)
{
    m_server->kill("^TRUN");
    // The flag lives on the server. The references try to call a function, use indirection, add a
    // second command or increment the flag, so a changed value would show that one of them was
    // executed.
    m_server->execute("s trunflag=0");
    for (const std::string reference : {"^TRUN($$%x^TRUNX)", "^TRUN(@\"trunflag\")",
                                        "^TRUN(1) s trunflag=1", "^TRUN($i(trunflag))"}) {
        for (bool batched : {true, false}) {
            SCOPED_TRACE(reference);
            const std::string path = file("bad.gsa");
            // The bad reference stands between two good ones, which shows where the import stops:
            // the first is written and the last is never reached.
            spit(path,
                 "h\r\ni\r\n^TRUN(0)\r\nbefore\r\n" + reference + "\r\nx\r\n^TRUN(2)\r\nafter\r\n");
            RecordingMonitor monitor;
            GlobalImportOptions options;
            options.format = GlobalFormat::CacheStream;
            options.batched = batched;
            // The exception is caught by hand and not with EXPECT_THROW because its text is
            // checked too: it must name the reference that was refused.
            try {
                ImportGlobals(*m_server, path, "USER", options, monitor);
                ADD_FAILURE() << "accepted";
            } catch (const TransferError& e) {
                EXPECT_NE(std::string(e.what()).find(reference), std::string::npos) << e.what();
            }
            // Holds for both paths, so the batched one has to write the nodes it has gathered
            // before the error leaves the import.
            EXPECT_EQ(nodesOf("^TRUN"), (Nodes{{"^TRUN(0)", "before"}}));
            EXPECT_EQ(m_server->read("trunflag"), "0");
        }
    }
    // The server checks a batch itself before writing any of it.
    const std::string batch = mvalue::stringElement("^TRUN(5)") + mvalue::stringElement("v") +
                              mvalue::stringElement("^TRUN($i(trunflag))") +
                              mvalue::stringElement("w");
    // A batch is a list of references and values in turn. It is built here by hand to get past the
    // checks of the import and reach the server routine directly.
    m_server->write("%oskgi", batch);
    EXPECT_THROW(m_server->read("$$gset^%srv(%oskgi)"), TransferError);
    // The first pair is in order and still must not be stored, since one bad reference refuses the
    // whole batch.
    EXPECT_EQ(m_server->read("$d(^TRUN(5))"), "0");
    EXPECT_EQ(m_server->read("trunflag"), "0");
}

TEST_F(TransferOnServer, TruncatedFileIsAnErrorAfterTheWholeNodes)
{
    const std::string path = file("t.gsa");
    // The file ends after a reference, with no value line and no closing empty lines.
    spit(path, "h\r\ni\r\n^TTR(1)\r\none\r\n^TTR(2)\r\n");
    m_server->kill("^TTR");
    RecordingMonitor monitor;
    GlobalImportOptions options;
    options.format = GlobalFormat::CacheStream;
    // The pair read in full is kept although the import throws, so a caller that catches this
    // error must expect part of the file to be on the server.
    EXPECT_THROW(ImportGlobals(*m_server, path, "USER", options, monitor), TransferError);
    EXPECT_EQ(nodesOf("^TTR"), (Nodes{{"^TTR(1)", "one"}}));
}

TEST_F(TransferOnServer, BytecodeExportImportAndTheCrcCheck)
{
    storeRoutine(*m_server, "ROUTINE", "TBC", {"TBC ; x", " w 42", " q"});
    // Clears any older object, so the one read below comes from the compile on the next line,
    // which gives 0 when it succeeds.
    m_server->kill("^rOBJ(\"TBC\")");
    ASSERT_EQ(m_server->read("$v(\"rou\",\"c\",\"TBC\")"), "0");
    const std::string object = m_server->read("$g(^rOBJ(\"TBC\"))");
    ASSERT_TRUE(IsSoundObject(object));
    RecordingMonitor monitor;
    const std::string path = file("b.oko");
    // TBCNONE has no object to export. It is passed over without an exception and is missing from
    // both the count and the listing.
    ExportResult exported =
        ExportBytecode(*m_server, path, {"TBC", "TBCNONE"}, "bytecode header", monitor);
    EXPECT_EQ(exported.items, 1u);
    BytecodeListing listing = ListBytecode(path);
    EXPECT_EQ(listing.header, "bytecode header");
    EXPECT_EQ(listing.names, (std::vector<std::string>{"TBC"}));

    // A marker that differs from the real object, so the two overwrite modes can be told apart.
    m_server->write("^rOBJ(\"TBC\")", "old");
    ImportBytecode(*m_server, path, listing.names, OverwriteMode::DontOverwrite, monitor);
    EXPECT_EQ(m_server->read("$g(^rOBJ(\"TBC\"))"), "old");
    ImportBytecode(*m_server, path, listing.names, OverwriteMode::OverwriteAll, monitor);
    EXPECT_EQ(m_server->read("$g(^rOBJ(\"TBC\"))"), object);

    // One byte of the data part changed: the whole file is refused.
    std::string bytes = slurp(path);
    // The object stands in the file byte for byte, so it can be searched for. Going 30 bytes
    // further lands inside its data and leaves the name and header as they were.
    const std::size_t at = bytes.find(object) + 30;
    // Flipping the lowest bit changes the byte whatever its value was, and the length of the file
    // stays the same, so only the CRC can give the change away.
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    spit(path, bytes);
    try {
        // The check is made while listing, which does not touch the server, so a damaged file is
        // turned away before anything could be imported from it.
        ListBytecode(path);
        ADD_FAILURE() << "accepted";
    } catch (const TransferError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File " + path + " contains routine TBC with illegal CRC.\nImport filed.");
    }
}

} // namespace
} // namespace oskra::transfer::test
