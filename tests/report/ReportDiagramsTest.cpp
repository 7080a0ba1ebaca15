// The diagrams of a report on a recording canvas: a count's vehicles per interval stacked by
// class, a measurement's two diagrams with the axes of the window, and a study's two diagrams
// with every run and waypoint, nothing cut at the edges of the box.

#include "report/ReportDiagrams.h"

#include "plot/PlotPainter.h"
#include "plot/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<TDrawn> FillsOf(const RecordingCanvas& canvas, TColor colour) {
    std::vector<TDrawn> fills;
    for (const TDrawn& drawn : canvas.Of(TDrawn::FillRect))
        if (drawn.Fill == colour)
            fills.push_back(drawn);
    return fills;
}

std::vector<std::string> TextsOf(const RecordingCanvas& canvas) {
    std::vector<std::string> texts;
    for (const TDrawn& drawn : canvas.Of(TDrawn::TextOut))
        texts.push_back(drawn.String);
    return texts;
}

} // namespace

TEST(ReportDiagramsTest, AnIntervalsVehiclesStandAsBarsStackedByClass) {
    // Interval 0: 4 cars with the route and 2 against, 3 lorries against; interval 1: 3 cars.
    TCountIntervals intervals;
    intervals.Length = 900;
    TIntervalRow first;
    first.Start = 0;
    first.Counts[2] = 4; // PKW mit
    first.Counts[3] = 2; // PKW gegen
    first.Counts[9] = 3; // LKW gegen
    first.Total = 9;
    TIntervalRow second;
    second.Start = 900;
    second.Counts[2] = 3;
    second.Total = 3;
    intervals.Rows = {first, second};

    RecordingCanvas canvas;
    PaintCountDiagram(canvas, 600, 300, intervals);
    const TColor car = CountClassColors[1];
    const TColor lorry = CountClassColors[4];
    // A bar per interval and class with vehicles, and a square of the legend each.
    const std::vector<TDrawn> cars = FillsOf(canvas, car);
    const std::vector<TDrawn> lorries = FillsOf(canvas, lorry);
    ASSERT_EQ(cars.size(), 3u);
    ASSERT_EQ(lorries.size(), 2u);
    EXPECT_TRUE(FillsOf(canvas, CountClassColors[0]).size() == 1u); // the legend only

    const TDrawn& carsFirst = cars[0];
    const TDrawn& carsSecond = cars[1];
    const TDrawn& lorriesFirst = lorries[0];
    // The lorries stand on the cars, in the same columns.
    EXPECT_EQ(lorriesFirst.Points[1].Y, carsFirst.Points[0].Y);
    EXPECT_EQ(lorriesFirst.Points[0].X, carsFirst.Points[0].X);
    EXPECT_EQ(lorriesFirst.Points[1].X, carsFirst.Points[1].X);
    // Both bars begin at the row of zero vehicles; heights as the vehicles, 6 : 3 : 3.
    EXPECT_EQ(carsFirst.Points[1].Y, carsSecond.Points[1].Y);
    const int32_t six = carsFirst.Points[1].Y - carsFirst.Points[0].Y;
    const int32_t three = carsSecond.Points[1].Y - carsSecond.Points[0].Y;
    const int32_t lorryThree = lorriesFirst.Points[1].Y - lorriesFirst.Points[0].Y;
    EXPECT_NEAR(six, 2 * three, 1);
    EXPECT_NEAR(lorryThree, three, 1);
    // The second interval stands to the right of the first.
    EXPECT_GT(carsSecond.Points[0].X, carsFirst.Points[1].X);
    // The bars and the legend within the box (the axes' ticks may run past it, as in a plot).
    for (const std::vector<TDrawn>& fills : {cars, lorries})
        for (const TDrawn& fill : fills)
            for (const TPixel& point : fill.Points) {
                EXPECT_GE(point.X, 0);
                EXPECT_LE(point.X, 600);
                EXPECT_GE(point.Y, 0);
                EXPECT_LE(point.Y, 300);
            }

    const std::vector<std::string> texts = TextsOf(canvas);
    for (const char* word : {"t/min", "Fahrzeuge", "Motorrad", "PKW", "Jeep", "Transporter", "LKW"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), word), texts.end()) << word;
}

TEST(ReportDiagramsTest, ACountWithoutIntervalsHasItsAxesAndLegendOnly) {
    RecordingCanvas canvas;
    PaintCountDiagram(canvas, 600, 300, TCountIntervals{});
    for (const TColor colour : CountClassColors)
        EXPECT_EQ(FillsOf(canvas, colour).size(), 1u);
}

