// Global-heavy requests to a real oskrad, beside the reference M (fis-gtm) in the same
// run: 100 000 SET ^g(i)=i in one request, a full $ORDER walk of them, 100 000 KILLs.
// The server's figure is the request's round trip through TOskConnect, and its reply
// comes only once the writes are committed; the reference times the same loop inside
// itself with $ZUT, so starting its process is not counted. Never gating.
#include "connection/Oskconnect.h"
#include "tests/server/engine/GtmReference.h"
#include "tests/support/OskradProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

void overServer(benchmark::State& state, const Loop& loop)
{
    TOskConnect c;
    c.SetHost("127.0.0.1");
    c.SetServerPort(server().port());
    c.SetActive(true);
    for (auto _ : state) {
        c.Execute(loop.prepare);
        const auto start = std::chrono::steady_clock::now();
        c.Execute(loop.timed);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (c.Read(loop.check) != "1")
        state.SkipWithError("the loop did not do its work");
    state.SetItemsProcessed(state.iterations() * 100000);
}

void inReference(benchmark::State& state, const Loop& loop)
{
    static oskra::server::test::GtmReference reference;
    if (!reference.available()) {
        state.SkipWithError("fis-gtm is not installed");
        return;
    }
    for (auto _ : state) {
        auto out = reference.run({std::string(loop.prepare) + "\n s t=$zut " + loop.timed +
                                  "\n w $zut-t,\"/\"," + loop.check});
        if (out.empty()) {
            state.SkipWithError(reference.error().c_str());
            return;
        }
        const std::string& text = out[0];
        const std::size_t slash = text.find_last_of('/');
        if (text.substr(slash + 1) != "1") {
            state.SkipWithError("the reference loop did not do its work");
            return;
        }
        const std::size_t from = text.find_last_of('\n', slash);
        const std::size_t begin = from == std::string::npos ? 0 : from + 1;
        state.SetIterationTime(std::stod(text.substr(begin, slash - begin)) / 1e6);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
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
