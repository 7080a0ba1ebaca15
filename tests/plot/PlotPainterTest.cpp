#include "plot/PlotPainter.h"

#include "FloatErrorExpectations.h"
#include "numerics/Polynom.h"
#include "plot/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr TColor kBackground = TColor::Rgb(0xFF, 0xFF, 0xE1);
constexpr TColor kRed = TColor::Rgb(0xFF, 0, 0);

TPlotView ViewOfSize(int32_t width, int32_t height) {
    TPlotView view;
    view.SetSize(width, height);
    return view;
}

TAxis VerticalAxis(double position) {
    TAxis axis;
    axis.Vertical = true;
    axis.Position = position;
    axis.Color = kRed;
    return axis;
}

// The one LineTo that spans the whole height or width: the axis line.
TDrawn AxisLine(const RecordingCanvas& canvas) {
    for (const TDrawn& line : canvas.Of(TDrawn::LineTo)) {
        const TPixel from = line.Points[0];
        const TPixel to = line.Points[1];
        if ((from.Y == 0 && to.X == from.X && to.Y > 10) || (from.X == 0 && to.Y == from.Y))
            return line;
    }
    ADD_FAILURE() << "no axis line";
    return {};
}

TEST(PlotPainter, BackgroundFillsThePlot) {
    const TPlotView view = ViewOfSize(200, 100);
    RecordingCanvas canvas;
    PaintBackground(view, canvas, kBackground);
    ASSERT_EQ(canvas.Drawn.size(), 1u);
    EXPECT_EQ(canvas.Drawn[0].What, TDrawn::FillRect);
    EXPECT_EQ(canvas.Drawn[0].Points, (std::vector<TPixel>{{0, 0}, {200, 100}}));
    EXPECT_EQ(canvas.Drawn[0].Fill, kBackground);
}

TEST(PlotPainter, VerticalAxisKeepsItsLabelsOnThePlot) {
    // Plot 200 wide: the axis column px, the column tx of its line, and whether its labels
    // go to the left (fewer than 20 pixels to the right edge).
    const struct {
        double position;
        int32_t line;
        bool flipped;
    } cases[] = {
        {1e9, 199, true},   // beyond the right edge: last column, labels to the left
        {5, 199, true},     // at the right edge (pixel 200)
        {4, 199, true},     // px 180, tx 181: 19 pixels left
        {3.95, 180, false}, // px 179, tx 180: exactly 20 pixels left
        {0, 101, false},    {-5, 1, false}, // at the left edge: column 1, labels to the right
        {-1e9, 1, false},                   // beyond it
    };
    for (const auto& c : cases) {
        const TPlotView view = ViewOfSize(200, 100);
        RecordingCanvas canvas;
        TAxis axis = VerticalAxis(c.position);
        axis.Title = "v/(m/s)";
        PaintAxis(view, axis, canvas, kBackground);

        const TDrawn line = AxisLine(canvas);
        EXPECT_EQ(line.Points[0], (TPixel{c.line, 0})) << c.position;
        EXPECT_EQ(line.Points[1], (TPixel{c.line, 100})) << c.position;
        EXPECT_EQ(line.Pen, kRed);

        const std::vector<TDrawn> texts = canvas.Of(TDrawn::TextOut);
        ASSERT_EQ(texts.size(), 3u) << c.position; // two labels (100 / 50) and the title
        for (const TDrawn& text : texts) {
            const int32_t width = 10 * static_cast<int32_t>(text.String.size());
            const int32_t x = c.flipped ? c.line - width : c.line;
            EXPECT_EQ(text.Points[0].X, x) << c.position << " " << text.String;
            EXPECT_EQ(text.Text, kRed);
            EXPECT_EQ(text.Fill, kBackground);
        }
        EXPECT_EQ(texts.back().String, "v/(m/s)");
        EXPECT_EQ(texts.back().Points[0].Y, 0);
    }
}

