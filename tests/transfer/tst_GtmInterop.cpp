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
        std::string bytes = value;
        if (valuesAsZwrite) {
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
        if (IsSkipped())
            return;
        m_gtm = std::make_unique<GtmSystem>();
        if (!m_gtm->available())
            GTEST_SKIP() << "fis-gtm is not installed: no exchange with the reference M system";
    }

    // The same awkward nodes in both systems: quotes, control characters, high bytes.
    void setSampleGlobal()
    {
        m_gtm->xcmd("k ^TXI s ^TXI=\"root\",^TXI(1)=\"one\",^TXI(\"a\"\"b\",-1.5)=\"q\"\"v\","
                    "^TXI(\"x\",$c(1,233))=\"ctl\"_$c(2)_\"hi\"_$c(255),^TXI(2,3)=\"\","
                    "^TXI(\"01\")=12");
    }

    std::unique_ptr<GtmSystem> m_gtm;
};

TEST_F(GtmInterop, RoutineOutputImportsLineForLine)
{
    const std::vector<std::string> lines = {"GTA ; routine \"one\"", " w \"a\"\"b\",!", " .", " q"};
    m_gtm->writeRoutine("GTA", lines);
    m_gtm->writeRoutine("GTB", {"GTB", " q"});
    const std::string path = m_gtm->dir() + "/out.ro";
    m_gtm->run("%RO", "GTA\nGTB\n\n" + path + "\nHeader from there\n\n");
    const RoutineFileSummary summary = ReadRoutineFileSummary(path);
    EXPECT_FALSE(summary.declared);
    EXPECT_EQ(summary.line1, "Header from there");
    RoutineImportOptions options;
    options.selected = ListRoutines(path, RoutineFormat::Ansi).items;
    ASSERT_EQ(options.selected, (std::vector<std::string>{"GTA.INT", "GTB.INT"}));
    options.compile = false;
    RecordingMonitor monitor;
    ImportRoutines(*m_server, path, options, monitor);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(m_server->read("$g(^ROUTINE(\"GTA\"," + std::to_string(i + 1) + "))"), lines[i]);
    EXPECT_EQ(m_server->read("$p($g(^ROUTINE(\"GTA\")),\",\")"), "4");
}

TEST_F(GtmInterop, GlobalOutputAndExtractImportNodeForNode)
{
    setSampleGlobal();
    const Decoded there = decoded(m_gtm->nodes("^TXI"), true);
    ASSERT_EQ(there.size(), 6u);
    const std::string go = m_gtm->dir() + "/out.go";
    m_gtm->run("%GO", "^TXI\n\nHeader\nGO\n" + go + "\n");
    const std::string extract = m_gtm->dir() + "/ext.go";
    m_gtm->run("mupip extract -format=go -select=TXI " + extract);
    for (const std::string& path : {go, extract}) {
        SCOPED_TRACE(path);
        m_server->kill("^TXI");
        RecordingMonitor monitor;
        GlobalImportOptions options;
        options.format = GlobalFormat::CacheStream;
        GlobalImportResult result = ImportGlobals(*m_server, path, "USER", options, monitor);
        EXPECT_EQ(result.written, there.size());
        EXPECT_EQ(decoded(nodesOf("^TXI"), false), there);
    }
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
    const Decoded here = decoded(nodesOf("^TXI"), false);
    const std::string gsa = m_gtm->dir() + "/here.gsa";
    GlobalExportOptions options;
    options.format = GlobalFormat::CacheStream;
    ExportGlobals(*m_server, gsa, {"^TXI"}, options, monitor);
    m_gtm->xcmd("k ^TXI");
    m_gtm->run("%GI", gsa + "\nY\n");
    EXPECT_EQ(decoded(m_gtm->nodes("^TXI"), true), here) << "%GI";
    m_gtm->xcmd("k ^TXI");
    const std::string loaded = m_gtm->run("mupip load " + gsa);
    EXPECT_EQ(decoded(m_gtm->nodes("^TXI"), true), here) << "mupip load: " << loaded;
}

} // namespace
} // namespace oskra::transfer::test
