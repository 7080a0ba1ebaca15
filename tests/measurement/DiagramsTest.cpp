// The two measurement diagrams without widgets: the view fitted to a log, the point markers and
// the curves as drawing commands on a recording canvas.
#include "measurement/Diagrams.h"

#include "FloatErrorExpectations.h"
#include "plot/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

const float NaN32 = PolynomF::NaN();
constexpr TColor kGreen = TColor::Rgb(0, 0xFF, 0);
constexpr TColor kBlue = ColorBlue;

TMeasurePoint TimeOnly(float time) {
    return {time, NaN32, NaN32, "", NaN32, NaN32};
}

// A function of time given by a lambda; counts its evaluations.
class Curve : public PolynomD::IFunction {
public:
    explicit Curve(std::function<double(double)> f) : f_(std::move(f)) {}
    double Evaluate(double x) const override {
        ++Evaluations;
        return f_(x);
    }
    mutable int Evaluations = 0; // counted, though evaluation changes nothing else

private:
    std::function<double(double)> f_;
};

// A plot of the given size with the window (left, top) to (right, bottom), axis 1 green and
// a third axis blue.
TPlotView Plot(int32_t width, int32_t height, double left, double top, double right,
               double bottom) {
    TPlotView view;
    view.SetSize(width, height);
    view.SetViewRect(left, top, right, bottom);
    view.Axes[1].Color = kGreen;
    TAxis power;
    power.Vertical = true;
    power.Color = kBlue;
    view.Axes.push_back(power);
    return view;
}

TEST(DiagramRanges, AnEmptyLogShowsAboutMinusFiveHundredthsToOneAndFiveHundredths) {
    const TDiagramRanges r = FitDiagramRanges({}, nullptr);
    for (const auto& [low, high] :
         {std::pair{r.TimeLow, r.TimeHigh}, std::pair{r.LengthLow, r.LengthHigh},
          std::pair{r.SpeedLow, r.SpeedHigh}}) {
        EXPECT_DOUBLE_EQ(low, -0.05);
        EXPECT_DOUBLE_EQ(high, 1.05);
    }
    EXPECT_EQ(r.PowerMax, 0.1);
    EXPECT_DOUBLE_EQ(r.PowerScale, 1.05 / 0.1 * 1000);
}

TEST(DiagramRanges, EveryValueWidensItsRange) {
    Curve computedPower([](double t) { return t == 30 ? 9000.0 : PolynomD::NaN(); });
    const std::vector<TMeasurePoint> log = {
        {0, 10, 4000, "A", 0, 300},
        {30, 20, NaN32, "", NaN32, NaN32},
        {60, NaN32, 6000, "B", 2000, 2500}, // altitudes do not count
        {-10, -2, 500, "", -100, NaN32},
    };
    const TDiagramRanges r = FitDiagramRanges(log, &computedPower);
    EXPECT_DOUBLE_EQ(r.TimeLow, -10 - 3.5);
    EXPECT_DOUBLE_EQ(r.TimeHigh, 60 + 3.5);
    EXPECT_DOUBLE_EQ(r.LengthLow, -100 - 105);
    EXPECT_DOUBLE_EQ(r.LengthHigh, 2000 + 105);
    EXPECT_DOUBLE_EQ(r.SpeedLow, -2 - 1.1);
    EXPECT_DOUBLE_EQ(r.SpeedHigh, 20 + 1.1);
    EXPECT_EQ(r.PowerMax, 9000);
    EXPECT_DOUBLE_EQ(r.PowerScale, 21.1 / 9000 * 1000);
    EXPECT_EQ(computedPower.Evaluations, 4);
}

TEST(DiagramRanges, PowerZeroLeavesTheMaximumAtOneTenth) {
    Curve noPower([](double) { return 0.0; });
    const std::vector<TMeasurePoint> log = {{0, 5, 0, "", NaN32, NaN32},
                                            {10, 5, 0, "", NaN32, NaN32}};
    EXPECT_EQ(FitDiagramRanges(log, &noPower).PowerMax, 0.1);
    EXPECT_EQ(FitDiagramRanges(log, nullptr).PowerMax, 0.1);
}

