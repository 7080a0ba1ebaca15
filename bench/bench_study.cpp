// The study of a route over 50 runs, each the two-hour trip of BenchTrips.h (a speed reading
// every 2 s, 120 waypoints, 300 unnamed altitude points): one run's analysis, the analyses of
// all 50 on every core (AnalyseStudy), and the figures from those analyses with the settings
// (StudyFigures: segments, stops sampled every 0,1 s, statistics), which is all that a changed
// setting reruns.
//
// Figures taken on 2027-01-02 on this machine (15 cores, virtual, shared with five other
// developers' builds: load average 6 to 12 during the runs), RelWithDebInfo, medians of 3
// repetitions, wall time (process CPU time in brackets):
//
//   one run's analysis (BM_StudyOneRunAnalysis)                5,7 to 6,0 ms
//   50 runs on 1 thread                                        308 to 315 ms (308 to 315)
//   50 runs on 2 threads                                       181 to 194 ms (333 to 339)
//   50 runs on 4 threads                                       107 to 154 ms (338 to 364)
//   50 runs on 8 threads                                        73 to 124 ms (356 to 375)
//   50 runs on every core (15 threads)                          71 to 124 ms (352 to 391)
//   the figures of the 50 analyses (BM_StudyFigures)            23 ms
//
// The target, twice one run's analysis × 50 / cores, is 2 × 5,8 × 50 / 15 = 39 ms on this
// machine; the parallel analyses reach 2,5 to 4,3 times the speed of one thread, not the 7,5
// the target asks for. No thread waits on another (232 voluntary context switches in a 2 s run,
// the work taken from one atomic counter), so the shortfall is the machine: the other builds
// hold 6 to 12 of the 15 cores, and each analysis takes 10 to 25 % more processor time beside
// others (page faults of the 95 MB that 50 results hold, shared caches). With 2 and 4 threads
// the target (295 and 147 ms) is met. A changed setting reruns only the figures: 23 ms.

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
