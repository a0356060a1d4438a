// Files exchanged with the reference M system: what its routine and global output
// utilities (%RO, %GO, mupip extract) write is imported here line for line and node for
// node, and what is exported here in the ANSI routine layout and the stream global
// layout loads there (%RI, %GI, mupip load) with every line and node intact. Skipped
// where the system is not installed.
#include "GtmSystem.h"
#include "TransferServerFixture.h"

#include "mvalue/LiteralReference.h"
#include "transfer/Export.h"
#include "transfer/GlobalImport.h"
#include "transfer/RoutineImport.h"

namespace oskra::transfer::test {
namespace {

using Decoded = std::vector<std::pair<std::vector<std::string>, std::string>>;

// Parses one written reference into its subscripts as bytes. A text that does not parse fails the
// test without stopping it and yields an empty list, the same as a global's root node, so the
// caller can go on and the failure message names the reference at fault.
std::vector<std::string> subscriptsOf(const std::string& reference)
{
    mvalue::LiteralReferenceParse parsed = mvalue::parseLiteralReference(reference);
    EXPECT_TRUE(parsed.reference) << reference << ": " << parsed.error;
    return parsed.reference ? parsed.reference->subscripts : std::vector<std::string>{};
}

// Nodes with their subscripts and values as bytes, whichever system wrote the texts.
Decoded decoded(const Nodes& nodes, bool valuesAsZwrite)
{
    Decoded out;
    for (const auto& [reference, value] : nodes) {
        // The value is taken as it stands unless the caller says it is written as an M expression.
        // GtmSystem::nodes() results need that decoding, while nodesOf() returns raw bytes.
        std::string bytes = value;
        if (valuesAsZwrite) {
            // The reference parser serves as decoder: the value is placed as the single subscript
            // of a made-up global. The text "q""v" becomes ^V("q""v"), whose one subscript is q"v.
            // When the parse fails, the list is empty and <bad> takes the value's place, so that
            // it cannot compare equal to an empty value.
            std::vector<std::string> v = subscriptsOf("^V(" + value + ")");
            bytes = v.empty() ? std::string("<bad>") : v[0];
        }
        out.emplace_back(subscriptsOf(reference), bytes);
    }
    return out;
}

class GtmInterop : public TransferOnServer
{
protected:
    void SetUp() override
    {
        TransferOnServer::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function alone. Without this check the
        // rest would go on to look for the second system after the test was already skipped.
        if (IsSkipped())
            return;
        m_gtm = std::make_unique<GtmSystem>();
        if (!m_gtm->available())
            GTEST_SKIP() << "fis-gtm is not installed: no exchange with the reference M system";
    }

    // The same awkward nodes in both systems: quotes, control characters, high bytes.
    void setSampleGlobal()
    {
        // Killing first removes nodes of an earlier test. Six nodes result, which the import test
        // counts on. "01" is not a canonical number, so it stays a string subscript apart from 1.
        m_gtm->xcmd("k ^TXI s ^TXI=\"root\",^TXI(1)=\"one\",^TXI(\"a\"\"b\",-1.5)=\"q\"\"v\","
                    "^TXI(\"x\",$c(1,233))=\"ctl\"_$c(2)_\"hi\"_$c(255),^TXI(2,3)=\"\","
                    "^TXI(\"01\")=12");
    }