TEST(ReportDiagramsTest, AMeasurementsDiagramsHaveTheAxesOfTheWindow) {
    const float none = PolynomF::NaN();
    const std::vector<TMeasurePoint> log = {
        {0, none, none, "A", 0, 245},
        {10, 10, none, "", none, none},
        {20, none, none, "B", 200, 250},
    };
    for (const auto& [diagram, titles] : std::vector<std::pair<TDiagram, std::vector<std::string>>>{
             {TDiagram::GraphW, {"l/m"}}, {TDiagram::GraphV, {"v/(m/s)", "P/KW"}}}) {
        RecordingCanvas canvas;
        PaintMeasurementDiagram(canvas, 500, 250, diagram, log, nullptr);
        const std::vector<std::string> texts = TextsOf(canvas);
        for (const std::string& title : titles)
            EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end()) << title;
        // The white ground and the black frame of the box.
        const std::vector<TDrawn> fills = canvas.Of(TDrawn::FillRect);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.front().Fill, ColorWhite);
        const std::vector<TDrawn> frames = canvas.Of(TDrawn::FrameRect);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().Points, (std::vector<TPixel>{{0, 0}, {500, 250}}));
    }
}

TEST(ReportDiagramsTest, AStudysDiagramsDrawEveryRunAndWaypointWithinTheBox) {
    // Runs 0 and 2 (run 1 is not shown) over 0 to 1000 m; the last waypoint at the end with a
    // long name.
    std::vector<TStudyTrace> traces(2);
    traces[0].Run = 0;
    traces[0].Title = "Fahrt am Morgen";
    traces[1].Run = 2;
    traces[1].Title = "Fahrt am Abend";
    for (int i = 0; i <= 100; ++i) {
        const double t = i;
        traces[0].Samples.push_back({t, 10 * t, 36 + 10 * std::sin(t / 10)});
        traces[1].Samples.push_back({t, 8 * t, 28.8 + 5 * std::cos(t / 10)});
    }
    const std::vector<const TStudyTrace*> shown = {&traces[0], &traces[1]};
    const std::vector<TStudyWaypoint> waypoints = {
        {"Start", 0}, {"Mitte", 500}, {"Ende der Ortsdurchfahrt", 1000}};
    constexpr int32_t width = 687;
    constexpr int32_t height = 300;
    for (const auto& [diagram, titles] :
         std::vector<std::pair<TStudyDiagram, std::vector<std::string>>>{
             {TStudyDiagram::SpeedOverDistance, {"v/(km/h)"}},
             {TStudyDiagram::TimeSpace, {"l/m"}}}) {
        RecordingCanvas canvas;
        PaintStudyReportDiagram(canvas, width, height, diagram, shown, waypoints);
        // The white ground first, the frame of the box last.
        const std::vector<TDrawn> fills = canvas.Of(TDrawn::FillRect);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.front().Fill, ColorWhite);
        ASSERT_FALSE(canvas.Of(TDrawn::FrameRect).empty());
        EXPECT_EQ(canvas.Of(TDrawn::FrameRect).back().Points,
                  (std::vector<TPixel>{{0, 0}, {width, height}}));

        // Each run's curve in its colour (at most a line per step between its samples: steps
        // along one row of pixels are drawn as one), a line per waypoint.
        std::size_t first = 0, second = 0, waypointLines = 0;
        for (const TDrawn& line : canvas.Of(TDrawn::LineTo)) {
            first += line.Pen == StudyRunColor(0);
            second += line.Pen == StudyRunColor(2);
            waypointLines += line.Pen == WaypointLineColor;
            EXPECT_NE(line.Pen, StudyRunColor(1));
        }
        EXPECT_GT(first, 50u);
        EXPECT_LE(first, 100u);
        EXPECT_GT(second, 50u);
        EXPECT_LE(second, 100u);
        EXPECT_EQ(waypointLines, waypoints.size());

        // The axis title, the waypoints' names and the legend; every text that begins in the
        // box ends within it (labels of ticks beyond the view fall outside it whole).
        const std::vector<std::string> texts = TextsOf(canvas);
        std::vector<std::string> expected = titles;
        for (const TStudyWaypoint& waypoint : waypoints)
            expected.push_back(waypoint.Name);
        for (const TStudyTrace& trace : traces)
            expected.push_back(trace.Title);
        for (const std::string& text : expected)
            EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
        for (const TDrawn& text : canvas.Of(TDrawn::TextOut)) {
            const TPixel at = text.Points[0];
            EXPECT_TRUE(at.X >= width || at.Y >= height ||
                        at.X + EstimatedTextWidth(text.String) <= width)
                << text.String;
        }
    }
}