TEST(DiagramRanges, APointWithOnlyATimeWidensOnlyTheTime) {
    const TDiagramRanges r = FitDiagramRanges({TimeOnly(100)}, nullptr);
    EXPECT_DOUBLE_EQ(r.TimeLow, -5);
    EXPECT_DOUBLE_EQ(r.TimeHigh, 105);
    EXPECT_DOUBLE_EQ(r.LengthLow, -0.05);
    EXPECT_DOUBLE_EQ(r.LengthHigh, 1.05);
    EXPECT_DOUBLE_EQ(r.SpeedLow, -0.05);
    EXPECT_DOUBLE_EQ(r.SpeedHigh, 1.05);
    EXPECT_EQ(r.PowerMax, 0.1);
}

TEST(DiagramRanges, ANaNOtherThanTheMarkerFails) {
    TMeasurePoint point = TimeOnly(1);
    point.Speed = std::nanf("");
    ExpectFloatError(FloatError::Kind::InvalidOperation,
                     [&] { FitDiagramRanges({point}, nullptr); });
}

TEST(DiagramAxes, TitlesPlacesAndThePowerAxis) {
    TPlotView w;
    SetUpDiagramAxes(w.Axes, TDiagram::GraphW);
    ASSERT_EQ(w.Axes.size(), 2u);
    EXPECT_EQ(w.Axes[0].Title, "t/s");
    EXPECT_EQ(w.Axes[1].Title, "l/m");
    EXPECT_EQ(w.Axes[1].Position, 0);

    TPlotView v;
    SetUpDiagramAxes(v.Axes, TDiagram::GraphV);
    ASSERT_EQ(v.Axes.size(), 3u);
    EXPECT_EQ(v.Axes[0].Title, "t/s");
    EXPECT_EQ(v.Axes[1].Title, "v/(m/s)");
    EXPECT_EQ(v.Axes[1].Position, -1e9);
    EXPECT_TRUE(v.Axes[2].Vertical);
    EXPECT_EQ(v.Axes[2].Title, "P/KW");
    EXPECT_EQ(v.Axes[2].Color, ColorBlue);
    EXPECT_EQ(v.Axes[2].Position, 1e9);
    EXPECT_EQ(v.Axes[2].Scale, 1);
}

TEST(DiagramPoints, SquaresForDistanceAndAltitude) {
    // One pixel per unit: time 10 is column 10, the value 20 row 80.
    const TPlotView view = Plot(100, 100, 0, 100, 100, 0);
    RecordingCanvas canvas;
    const std::vector<TMeasurePoint> log = {
        {10, 5, 500, "A", 20, 30}, TimeOnly(50), {70, NaN32, NaN32, "", NaN32, 40}};
    PaintPoints(view, canvas, TDiagram::GraphW, log, 1);
    ASSERT_EQ(canvas.Drawn.size(), 3u);
    const std::vector<std::vector<TPixel>> squares = {
        {{6, 76}, {14, 84}}, {{6, 66}, {14, 74}}, {{66, 56}, {74, 64}}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(canvas.Drawn[i].What, TDrawn::FillRect);
        EXPECT_EQ(canvas.Drawn[i].Points, squares[i]);
        EXPECT_EQ(canvas.Drawn[i].Fill, kGreen);
    }
}

TEST(DiagramPoints, TrianglesCirclesAndWaypointLines) {
    const TPlotView view = Plot(100, 100, 0, 100, 100, 0);
    RecordingCanvas canvas;
    // Power 20000 W at powerScale 2: 20 kW on the speed axis times 2, row 60.
    const std::vector<TMeasurePoint> log = {{10, 50, 20000, "A", 0, 0}, TimeOnly(50)};
    PaintPoints(view, canvas, TDiagram::GraphV, log, 2);
    ASSERT_EQ(canvas.Drawn.size(), 4u);
    EXPECT_EQ(canvas.Drawn[0].What, TDrawn::Polygon);
    EXPECT_EQ(canvas.Drawn[0].Points, (std::vector<TPixel>{{6, 54}, {14, 54}, {10, 46}}));
    EXPECT_EQ(canvas.Drawn[0].Fill, kGreen);
    EXPECT_EQ(canvas.Drawn[0].Pen, kGreen);
    EXPECT_EQ(canvas.Drawn[1].What, TDrawn::Ellipse);
    EXPECT_EQ(canvas.Drawn[1].Points, (std::vector<TPixel>{{6, 56}, {14, 64}}));
    EXPECT_EQ(canvas.Drawn[1].Fill, kBlue);
    EXPECT_EQ(canvas.Drawn[2].What, TDrawn::MoveTo);
    EXPECT_EQ(canvas.Drawn[3].What, TDrawn::LineTo);
    EXPECT_EQ(canvas.Drawn[3].Points, (std::vector<TPixel>{{10, 0}, {10, 100}}));
    EXPECT_EQ(canvas.Drawn[3].Pen, kGreen);
}

