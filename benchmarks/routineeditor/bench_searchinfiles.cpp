// Search in Files over 5 000 generated MAC routines of 41 lines each (205 000 lines) in a
// local oskrad started in a temporary installation, through the Routine Editor's own
// classes (RoutineQueries, SearchInFiles): the server's search (find^%srv: one request,
// only matching lines come back) and the request sequence for servers without it (one
// Read per routine name, one text read per routine). Beside them: `grep -ci` over the
// same text in 5 000 local files, and one request's round trip. Each run reports its
// request count and the lines found. Never gates anything.
#include "tests/support/OskradProcess.h"

#include "connection/Oskconnect.h"
#include "mvalue/ListCodec.h"
#include "routineeditor/RoutineQueries.h"
#include "routineeditor/RoutineStorage.h"
#include "routineeditor/search/RoutineSearch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace oskra::routineeditor;
namespace fs = std::filesystem;

namespace {

constexpr int RoutineCount = 5000;
constexpr int LinesPerRoutine = 41;
// Each routine takes 42 nodes, its header and 41 lines, so the 5 000 routines make 210 000 nodes
// and go in with 700 requests.
constexpr int NodesPerBatch = 300;

// Counts the calls that read, write or execute, before forwarding them. The inner access is only
// referenced and must outlive this object.
class CountingAccess : public RoutineAccess
{
public:
    explicit CountingAccess(RoutineAccess& inner) : m_inner(inner) {}
    std::string Read(const std::string& e) override { return ++count, m_inner.Read(e); }
    std::string Write(const std::string& r, const std::string& v) override
    {
        return ++count, m_inner.Write(r, v);
    }
    std::string Kill(const std::string& r) override { return ++count, m_inner.Kill(r); }
    std::string Execute(const std::string& c) override { return ++count, m_inner.Execute(c); }
    std::string ExecuteList(const std::string& c, const TextSink& s) override
    {
        return ++count, m_inner.ExecuteList(c, s);
    }
    std::string ExecuteTerminal(const std::string& c, const TextSink& s) override
    {
        return ++count, m_inner.ExecuteTerminal(c, s);
    }
    // Forwarded but not counted, like ConnectType, so neither shows up in the reported requests.
    void CancelStream() override { m_inner.CancelStream(); }
    oskra::connection::TConnectType ConnectType() const override { return m_inner.ConnectType(); }
    long count = 0;

private:
    RoutineAccess& m_inner;
};

// Pads to five digits, so 7 gives BR00007 and the names sort in numeric order. The shared prefix
// is what the "BR*" mask in runSearch selects.
std::string routineName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "BR%05d", i);
    return name;
}

// Ordinary M lines; every 97th line of the whole corpus calls ZFIND (about 2 100 lines).
std::vector<std::string> routineLines(int routine)
{
    std::vector<std::string> lines{routineName(routine) + " ; generated routine " +
                                   std::to_string(routine)};
    for (int i = 1; i < LinesPerRoutine; ++i) {
        const long serial = static_cast<long>(routine) * LinesPerRoutine + i;
        // Tested before the label case, so a line that meets both conditions becomes the ZFIND
        // call.
        if (serial % 97 == 0)
            lines.push_back(" d ^ZFIND(" + std::to_string(serial) + ") ; look here");
        else if (i % 10 == 0)
            lines.push_back("L" + std::to_string(i) + "(a,b) n x s x=a+b q x");
        else
            lines.push_back(" s x=$p(\"a,b,c\",\",\"," + std::to_string(i % 3 + 1) +
                            ") i x=\"b\" w \"line " + std::to_string(serial) + "\",!");
    }
    return lines;
}

// The constructor returns early at the first failure and leaves ready false, which makes the
// benchmarks skip. The declaration order matters for destruction: counter refers to access and
// access was built on connect, so they go in that order, with the server last.
struct Fixture
{
    oskra::testing::OskradProcess server;
    oskra::connection::TOskConnect connect;
    std::unique_ptr<OskConnectRoutineAccess> access;
    std::unique_ptr<CountingAccess> counter;
    fs::path localDir;
    bool ready = false;

