// bench_lunsk: what one Read costs through TOskConnect in process (cntLunsk, the engine
// library liblunsk.so) beside the same Read over TCP to a local oskrad started in a
// temporary installation. Both read one global node written before the timing starts,
// so each iteration is the component's path, the engine's evaluation and a storage
// read; the difference is the request's trip through the socket and the session. The
// figures are for reading side by side; nothing here gates.
#include "connection/Oskconnect.h"
#include "tests/support/OskradProcess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace oskra::connection;

namespace {

const std::string Expression = "$g(^BENCH(1))";
const std::string Value = "value-of-one";

void BM_ReadInProcess(benchmark::State& state)
{
    char pattern[] = "/tmp/oskra-bench-lunsk-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    {
        TOskConnect connect;
        connect.ConnectType = cntLunsk;
        connect.LunskOverrides.FirstText = dir.string();
        connect.SetLunskEngineLoader(lunskLibraryLoader(OSKRA_LUNSK_LIBRARY));
        connect.SetActive(true);
        connect.Write("^BENCH(1)", Value);
        for (auto _ : state) {
            if (connect.Read(Expression) != Value) {
                state.SkipWithError("wrong value");
                break;
            }
        }
        connect.SetActive(false);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ReadInProcess);

void BM_ReadOverTcp(benchmark::State& state)
{
    oskra::testing::OskradProcess server;
    if (!server.start()) {
        state.SkipWithError(("oskrad did not start: " + server.errorText()).c_str());
        return;
    }
    TOskConnect connect;
    connect.SetServerAddress("127.0.0.1");
    connect.SetServerPort(server.port());
    connect.SetActive(true);
    connect.Write("^BENCH(1)", Value);
    for (auto _ : state) {
        if (connect.Read(Expression) != Value) {
            state.SkipWithError("wrong value");
            break;
        }
    }
    connect.SetActive(false);
}
BENCHMARK(BM_ReadOverTcp);

} // namespace

BENCHMARK_MAIN();
