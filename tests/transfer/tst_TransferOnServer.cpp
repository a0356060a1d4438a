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

std::string allBytes()
{
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lines a routine holds on the server, read node by node.
std::vector<std::string> routineLines(TransferServer& server, const std::string& G,
                                      const std::string& N)
{
    std::vector<std::string> lines;
    const std::string header = server.read("$g(^" + G + "(\"" + N + "\"))");
    const long count = header.empty() ? 0 : std::stol(header.substr(0, header.find(',')));
    for (long i = 1; i <= count; ++i)
        lines.push_back(server.read("$g(^" + G + "(\"" + N + "\"," + std::to_string(i) + "))"));
    return lines;
}

void storeRoutine(TransferServer& server, const std::string& G, const std::string& N,
                  const std::vector<std::string>& lines)
{
    server.kill("^" + G + "(\"" + N + "\")");
    long characters = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        server.write("^" + G + "(\"" + N + "\"," + std::to_string(i + 1) + ")", lines[i]);
        characters += static_cast<long>(lines[i].size());
    }
    server.write("^" + G + "(\"" + N + "\",0)", "66000,3600");
    server.write("^" + G + "(\"" + N + "\")",
                 std::to_string(lines.size()) + "," + std::to_string(characters));
}

TEST_F(TransferOnServer, RoutinesRoundTripThroughEveryLayout)
{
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
        ExportResult exported =
            ExportRoutines(*m_server, path, {"TRT", "TRM.MAC"}, options, monitor);
        EXPECT_EQ(exported.items, 2u);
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
        importOptions.compile = false;
        RoutineImportResult result = ImportRoutines(*m_server, path, importOptions, monitor);
        EXPECT_EQ(result.imported, listing.items);
        // In the Cache layout a lone "." before a non-empty line stays a line.
        EXPECT_EQ(routineLines(*m_server, "ROUTINE", "TRT"), source);
        std::size_t characters = 0;
        for (const std::string& line : source)
            characters += line.size();
        EXPECT_EQ(m_server->read("$g(^ROUTINE(\"TRT\"))"), "4," + std::to_string(characters));
        const std::string stamp = m_server->read("$g(^ROUTINE(\"TRT\",0))");
        if (format == RoutineFormat::Cache)
            EXPECT_EQ(stamp, "66000,3600");
        else
            EXPECT_NE(stamp, "66000,3600"); // the import's own $h
        m_server->kill("^ROUTINE(\"TRM\")");
        m_server->kill("^rMAC(\"TRM\")");
    }
}

TEST_F(TransferOnServer, RoutineImportOverwriteAndCompileRules)
{
    const std::string path = file("c.rou");
    spit(path, "x~Format=ANSI.S~\r\nh\r\nCOK\r\nCOK ; fine\r\n q\r\n\r\nCBAD\r\nCBAD ; bad\r\n s "
               "x=(\r\n\r\n"
               "CINC.INC\r\n ; include\r\n\r\nBAD_NAME\r\n q\r\n\r\n\r\n");
    storeRoutine(*m_server, "ROUTINE", "COK", {"COK ; old", " q"});
    m_server->write("^rOBJ(\"CINC\")", "keep");
    const RoutineListing listing = ListRoutines(path, RoutineFormat::Ansi);
    EXPECT_EQ(listing.items, (std::vector<std::string>{"COK.INT", "CBAD.INT", "CINC.INC"}));
    EXPECT_EQ(listing.invalid, (std::vector<std::string>{"BAD_NAME.INT"}));

    RoutineImportOptions options;
    options.selected = listing.items;
    options.overwrite = OverwriteMode::DontOverwrite;
    RecordingMonitor monitor;
    ImportRoutines(*m_server, path, options, monitor);
    // Not overwritten, but still compiled as it is checked.
    EXPECT_EQ(m_server->read("$g(^ROUTINE(\"COK\",1))"), "COK ; old");
    EXPECT_EQ(m_server->read("$d(^rOBJ(\"COK\"))"), "1");
    EXPECT_EQ(m_server->read("$g(^rOBJ(\"CINC\"))"), "keep"); // INC: never compiled
    const std::vector<std::string> expected = {
        "Routine CBAD.INT has been imported.",
        "Routine CINC.INC has been imported.",
        "Compile routine COK.INT",
        "Routine COK.INT compiled successfully.",
        "Compile routine CBAD.INT",
    };
    ASSERT_GE(monitor.messages.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(monitor.messages.begin(), monitor.messages.begin() + 5),
              expected);
    EXPECT_NE(monitor.messages[5].find("ERROR"), std::string::npos) << monitor.messages[5];
    EXPECT_EQ(monitor.messages.back(), "All done.");

    // Ask: No keeps COK, Cancel on the next question ends with "All done.".
    options.overwrite = OverwriteMode::Ask;
    RecordingMonitor asking;
    asking.answers = {OverwriteAnswer::No, OverwriteAnswer::Cancel};
    ImportRoutines(*m_server, path, options, asking);
    EXPECT_EQ(asking.questions,
              (std::vector<std::string>{"Routine \"COK.INT\" already exists. Owerwrite?",
                                        "Routine \"CBAD.INT\" already exists. Owerwrite?"}));
    EXPECT_EQ(asking.messages, (std::vector<std::string>{"All done."}));
}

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
    for (const std::string& m : monitor.messages)
        compiles += m.rfind("Compile routine ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(compiles, 1u);
    EXPECT_EQ(monitor.messages[2], "Compile routine MI.MAC");
    // The preprocessor made the INT from the macro source.
    EXPECT_EQ(m_server->read("$g(^ROUTINE(\"MI\",1))"), "MI ; mac");
}

