// The study's two diagrams without widgets: the curves sampled from the analyses, the view
// fitted to them, and the waypoints, curves and legend as drawing commands on a recording
// canvas.
#include "study/StudyDiagrams.h"

#include "ScriptedRuns.h"
#include "plot/PlotPainter.h"
#include "plot/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace study_test;

TPlotView Plot(double left, double top, double right, double bottom) {
    TPlotView view;
    view.SetSize(400, 200);
    view.SetViewRect(left, top, right, bottom);
    return view;
}

TStudyTrace Trace(std::size_t run, const std::string& title,
                  std::vector<TStudyTraceSample> samples) {
    return {run, title, std::move(samples)};
}

TEST(StudyDiagrams, AxesNameWhatTheyShow) {
    for (const auto& [diagram, across, up] :
         {std::tuple{TStudyDiagram::SpeedOverDistance, "l/m", "v/(km/h)"},
          std::tuple{TStudyDiagram::TimeSpace, "t/s", "l/m"}}) {
        TPlotView view;
        SetUpStudyDiagramAxes(view.Axes, diagram);
        EXPECT_EQ(view.Axes[0].Title, across);
        EXPECT_EQ(view.Axes[1].Title, up);
        EXPECT_EQ(view.Axes[1].Position, -1e9);
    }
}

TEST(StudyDiagrams, TracesReadTheCurvesFromTheFirstPassToTheLast) {
    const auto route = FourWaypoints();
    TStudyRun noPass;
    noPass.Index = 1;
    noPass.Log = {{0, 10, PolynomF::NaN(), "", PolynomF::NaN(), PolynomF::NaN()}};
    const TStudyAnalyses analyses =
        AnalyseStudy({ScriptedRun(0, {{0, 10}, {320, 10}}, route), noPass,
                      ScriptedRun(2, {{0, 20}, {160, 20}}, route)},
                     route, false);
    const std::vector<TStudyTrace> traces = StudyTraces(analyses);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].Run, 0u);
    EXPECT_EQ(traces[0].Title, "Fahrt 0");
    EXPECT_EQ(traces[1].Run, 2u);
    for (const TStudyTrace& trace : traces) {
        const TAnalysedRun& run = analyses.Runs[trace.Run];
        const double duration = run.Passes.back().Time - run.Passes.front().Time;
        ASSERT_EQ(trace.Samples.size(),
                  static_cast<std::size_t>(std::ceil(duration / TraceStep)) + 1);
        EXPECT_EQ(trace.Samples.front().Time, 0);
        EXPECT_EQ(trace.Samples[1].Time, TraceStep);
        EXPECT_EQ(trace.Samples.back().Time, duration);
        // The distance curve meets the waypoints within the tolerances of its fit.
        EXPECT_NEAR(trace.Samples.front().Distance, 0, 10);
        EXPECT_NEAR(trace.Samples.back().Distance, 3000, 10);
        const double kmh = trace.Run == 0 ? 36 : 72;
        for (const TStudyTraceSample& sample : trace.Samples)
            EXPECT_NEAR(sample.Speed, kmh, 0.5);
    }
    // The time grows along both runs.
    for (const TStudyTrace& trace : traces)
        EXPECT_EQ(trace.TimeSorted, (std::vector<TSampleStretch>{{0, trace.Samples.size()}}));
    const std::vector<TStudyWaypoint> waypoints = StudyWaypoints(analyses);
    ASSERT_EQ(waypoints.size(), 4u);
    EXPECT_EQ(waypoints[3].Name, "D");
    EXPECT_EQ(waypoints[3].Distance, 3000);
}