// A recording canvas that also keeps each batch of markers as it arrives.
class MarkerBatchCanvas : public RecordingCanvas {
public:
    void Markers(const std::vector<TMarker>& markers, int32_t half) override {
        Batches.push_back(markers);
        Halves.push_back(half);
        RecordingCanvas::Markers(markers, half);
    }
    std::vector<std::vector<TMarker>> Batches;
    std::vector<int32_t> Halves;
};

TEST(DiagramPoints, AllMarkersOfADiagramGoInOneBatchInTheirOrder) {
    // Each point's markers in the order they overlap: triangle, circle, waypoint line on
    // GraphV; distance before altitude on GraphW.
    const TPlotView view = Plot(100, 100, 0, 100, 100, 0);
    const std::vector<TMeasurePoint> log = {
        {10, 50, 20000, "A", 20, 30}, {12, 52, NaN32, "", NaN32, NaN32}, {14, 40, 10000, "", 0, 5}};
    MarkerBatchCanvas v;
    PaintPoints(view, v, TDiagram::GraphV, log, 2);
    ASSERT_EQ(v.Batches.size(), 1u);
    EXPECT_EQ(v.Halves, std::vector<int32_t>{4});
    const std::vector<TMarkerShape> shapesV = {
        TMarkerShape::Triangle, TMarkerShape::Circle, TMarkerShape::Stem, TMarkerShape::Triangle,
        TMarkerShape::Triangle, TMarkerShape::Circle, TMarkerShape::Stem};
    ASSERT_EQ(v.Batches[0].size(), shapesV.size());
    for (std::size_t i = 0; i < shapesV.size(); ++i) {
        EXPECT_EQ(v.Batches[0][i].Shape, shapesV[i]) << i;
        EXPECT_EQ(v.Batches[0][i].Color, shapesV[i] == TMarkerShape::Circle ? kBlue : kGreen) << i;
    }
    EXPECT_EQ(v.Batches[0][1].Center, (TPixel{10, 60}));
    EXPECT_EQ(v.Batches[0][2].Center, (TPixel{10, 100})); // down to the bottom row
    MarkerBatchCanvas w;
    PaintPoints(view, w, TDiagram::GraphW, log, 2);
    ASSERT_EQ(w.Batches.size(), 1u);
    ASSERT_EQ(w.Batches[0].size(), 4u);
    EXPECT_EQ(w.Batches[0][0].Center, (TPixel{10, 80}));
    EXPECT_EQ(w.Batches[0][1].Center, (TPixel{10, 70}));
    EXPECT_EQ(w.Batches[0][3].Center, (TPixel{14, 95}));
    // An empty log makes an empty batch, which draws nothing.
    MarkerBatchCanvas none;
    PaintPoints(view, none, TDiagram::GraphV, {}, 2);
    EXPECT_TRUE(none.Drawn.empty());
}

TEST(DiagramPoints, ValuesThatCannotBePlacedAreLeftOut) {
    TPlotView view = Plot(100, 100, 0, 100, 100, 0);
    view.SetViewRect(1e20, 1e20, 1e20, 1e20); // spans of 0: nothing converts
    RecordingCanvas canvas;
    PaintPoints(view, canvas, TDiagram::GraphV, {{10, 50, 20000, "A", 0, 0}}, 2);
    PaintPoints(view, canvas, TDiagram::GraphW, {{10, 50, 20000, "A", 0, 0}}, 2);
    EXPECT_TRUE(canvas.Drawn.empty());
}

