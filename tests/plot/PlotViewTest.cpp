/*
 * Checks the mapping between a window of real coordinates and a plot area in pixels, in both
 * directions. A test gives the view its pixel size, keeps the default window or replaces it
 * through SetViewRect, and then compares conversions exactly. Failing conversions must raise a
 * FloatError of a given kind, while the Try forms must answer the same input with an empty
 * optional.
 */
#include "plot/PlotView.h"

#include "FloatErrorExpectations.h"
#include "numerics/Polynom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

TPlotView ViewOfSize(int32_t width, int32_t height) {
    TPlotView view;
    view.SetSize(width, height);
    return view;
}

// The far edges map to the size itself: (5 - -5) / 10 * 200 is 200, one past the last column 199.
// Y runs downwards, so the top value 5 is row 0.
TEST(PlotView, StartsWithTheWindowMinusFiveToFiveAndTwoAxes) {
    const TPlotView view = ViewOfSize(200, 100);
    EXPECT_EQ(view.ViewLeft(), -5);
    EXPECT_EQ(view.ViewTop(), 5);
    EXPECT_EQ(view.ViewRight(), 5);
    EXPECT_EQ(view.ViewBottom(), -5);
    EXPECT_EQ(view.XToPixel(-5), 0);
    EXPECT_EQ(view.XToPixel(5), 200);
    EXPECT_EQ(view.YToPixel(5), 0);
    EXPECT_EQ(view.YToPixel(-5), 100);

    ASSERT_EQ(view.Axes.size(), 2u);
    EXPECT_FALSE(view.Axes[0].Vertical);
    EXPECT_TRUE(view.Axes[1].Vertical);
    for (const TAxis& axis : view.Axes) {
        EXPECT_EQ(axis.Scale, 1);
        EXPECT_EQ(axis.Color, ColorBlack);
        EXPECT_EQ(axis.Position, 0);
        EXPECT_EQ(axis.Title, "");
    }
    EXPECT_FALSE(view.Dragging());
    EXPECT_FALSE(view.RepeatTimerOn());
}

// Each field starts away from its default, so one that Init left alone would fail here.
TEST(PlotView, AxisInitRestoresTheDefaults) {
    TAxis axis{3, ColorBlue, 7, true, "P/KW"};
    axis.Init();
    EXPECT_EQ(axis.Scale, 1);
    EXPECT_EQ(axis.Color, ColorBlack);
    EXPECT_EQ(axis.Position, 0);
    EXPECT_FALSE(axis.Vertical);
    EXPECT_EQ(axis.Title, "");
}