TEST(StudyDiagrams, SortedStretchesEndWhereTheValueFallsOrCannotBePlaced) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    using Stretches = std::vector<TSampleStretch>;
    for (const auto& [samples, time, distance] : {
             std::tuple{std::vector<TStudyTraceSample>{}, Stretches{}, Stretches{}},
             std::tuple{std::vector<TStudyTraceSample>{{0, 5, 1}}, Stretches{}, Stretches{}},
             // Equal values continue a stretch; the speed plays no part.
             std::tuple{std::vector<TStudyTraceSample>{{0, 5, 1}, {1, 5, NAN}, {1, 7, 2}},
                        Stretches{{0, 3}}, Stretches{{0, 3}}},
             std::tuple{
                 std::vector<TStudyTraceSample>{{0, 5, 1}, {1, 6, 1}, {2, 4.9, 1}, {3, 7, 1}},
                 Stretches{{0, 4}}, Stretches{{0, 2}, {2, 4}}},
             // A sample that cannot be placed belongs to no stretch, nor does one left alone.
             std::tuple{std::vector<TStudyTraceSample>{
                            {0, 5, 1}, {1, 6, 1}, {2, NAN, 1}, {3, 7, 1}, {4, 8, 1}, {5, 1, 1}},
                        Stretches{{0, 6}}, Stretches{{0, 2}, {3, 5}}},
             std::tuple{std::vector<TStudyTraceSample>{{NAN, 0, 1}, {1, inf, 1}, {2, 3, 1}},
                        Stretches{{1, 3}}, Stretches{}},
             std::tuple{std::vector<TStudyTraceSample>{{2, 0, 1}, {1, 1, 1}}, Stretches{},
                        Stretches{{0, 2}}},
         }) {
        TStudyTrace trace = Trace(0, "a", samples);
        trace.TimeSorted = {{0, 1}};
        SetSortedStretches(trace);
        EXPECT_EQ(trace.TimeSorted, time) << samples.size();
        EXPECT_EQ(trace.DistanceSorted, distance) << samples.size();
    }
}

// Many samples to a column: per column the line enters, runs to the highest and the lowest
// pixel in the order the samples reach them and leaves, whether the trace is sorted or not. A
// column whose samples share one row may be passed by a straight segment along that row.
TEST(StudyDiagrams, ACurveKeepsAtMostFourPointsPerColumn) {
    const TPlotView view = Plot(0, 110, 1000, -10);
    TStudyTrace sorted = Trace(0, "a", {});
    for (int k = 0; k <= 4000; ++k)
        sorted.Samples.push_back(
            {k * 0.25, k * 0.25,
             k >= 1000 && k < 1600 ? 50 : 50 + 50 * std::sin(k * 0.37) * std::sin(k * 0.0041)});
    SetSortedStretches(sorted);
    ASSERT_EQ(sorted.DistanceSorted, (std::vector<TSampleStretch>{{0, 4001}}));
    TStudyTrace unsorted = sorted;
    unsorted.TimeSorted.clear();
    unsorted.DistanceSorted.clear();
    std::vector<std::vector<TPixel>> lines;
    for (const TStudyTrace* trace : {&sorted, &unsorted}) {
        RecordingCanvas canvas;
        PaintStudyDiagram(view, canvas, TStudyDiagram::SpeedOverDistance, {trace}, {});
        std::vector<TPixel> points{canvas.Of(TDrawn::MoveTo).at(0).Points[0]};
        for (const TDrawn& line : canvas.Of(TDrawn::LineTo))
            points.push_back(line.Points[1]);
        lines.push_back(points);
    }
    EXPECT_EQ(lines[0], lines[1]);
    // The rows of each column's samples, in order.
    std::vector<std::vector<int32_t>> rows(401);
    for (const TStudyTraceSample& sample : sorted.Samples)
        rows.at(static_cast<std::size_t>(view.XToPixel(sample.Distance)))
            .push_back(view.YToPixel(sample.Speed));
    std::size_t at = 0;
    int passed = 0; // columns passed by a segment along a row
    for (std::size_t column = 0; column < rows.size(); ++column) {
        const std::vector<int32_t>& r = rows[column];
        if (r.empty())
            continue;
        const auto top = std::min_element(r.begin(), r.end());
        const auto bottom = std::max_element(r.begin(), r.end());
        std::vector<int32_t> expected{r.front()};
        for (const int32_t row :
             {top < bottom ? *top : *bottom, top < bottom ? *bottom : *top, r.back()})
            if (row != expected.back())
                expected.push_back(row);
        std::vector<int32_t> drawn;
        for (; at < lines[0].size() && lines[0][at].X == static_cast<int32_t>(column); ++at)
            drawn.push_back(lines[0][at].Y);
        if (expected.size() > 1 || !drawn.empty()) {
            EXPECT_EQ(drawn, expected) << column;
        } else {
            EXPECT_EQ(lines[0].at(at - 1).Y, expected[0]) << column;
            ++passed;
        }
    }
    EXPECT_EQ(at, lines[0].size());
    EXPECT_GT(passed, 30) << "the constant speed is one segment";
}