TEST_F(TransferOnServer, RoutineImportCancel)
{
    const std::string path = file("x.rou");
    spit(path, "a\r\nb\r\nCX1\r\n q\r\n\r\nCX2\r\n q\r\n\r\n\r\n");
    m_server->kill("^ROUTINE(\"CX1\")");
    m_server->kill("^ROUTINE(\"CX2\")");
    RoutineImportOptions options;
    options.selected = {"CX1.INT", "CX2.INT"};
    RecordingMonitor monitor;
    monitor.cancelAfter = 2; // CX1 passes both checks, Cancel before CX2
    RoutineImportResult result = ImportRoutines(*m_server, path, options, monitor);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.imported, (std::vector<std::string>{"CX1.INT"}));
    EXPECT_EQ(monitor.messages.back(), "Routine import interrupted.");
    EXPECT_EQ(m_server->read("$d(^ROUTINE(\"CX2\"))"), "0");
}

// Nodes with quotes, control characters and high bytes in subscripts and values.
Nodes awkwardNodes(bool stream)
{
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
        for (bool batched : {true, false}) {
            SCOPED_TRACE(GlobalFormatName(format) + (batched ? " batched" : " per node"));
            const Nodes nodes = awkwardNodes(IsStreamFormat(format));
            m_server->kill("^TXG");
            m_server->kill("^TXH");
            for (const auto& [reference, value] : nodes)
                m_server->write(reference, value);
            m_server->write("^TXH(1)", "second global");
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
            EXPECT_EQ(ReadGlobalFileHeader(path, format).header.substr(0, 10), "round trip");
            m_server->kill("^TXG");
            m_server->kill("^TXH");
            GlobalImportOptions importOptions;
            importOptions.format = format;
            importOptions.batched = batched;
            GlobalImportResult result =
                ImportGlobals(*m_server, path, "USER", importOptions, monitor);
            EXPECT_EQ(result.batched, batched);
            EXPECT_EQ(result.written, nodes.size() + 1);
            EXPECT_EQ(nodesOf("^TXG"), nodes);
            EXPECT_EQ(nodesOf("^TXH"), (Nodes{{"^TXH(1)", "second global"}}));
        }
    }
}

TEST_F(TransferOnServer, LineFeedsInAStreamLayoutAreReported)
{
    m_server->kill("^TLF");
    m_server->write("^TLF(1)", "one");
    m_server->write("^TLF(2)", "two\nlines");
    m_server->write("^TLF(\"a\nb\")", "x");
    for (GlobalFormat format : {GlobalFormat::MsmStream, GlobalFormat::MsmVariableLength}) {
        RecordingMonitor monitor;
        GlobalExportOptions options;
        options.format = format;
        ExportResult result = ExportGlobals(*m_server, file("lf.gbl"), {"^TLF"}, options, monitor);
        EXPECT_EQ(result.items, 3u);
        EXPECT_EQ(result.brokenNodes, IsStreamFormat(format) ? 2u : 0u);
    }
}

TEST_F(TransferOnServer, GlobalImportFilterAndCancelAreTheSameOnBothPaths)
{
    const std::string path = file("f.gsa");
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
        EXPECT_EQ(nodesOf("^TFA"), (Nodes{{"^TFA(1)", "a"}}));
    }
}

