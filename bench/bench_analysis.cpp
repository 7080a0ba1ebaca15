// The analysis as the measurement window's sliders rerun it: a 2-hour trip with a speed reading
// every 2 s, 120 named waypoints, 300 unnamed altitude points on the route and 600 power
// values, analysed at the tolerances 0,1/0,1 and 1,0/1,0.
//
// Figures for the fast paths of the analysis, taken on 2026-12-15 on this machine: 2 cores
// (AMD EPYC, virtual), shared with other developers' builds (load average 2 to 6 during the
// runs). Each figure is the median over 60 to 100 runs, each run the median of 11 Analyse calls
// on this trip, all variants interleaved in random order; wall time in ms, process CPU time in
// brackets. "Before" is the code with every fast path, each "without" removes one of them.
//
//                                                           0,1/0,1         1,0/1,0
//   before: every fast path, work integral in 2 threads     17,8 (16,7)     29,1 (27,5)
//   before: the same in 1 thread                            16,8 (16,0)     27,9 (27,0)
//     without batching the points                           17,1 (15,7)     30,3 (26,8)
//     without the shared-part cursors                       17,3 (16,2)     29,3 (26,8)
//     without the flattened curves                          16,1 (15,2)     27,6 (25,6)
//     default vehicle called through the record             16,7 (15,6)     28,3 (26,0)
//     without the unrolled polynomial sums                  17,2 (16,0)     28,1 (26,4)
//     without the branch-free piece search                  16,6 (15,3)     27,8 (25,6)
//     without reusing the distance fit's polynomials        18,5 (16,7)     36,9 (34,7)
//     all of these plain                                    18,9 (17,9)     39,0 (36,7)
//   now: plain forms, the fit's polynomials reused          20,0 (18,7)     32,3 (30,5)
//     with the work integral in 2 threads                   22,3 (19,7)     34,9 (30,7)
//     with the branch-free piece search                     21,4 (19,7)     33,9 (31,6)
//     with unrolled polynomial sums                         20,5 (18,8)     32,9 (29,7)
//     without reusing the distance fit's polynomials        21,5 (20,5)     42,3 (40,3)
//
// The work integral alone (BM_WorkIntegral's call, 25 interleaved runs of 11 calls, CPU ms):
// before 12,8 in 1 thread (the 2 threads: 20,4 ms wall against 20,0 in 1), without batching
// 12,9, without shared-part cursors 13,1, without flattened curves 11,7, default vehicle
// through the record 13,1, without unrolled sums 13,1, all plain 12,9; now 15,8.
//
// Kept: reusing the polynomials of discarded tries in the distance fit (SplineBuilders.cpp). It
// buys 24 % of Analyse at 1,0/1,0 (42,3 ms without it, 32,3 with it) and 7 % at 0,1/0,1.
// Kept as well: the unchecked first pass of a polynomial's value (PolynomialValue in
// Polynom.h, the checked pass only when the sum or the power is no longer finite). Taken on
// 2026-12-15 in a Release build, medians of three interleaved runs of 9 repetitions, CPU ms:
// BM_WorkIntegral 8,6 with it against 10,7 without it (about 20 %), Analyse at 1,0/1,0 19,3
// against 21,8 (11 %).
// Removed, as each bought less than 20 % of Analyse: the 2 threads of the work integral (they
// bought nothing here, where the second core is mostly busy, and the program runs on its one
// user-interface thread), batching the points, the flattened curves, the shared-part cursors,
// the inlined calls of the default vehicle and the unrolled polynomial sums (each within a few
// per cent, the noise of these runs), and the branch-free piece search (bench_numerics.cpp).
// Now against before: Analyse takes about 12 % longer, 2 to 3 ms. That is the price of the one
// floating-point rule, a check after every operation and NaN-checked comparisons in the piece
// search (the integral with every fast path removed: before 12,9 ms, now 15,8 ms CPU), not of
// the removed fast paths, which together bought 1 to 3 % of the integral.
//
// The work integral in blocks of plain arithmetic and the work by cause in its pass, taken on
// 2026-12-16 on the same machine (load average 3 to 5: other builds and benchmarks ran), in a
// Release build: each figure the median over 10 rounds, each round running the four programs
// once in random order, each program the median of 5 repetitions; wall time in ms, CPU time in
// brackets. "Before" is the code of the figures above, "blocks" the integral in blocks of plain
// arithmetic checked through the status flags (now WorkIntegral.cpp), "one pass" with the work by
// cause taken in the pass of Wrech (EnergyBreakdown then reads it), "now" with a vehicle of each
// measurement, the taps summed without a branch and the runs of a piece found by a search.
//
//                                   before        blocks        one pass      now
//   BM_WorkIntegral                 9,76 (9,27)   4,39 (4,11)   4,74 (4,07)   3,83 (3,50)
//   BM_WorkAndCauses                  -             -           5,61 (5,09)   3,73 (3,37)
//   BM_AnalyseTwoHours_Tolerance01  18,5 (17,6)   8,90 (8,52)   9,08 (8,17)   7,09 (6,76)
//   BM_AnalyseTwoHours_Tolerance10  26,1 (23,5)   18,2 (17,4)   21,1 (20,7)   15,9 (14,8)
//   BM_EnergyBreakdown              16,6 (16,0)   17,3 (16,9)   0,004         0,004
//
// The integral and Analyse at 0,1/0,1 run about 2,6 times as fast, and the table by cause,
// which integrated the trip a second time, comes with the analysis: an analysis and its table
// took 35 ms, now 7. In
// Analyse at 0,1/0,1 the integral with the causes is about half; the rest is the distance fit
// and the splines (SplineFromDerivatives and its polynomials), which dominate at 1,0/1,0.
//
// The power model's arithmetic written once over its form (PowerFormula.h), evaluation const with
// walks through cursors, taken on 2027-01-03 in a RelWithDebInfo build (load average 7 to 10:
// other builds ran). Medians of 3 interleaved rounds, each the median of 9 repetitions, CPU ms
// (BM_PaintCurves in us): before, then now.
//
//   BM_PaintCurves (both diagrams, 1000 columns)   291    292
//   BM_WorkIntegral                                3,10   3,09
//   BM_WorkAndCauses                               3,98   4,08
//   BM_AnalyseTwoHours_Tolerance01                 6,19   6,32
//   BM_AnalyseTwoHours_Tolerance10                 13,2   13,8 (the third round 12,3 and 12,2)
//
// The work by cause in its pass costs about 2 % more in the shared form; the rest is within the
// noise of these runs. Painting the computed power reads each curve through one cursor piece,
// as the spline's own cursor did: with a piece per reading it took 6 % longer (each of the ten
// readings of a column searched its way anew).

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
BENCHMARK(BM_AnalyseTwoHours_Tolerance01)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AnalyseTwoHours_Tolerance10)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