TEST(PlotPainter, VerticalAxisLabelsTicksAndScale) {
    // Height 100: two labels over -5 .. 5, step 5 from -5; the labels at their rows less one,
    // ticks 2 pixels either side of the line.
    const TPlotView view = ViewOfSize(200, 100);
    RecordingCanvas canvas;
    PaintAxis(view, VerticalAxis(0), canvas, kBackground);
    const std::vector<TDrawn> texts = canvas.Of(TDrawn::TextOut);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].String, "-5");
    EXPECT_EQ(texts[0].Points[0], (TPixel{101, 99}));
    EXPECT_EQ(texts[1].String, "0");
    EXPECT_EQ(texts[1].Points[0], (TPixel{101, 49}));
    const std::vector<TDrawn> lines = canvas.Of(TDrawn::LineTo);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Points, (std::vector<TPixel>{{99, 100}, {103, 100}}));
    EXPECT_EQ(lines[1].Points, (std::vector<TPixel>{{99, 50}, {103, 50}}));

    // With Scale 1000 the same rows are labelled in thousandths: -0,0025 .. 0,0025 over two
    // labels gives the step 0,005 (5 * 10^-3).
    RecordingCanvas scaled;
    TAxis axis = VerticalAxis(0);
    axis.Scale = 1000;
    PaintAxis(view, axis, scaled, kBackground);
    const std::vector<TDrawn> scaledTexts = scaled.Of(TDrawn::TextOut);
    ASSERT_EQ(scaledTexts.size(), 2u);
    EXPECT_EQ(scaledTexts[0].String, "-0,005");
    EXPECT_EQ(scaledTexts[0].Points[0].Y, 99);
    EXPECT_EQ(scaledTexts[1].String, "0");
}

TEST(PlotPainter, HorizontalAxisStaysAboveTheBottomEdge) {
    const struct {
        double position;
        int32_t row;      // of the line
        int32_t labelRow; // top of the labels
    } cases[] = {
        {0, 50, 51},    {-3, 80, 81}, // 19 pixels left below the labels' top
        {-3.2, 82, 82},               // 17 pixels left: the labels move up to 18 above the bottom
        {-5, 99, 82},                 // at the bottom edge (row 100, limited to 99)
        {-1e9, 99, 82}, {1e9, 0, 1},  // beyond the top edge
    };
    for (const auto& c : cases) {
        const TPlotView view = ViewOfSize(200, 100);
        RecordingCanvas canvas;
        TAxis axis;
        axis.Position = c.position;
        axis.Title = "t/s"; // not drawn
        PaintAxis(view, axis, canvas, kBackground);

        const TDrawn line = AxisLine(canvas);
        EXPECT_EQ(line.Points[0], (TPixel{0, c.row})) << c.position;
        EXPECT_EQ(line.Points[1], (TPixel{200, c.row})) << c.position;
        // Width 200: four labels, step 5 from -5, at their columns plus one.
        const std::vector<TDrawn> texts = canvas.Of(TDrawn::TextOut);
        ASSERT_EQ(texts.size(), 4u);
        const char* labels[] = {"-5", "0", "5", "10"};
        const int32_t columns[] = {0, 100, 200, 300};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(texts[i].String, labels[i]);
            EXPECT_EQ(texts[i].Points[0], (TPixel{columns[i] + 1, c.labelRow})) << c.position;
        }
        // Tick marks from 2 below to 2 above the line.
        const std::vector<TDrawn> lines = canvas.Of(TDrawn::LineTo);
        EXPECT_EQ(lines[1].Points, (std::vector<TPixel>{{100, c.row + 2}, {100, c.row - 2}}));
    }
}

