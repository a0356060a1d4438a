// timeReferenceLoop: each iteration runs the reference twice, with and without the loop.
#include "ReferenceLoop.h"

#include <sys/resource.h>

#include <optional>

namespace oskra::server::bench {

namespace {

// Turns a run of an M program in the reference into benchmark figures: timeReferenceLoop calls
// runOnce twice per iteration, and runOnce brackets its run with two readings of this function.
// RUSAGE_CHILDREN is a running total over children that have ended and been waited for, so only
// the difference of two readings says anything about one run.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run
{
    double wallSeconds; // $ZUT around the loop
    double cpuSeconds;  // the whole process
};

// Empty when the reference failed or the check did not hold.
std::optional<Run> runOnce(test::GtmReference& reference, const std::string& prepare,
                           const std::string& loop, const std::string& check)
{
    std::string write = check.empty() ? " w $zut-t" : " w $zut-t,\"/\"," + check;
    double before = childrenCpuSeconds();
    auto out = reference.run({prepare + "\n s t=$zut " + loop + "\n" + write});
    double cpu = childrenCpuSeconds() - before;
    if (out.empty())
        return std::nullopt;
    // Without a newline find_last_of gives npos, and npos + 1 wraps to 0, so the whole output is
    // taken.
    std::string last = out[0].substr(out[0].find_last_of('\n') + 1);
    std::size_t slash = last.find('/');
    if (slash != std::string::npos && last.substr(slash + 1) != "1")
        return std::nullopt;
    // A last line of "250000/1" gives 0.25 s; without a slash the whole line is the number.
    return Run{std::stod(last.substr(0, slash)) / 1e6, cpu};
}

} // namespace

void timeReferenceLoop(benchmark::State& state, test::GtmReference& reference,
                       const std::string& prepare, const std::string& loop, long items,
                       const std::string& check)
{
    if (!reference.available()) {
        state.SkipWithError("fis-gtm is not installed");
        return;
    }
    double loopCpu = 0;
    for (auto _ : state) {
        std::optional<Run> with = runOnce(reference, prepare, loop, check);
        // The same prepare runs here too, so its CPU time and the process start cancel out: 0.30 s
        // with the loop and 0.12 s without leave 0.18 s.
        std::optional<Run> without = runOnce(reference, prepare, "", {});
        if (!with || !without) {
            std::string error = reference.error();
            state.SkipWithError(error.empty() ? "the reference loop did not do its work"
                                              : error.c_str());
            return;
        }
        // Takes effect only for benchmarks registered with UseManualTime().
        state.SetIterationTime(with->wallSeconds);
        loopCpu += with->cpuSeconds - without->cpuSeconds;
    }
    state.counters["ref_cpu_ms"] =
        benchmark::Counter(loopCpu * 1000, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * items);
}

} // namespace oskra::server::bench