TEST(DiagramCurves, ASolidCurveIsOneLinePerColumnWithOneEvaluationEach) {
    const TPlotView view = Plot(50, 100, 0, 100, 50, 0);
    Curve line([](double t) { return 2 * t; });
    RecordingCanvas canvas;
    DrawCurve(view, canvas, &line, 1, false, 0.5);
    EXPECT_EQ(line.Evaluations, 50);
    ASSERT_EQ(canvas.Drawn.size(), 50u);
    EXPECT_EQ(canvas.Drawn[0].What, TDrawn::MoveTo);
    EXPECT_EQ(canvas.Drawn[0].Points[0], (TPixel{0, 100}));
    for (int32_t c = 1; c < 50; ++c) {
        EXPECT_EQ(canvas.Drawn[c].What, TDrawn::LineTo);
        EXPECT_EQ(canvas.Drawn[c].Points[1], (TPixel{c, 100 - c})); // 2t * 0.5 = t
        EXPECT_EQ(canvas.Drawn[c].Pen, kGreen);
    }
}

TEST(DiagramCurves, NoCurveDrawsNothing) {
    const TPlotView view = Plot(50, 100, 0, 100, 50, 0);
    RecordingCanvas canvas;
    DrawCurve(view, canvas, nullptr, 1, false, 1);
    DrawCurve(view, canvas, nullptr, 1, true, 1);
    EXPECT_TRUE(canvas.Drawn.empty());
    EXPECT_EQ(canvas.PenColor(), ColorBlack);
}

TEST(DiagramCurves, AGapGivesTwoPiecesWithoutAConnectingLine) {
    const TPlotView view = Plot(40, 100, 0, 100, 40, 0);
    // Undefined from 15 to 24, and a NaN of another pattern at 30 that cannot be placed.
    Curve gappy([](double t) {
        if (t >= 15 && t < 25)
            return PolynomD::NaN();
        if (t == 30)
            return std::nan("");
        return 50.0;
    });
    RecordingCanvas canvas;
    DrawCurve(view, canvas, &gappy, 1, false, 1);
    std::vector<int32_t> moves;
    for (const TDrawn& drawn : canvas.Drawn) {
        if (drawn.What == TDrawn::MoveTo)
            moves.push_back(drawn.Points[0].X);
        else // every line joins neighbouring columns
            EXPECT_EQ(drawn.Points[1].X - drawn.Points[0].X, 1) << drawn.Points[1].X;
    }
    EXPECT_EQ(moves, (std::vector<int32_t>{0, 25, 31}));
}

using TPixelSet = std::set<std::pair<int32_t, int32_t>>;

// A plain copy of the dashed rule as a check: the pixels on a plot of the given height that it
// paints for a curve through `rows` at the columns firstColumn, firstColumn + 1 ..., every row
// of a run counted, on the plot or not; `n` counts on from its value.
void AddDashReference(TPixelSet& pixels, int32_t firstColumn, const std::vector<int32_t>& rows,
                      int32_t height, int64_t& n) {
    for (size_t c = 1; c < rows.size(); ++c) {
        const int32_t column = firstColumn + static_cast<int32_t>(c) - 1;
        const int32_t step = rows[c] > rows[c - 1] ? 1 : -1;
        for (int32_t row = rows[c - 1];; row += step, ++n) {
            if ((n / 3) % 2 == 0 && row >= 0 && row < height)
                pixels.insert({column, row});
            if (row == rows[c]) {
                ++n;
                break;
            }
        }
    }
}