    Fixture()
    {
        if (!server.start()) {
            std::fprintf(stderr, "oskrad did not start: %s\n", server.errorText().c_str());
            return;
        }
        connect.SetHost("127.0.0.1");
        connect.SetServerPort(server.port());
        connect.NameSpace = "SAMPLES";
        connect.SetActive(true);
        // An empty reply from Execute is taken as success; anything else ends the setup.
        if (!connect.GetActive() || connect.Execute("zn \"SAMPLES\"") != "")
            return;
        // The setup and the round trip use access directly; only the searches go through counter,
        // so loading the corpus never enters their request counts.
        access = std::make_unique<OskConnectRoutineAccess>(connect);
        counter = std::make_unique<CountingAccess>(*access);
        localDir = server.dir() / "local-copy";
        fs::create_directories(localDir);
        // The routines go in through the batch write, header and lines, 300 nodes a request;
        // each is also written to a local file for grep.
        std::string batch;
        int nodes = 0;
        // Sends the pending nodes as one $$gset^%srv read and empties the batch. With nothing
        // pending it succeeds without a request. An empty reply or one that starts with "<" counts
        // as failure.
        auto flush = [&] {
            if (nodes == 0)
                return true;
            const std::string reply =
                access->Read("$$gset^%srv(" + RoutineQueries::stringLiteral(batch) + ")");
            batch.clear();
            nodes = 0;
            return reply != "" && reply[0] != '<';
        };
        // Appends a reference and its value as two list elements. It returns true without sending
        // until the batch reaches 300 nodes, and then returns the result of flush, so a failed
        // request surfaces on the call that filled the batch.
        auto add = [&](const std::string& reference, const std::string& value) {
            batch += oskra::mvalue::stringElement(reference) + oskra::mvalue::stringElement(value);
            return ++nodes < NodesPerBatch || flush();
        };
        for (int r = 0; r < RoutineCount; ++r) {
            const std::vector<std::string> lines = routineLines(r);
            // Left without its closing parenthesis, so the same prefix serves the header,
            // ^rMAC("BR00007"), and the lines, ^rMAC("BR00007",1) and on.
            const std::string node = "^rMAC(\"" + routineName(r) + "\"";
            std::ofstream file(localDir / (routineName(r) + ".MAC"), std::ios::binary);
            if (!add(node + ")", RoutineHeader(lines)))
                return;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                file << lines[i] << "\r\n";
                if (!add(node + "," + std::to_string(i + 1) + ")", StoredLineText(lines[i])))
                    return;
            }
        }
        // Sends what the last full batch left over. Only here does ready become true, after every
        // node was accepted.
        ready = flush();
    }
};

std::unique_ptr<Fixture> sharedFixture;

// Starting the server and loading the corpus happen on the first call. The benchmarks call this
// ahead of their timed loops, so the setup is not measured.
Fixture& fixture()
{
    if (!sharedFixture)
        sharedFixture = std::make_unique<Fixture>();
    return *sharedFixture;
}

// Runs the same request through either line source, so the results differ only in how the lines
// are fetched. Both sources share queries, which goes through the counter.
void runSearch(benchmark::State& state, bool onServer, const char* text, bool regex)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no server");
        return;
    }
    RoutineQueries queries(*f.counter);
    ServerRoutineSearch serverSearch(queries);
    ClientRoutineSearch clientSearch(queries, "SAMPLES");
    // The casts give both branches one type; the conditional operator cannot pick a common base by
    // itself.
    RoutineLineSource& source = onServer ? static_cast<RoutineLineSource&>(serverSearch)
                                         : static_cast<RoutineLineSource&>(clientSearch);
    SearchInFilesRequest request;
    request.text = text;
    request.name = "BR*";
    request.typeIndex = 1; // MAC
    request.options.regularExpression = regex;
    long lines = 0;
    for (auto _ : state) {
        // Reset in each pass, so the reported counters describe one search and not the sum of all.
        f.counter->count = 0;
        lines = 0;
        SearchInFiles search(
            source, [&lines](const std::string&) { ++lines; }, [] { return true; });
        if (search.run(request, true) != SearchInFilesEnd::Found)
            state.SkipWithError("the search found nothing");
        lines = search.matches();
    }
    state.counters["requests"] = static_cast<double>(f.counter->count);
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_SearchInFiles_Server(benchmark::State& state)
{
    // The text is lower case while the generated lines contain ZFIND, so this search depends on
    // case being ignored by the default options.
    runSearch(state, true, "zfind", false);
}
void BM_SearchInFiles_ServerRegex(benchmark::State& state)
{
    // After C++ unescaping the pattern is \^ZFIND\([0-9]+\), which fits calls such as ^ZFIND(97).
    runSearch(state, true, "\\^ZFIND\\([0-9]+\\)", true);
}
void BM_SearchInFiles_PerRoutineRequests(benchmark::State& state)
{
    runSearch(state, false, "zfind", false);
}

void BM_GrepSameText(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no server");
        return;
    }
    // grep exits with 0 only when it selected a line and had no error, so the check below also
    // catches an empty result. The time includes starting the shell and grep.
    const std::string command = "grep -ci zfind -r '" + f.localDir.string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("grep failed");
    }
}

void BM_RoundTrip(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no server");
        return;
    }
    // Uses access, not counter, and the constant expression 1, so almost nothing but the exchange
    // itself is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(f.access->Read("1"));
}

BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrepSameText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchInFiles_Server)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchInFiles_ServerRegex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchInFiles_PerRoutineRequests)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ends the connection and the server before main returns, not during the destruction of static
    // objects.
    sharedFixture.reset();
    return 0;
}