TEST(StudyDiagrams, TheViewTakesInEverySampleAndWaypointAndGrowsByFivePercent) {
    const TStudyDiagramRanges empty = FitStudyRanges({}, {});
    EXPECT_DOUBLE_EQ(empty.DistanceLow, -0.05);
    EXPECT_DOUBLE_EQ(empty.SpeedHigh, 1.05);
    const TStudyTrace a = Trace(0, "a", {{0, 0, 30}, {50, 900, 50}, {100, NAN, 20}});
    const TStudyTrace b = Trace(1, "b", {{0, 0, 10}, {200, 1000, 40}});
    const TStudyDiagramRanges r = FitStudyRanges({&a, &b}, {{"A", 0}, {"Z", 2000}});
    EXPECT_DOUBLE_EQ(r.TimeLow, -10);
    EXPECT_DOUBLE_EQ(r.TimeHigh, 210);
    EXPECT_DOUBLE_EQ(r.DistanceLow, -100);
    EXPECT_DOUBLE_EQ(r.DistanceHigh, 2100);
    EXPECT_DOUBLE_EQ(r.SpeedLow, -2.5);
    EXPECT_DOUBLE_EQ(r.SpeedHigh, 52.5);
}

TEST(StudyDiagrams, SpeedOverDistancePaintsWaypointsCurvesAndLegend) {
    const TPlotView view = Plot(0, 60, 1000, 0);
    const TStudyTrace a = Trace(0, "Montag", {{0, 0, 30}, {10, 500, 50}, {20, 1000, 20}});
    // A sample that cannot be placed lifts the pen.
    const TStudyTrace b =
        Trace(3, "Dienstag", {{0, 0, 10}, {5, 250, NAN}, {10, 500, 40}, {20, 1000, 40}});
    RecordingCanvas canvas;
    PaintStudyDiagram(view, canvas, TStudyDiagram::SpeedOverDistance, {&a, &b},
                      {{"A", 0}, {"B", 500}, {"Brücke", 520}, {"C", 900}});

    // The names beside their lines, below the axis title; one that would run into the name
    // before it goes a row lower, the next one back into the first row when it is clear.
    const std::vector<TDrawn> texts = canvas.Of(TDrawn::TextOut);
    ASSERT_EQ(texts.size(), 6u);
    const auto label = [&view](double distance, int row) {
        return TPixel{view.XToPixel(distance) + 3, WaypointLabelTop + row * LegendLineHeight};
    };
    EXPECT_EQ(texts[0].String, "A");
    EXPECT_EQ(texts[0].Points[0], label(0, 0));
    EXPECT_EQ(texts[1].Points[0], label(500, 0));
    EXPECT_EQ(texts[2].String, "Brücke");
    EXPECT_EQ(texts[2].Points[0], label(520, 1));
    EXPECT_EQ(texts[3].Points[0], label(900, 0));
    EXPECT_EQ(texts[1].Text, WaypointLineColor);
    // Vertical lines over the whole height at the waypoints.
    const std::vector<TDrawn> lines = canvas.Of(TDrawn::LineTo);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].Points,
              (std::vector<TPixel>{{view.XToPixel(500), 0}, {view.XToPixel(500), 200}}));
    EXPECT_EQ(lines[1].Pen, WaypointLineColor);

    // The curves: a's two lines, b's one line after the gap, each in its run's colour.
    std::vector<TDrawn> curves(lines.begin() + 4, lines.end());
    ASSERT_EQ(curves.size(), 3u);
    const auto at = [&view](double distance, double speed) {
        return TPixel{view.XToPixel(distance), view.YToPixel(speed)};
    };
    EXPECT_EQ(curves[0].Points, (std::vector<TPixel>{at(0, 30), at(500, 50)}));
    EXPECT_EQ(curves[1].Points, (std::vector<TPixel>{at(500, 50), at(1000, 20)}));
    EXPECT_EQ(curves[0].Pen, StudyRunColor(0));
    EXPECT_EQ(curves[2].Points, (std::vector<TPixel>{at(500, 40), at(1000, 40)}));
    EXPECT_EQ(curves[2].Pen, StudyRunColor(3));
    EXPECT_NE(StudyRunColor(0), StudyRunColor(3));
    EXPECT_EQ(StudyRunColor(8), StudyRunColor(0));

    // The legend, bottom left on a white box: a square of each run's colour beside its title.
    const int32_t width = LegendSquare + 4 + EstimatedTextWidth("Dienstag");
    const int32_t left = WaypointLabelLeft + LegendMargin;
    const int32_t top = 200 - LegendBottomGap - 2 * LegendLineHeight;
    EXPECT_EQ(LegendLeft(view, TStudyDiagram::SpeedOverDistance, width), left);
    EXPECT_EQ(LegendTop(view, 2), top);
    const std::vector<TDrawn> boxes = canvas.Of(TDrawn::FillRect);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].Points,
              (std::vector<TPixel>{{left - 4, top - 2},
                                   {left + width + 4, top + 2 * LegendLineHeight + 2}}));
    EXPECT_EQ(boxes[0].Fill, ColorWhite);
    EXPECT_EQ(canvas.Of(TDrawn::FrameRect).size(), 1u);
    EXPECT_EQ(boxes[1].Points[0], (TPixel{left, top + 3}));
    EXPECT_EQ(boxes[1].Fill, StudyRunColor(0));
    EXPECT_EQ(boxes[2].Points[0], (TPixel{left, top + LegendLineHeight + 3}));
    EXPECT_EQ(boxes[2].Fill, StudyRunColor(3));
    EXPECT_EQ(texts[4].String, "Montag");
    EXPECT_EQ(texts[4].Points[0], (TPixel{left + LegendSquare + 4, top}));
    EXPECT_EQ(texts[5].String, "Dienstag");
    EXPECT_EQ(texts[5].Text, ColorBlack);
}