TEST(DiagramCurves, DashesAreThreeOnThreeOffAlongTheWholeCurve) {
    // A flat curve: one row per column, so the dashes run across the columns.
    const TPlotView view = Plot(20, 100, 0, 100, 20, 0);
    Curve flat([](double) { return 40.0; });
    RecordingCanvas canvas;
    DrawCurve(view, canvas, &flat, 1, true, 1);
    std::vector<int32_t> columns;
    for (const TDrawn& drawn : canvas.Of(TDrawn::SetPixel)) {
        columns.push_back(drawn.Points[0].X);
        EXPECT_EQ(drawn.Points[0].Y, 60);
        EXPECT_EQ(drawn.Color, kGreen);
    }
    EXPECT_EQ(columns, (std::vector<int32_t>{0, 1, 2, 6, 7, 8, 12, 13, 14, 18}));
    EXPECT_TRUE(canvas.Of(TDrawn::LineTo).empty());

    // Two rows down per column: each column considers three rows (the shared end rows twice),
    // so whole columns are on and off in turn.
    RecordingCanvas steep;
    Curve falling([](double t) { return 100 - 2 * t; });
    DrawCurve(view, steep, &falling, 1, true, 1);
    const std::vector<TPixel> expected = {{0, 0}, {0, 1}, {0, 2},  {2, 4},  {2, 5},  {2, 6},
                                          {4, 8}, {4, 9}, {4, 10}, {6, 12}, {6, 13}, {6, 14}};
    const std::vector<TPixel> pixels = steep.Pixels();
    ASSERT_GE(pixels.size(), expected.size());
    EXPECT_EQ(std::vector<TPixel>(pixels.begin(), pixels.begin() + 12), expected);
}

TEST(DiagramCurves, TheDashCountGoesOnAcrossGapsAndRowsOffThePlot) {
    // Rows jump far off the plot and back; a gap in the middle. The pixels on the plot are
    // those of the plain rule, which paints every row.
    const TPlotView view = Plot(12, 100, 0, 100, 12, 0);
    const std::vector<double> values = {50, 60, 1e9, 40, -1e9, 30, 0, 0, 100, 55, 45, 47};
    Curve jumpy([&values](double t) {
        const size_t column = static_cast<size_t>(std::lround(t));
        if (column == 6 || column == 7)
            return PolynomD::NaN();
        return values[column];
    });
    RecordingCanvas canvas;
    DrawCurve(view, canvas, &jumpy, 1, true, 1);

    // The gap splits the curve; the count runs on through it.
    TPixelSet expected;
    int64_t n = 0;
    AddDashReference(expected, 0, {50, 40, -1000000, 60, 1000000, 70}, 100, n);
    AddDashReference(expected, 8, {0, 45, 55, 53}, 100, n);
    TPixelSet painted;
    for (const TPixel& pixel : canvas.Pixels())
        painted.insert({pixel.X, pixel.Y});
    EXPECT_EQ(painted, expected);
    EXPECT_EQ(canvas.Pixels().size(), expected.size());
}

TEST(DiagramCurves, PaintCurvesDrawsTheAnalysisInTheAxisColours) {
    const TPlotView view = Plot(10, 100, 0, 100, 10, 0);
    TAnalysis curves(DefaultVehicle);
    std::vector<PolynomD::TInterpolatePoint> speed = {{0, 10, 0}, {10, 10, 0}};
    std::vector<PolynomD::TInterpolatePoint> power = {{0, 30000, 0}, {10, 30000, 0}};
    curves.SpeedCurve = PolynomD::CubicSpline(speed);
    curves.PowerCurve = PolynomD::CubicSpline(power);

    RecordingCanvas canvas;
    PaintCurves(view, canvas, TDiagram::GraphV, &curves, 2); // 30 kW times 2: row 40
    std::vector<TDrawn> lines = canvas.Of(TDrawn::LineTo);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0].Points[1].Y, 90);
    EXPECT_EQ(lines[0].Pen, kGreen);
    EXPECT_EQ(lines[9].Points[1].Y, 40);
    EXPECT_EQ(lines[9].Pen, kBlue);
    EXPECT_TRUE(canvas.Of(TDrawn::SetPixel).empty()); // no computed power yet

    RecordingCanvas distance;
    PaintCurves(view, distance, TDiagram::GraphW, &curves, 2); // no distance curve yet
    EXPECT_TRUE(distance.Drawn.empty());

    // Without an analysis nothing is drawn.
    for (const TDiagram diagram : {TDiagram::GraphW, TDiagram::GraphV}) {
        RecordingCanvas none;
        PaintCurves(view, none, diagram, nullptr, 2);
        EXPECT_TRUE(none.Drawn.empty());
    }
}

} // namespace
