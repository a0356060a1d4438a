// Speed of the M engine on the loops the tools run most: SET of 100 000 global nodes, a
// full $ORDER walk over them and KILL of each, inside one Execute, on the in-memory store;
// the same with locals; 1 000 000 local additions and 200 000 $PIECE calls; and, for
// comparison, the very same loops timed inside the reference M implementation (fis-gtm)
// when it is installed (wall and CPU time, see ReferenceLoop.h). Never gating: figures for
// the report.
#include "server/engine/Engine.h"
#include "server/engine/MemoryGlobalStore.h"

#include "benchmarks/server/engine/ReferenceLoop.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace oskra::server;

namespace {

// Runs short M command lines in a job of the engine and, through runReference, in the reference,
// so that both sides time the same text. Each engine benchmark builds its own Fixture, does its
// setup outside the timed part and runs one constant per iteration. Where a result can be checked
// cheaply, the job is asked for it after the last iteration, which works because its locals
// outlive execute(). The items reported must match the loop bounds written in these strings.
constexpr const char* setGlobals = "f i=1:1:100000 s ^b(i)=i";
// Starts at the empty subscript and stops when $o returns it again, so c ends as the number of
// nodes seen. The two spaces after f are M syntax for a FOR without an argument.
constexpr const char* walkGlobals = "s n=\"\",c=0 f  s n=$o(^b(n)) q:n=\"\"  s c=c+1";
constexpr const char* setLocals = "f i=1:1:100000 s l(i)=i";
constexpr const char* walkLocals = "s n=\"\",c=0 f  s n=$o(l(n)) q:n=\"\"  s c=c+1";
constexpr const char* killGlobals = "f i=1:1:100000 k ^b(i)";
constexpr const char* addLocals = "s s=0 f i=1:1:1000000 s s=s+i";
// i#4+1 is evaluated left to right and picks pieces 2, 3, 4, 1 in turn, with lengths 2, 3, 4 and
// 1. That is 10 per four passes, so 200000 passes leave n at 500000.
constexpr const char* pieces =
    "s p=\"a,bb,ccc,dddd\",n=0 f i=1:1:200000 s n=n+$l($p(p,\",\",i#4+1))";

// The order of the members matters: the engine is built on the store and the job comes from the
// engine, and they are destroyed in reverse.
struct Fixture
{
    MemoryGlobalStore store;
    Engine engine{store};
    std::unique_ptr<Job> job = engine.createJob(JobOptions{});
};

void BM_SetGlobals(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        // The kill is kept off the clock; without it every iteration after the first would
        // overwrite existing nodes instead of creating them.
        state.PauseTiming();
        f.job->execute("k ^b");
        state.ResumeTiming();
        f.job->execute(setGlobals);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_OrderWalkGlobals(benchmark::State& state)
{
    Fixture f;
    // One fill serves all iterations, since the walk changes only the locals n and c.
    f.job->execute(setGlobals);
    for (auto _ : state)
        f.job->execute(walkGlobals);
    // c is reset at the start of each walk, so this checks the last one.
    if (f.job->evaluate("c") != "100000")
        state.SkipWithError("the walk did not see every node");
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_SetLocals(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        state.PauseTiming();
        f.job->execute("k l");
        state.ResumeTiming();
        f.job->execute(setLocals);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_OrderWalkLocals(benchmark::State& state)
{
    Fixture f;
    f.job->execute(setLocals);
    for (auto _ : state)
        f.job->execute(walkLocals);
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_KillGlobals(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration empties the global, so it is filled again, untimed, before the next
        // KILLs.
        f.job->execute(setGlobals);
        state.ResumeTiming();
        f.job->execute(killGlobals);
    }
    // $d gives 0 only when ^b has neither a value nor any descendants.
    if (f.job->evaluate("$d(^b)") != "0")
        state.SkipWithError("the KILLs left nodes behind");
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_AddLocals(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        f.job->execute(addLocals);
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_Pieces(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        f.job->execute(pieces);
    // The expected sum is worked out at the constant; n restarts at 0 in every iteration, so the
    // number of iterations does not change it.
    if (f.job->evaluate("n") != "500000")
        state.SkipWithError("$PIECE gave another sum");
    state.SetItemsProcessed(state.iterations() * 200000);
}

// The static reference is created at the first call and shared by the reference benchmarks here.
// No check expression is passed on, so a benchmark is skipped only when the reference is
// unavailable or a run fails. items feeds the rate and has to equal the passes of the loop.
void runReference(benchmark::State& state, const std::string& prepare, const std::string& loop,
                  long items = 100000)
{
    static oskra::server::test::GtmReference reference;
    oskra::server::bench::timeReferenceLoop(state, reference, prepare, loop, items);
}

void BM_Reference_SetGlobals(benchmark::State& state)
{
    runReference(state, "k ^b", setGlobals);
}

void BM_Reference_OrderWalkGlobals(benchmark::State& state)
{
    // The nodes are built in prepare, which also runs in the pass without the loop, so their cost
    // stays out of both the wall time and the CPU counter.
    runReference(state, std::string("k ^b ") + setGlobals, walkGlobals);
}

void BM_Reference_SetLocals(benchmark::State& state)
{
    runReference(state, "k l", setLocals);
}

void BM_Reference_OrderWalkLocals(benchmark::State& state)
{
    runReference(state, setLocals, walkLocals);
}

void BM_Reference_KillGlobals(benchmark::State& state)
{
    runReference(state, std::string("k ^b ") + setGlobals, killGlobals);
}

void BM_Reference_AddLocals(benchmark::State& state)
{
    runReference(state, "s s=0", addLocals, 1000000);
}

void BM_Reference_Pieces(benchmark::State& state)
{
    runReference(state, "s n=0", pieces, 200000);
}

} // namespace

BENCHMARK(BM_SetGlobals)->Unit(benchmark::kMillisecond);
// Manual time is needed because timeReferenceLoop reports through SetIterationTime. The fixed
// count bounds the real duration: five iterations mean ten runs of the reference, whose startup
// and prepare the manual time does not show.
BENCHMARK(BM_Reference_SetGlobals)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OrderWalkGlobals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_OrderWalkGlobals)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_SetLocals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_SetLocals)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OrderWalkLocals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_OrderWalkLocals)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK(BM_KillGlobals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_KillGlobals)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AddLocals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_AddLocals)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Pieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_Pieces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
