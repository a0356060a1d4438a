// bench_storage: throughput of the persistent store as the server uses it, without the M
// engine. SET of 100 000 nodes as one request does them, durable at the end (commit(),
// and the store's own commits on the way), with synchronous=NORMAL (the default) and
// FULL; a full $ORDER walk over them; KILL of each of them; $GET from several threads at
// once on one store.
// Figures are reported as nodes_per_s; nothing here gates a build.
#include "server/storage/SqliteGlobalStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

using namespace oskra::server;

namespace {

// Drives the SQLite store directly, with one subscript level of global B in USER holding kNodes
// nodes. The write benchmarks make a fresh directory and store per iteration and time only the
// operations and the commit with their own clock, handing the result to SetIterationTime. The read
// benchmarks share the one store that filledStore builds on first use, and leave its contents
// unchanged.
constexpr int kNodes = 100000;

// Owns a unique temporary directory for as long as it lives. It has to be declared before the
// store that uses it, so that the store is destroyed before its files are removed.
class ScratchDir
{
public:
    ScratchDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "oskra-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, which is why it gets the string's own
        // buffer and why pattern holds the real path afterwards.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~ScratchDir() { std::filesystem::remove_all(m_path); }
    std::filesystem::path operator/(const char* name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Gives %SYS and USER a database file each in the scratch directory; the benchmarks here touch
// only USER.
std::unique_ptr<SqliteGlobalStore> openStore(const ScratchDir& dir, DatabaseOptions::Sync sync)
{
    DatabaseOptions options;
    options.sync = sync;
    return std::make_unique<SqliteGlobalStore>(
        std::vector<DatabaseConfig>{{"%SYS", dir / "sys.db"}, {"USER", dir / "user.db"}}, options);
}

std::string valueOf(int i)
{
    return "node value " + std::to_string(i);
}

void setNodes(benchmark::State& state, DatabaseOptions::Sync sync, int nodes)
{
    double seconds = 0;
    for (auto _ : state) {
        ScratchDir dir;
        auto store = openStore(dir, sync);
        // The clock starts after the store is open, so creating the files is not counted.
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= nodes; ++i)
            store->set("USER", "B", {std::to_string(i)}, valueOf(i));
        // Has to stay inside the timed part: the cost of making the writes durable is what the two
        // sync modes are compared on.
        store->commit();
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    // Total nodes over total timed seconds: three iterations of 100000 nodes at 0.5 s each give
    // 300000 / 1.5 = 200000.
    state.counters["nodes_per_s"] =
        static_cast<double>(nodes) * static_cast<double>(state.iterations()) / seconds;
}

void BM_SetNodesSyncNormal(benchmark::State& state)
{
    setNodes(state, DatabaseOptions::Sync::Normal, kNodes);
}
void BM_SetNodesSyncFull(benchmark::State& state)
{
    setNodes(state, DatabaseOptions::Sync::Full, kNodes);
}

// One store of kNodes nodes shared by the read benchmarks.
SqliteGlobalStore& filledStore()
{
    // Being constructed before store, this static is destroyed after it.
    static ScratchDir dir;
    // Initialization of a local static is thread-safe, so when several threads arrive first, one
    // fills the store and the others wait.
    static std::unique_ptr<SqliteGlobalStore> store = [] {
        auto s = openStore(dir, DatabaseOptions::Sync::Normal);
        for (int i = 1; i <= kNodes; ++i)
            s->set("USER", "B", {std::to_string(i)}, valueOf(i));
        return s;
    }();
    return *store;
}

void BM_OrderWalk(benchmark::State& state)
{
    SqliteGlobalStore& store = filledStore();
    long visited = 0;
    for (auto _ : state) {
        Subscripts subs{""};
        int count = 0;
        // Each result is written back as the next starting subscript. The walk begins at the empty
        // string and ends when order returns it again.
        while (!(subs[0] = store.order("USER", "B", subs, 1)).empty())
            ++count;
        if (count != kNodes)
            state.SkipWithError("the walk did not visit every node");
        visited += count;
    }
    state.counters["nodes_per_s"] =
        benchmark::Counter(static_cast<double>(visited), benchmark::Counter::kIsRate);
}

void BM_KillNodes(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state) {
        ScratchDir dir;
        auto store = openStore(dir, DatabaseOptions::Sync::Normal);
        for (int i = 1; i <= kNodes; ++i)
            store->set("USER", "B", {std::to_string(i)}, valueOf(i));
        // Commits the inserts before the clock starts, so that they are not charged to the KILLs.
        store->commit();
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kNodes; ++i)
            store->kill("USER", "B", {std::to_string(i)});
        store->commit();
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Runs after the elapsed time is taken, so the check costs nothing in the figure; 0 means
        // that nothing is left under B.
        if (store->data("USER", "B", {}) != 0)
            state.SkipWithError("the KILLs left nodes behind");
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["nodes_per_s"] =
        static_cast<double>(kNodes) * static_cast<double>(state.iterations()) / seconds;
}

void BM_ConcurrentGet(benchmark::State& state)
{
    SqliteGlobalStore& store = filledStore();
    // Seeding with the thread index gives each thread its own sequence of keys, and the same one
    // in every run.
    std::mt19937 rng(static_cast<unsigned>(state.thread_index()));
    std::uniform_int_distribution<int> pick(1, kNodes);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.get("USER", "B", {std::to_string(pick(rng))}));
    // Counters of the threads are added up, so the figure is the rate of all of them together.
    state.counters["nodes_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// Manual time excludes the setup of each iteration, so the count is fixed rather than left to the
// library, which would judge by the timed part alone.
BENCHMARK(BM_SetNodesSyncFull)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetNodesSyncNormal)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KillNodes)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConcurrentGet)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();
