// bench_transfer: a 100 000-node global file (Cache stream layout, ^BT(i,"node")=value of
// about 40 bytes) imported into a real oskrad with the batch write and with one Write per
// node, and exported back; beside mupip load and mupip extract (GO layout) of the same
// file on the reference M system in the same run. One iteration each: the figures are
// seconds for the whole file and nodes per second. Nothing here gates.
#include "tests/transfer/GtmSystem.h"

#include "connection/Oskconnect.h"
#include "tests/support/OskradProcess.h"
#include "transfer/Export.h"
#include "transfer/GlobalImport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace oskra::transfer;

namespace {

// Moves one generated file of Nodes nodes into and out of two systems, the server through a
// TransferServer and the reference through mupip. Everything hangs on one shared Setup, which
// writes the file, starts the server and connects on first use. The benchmarks depend on each
// other's data: the export reads the ^BT that an import left in the server, and the extract reads
// what the load left in the reference. Their registration order at the end is therefore part of
// the design.
constexpr int Nodes = 100000;

// The members are declared in order of dependence: the connection goes to the server, and transfer
// is built on the connection. Destruction runs the other way, so the client side goes before the
// process it talks to.
struct Setup
{
    Setup()
    {
        dir = std::filesystem::temp_directory_path() / "oskra-bench-transfer";
        std::filesystem::create_directories(dir);
        file = (dir / "bt.gsa").string();
        std::ofstream out(file, std::ios::binary);
        GlobalFileOptions options;
        options.format = GlobalFormat::CacheStream;
        options.header = "bench";
        options.info = "bench";
        GlobalFileWriter writer(out, options);
        // The calls follow the layout of the file: begin, the pairs of the one global, endGlobal,
        // then end.
        writer.begin();
        for (int i = 1; i <= Nodes; ++i)
            writer.pair("^BT(" + std::to_string(i) + ",\"node\")",
                        "value " + std::to_string(i) + " of the benchmark global file");
        writer.endGlobal();
        writer.end();
        // Flushes the file to disk before others open it by its path.
        out.close();
        // A failed start is only printed here, and construction goes on; the benchmarks that need
        // the server find out through GetActive().
        if (!server.start())
            std::fprintf(stderr, "bench_transfer: %s\n", server.errorText().c_str());
        connection.SetHost("127.0.0.1");
        connection.SetServerPort(server.port());
        connection.NameSpace = "USER";
        connection.SetActive(true);
        transfer = std::make_unique<TransferServer>(connection);
    }
    ~Setup()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    std::string file;
    oskra::testing::OskradProcess server;
    oskra::connection::TOskConnect connection;
    std::unique_ptr<TransferServer> transfer;
    oskra::transfer::test::GtmSystem gtm;
};

Setup& setup()
{
    static Setup s;
    return s;
}

void importFile(benchmark::State& state, bool batched)
{
    Setup& s = setup();
    if (!s.connection.GetActive()) {
        state.SkipWithError("no oskrad");
        return;
    }
    TransferMonitor quiet;
    GlobalImportResult result;
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed, so that each import writes into an empty global, also when the benchmark before
        // it has filled ^BT.
        s.transfer->kill("^BT");
        state.ResumeTiming();
        GlobalImportOptions options;
        options.format = GlobalFormat::CacheStream;
        options.batched = batched;
        result = ImportGlobals(*s.transfer, s.file, "USER", options, quiet);
    }
    // Besides the count, the mode actually used must be the one asked for, so that a figure is not
    // reported under the wrong name.
    if (result.written != Nodes || result.batched != batched)
        state.SkipWithError("the import did not write every node the expected way");
    // kIsRate divides by the measured time: 100000 nodes in 2 s give 50000 per second.
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(Nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_ImportBatched(benchmark::State& state)
{
    importFile(state, true);
}

void BM_ImportPerWrite(benchmark::State& state)
{
    importFile(state, false);
}

void BM_Export(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.connection.GetActive()) {
        state.SkipWithError("no oskrad");
        return;
    }
    TransferMonitor quiet;
    ExportResult result;
    for (auto _ : state) {
        GlobalExportOptions options;
        options.format = GlobalFormat::CacheStream;
        result = ExportGlobals(*s.transfer, (s.dir / "out.gsa").string(), {"^BT"}, options, quiet);
    }
    // Without a preceding import ^BT is missing or incomplete, the count differs from Nodes and
    // the benchmark is marked as failed.
    if (result.items != Nodes)
        state.SkipWithError("the export did not write every node (run the imports first)");
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(Nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_MupipLoad(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.gtm.available()) {
        state.SkipWithError("fis-gtm is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.gtm.xcmd("k ^BT");
        state.ResumeTiming();
        s.gtm.run("mupip load " + s.file);
    }
    // $o with -1 from the empty subscript gives the last one, which must be 100000. The number is
    // searched for within the output rather than compared with all of it.
    if (s.gtm.xcmd("w $o(^BT(\"\"),-1)").find(std::to_string(Nodes)) == std::string::npos)
        state.SkipWithError("mupip load did not load every node");
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(Nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_MupipExtract(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.gtm.available()) {
        state.SkipWithError("fis-gtm is not installed");
        return;
    }
    for (auto _ : state)
        s.gtm.run("mupip extract -format=go -select=BT " + (s.dir / "ext.go").string());
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(Nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

} // namespace

// Benchmarks run in the order of registration, so both imports come before the export and the load
// before the extract. Real time is measured because the work is largely done in other processes,
// whose CPU time this one does not see.
BENCHMARK(BM_ImportBatched)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ImportPerWrite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Export)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MupipLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MupipExtract)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
