// The measurement window offscreen:
// - a slider step on the 2-hour trip of bench_analysis.cpp (a reading every 2 s, 120 named
//   waypoints, 300 unnamed altitude points, 600 power values): the reanalysis the step starts
//   plus the repaint of both plots at 900 x 600 pixels, at the tolerances 0,1/0,1 and 1,0/1,0;
//   and the repaint of both plots alone;
// - one recorded point at the end of a 3,600-point recording: AddPoint (log, memo line, view
//   widened), and Enter in the speed field with the shown window repainted.
//
// Targets: a slider step within 16 ms (0,1/0,1) and 33 ms (1,0/1,0) as the median; AddPoint
// within 2 ms. The machine is shared, so CPU time (of the whole process: the computed work is
// integrated in two blocks at once) and medians of repetitions are reported as well.

#include "foundation/Services.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/gui/MeasurementWindow.h"
#include "plot/gui/Graph2D.h"
#include "routes/Route.h"

#include "BenchTrips.h"

#include "../tests/support/SilentDialogs.h"

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bench_trips;

constexpr int PlotWidth = 900;
constexpr int PlotHeight = 600;

class SteppedClock : public IClock {
public:
    double Now() override { return Time; }
    double Time = 45426.34166666667;
};

// The trip's window, analysed and fitted as Open leaves it, not shown: its two plots keep the
// size they are given, and each repaint renders them into images of that size.
struct TripWindow {
    TripWindow() {
        SetDialogs(&dialogs);
        SetClock(&clock);
        Trip trip = TwoHourTrip();
        route.Points = trip.Route;
        item.Points = trip.Log;
        owned = CreateMeasurementWindow(item, route);
        window = dynamic_cast<MeasurementWindow*>(owned.get());
        window->Logic.Open();
        for (Graph2D* plot : {window->distancePlot, window->speedPlot})
            plot->resize(PlotWidth, PlotHeight);
        window->Logic.AdjustViewRect();
    }
    ~TripWindow() {
        owned.reset();
        SetClock(nullptr);
        SetDialogs(nullptr);
    }

    void RepaintPlots() {
        for (Graph2D* plot : {window->distancePlot, window->speedPlot})
            plot->render(&image);
    }

    SilentDialogs dialogs;
    SteppedClock clock;
    TRoute route;
    TMeasurementRecord item;
    std::unique_ptr<IRecordWindow> owned;
    MeasurementWindow* window = nullptr;
    QImage image{PlotWidth, PlotHeight, QImage::Format_ARGB32_Premultiplied};
};

// One step of the shape slider (back and forth by one around `position`, the other slider at
// `position` too): the change analysed at once, what the event loop does next (the settling
// run, with nothing gathered) and the repaint of both plots.
void OneSliderChange(benchmark::State& state, int position) {
    TripWindow trip;
    trip.window->scaleSlider->setValue(position);
    trip.window->shapeSlider->setValue(position);
    QCoreApplication::processEvents();
    const int other = position < 100 ? position + 1 : position - 1;
    bool there = true;
    for (auto _ : state) {
        trip.window->shapeSlider->setValue(there ? other : position);
        there = !there;
        QCoreApplication::processEvents();
        trip.RepaintPlots();
    }
    state.counters["Wrech_MJ"] = static_cast<double>(trip.window->Logic.Analysis()->Wrech) / 1e6;
}

void BM_SliderStep_Tolerance01(benchmark::State& state) {
    OneSliderChange(state, 10);
}
void BM_SliderStep_Tolerance10(benchmark::State& state) {
    OneSliderChange(state, 100);
}

void BM_RepaintBothPlots(benchmark::State& state) {
    TripWindow trip;
    for (auto _ : state)
        trip.RepaintPlots();
}

// A recording of the trip's route in a window that showed the trip's analysis (its curves stay
// until the recording ends, so each new point also raises the power maximum by the computed
// power at its time), 3,600 points recorded already.
struct LongRecording : TripWindow {
    LongRecording() {
        window->Logic.Start();
        for (int i = 0; i < 3600; ++i)
            window->Logic.AddPoint(Reading(static_cast<float>(i) * 2.0f));
    }
    static TMeasurePoint Reading(float time) {
        return {time, 14.0f + std::sin(time / 47.0f), NaN32, "", NaN32, NaN32};
    }
};

void BM_AddPointAfter3600(benchmark::State& state) {
    LongRecording recording;
    float time = 7200;
    for (auto _ : state) {
        recording.window->Logic.AddPoint(LongRecording::Reading(time));
        time += 2;
    }
    state.counters["points"] = static_cast<double>(recording.item.Points.size());
}

// Enter in the speed field of the shown window, as the traveller records a reading, with the
// window repainted after it (memo and both plots at their size in the window).
void BM_EnterAfter3600WithRepaint(benchmark::State& state) {
    LongRecording recording;
    MeasurementWindow& window = *recording.window;
    window.show();
    QCoreApplication::processEvents();
    // The first point fixed the start; each Enter comes 2 s later.
    recording.clock.Time += 7200.0 / 86400.0;
    recording.item.StartTime = recording.clock.Time - 7200.0 / 86400.0;
    for (auto _ : state) {
        recording.clock.Time += 2.0 / 86400.0;
        window.speedEdit->setText("50");
        QTest::keyClick(window.speedEdit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    state.counters["points"] = static_cast<double>(recording.item.Points.size());
}

} // namespace

BENCHMARK(BM_SliderStep_Tolerance01)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SliderStep_Tolerance10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintBothPlots)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AddPointAfter3600)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(400)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnterAfter3600WithRepaint)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
