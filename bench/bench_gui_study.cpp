// The repaint of the study window's two diagrams with the runs side by side, as its plots paint
// them: 50 runs, each the two-hour trip of BenchTrips.h, sampled into their traces once, then
// both plots (900 × 400 pixels each) rendered offscreen. Target: both within one frame of 16 ms.
// Figures in docs/benchmarks.md.

#include "BenchTrips.h"
#include "plot/gui/Graph2D.h"
#include "study/Study.h"
#include "study/StudyDiagrams.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int Runs = 50;
constexpr int PlotWidth = 900;
constexpr int PlotHeight = 400;

struct StudyPlots {
    StudyPlots() {
        const bench_trips::Trip trip = bench_trips::TwoHourTrip();
        std::vector<TStudyRun> runs;
        for (int i = 0; i < Runs; ++i) {
            TStudyRun run;
            run.Index = i;
            run.Title = "Fahrt " + std::to_string(i);
            run.Log = trip.Log;
            runs.push_back(std::move(run));
        }
        const TStudyAnalyses analyses = AnalyseStudy(runs, trip.Route, false);
        traces = StudyTraces(analyses);
        waypoints = StudyWaypoints(analyses);
        for (const TStudyTrace& trace : traces)
            shown.push_back(&trace);
        const TStudyDiagramRanges r = FitStudyRanges(shown, waypoints);
        for (auto [plot, diagram] : {std::pair{&speed, TStudyDiagram::SpeedOverDistance},
                                     std::pair{&timeSpace, TStudyDiagram::TimeSpace}}) {
            SetUpStudyDiagramAxes(plot->Axes(), diagram);
            plot->PaintHandlers = {[this, diagram = diagram](Graph2D& p) {
                PaintStudyDiagram(p.View(), p.Canvas(), diagram, shown, waypoints);
            }};
            plot->resize(PlotWidth, PlotHeight);
        }
        speed.SetViewRect(r.DistanceLow, r.SpeedLow, r.DistanceHigh, r.SpeedHigh);
        timeSpace.SetViewRect(r.TimeLow, r.DistanceLow, r.TimeHigh, r.DistanceHigh);
    }

    std::vector<TStudyTrace> traces;
    std::vector<const TStudyTrace*> shown;
    std::vector<TStudyWaypoint> waypoints;
    Graph2D speed;
    Graph2D timeSpace;
    QImage image{PlotWidth, PlotHeight, QImage::Format_ARGB32_Premultiplied};
};

void BM_RepaintStudyDiagrams(benchmark::State& state) {
    StudyPlots plots;
    for (auto _ : state) {
        plots.speed.render(&plots.image);
        plots.timeSpace.render(&plots.image);
    }
    state.counters["runs"] = static_cast<double>(plots.traces.size());
    // The share of the samples in stretches along which the distance never goes down: the
    // speed diagram paints those a column at a time.
    double sorted = 0;
    double samples = 0;
    for (const TStudyTrace& trace : plots.traces) {
        for (const TSampleStretch& stretch : trace.DistanceSorted)
            sorted += static_cast<double>(stretch.End - stretch.Begin);
        samples += static_cast<double>(trace.Samples.size());
    }
    state.counters["sorted"] = sorted / samples;
}
BENCHMARK(BM_RepaintStudyDiagrams)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