TEST(StudyDiagrams, TheTimeSpaceDiagramShowsDistanceOverTimeWithHorizontalWaypoints) {
    const TPlotView view = Plot(0, 1000, 100, 0);
    const TStudyTrace a = Trace(1, "Fahrt", {{0, 0, 30}, {50, 500, 50}, {100, 1000, 20}});
    RecordingCanvas canvas;
    PaintStudyDiagram(view, canvas, TStudyDiagram::TimeSpace, {&a}, {{"B", 500}});
    const std::vector<TDrawn> lines = canvas.Of(TDrawn::LineTo);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Points,
              (std::vector<TPixel>{{0, view.YToPixel(500)}, {400, view.YToPixel(500)}}));
    EXPECT_EQ(lines[1].Points, (std::vector<TPixel>{{view.XToPixel(0), view.YToPixel(0)},
                                                    {view.XToPixel(50), view.YToPixel(500)}}));
    EXPECT_EQ(lines[2].Pen, StudyRunColor(1));
    const std::vector<TDrawn> texts = canvas.Of(TDrawn::TextOut);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Points[0],
              (TPixel{WaypointLabelLeft, view.YToPixel(500) - LegendLineHeight}));
    // The legend bottom right, where the runs have covered the route.
    const int32_t width = LegendSquare + 4 + EstimatedTextWidth("Fahrt");
    EXPECT_EQ(texts[1].Points[0], (TPixel{400 - LegendMargin - width + LegendSquare + 4,
                                          200 - LegendBottomGap - LegendLineHeight}));
    // A name whose line runs along the top edge stands below it.
    RecordingCanvas top;
    PaintStudyDiagram(view, top, TStudyDiagram::TimeSpace, {}, {{"Ziel", 995}});
    EXPECT_EQ(top.Of(TDrawn::TextOut)[0].Points[0],
              (TPixel{WaypointLabelLeft, view.YToPixel(995) + 2}));
}

TEST(StudyDiagrams, NothingShownPaintsOnlyTheWaypoints) {
    const TPlotView view = Plot(0, 60, 1000, 0);
    RecordingCanvas canvas;
    PaintStudyDiagram(view, canvas, TStudyDiagram::SpeedOverDistance, {}, {{"A", 100}});
    EXPECT_EQ(canvas.Of(TDrawn::LineTo).size(), 1u);
    // No legend, not even its box.
    EXPECT_EQ(canvas.Of(TDrawn::FillRect).size(), 0u);
    EXPECT_EQ(canvas.Of(TDrawn::FrameRect).size(), 0u);
}

} // namespace
