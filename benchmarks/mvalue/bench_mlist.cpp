// Decoding a whole $LIST the way callers do: GetLength once, then GetList(1..n) in
// order. Measures a 1000-element list of mixed strings, integers and decimals, also
// read backwards (each call walks from the first element again), and the first
// GetLength after new bytes (the walk whose count is cached).
#include "mvalue/MList.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace oskra::mvalue;

namespace {

std::string thousandElements()
{
    std::vector<TMListValue> values;
    for (int i = 0; i < 1000; ++i) {
        switch (i % 3) {
        case 0:
            values.emplace_back("element " + std::to_string(i));
            break;
        case 1:
            values.emplace_back(std::int64_t{i} * 1000003);
            break;
        default:
            values.emplace_back(i + 0.25);
            break;
        }
    }
    return TMList().lb(values);
}

void decodeEveryElement(benchmark::State& state)
{
    const std::string bytes = thousandElements();
    TMList list;
    for (auto _ : state) {
        list.SetAllList(bytes);
        const int length = list.GetLength();
        for (int i = 1; i <= length; ++i)
            benchmark::DoNotOptimize(list.GetList(i));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["list_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(decodeEveryElement);

void decodeEveryElementBackwards(benchmark::State& state)
{
    const std::string bytes = thousandElements();
    TMList list;
    for (auto _ : state) {
        list.SetAllList(bytes);
        for (int i = list.GetLength(); i >= 1; --i)
            benchmark::DoNotOptimize(list.GetList(i));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(decodeEveryElementBackwards);

void lengthOfNewBytes(benchmark::State& state)
{
    const std::string bytes = thousandElements();
    TMList list;
    for (auto _ : state) {
        list.SetAllList(bytes);
        benchmark::DoNotOptimize(list.GetLength());
    }
}
BENCHMARK(lengthOfNewBytes);

} // namespace
