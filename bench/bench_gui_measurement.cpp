// The measurement window offscreen:
// - a slider step on the 2-hour trip of bench_analysis.cpp (a reading every 2 s, 120 named
//   waypoints, 300 unnamed altitude points, 600 power values): the reanalysis the step starts
//   plus the repaint of both plots at 900 x 600 pixels, at the tolerances 0,1/0,1 and 1,0/1,0;
//   and the repaint of both plots alone;
// - one recorded point at the end of a 3,600-point recording: AddPoint (log, memo line, view
//   widened), and Enter in the speed field with the shown window repainted.
//
// - the window of the 1-s WLTC log of examples/Fahrzyklen.xml opened until its figures show.
//
// Targets: a slider step within 16 ms (0,1/0,1) as the median, and the window never busy longer
// than 16 ms at a time (slider_ms, events_ms, paint_ms) at 1,0/1,0; the WLTC window within 0,2 s;
// AddPoint within 2 ms. The machine is shared, so CPU time (of the whole process: the analysis runs
// on the window's worker thread) and medians of repetitions are reported as well.

#include "foundation/Services.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/gui/MeasurementWindow.h"
#include "plot/gui/Graph2D.h"
#include "routes/Route.h"

#include "BenchTrips.h"

#include "../tests/support/SilentDialogs.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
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

// Handles the window's events until the analysis asked for last has ended on its worker and its
// figures are shown, waiting for events in between as the program's event loop does. Returns the
// longest the event loop was busy at a time meanwhile (from waking up to blocking again), in ms.
double WaitForFigures(MeasurementWindow& window) {
    using Clock = std::chrono::steady_clock;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    Clock::time_point busySince = Clock::now();
    double longest = 0;
    const auto idle = [&] {
        const std::chrono::duration<double, std::milli> busy = Clock::now() - busySince;
        longest = std::max(longest, busy.count());
    };
    const QMetaObject::Connection awake = QObject::connect(
        dispatcher, &QAbstractEventDispatcher::awake, [&] { busySince = Clock::now(); });
    const QMetaObject::Connection blocking =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, idle);
    while (window.Logic.AnalysisPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    idle();
    QObject::disconnect(awake);
    QObject::disconnect(blocking);
    return longest;
}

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
        WaitForFigures(*window);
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
// `position` too), from the input to both plots repainted: the change handled, the analysis on
// the window's worker, its figures shown and the repaint of both plots. The longest the window's
// thread was busy at a time (so blocked for input) within a step, over the steps of a
// repetition: "slider_ms" for the slider's own event, "events_ms" for the events handled while
// the worker runs and when its figures arrive, "paint_ms" for the repaint of both plots.
void OneSliderChange(benchmark::State& state, int position) {
    TripWindow trip;
    trip.window->scaleSlider->setValue(position);
    trip.window->shapeSlider->setValue(position);
    WaitForFigures(*trip.window);
    const int other = position < 100 ? position + 1 : position - 1;
    bool there = true;
    double longestInput = 0;
    double longestEvents = 0;
    double longestPaint = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        const auto input = Clock::now();
        trip.window->shapeSlider->setValue(there ? other : position);
        const std::chrono::duration<double, std::milli> handled = Clock::now() - input;
        there = !there;
        const double events = WaitForFigures(*trip.window);
        const auto paint = Clock::now();
        trip.RepaintPlots();
        const std::chrono::duration<double, std::milli> painted = Clock::now() - paint;
        longestInput = std::max(longestInput, handled.count());
        longestEvents = std::max(longestEvents, events);
        longestPaint = std::max(longestPaint, painted.count());
    }
    state.counters["Wrech_MJ"] = static_cast<double>(trip.window->Logic.Analysis()->Wrech) / 1e6;
    // The longest of the three is the longest the window is blocked for input.
    state.counters["slider_ms"] = longestInput;
    state.counters["events_ms"] = longestEvents;
    state.counters["paint_ms"] = longestPaint;
}

void BM_SliderStep_Tolerance01(benchmark::State& state) {
    OneSliderChange(state, 10);
}
void BM_SliderStep_Tolerance10(benchmark::State& state) {
    OneSliderChange(state, 100);
}

// The 1-s measurement of the WLTC route of examples/Fahrzyklen.xml (1,812 log lines): its window
// opened as the user opens it, until its figures are shown.
struct WltcTrip {
    WltcTrip() {
        std::ifstream file(VM_EXAMPLES_DIR "/Fahrzyklen.xml");
        std::string line;
        // The lines of the WLTC route's text and of its second measurement, without the
        // indentation of the document.
        TLineList routeText;
        TLineList logText;
        TLineList* into = nullptr;
        bool wltc = false;
        int measurements = 0;
        while (std::getline(file, line)) {
            const std::size_t start = line.find_first_not_of(' ');
            const std::string text = start == std::string::npos ? "" : line.substr(start);
            if (text.starts_with("<ROUTEDATA"))
                wltc = text.find("WLTC") != std::string::npos;
            else if (!wltc)
                continue;
            else if (text == "<ROUTE>")
                into = &routeText;
            else if (text.starts_with("<MESSUNG "))
                into = ++measurements == 2 ? &logText : nullptr;
            else if (text.starts_with("</"))
                into = nullptr;
            else if (into)
                into->push_back(text);
        }
        route.ParseText(routeText);
        item.ParseText(logText);
    }
    TRoute route;
    TMeasurementRecord item;
};

void BM_OpenWltcWindowToFigures(benchmark::State& state) {
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    const WltcTrip trip;
    for (auto _ : state) {
        TMeasurementRecord item;
        item.Points = trip.item.Points;
        std::unique_ptr<IRecordWindow> owned = CreateMeasurementWindow(item, trip.route);
        auto& window = dynamic_cast<MeasurementWindow&>(*owned);
        window.Logic.Open();
        WaitForFigures(window);
        state.PauseTiming();
        owned.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(trip.item.Points.size());
    SetDialogs(nullptr);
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
BENCHMARK(BM_OpenWltcWindowToFigures)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5)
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