// After sorting, left and top stay fixed and the spans are held between 1e-9 and 1e9 by moving
// right and bottom. In the fourth case the corners sort to 0 .. 2e9 on both axes; right is cut to
// 1e9 and bottom rises from 0 to 2e9 - 1e9.
TEST(PlotView, SetViewRectOrdersTheCornersAndKeepsTheSpans) {
    const struct {
        double x1, y1, x2, y2;
        double left, top, right, bottom;
    } cases[] = {
        {3, -2, 1, 4, 1, 4, 3, -2},
        {0, 0, 0, 0, 0, 0, 1e-9, -1e-9},
        {0, 0, 2e9, -2e9, 0, 0, 1e9, -1e9},
        {2e9, 0, 0, 2e9, 0, 2e9, 1e9, 2e9 - 1e9},
        {-1, 1, -1 + 1e-10, 1 - 1e-10, -1, 1, -1 + 1e-9, 1 - 1e-9},
        {10, -3, 20, 7, 10, 7, 20, -3},
    };
    for (const auto& c : cases) {
        TPlotView view = ViewOfSize(100, 100);
        int changes = 0;
        view.OnViewChange = [&changes] { ++changes; };
        view.SetViewRect(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(view.ViewLeft(), c.left) << c.x1;
        EXPECT_EQ(view.ViewTop(), c.top) << c.y1;
        EXPECT_EQ(view.ViewRight(), c.right) << c.x2;
        EXPECT_EQ(view.ViewBottom(), c.bottom) << c.y2;
        // Swapping corners and limiting a span still count as one change, so the handler runs once
        // per call.
        EXPECT_EQ(changes, 1);
    }
}

TEST(PlotView, SetViewRectWithANaNFails) {
    TPlotView view;
    ExpectFloatError(FloatError::Kind::InvalidOperation,
                     [&] { view.SetViewRect(PolynomD::NaN(), 0, 1, 1); });
    // The left edge keeps its default, so the NaN must be caught before it is stored.
    EXPECT_EQ(view.ViewLeft(), -5);
}

TEST(PlotView, ValueToPixelRoundsHalvesToEvenAndClamps) {
    // Window 0..4 across 4 pixels and 0..-4 down 4 pixels: one pixel per unit.
    TPlotView view = ViewOfSize(4, 4);
    view.SetViewRect(0, 0, 4, -4);
    const struct {
        double value;
        int32_t column;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {2.49, 2},
        {2.51, 3},
        {1e6, 1000000},
        {1e6 + 0.4, 1000000},
        {1e6 + 1, 1000000},
        {-1e6 - 1, -1000000},
        {1e300, 1000000},
        {-1e300, -1000000},
        {std::numeric_limits<double>::infinity(), 1000000},
    };
    // The value is negated for the rows because Y falls from 0 to -4 as they go down; 2.51 and
    // -2.51 both give 3. Halves are exact in binary, so 1.5 and 2.5 are true ties and both go to
    // 2.
    for (const auto& c : cases) {
        EXPECT_EQ(view.XToPixel(c.value), c.column) << c.value;
        EXPECT_EQ(view.TryXToPixel(c.value), std::optional<int32_t>(c.column)) << c.value;
        EXPECT_EQ(view.YToPixel(-c.value), c.column) << c.value;
        EXPECT_EQ(view.TryYToPixel(-c.value), std::optional<int32_t>(c.column)) << c.value;
    }
}

TEST(PlotView, ConversionsThatTrapFailAndTheTryFormsGiveNone) {
    TPlotView view = ViewOfSize(200, 100);
    const double otherNaN = std::numeric_limits<double>::quiet_NaN();
    for (const double value : {PolynomD::NaN(), otherNaN}) {
        ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { view.XToPixel(value); });
        ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { view.YToPixel(value); });
        EXPECT_EQ(view.TryXToPixel(value), std::nullopt);
        EXPECT_EQ(view.TryYToPixel(value), std::nullopt);
    }

    // The quotient leaves the range of 64 bits: (1e300 - 0) / 1e-9.
    view.SetViewRect(0, 1e-9, 1e-9, 0);
    // 1e309 is above the largest double, about 1.8e308, so the division fails before the limit of
    // 1000000 can apply. Over the span of 4 above, the same 1e300 is merely clamped.
    ExpectFloatError(FloatError::Kind::Overflow, [&] { view.XToPixel(1e300); });
    EXPECT_EQ(view.TryXToPixel(1e300), std::nullopt);
    EXPECT_EQ(view.TryXToPixel(-1e300), std::nullopt);

    // Far from zero, 1e-9 is lost in the sum and the span becomes 0.
    view.SetViewRect(1e20, 1e20, 1e20, 1e20);
    // Neighbouring doubles near 1e20 are 16384 apart, which is why the minimum span vanishes.
    EXPECT_EQ(view.ViewRight(), view.ViewLeft());
    // At the left edge the quotient is 0 / 0, an invalid operation; any other finite value, such
    // as 0, gives a nonzero number over 0 and so a division by zero.
    ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { view.XToPixel(1e20); });
    ExpectFloatError(FloatError::Kind::DivisionByZero, [&] { view.XToPixel(0); });
    EXPECT_EQ(view.TryXToPixel(1e20), std::nullopt);
    EXPECT_EQ(view.TryXToPixel(0), std::nullopt);
    // An infinite value over a span of 0 gives an infinite quotient without a trap.
    EXPECT_EQ(view.TryXToPixel(std::numeric_limits<double>::infinity()),
              std::optional<int32_t>(1000000));
}

TEST(PlotView, PixelToValue) {
    TPlotView view = ViewOfSize(200, 100);
    EXPECT_EQ(view.PixelToX(0), -5);
    EXPECT_EQ(view.PixelToX(50), -2.5);
    EXPECT_EQ(view.PixelToX(200), 5);
    // Pixels outside the plot are not clamped: -20 / 200 * 10 - 5 is -6.
    EXPECT_EQ(view.PixelToX(-20), -6);
    EXPECT_EQ(view.PixelToY(0), 5);
    EXPECT_EQ(view.PixelToY(25), 2.5);
    EXPECT_EQ(view.PixelToY(100), -5);
    // px / W * (right - left) + left, in that order.
    view.SetViewRect(0.1, 1, 0.7, 0);
    // The comparison is exact, so regrouping the arithmetic could change the last bit and fail
    // here.
    EXPECT_EQ(view.PixelToX(3), 3.0 / 200.0 * (0.7 - 0.1) + 0.1);

    // Without a positive size the result is 0, not a division by zero and not the window's edge of
    // -5 or 5.
    const TPlotView empty = ViewOfSize(0, 0);
    EXPECT_EQ(empty.PixelToX(10), 0);
    EXPECT_EQ(empty.PixelToY(10), 0);
    const TPlotView negative = ViewOfSize(-3, -1);
    EXPECT_EQ(negative.PixelToX(10), 0);
    EXPECT_EQ(negative.PixelToY(10), 0);
}

} // namespace
