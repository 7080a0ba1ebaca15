// The analysis as the measurement window's sliders rerun it: a 2-hour trip with a speed reading
// every 2 s, 120 named waypoints, 300 unnamed altitude points on the route and 600 power
// values, analysed at the tolerances 0,1/0,1 and 1,0/1,0; and the parts of it alone (the work
// integral, with the work by cause) and the figures computed from its result. The figures
// measured, and the fast paths they kept or removed, are in docs/benchmarks.md.

#include "measurement/Analysis.h"
#include "measurement/EnergyBreakdown.h"
#include "measurement/FitDiagnostics.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"
#include "routes/Route.h"

#include "BenchTrips.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace bench_trips;

void AnalyseTwoHourTrip(benchmark::State& state, double tolerance) {
    const Trip trip = TwoHourTrip();
    std::shared_ptr<const TAnalysis> analysis;
    for (auto _ : state) {
        analysis = Analyse(trip.Log, trip.Route, tolerance, tolerance, DefaultVehicle);
        float wrech = analysis->Wrech;
        benchmark::DoNotOptimize(wrech);
    }
    state.counters["Wrech_MJ"] = static_cast<double>(analysis->Wrech) / 1e6;
    state.counters["Wmess_MJ"] = static_cast<double>(analysis->Wmess) / 1e6;
}

void BM_AnalyseTwoHours_Tolerance01(benchmark::State& state) {
    AnalyseTwoHourTrip(state, 0.1);
}
void BM_AnalyseTwoHours_Tolerance10(benchmark::State& state) {
    AnalyseTwoHourTrip(state, 1.0);
}

// The computed work alone, the bulk of the analysis.
void BM_WorkIntegral(benchmark::State& state) {
    const std::shared_ptr<const TAnalysis> analysis = AnalyseTrip();
    for (auto _ : state) {
        double work = analysis->EffectivePower->IntegrateExactly(0, 7198, 100000);
        benchmark::DoNotOptimize(work);
    }
}

// The computed work and the work by cause in one pass, as the analysis takes them.
void BM_WorkAndCauses(benchmark::State& state) {
    const std::shared_ptr<const TAnalysis> analysis = AnalyseTrip();
    for (auto _ : state) {
        const TWorkAndCauses work = IntegrateWorkAndCauses(*analysis, 0, 7198, 100000);
        benchmark::DoNotOptimize(work.Causes.Total);
    }
}

// The figures the measurement window shows beyond the work labels after an analysis: the fit
// at the waypoints (at once) and the work by cause (once the analyses pause).
void BM_FitDiagnostics(benchmark::State& state) {
    const std::vector<TMeasurePoint> log = TwoHourTrip().Log;
    const std::shared_ptr<const TAnalysis> analysis = AnalyseTrip();
    for (auto _ : state)
        benchmark::DoNotOptimize(FitDiagnostics(*analysis, log).MaxDifference);
}

void BM_EnergyBreakdown(benchmark::State& state) {
    const std::vector<TMeasurePoint> log = TwoHourTrip().Log;
    const std::shared_ptr<const TAnalysis> analysis = AnalyseTrip();
    for (auto _ : state)
        benchmark::DoNotOptimize(EnergyBreakdown(*analysis, log).Energy.Total);
}

} // namespace

BENCHMARK(BM_FitDiagnostics)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnergyBreakdown)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WorkIntegral)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WorkAndCauses)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AnalyseTwoHours_Tolerance01)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AnalyseTwoHours_Tolerance10)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
