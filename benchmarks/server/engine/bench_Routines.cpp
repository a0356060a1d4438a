// Compiled routines (never gating): a loop calling a compiled routine's label 100 000
// times, beside the same loop inside the reference M implementation (fis-gtm); and the
// object size and compile time of the largest real routines at hand — the M routines that
// ship with the reference implementation — reported as counters per routine.
#include "server/engine/Engine.h"
#include "server/engine/MemoryGlobalStore.h"

#include "benchmarks/server/engine/ReferenceLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace oskra::server;
namespace fs = std::filesystem;

namespace {

// Measures calls into a compiled routine and the compiling of larger ones. A Fixture writes source
// lines into the ROUTINE global of its in-memory store, and the job's compileRoutine then works by
// name, so storeRoutine has to come first. The call benchmark gives these same lines to the
// reference through addRoutine, while the compile benchmark takes its sources from the .m files
// that largestRoutines finds on disk.
const std::vector<std::string> callee = {"CALLEE ; the routine the loop calls", "ADD(a,b) q a+b",
                                         "TOUCH s cnt=$g(cnt)+1 q"};
// Each pass makes one extrinsic function call and one DO call. s restarts at 0 for every run,
// while cnt keeps growing across iterations in the same job.
constexpr const char* callLoop = "s s=0 f i=1:1:100000 s s=$$ADD^CALLEE(s,i) d TOUCH^CALLEE";

// Drops whatever the job writes, so no output reaches the terminal or the timings.
class NullDevice : public OutputDevice
{
public:
    void write(std::string_view) override {}
};

struct Fixture
{
    MemoryGlobalStore store;
    Engine engine{store};
    NullDevice device;
    // The lambda runs during construction and hands out the address of device, so device must stay
    // declared before job: it is then built earlier and destroyed later.
    std::unique_ptr<Job> job = engine.createJob([this] {
        JobOptions o;
        o.device = &device;
        return o;
    }());

    void storeRoutine(const std::string& name, const std::vector<std::string>& lines)
    {
        // Removes the old nodes first, or a shorter new version would keep the tail of a longer
        // one.
        store.kill("USER", "ROUTINE", {name});
        // Lines are numbered from 1, so three lines fill nodes 1 to 3, and node 0 is written
        // separately below. An empty line is stored as one space.
        for (std::size_t i = 0; i < lines.size(); ++i)
            store.set("USER", "ROUTINE", {name, std::to_string(i + 1)},
                      lines[i].empty() ? " " : lines[i]);
        store.set("USER", "ROUTINE", {name, "0"}, "1,1");
    }
};

void BM_CallCompiledLabel(benchmark::State& state)
{
    Fixture f;
    f.storeRoutine("CALLEE", callee);
    // Any result other than 0 counts as a failed compile, and the loop is then not run.
    if (f.job->compileRoutine("CALLEE") != 0) {
        state.SkipWithError("CALLEE does not compile");
        return;
    }
    for (auto _ : state)
        f.job->execute(callLoop);
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_Reference_CallCompiledLabel(benchmark::State& state)
{
    static oskra::server::test::GtmReference reference;
    if (!reference.available() || !reference.addRoutine("CALLEE", callee)) {
        state.SkipWithError("fis-gtm is not installed");
        return;
    }
    oskra::server::bench::timeReferenceLoop(state, reference, " s s=0", callLoop, 100000);
}

// The reference's own routines, largest first, as "name → lines" (GT.M keeps %X in _X.m).
std::vector<std::pair<std::string, std::vector<std::string>>> largestRoutines(std::size_t count)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error_code overload a directory that cannot be opened gives an empty range instead
    // of an exception, so a machine without the reference ends up with an empty list.
    for (const auto& dist : fs::directory_iterator("/usr/lib/x86_64-linux-gnu/fis-gtm", ec))
        for (const auto& entry : fs::directory_iterator(dist.path(), ec)) {
            std::string stem = entry.path().stem().string();
            // Accepts names without lowercase letters; digits and the underscore pass.
            bool upper = std::none_of(stem.begin(), stem.end(), ::islower);
            if (entry.path().extension() == ".m" && upper)
                files.push_back(entry.path());
        }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return fs::file_size(a) > fs::file_size(b);
    });
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const fs::path& file : files) {
        if (out.size() == count)
            break;
        std::string name = file.stem().string();
        // A file _ABC.m becomes the routine %ABC.
        if (name[0] == '_')
            name[0] = '%';
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        out.emplace_back(name, std::move(lines));
    }
    return out;
}

void BM_CompileRealRoutine(benchmark::State& state)
{
    // Read from disk once and shared by all the indexes, so index 0 is the largest routine in each
    // of them.
    static const auto routines = largestRoutines(8);
    auto index = static_cast<std::size_t>(state.range(0));
    // With fewer than eight routines found, only the indexes past the end are skipped.
    if (index >= routines.size()) {
        state.SkipWithError("no reference routines installed");
        return;
    }
    const auto& [name, lines] = routines[index];
    Fixture f;
    f.storeRoutine(name, lines);
    int errors = 0;
    // The same source is compiled again each time, and errors keeps the last result; a routine
    // with errors is still measured and shows them in its counter.
    for (auto _ : state)
        errors = f.job->compileRoutine(name);
    std::size_t sourceBytes = 0;
    // The 1 stands for the newline that getline removed: lines of 2 and 3 characters count as 7
    // bytes.
    for (const std::string& l : lines)
        sourceBytes += l.size() + 1;
    state.SetLabel(name);
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["source_bytes"] = static_cast<double>(sourceBytes);
    // Read after the loop, since the object comes from compiling; a missing one is reported as 0
    // bytes.
    state.counters["object_bytes"] =
        static_cast<double>(f.store.get("USER", "rOBJ", {name}).value_or("").size());
    state.counters["errors"] = errors;
}

} // namespace

BENCHMARK(BM_CallCompiledLabel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_CallCompiledLabel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// The range 0 to 7 has to agree with the 8 routines asked for in BM_CompileRealRoutine.
BENCHMARK(BM_CompileRealRoutine)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
