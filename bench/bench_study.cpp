// The study of a route over 50 runs, each the two-hour trip of BenchTrips.h (a speed reading
// every 2 s, 120 waypoints, 300 unnamed altitude points): one run's analysis, the analyses of
// all 50 on every core (AnalyseStudy), and the figures from those analyses with the settings
// (StudyFigures: segments, stops sampled every 0,1 s, statistics), which is all that a changed
// setting reruns.
//
// Target: the 50 analyses in at most twice one run's analysis × 50 / cores. Figures in
// docs/benchmarks.md.

#include "BenchTrips.h"
#include "study/Study.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

constexpr int Runs = 50;

struct StudyInput {
    std::vector<TRoutePoint> Route;
    std::vector<TStudyRun> Runs;
};

const StudyInput& Input() {
    static const StudyInput input = [] {
        const bench_trips::Trip trip = bench_trips::TwoHourTrip();
        StudyInput made;
        made.Route = trip.Route;
        for (int i = 0; i < Runs; ++i) {
            TStudyRun run;
            run.Index = i;
            run.Title = "Fahrt " + std::to_string(i);
            run.Log = trip.Log;
            made.Runs.push_back(std::move(run));
        }
        return made;
    }();
    return input;
}

void BM_StudyOneRunAnalysis(benchmark::State& state) {
    const StudyInput& input = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(Analyse(input.Runs[0].Log, input.Route, StudyShapeTolerance,
                                         StudyScaleTolerance, DefaultVehicle));
}
BENCHMARK(BM_StudyOneRunAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

// Threads: 0 for one per core.
void BM_StudyAnalyseRuns(benchmark::State& state) {
    const StudyInput& input = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AnalyseStudy(input.Runs, input.Route, false, static_cast<unsigned>(state.range(0))));
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_StudyAnalyseRuns)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_StudyFigures(benchmark::State& state) {
    const StudyInput& input = Input();
    const TStudyAnalyses analyses = AnalyseStudy(input.Runs, input.Route, false);
    TStudySettings settings;
    for (auto _ : state) {
        settings.SetStopThreshold(settings.StopThreshold == 5 ? 6 : 5);
        benchmark::DoNotOptimize(StudyFigures(analyses, settings));
    }
}
BENCHMARK(BM_StudyFigures)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