TEST_F(TransferOnServer, ReferencesThatWouldRunCodeAreRefused)
{
    m_server->kill("^TRUN");
    m_server->execute("s trunflag=0");
    for (const std::string reference : {"^TRUN($$%x^TRUNX)", "^TRUN(@\"trunflag\")",
                                        "^TRUN(1) s trunflag=1", "^TRUN($i(trunflag))"}) {
        for (bool batched : {true, false}) {
            SCOPED_TRACE(reference);
            const std::string path = file("bad.gsa");
            spit(path,
                 "h\r\ni\r\n^TRUN(0)\r\nbefore\r\n" + reference + "\r\nx\r\n^TRUN(2)\r\nafter\r\n");
            RecordingMonitor monitor;
            GlobalImportOptions options;
            options.format = GlobalFormat::CacheStream;
            options.batched = batched;
            try {
                ImportGlobals(*m_server, path, "USER", options, monitor);
                ADD_FAILURE() << "accepted";
            } catch (const TransferError& e) {
                EXPECT_NE(std::string(e.what()).find(reference), std::string::npos) << e.what();
            }
            EXPECT_EQ(nodesOf("^TRUN"), (Nodes{{"^TRUN(0)", "before"}}));
            EXPECT_EQ(m_server->read("trunflag"), "0");
        }
    }
    // The server checks a batch itself before writing any of it.
    const std::string batch = mvalue::stringElement("^TRUN(5)") + mvalue::stringElement("v") +
                              mvalue::stringElement("^TRUN($i(trunflag))") +
                              mvalue::stringElement("w");
    m_server->write("%oskgi", batch);
    EXPECT_THROW(m_server->read("$$gset^%srv(%oskgi)"), TransferError);
    EXPECT_EQ(m_server->read("$d(^TRUN(5))"), "0");
    EXPECT_EQ(m_server->read("trunflag"), "0");
}

TEST_F(TransferOnServer, TruncatedFileIsAnErrorAfterTheWholeNodes)
{
    const std::string path = file("t.gsa");
    spit(path, "h\r\ni\r\n^TTR(1)\r\none\r\n^TTR(2)\r\n");
    m_server->kill("^TTR");
    RecordingMonitor monitor;
    GlobalImportOptions options;
    options.format = GlobalFormat::CacheStream;
    EXPECT_THROW(ImportGlobals(*m_server, path, "USER", options, monitor), TransferError);
    EXPECT_EQ(nodesOf("^TTR"), (Nodes{{"^TTR(1)", "one"}}));
}

TEST_F(TransferOnServer, BytecodeExportImportAndTheCrcCheck)
{
    storeRoutine(*m_server, "ROUTINE", "TBC", {"TBC ; x", " w 42", " q"});
    m_server->kill("^rOBJ(\"TBC\")");
    ASSERT_EQ(m_server->read("$v(\"rou\",\"c\",\"TBC\")"), "0");
    const std::string object = m_server->read("$g(^rOBJ(\"TBC\"))");
    ASSERT_TRUE(IsSoundObject(object));
    RecordingMonitor monitor;
    const std::string path = file("b.oko");
    ExportResult exported =
        ExportBytecode(*m_server, path, {"TBC", "TBCNONE"}, "bytecode header", monitor);
    EXPECT_EQ(exported.items, 1u);
    BytecodeListing listing = ListBytecode(path);
    EXPECT_EQ(listing.header, "bytecode header");
    EXPECT_EQ(listing.names, (std::vector<std::string>{"TBC"}));

    m_server->write("^rOBJ(\"TBC\")", "old");
    ImportBytecode(*m_server, path, listing.names, OverwriteMode::DontOverwrite, monitor);
    EXPECT_EQ(m_server->read("$g(^rOBJ(\"TBC\"))"), "old");
    ImportBytecode(*m_server, path, listing.names, OverwriteMode::OverwriteAll, monitor);
    EXPECT_EQ(m_server->read("$g(^rOBJ(\"TBC\"))"), object);

    // One byte of the data part changed: the whole file is refused.
    std::string bytes = slurp(path);
    const std::size_t at = bytes.find(object) + 30;
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    spit(path, bytes);
    try {
        ListBytecode(path);
        ADD_FAILURE() << "accepted";
    } catch (const TransferError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File " + path + " contains routine TBC with illegal CRC.\nImport filed.");
    }
}

} // namespace
} // namespace oskra::transfer::test
