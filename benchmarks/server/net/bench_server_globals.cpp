// Global-heavy requests to a real oskrad, beside the reference M (fis-gtm) in the same
// run: 100 000 SET ^g(i)=i in one request, a full $ORDER walk of them, 100 000 KILLs.
// The server's figure is the request's round trip through TOskConnect, and its reply
// comes only once the writes are committed, and the server's CPU time for it is the counter
// server_cpu_ms; the reference times the same loop inside itself (ReferenceLoop.h).
// Never gating.
#include "connection/Oskconnect.h"
#include "tests/support/OskradProcess.h"

#include "benchmarks/server/engine/ReferenceLoop.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

using namespace oskra::connection;

namespace {

struct Loop
{
    const char* name;
    const char* prepare; // untimed, before each run
    const char* timed;
    const char* check; // an expression that must be "1" afterwards
};

const Loop kLoops[] = {
    {"SetGlobals", "k ^g", "f i=1:1:100000 s ^g(i)=i", "$o(^g(\"\"),-1)=100000"},
    {"OrderWalkGlobals", "k ^g f i=1:1:100000 s ^g(i)=i",
     "s n=\"\",c=0 f  s n=$o(^g(n)) q:n=\"\"  s c=c+1", "c=100000"},
    {"KillGlobals", "k ^g f i=1:1:100000 s ^g(i)=i", "f i=1:1:100000 k ^g(i)", "$d(^g)=0"},
};

oskra::testing::OskradProcess& server()
{
    static oskra::testing::OskradProcess s;
    static bool started = s.start();
    if (!started)
        throw std::runtime_error("oskrad did not start: " + s.errorText());
    return s;
}

// CPU seconds the process has used (user and system), from /proc: clock ticks, so a
// figure is good to 10 ms.
double processCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) // utime, stime
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void overServer(benchmark::State& state, const Loop& loop)
{
    TOskConnect c;
    c.SetHost("127.0.0.1");
    c.SetServerPort(server().port());
    c.SetActive(true);
    double serverCpu = 0;
    for (auto _ : state) {
        c.Execute(loop.prepare);
        const double cpuBefore = processCpuSeconds(server().pid());
        const auto start = std::chrono::steady_clock::now();
        c.Execute(loop.timed);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        serverCpu += processCpuSeconds(server().pid()) - cpuBefore;
    }
    state.counters["server_cpu_ms"] =
        benchmark::Counter(serverCpu * 1000, benchmark::Counter::kAvgIterations);
    if (c.Read(loop.check) != "1")
        state.SkipWithError("the loop did not do its work");
    state.SetItemsProcessed(state.iterations() * 100000);
}

void inReference(benchmark::State& state, const Loop& loop)
{
    static oskra::server::test::GtmReference reference;
    oskra::server::bench::timeReferenceLoop(state, reference, loop.prepare, loop.timed, 100000,
                                            loop.check);
}

} // namespace

int main(int argc, char** argv)
{
    for (const Loop& loop : kLoops) {
        benchmark::RegisterBenchmark((std::string("BM_Server_") + loop.name).c_str(), overServer,
                                     loop)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark((std::string("BM_Reference_") + loop.name).c_str(),
                                     inReference, loop)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
