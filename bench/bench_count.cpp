// The moments of a long count: a day (24 h) of 20,000 vehicles, as one busy road gives, in
// intervals of 5, 15 and 60 minutes (IntervalTable, what the counting window builds after every
// vehicle and the report prints), and the count saved to and loaded from its element. Figures
// in docs/benchmarks.md.

#include "count/CountIntervals.h"
#include "count/CountRecord.h"
#include "foundation/DateTime.h"

#include "BenchCounts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace bench_counts;

// A day's count: moments spread over the day in time order, their counters raised.
void FillDayCount(TCountRecord& record) {
    record.StartCount(EncodeDateTime(2024, 5, 17, 0, 0, 0, 0));
    record.Moments = CountDay(record);
    record.Duration = Day;
}

void BM_IntervalTable_Day20000(benchmark::State& state) {
    TCountRecord record;
    FillDayCount(record);
    const auto minutes = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const TIntervalTable table = IntervalTable(record, record.Duration, minutes);
        benchmark::DoNotOptimize(table.Rows.data());
    }
    state.SetItemsProcessed(state.iterations() * Vehicles);
}
BENCHMARK(BM_IntervalTable_Day20000)->Arg(5)->Arg(15)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_SaveToXML_Day20000(benchmark::State& state) {
    TCountRecord record;
    FillDayCount(record);
    for (auto _ : state) {
        const std::unique_ptr<XML::TElement> element = record.SaveToXML();
        benchmark::DoNotOptimize(element.get());
    }
    state.SetItemsProcessed(state.iterations() * Vehicles);
}
BENCHMARK(BM_SaveToXML_Day20000)->Unit(benchmark::kMillisecond);

void BM_LoadFromXML_Day20000(benchmark::State& state) {
    TCountRecord record;
    FillDayCount(record);
    const std::unique_ptr<XML::TElement> element = record.SaveToXML();
    for (auto _ : state) {
        TCountRecord loaded;
        loaded.LoadFromXML(*element);
        benchmark::DoNotOptimize(loaded.Moments->data());
    }
    state.SetItemsProcessed(state.iterations() * Vehicles);
}
BENCHMARK(BM_LoadFromXML_Day20000)->Unit(benchmark::kMillisecond);

} // namespace