TEST(PlotPainter, ColoursLeftByAnAxis) {
    const TPlotView view = ViewOfSize(200, 100);
    RecordingCanvas canvas;
    PaintAxis(view, VerticalAxis(0), canvas, kBackground);
    EXPECT_EQ(canvas.PenColor(), kRed);
    EXPECT_EQ(canvas.FillColor(), kBackground);
    EXPECT_EQ(canvas.TextColor(), kRed);
}

TEST(PlotPainter, AnAxisThatCannotBePlacedIsLeftOut) {
    const TPlotView view = ViewOfSize(200, 100);
    RecordingCanvas canvas;
    PaintAxis(view, VerticalAxis(PolynomD::NaN()), canvas, kBackground);
    TAxis horizontal;
    horizontal.Position = PolynomD::NaN();
    PaintAxis(view, horizontal, canvas, kBackground);
    EXPECT_TRUE(canvas.Of(TDrawn::LineTo).empty());
    EXPECT_TRUE(canvas.Of(TDrawn::TextOut).empty());
}

TEST(PlotPainter, ScaleZeroOrBelowFails) {
    const TPlotView view = ViewOfSize(200, 100);
    RecordingCanvas canvas;
    TAxis axis = VerticalAxis(0);
    axis.Scale = 0;
    ExpectFloatError(FloatError::Kind::DivisionByZero,
                     [&] { PaintAxis(view, axis, canvas, kBackground); });
    axis.Scale = -1;
    ExpectFloatError(FloatError::Kind::Overflow,
                     [&] { PaintAxis(view, axis, canvas, kBackground); });
}

TEST(PlotPainter, SmallPlotsDrawNoLabels) {
    const TPlotView view = ViewOfSize(49, 49);
    RecordingCanvas canvas;
    PaintAxis(view, VerticalAxis(0), canvas, kBackground);
    TAxis horizontal;
    PaintAxis(view, horizontal, canvas, kBackground);
    EXPECT_TRUE(canvas.Of(TDrawn::TextOut).empty());
    EXPECT_EQ(canvas.Of(TDrawn::LineTo).size(), 2u); // the two axis lines
}

TEST(PlotPainter, FocusFrameAndAxisColour) {
    TPlotView view = ViewOfSize(200, 100);
    RecordingCanvas canvas;
    PaintFocusFrame(view, canvas);
    ASSERT_EQ(canvas.Drawn.size(), 1u);
    EXPECT_EQ(canvas.Drawn[0].What, TDrawn::FrameRect);
    EXPECT_EQ(canvas.Drawn[0].Points, (std::vector<TPixel>{{0, 0}, {200, 100}}));
    EXPECT_EQ(canvas.Drawn[0].Fill, ColorBlue);

    view.Axes[1].Color = TColor::Rgb(0, 0xFF, 0);
    UseAxisColor(view, canvas, 1);
    EXPECT_EQ(canvas.PenColor(), TColor::Rgb(0, 0xFF, 0));
    EXPECT_EQ(canvas.FillColor(), TColor::Rgb(0, 0xFF, 0));
    EXPECT_THROW(UseAxisColor(view, canvas, 2), std::out_of_range);
}

TEST(PlotPainter, TextWidthsAndTitles) {
    EXPECT_EQ(EstimatedTextWidth("P/KW"), 40);
    EXPECT_EQ(EstimatedTextWidth("-0,005"), 60);
    EXPECT_EQ(EstimatedTextWidth("h\xC3\xB6he"), 40); // "höhe": four characters, five bytes
    EXPECT_EQ(EstimatedTextWidth(""), 0);

    EXPECT_EQ(ShownTitle("l/m"), "l/m");
    EXPECT_EQ(ShownTitle(std::string(300, 'a')), std::string(255, 'a'));
    // 200 times "ö" (two bytes each): 127 of them fit into 255 bytes.
    std::string umlauts;
    for (int i = 0; i < 200; ++i)
        umlauts += "\xC3\xB6";
    EXPECT_EQ(ShownTitle(umlauts), umlauts.substr(0, 254));
}

} // namespace
