// The analysis as the measurement window's sliders rerun it: a 2-hour trip with a speed reading
// every 2 s, 120 named waypoints, 300 unnamed altitude points on the route and 600 power
// values, analysed at the tolerances 0,1/0,1 and 1,0/1,0; and the parts of it alone (the work
// integral, with the work by cause) and the figures computed from its result. The figures
// measured, and the fast paths they kept or removed, are in docs/benchmarks.md.

#include "measurement/Analysis.h"
#include "measurement/Diagrams.h"
#include "measurement/EnergyBreakdown.h"
#include "measurement/FitDiagnostics.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"
#include "measurement/WorkIntegral.h"
#include "plot/Canvas.h"
#include "plot/PlotView.h"
#include "routes/Route.h"

#include "BenchTrips.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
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

// The computed work with the plain form in each lane width that the processor runs (the
// argument: 1 scalar, 2 SSE2, 4 AVX2, 8 AVX-512); BM_WorkIntegral takes the widest.
void BM_WorkIntegralInLanes(benchmark::State& state) {
    const std::shared_ptr<const TAnalysis> analysis = AnalyseTrip();
    const auto lanes = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        double work = IntegrateWork(*analysis, 0, 7198, 100000, lanes);
        benchmark::DoNotOptimize(work);
    }
}

void BM_WorkAndCausesInLanes(benchmark::State& state) {
    const std::shared_ptr<const TAnalysis> analysis = AnalyseTrip();
    const auto lanes = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const TWorkAndCauses work = IntegrateWorkAndCauses(*analysis, 0, 7198, 100000, lanes);
        benchmark::DoNotOptimize(work.Causes.Total);
    }
}

// One run per lane width available here.
void EveryLaneWidth(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("lanes");
    for (const int32_t lanes : WorkIntegralLaneWidths()) {
        benchmark->Arg(lanes);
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

// A canvas that draws nothing, so that the paint measures the curves' evaluation.
class TNullCanvas : public ICanvas {
public:
    void SetPenColor(TColor color) override { pen_ = color; }
    void SetFillColor(TColor color) override { fill_ = color; }
    void SetTextColor(TColor) override {}
    TColor PenColor() const override { return pen_; }
    TColor FillColor() const override { return fill_; }
    void MoveTo(int32_t x, int32_t y) override { Count(x, y); }
    void LineTo(int32_t x, int32_t y) override { Count(x, y); }
    void SetPixel(int32_t x, int32_t y, TColor) override { Count(x, y); }
    void FillRect(int32_t, int32_t, int32_t, int32_t) override {}
    void FrameRect(int32_t, int32_t, int32_t, int32_t) override {}
    void Polygon(const std::vector<TPixel>&) override {}
    void Ellipse(int32_t, int32_t, int32_t, int32_t) override {}
    void TextOut(int32_t, int32_t, const std::string&) override {}
    int64_t Drawn = 0;

private:
    void Count(int32_t x, int32_t y) { Drawn += x + y; }
    TColor pen_{};
    TColor fill_{};
};

// Both diagrams of the measurement window painted with the curves of the 2-hour trip, 1000
// pixels wide, as a repaint draws them: GraphW the distance and the altitude, GraphV the speed
// and both powers.
void BM_PaintCurves(benchmark::State& state) {
    const std::vector<TMeasurePoint> log = TwoHourTrip().Log;
    const std::shared_ptr<const TAnalysis> analysis = AnalyseTrip();
    const TDiagramRanges ranges = FitDiagramRanges(log, analysis->EffectivePower.get());
    TPlotView lengths;
    TPlotView speeds;
    SetUpDiagramAxes(lengths.Axes, TDiagram::GraphW);
    SetUpDiagramAxes(speeds.Axes, TDiagram::GraphV);
    lengths.SetSize(1000, 400);
    speeds.SetSize(1000, 400);
    lengths.SetViewRect(ranges.TimeLow, ranges.LengthHigh, ranges.TimeHigh, ranges.LengthLow);
    speeds.SetViewRect(ranges.TimeLow, ranges.SpeedHigh, ranges.TimeHigh, ranges.SpeedLow);
    TNullCanvas canvas;
    for (auto _ : state) {
        PaintCurves(lengths, canvas, TDiagram::GraphW, analysis.get(), ranges.PowerScale);
        PaintCurves(speeds, canvas, TDiagram::GraphV, analysis.get(), ranges.PowerScale);
    }
    benchmark::DoNotOptimize(canvas.Drawn);
}

} // namespace

BENCHMARK(BM_PaintCurves)->Unit(benchmark::kMicrosecond);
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
BENCHMARK(BM_WorkIntegralInLanes)
    ->Apply(EveryLaneWidth)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WorkAndCausesInLanes)
    ->Apply(EveryLaneWidth)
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