    std::unique_ptr<GtmSystem> m_gtm;
};

TEST_F(GtmInterop, RoutineOutputImportsLineForLine)
{
    // The lines hold doubled quotes and a dot after a space, which is an ordinary line and not the
    // lone dot that can end a routine. GTB follows so that the import has to find where GTA stops.
    const std::vector<std::string> lines = {"GTA ; routine \"one\"", " w \"a\"\"b\",!", " .", " q"};
    m_gtm->writeRoutine("GTA", lines);
    m_gtm->writeRoutine("GTB", {"GTB", " q"});
    const std::string path = m_gtm->dir() + "/out.ro";
    // The second argument answers the prompts of %RO in turn: the two names, an empty line to end
    // the list, the output path and the header text.
    m_gtm->run("%RO", "GTA\nGTB\n\n" + path + "\nHeader from there\n\n");
    const RoutineFileSummary summary = ReadRoutineFileSummary(path);
    // The first line of this file names no layout, so the listing below is told to read it as
    // Ansi.
    EXPECT_FALSE(summary.declared);
    EXPECT_EQ(summary.line1, "Header from there");
    RoutineImportOptions options;
    // Names in the file carry no type, and the listing gives them INT. The import takes its
    // selection from this list, hence the ASSERT on it.
    options.selected = ListRoutines(path, RoutineFormat::Ansi).items;
    ASSERT_EQ(options.selected, (std::vector<std::string>{"GTA.INT", "GTB.INT"}));
    options.compile = false;
    RecordingMonitor monitor;
    ImportRoutines(*m_server, path, options, monitor);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(m_server->read("$g(^ROUTINE(\"GTA\"," + std::to_string(i + 1) + "))"), lines[i]);
    // The first comma piece of the routine's root node is its line count, 4 for the four lines
    // above.
    EXPECT_EQ(m_server->read("$p($g(^ROUTINE(\"GTA\")),\",\")"), "4");
}

TEST_F(GtmInterop, GlobalOutputAndExtractImportNodeForNode)
{
    setSampleGlobal();
    // The expected nodes are read from the system that wrote the files. The count is asserted
    // because two empty lists would compare equal and hide a failed setup.
    const Decoded there = decoded(m_gtm->nodes("^TXI"), true);
    ASSERT_EQ(there.size(), 6u);
    const std::string go = m_gtm->dir() + "/out.go";
    m_gtm->run("%GO", "^TXI\n\nHeader\nGO\n" + go + "\n");
    const std::string extract = m_gtm->dir() + "/ext.go";
    m_gtm->run("mupip extract -format=go -select=TXI " + extract);
    for (const std::string& path : {go, extract}) {
        SCOPED_TRACE(path);
        // Both files hold the same nodes, so without this kill the second pass could succeed on
        // what the first one stored.
        m_server->kill("^TXI");
        RecordingMonitor monitor;
        GlobalImportOptions options;
        options.format = GlobalFormat::CacheStream;
        GlobalImportResult result = ImportGlobals(*m_server, path, "USER", options, monitor);
        EXPECT_EQ(result.written, there.size());
        // Comparing the lists also compares the order of the nodes, since both sides are vectors.
        EXPECT_EQ(decoded(nodesOf("^TXI"), false), there);
    }
}

// In the setup, $j pads an empty string to the given number of spaces and $tr turns each space
// into a letter, so $tr($j("",2043)," ","a") is 2043 times the letter a.
TEST_F(GtmInterop, LongValuesAndCarriageReturnsImportWhole)
{
    // The global output utility wraps lines at its record width: values of that width and
    // around it, several times it, at the end of the file, and one whose continuation
    // starts with a caret. Extract files do not wrap.
    m_gtm->xcmd(
        "k ^TXL s ^TXL(1)=\"short\",^TXL(2)=$tr($j(\"\",2043),\" \",\"a\"),"
        "^TXL(3)=$tr($j(\"\",2044),\" \",\"b\"),^TXL(4)=$tr($j(\"\",2045),\" \",\"c\"),"
        "^TXL(5)=$tr($j(\"\",5000),\" \",\"d\"),^TXL(6)=$tr($j(\"\",2044),\" \",\"x\")_\"^b^c\","
        "^TXL(7)=\"cr\"_$c(13),^TXL(8)=\"\",^TXL(9)=$tr($j(\"\",4088),\" \",\"e\")");
    const Decoded there = decoded(m_gtm->nodes("^TXL"), true);
    ASSERT_EQ(there.size(), 9u);
    // Index 4 is ^TXL(5). Its length shows that the long value was stored and read back whole
    // there, so that the expectation itself is not a shortened one.
    ASSERT_EQ(there[4].second.size(), 5000u);
    const std::string go = m_gtm->dir() + "/long.go";
    m_gtm->run("%GO", "^TXL\n\nHeader\nGO\n" + go + "\n");
    const std::string extract = m_gtm->dir() + "/long-ext.go";
    m_gtm->run("mupip extract -format=go -select=TXL " + extract);
    for (const std::string& path : {go, extract}) {
        SCOPED_TRACE(path);
        m_server->kill("^TXL");
        RecordingMonitor monitor;
        GlobalImportOptions options;
        options.format = GlobalFormat::CacheStream;
        GlobalImportResult result = ImportGlobals(*m_server, path, "USER", options, monitor);
        EXPECT_EQ(result.written, there.size());
        EXPECT_EQ(decoded(nodesOf("^TXL"), false), there);
    }
}

TEST_F(GtmInterop, ALineBreakInsideAValueStopsTheImportLoudly)
{
    m_gtm->xcmd("k ^TXB s ^TXB(1)=\"one\",^TXB(2)=\"two\"_$c(13,10)_\"lines\",^TXB(3)=\"three\"");
    const std::string extract = m_gtm->dir() + "/break.go";
    m_gtm->run("mupip extract -format=go -select=TXB " + extract);
    m_server->kill("^TXB");
    RecordingMonitor monitor;
    GlobalImportOptions options;
    options.format = GlobalFormat::CacheStream;
    try {
        ImportGlobals(*m_server, extract, "USER", options, monitor);
        // Reached when no exception came. The try block is used in place of EXPECT_THROW because
        // the text of the error is checked too.
        ADD_FAILURE() << "the import reported success";
    } catch (const TransferError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("line 7 of " + extract + " (lines)"), std::string::npos) << what;
        EXPECT_NE(what.find("not ^TXB(2), whose value"), std::string::npos) << what;
    }
    // The nodes before the break are written, but not the one it cut short; the rest is not
    // guessed at.
    EXPECT_EQ(m_server->read("$g(^TXB(1))"), "one");
    // $d tells a missing node from an empty one, which $g would not. ^TXB(2) had a value that
    // looked complete, "two" with a carriage return, and still must not be stored.
    EXPECT_EQ(m_server->read("$d(^TXB(2))"), "0");
    EXPECT_EQ(m_server->read("$d(^TXB(3))"), "0");
}

TEST_F(GtmInterop, RoutineAutoloadFileLoadsThere)
{
    const std::vector<std::string> lines = {"GTL ; autoload", " w \"x\"", ".", " q"};
    m_server->kill("^ROUTINE(\"GTL\")");
    for (std::size_t i = 0; i < lines.size(); ++i)
        m_server->write("^ROUTINE(\"GTL\"," + std::to_string(i + 1) + ")", lines[i]);
    // The root node is written by hand with the line count first. The load on the other side has
    // to bring over this same text.
    m_server->write("^ROUTINE(\"GTL\")", "4,23");
    RecordingMonitor monitor;
    RoutineExportOptions options;
    options.autoLoad = true;
    const std::string rou = m_gtm->dir() + "/auto.rou";
    ExportRoutines(*m_server, rou, {"GTL"}, options, monitor);
    m_gtm->xcmd("k ^ROUTINE s ^ROUTINE(\"GTL\")=\"9,9\",^ROUTINE(\"GTL\",9)=\"old\" "
                "s f=\"" +
                rou + "\" o f:(readonly) u f r x x x c f");
    const auto stored = m_gtm->nodes("^ROUTINE");
    std::vector<std::string> values;
    for (const auto& [reference, value] : stored)
        if (reference != "^ROUTINE(\"GTL\",0)")
            values.push_back(reference + "=" + value);
    EXPECT_EQ(values, (std::vector<std::string>{
                          "^ROUTINE(\"GTL\")=\"4,23\"", "^ROUTINE(\"GTL\",1)=\"GTL ; autoload\"",
                          "^ROUTINE(\"GTL\",2)=\" w \"\"x\"\"\"", "^ROUTINE(\"GTL\",3)=\".\"",
                          "^ROUTINE(\"GTL\",4)=\" q\""}));
}

TEST_F(GtmInterop, FilesWrittenHereLoadThere)
{
    // Routines through %RI.
    const std::vector<std::string> lines = {"GTR ; from \"here\"", " w 1", " q"};
    m_server->kill("^ROUTINE(\"GTR\")");
    for (std::size_t i = 0; i < lines.size(); ++i)
        m_server->write("^ROUTINE(\"GTR\"," + std::to_string(i + 1) + ")", lines[i]);
    m_server->write("^ROUTINE(\"GTR\")", "3,30");
    RecordingMonitor monitor;
    const std::string rou = m_gtm->dir() + "/here.rou";
    ExportRoutines(*m_server, rou, {"GTR"}, {}, monitor);
    // The answers are an empty line, the file and the target directory with its closing slash.
    m_gtm->run("%RI", "\n" + rou + "\n" + m_gtm->dir() + "/\n");
    EXPECT_EQ(m_gtm->routineLines("GTR"), lines);

    // Globals through %GI and mupip load.
    m_server->kill("^TXI");
    const Nodes nodes = {{"^TXI", "root"},
                         {"^TXI(-1.5)", "neg"},
                         {"^TXI(1,\"a\"\"b\")", "q\"v"},
                         {std::string("^TXI(2,\"\xe9\")"), std::string("hi\xff")},
                         {"^TXI(\"01\")", "12"}};
    for (const auto& [reference, value] : nodes)
        m_server->write(reference, value);
    // The expectation is read back from the server, so both sides come from a walk over stored
    // nodes and go through the same decoding.
    const Decoded here = decoded(nodesOf("^TXI"), false);
    const std::string gsa = m_gtm->dir() + "/here.gsa";
    GlobalExportOptions options;
    options.format = GlobalFormat::CacheStream;
    ExportGlobals(*m_server, gsa, {"^TXI"}, options, monitor);
    m_gtm->xcmd("k ^TXI");
    m_gtm->run("%GI", gsa + "\nY\n");
    EXPECT_EQ(decoded(m_gtm->nodes("^TXI"), true), here) << "%GI";
    // The second loader starts from an empty global, or it could pass on the nodes %GI left.
    m_gtm->xcmd("k ^TXI");
    const std::string loaded = m_gtm->run("mupip load " + gsa);
    EXPECT_EQ(decoded(m_gtm->nodes("^TXI"), true), here) << "mupip load: " << loaded;
}

} // namespace
} // namespace oskra::transfer::test
