// Times an M loop inside the reference M implementation (fis-gtm) for a benchmark: the
// loop's wall time as the reference measures it with $ZUT (so that starting the process
// is not counted) is the benchmark's manual time, and its CPU time is the counter
// "ref_cpu_ms". The CPU time is the reference process's own (getrusage of children) for a
// run with the loop less that of the same run without it, which a loaded machine distorts
// far less than the wall clock. prepare runs first, on a line of its own, untimed; the
// loop must leave the variable t alone; check, when given, is an expression that must be
// 1 after the loop.
#pragma once

#include "tests/server/engine/GtmReference.h"

#include <benchmark/benchmark.h>

#include <string>

namespace oskra::server::bench {

void timeReferenceLoop(benchmark::State& state, test::GtmReference& reference,
                       const std::string& prepare, const std::string& loop, long items,
                       const std::string& check = {});

} // namespace oskra::server::bench
