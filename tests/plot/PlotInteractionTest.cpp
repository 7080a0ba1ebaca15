// Dragging, the wheel and the arrow keys on a plot's window, without a widget.
#include "plot/PlotView.h"

#include "FloatErrorExpectations.h"

#include <gtest/gtest.h>

#include <limits>

#include <vector>

namespace {

struct TWindow {
    double Left, Top, Right, Bottom;
};

void ExpectWindow(const TPlotView& view, const TWindow& expected) {
    EXPECT_DOUBLE_EQ(view.ViewLeft(), expected.Left);
    EXPECT_DOUBLE_EQ(view.ViewTop(), expected.Top);
    EXPECT_DOUBLE_EQ(view.ViewRight(), expected.Right);
    EXPECT_DOUBLE_EQ(view.ViewBottom(), expected.Bottom);
}

// The window of the pixel rectangle (l, t) to (r, b) of `view`.
TWindow PixelWindow(const TPlotView& view, int32_t l, int32_t t, int32_t r, int32_t b) {
    return {view.PixelToX(l), view.PixelToY(t), view.PixelToX(r), view.PixelToY(b)};
}

TPlotView ViewOfSize(int32_t width, int32_t height) {
    TPlotView view;
    view.SetSize(width, height);
    return view;
}

TEST(PlotDrag, ThePictureFollowsThePointer) {
    TPlotView view = ViewOfSize(200, 100);
    int changes = 0;
    view.OnViewChange = [&changes] { ++changes; };

    EXPECT_FALSE(view.MouseMove(120, 40)); // not dragging: nothing
    ExpectWindow(view, {-5, 5, 5, -5});

    view.MouseDown(100, 50);
    EXPECT_TRUE(view.Dragging());
    EXPECT_TRUE(view.MouseMove(120, 40));
    // left = 10 * ((100 - 120) / 200) + -5, top = -10 * ((50 - 40) / 100) + 5.
    ExpectWindow(view, {-6, 4, 4, -6});
    // Each move counts from the press, not from the last move.
    EXPECT_TRUE(view.MouseMove(80, 50));
    ExpectWindow(view, {-4, 5, 6, -5});
    EXPECT_EQ(changes, 2);

    view.MouseUp();
    EXPECT_FALSE(view.Dragging());
    EXPECT_FALSE(view.MouseMove(0, 0));
    ExpectWindow(view, {-4, 5, 6, -5});
}

TEST(PlotDrag, WithoutWidthAMoveDividesByZero) {
    TPlotView view = ViewOfSize(0, 100);
    view.MouseDown(10, 10);
    ExpectFloatError(FloatError::Kind::DivisionByZero, [&] { view.MouseMove(20, 10); });
}

TEST(PlotWheel, ZoomsAboutThePointer) {
    TPlotView view = ViewOfSize(900, 600);
    // A notch of 120: 12 % of 900 and 600 are 108 and 72 pixels, split by the pointer's place.
    const TPlotView before = view;
    EXPECT_TRUE(view.Wheel(120, 450, 300));
    ExpectWindow(view, PixelWindow(before, 54, 36, 846, 564));
    EXPECT_NEAR(view.PixelToX(450), 0, 1e-12);
    EXPECT_NEAR(view.PixelToY(300), 0, 1e-12);

    // Off centre, the value under the pointer stays there.
    const double x = view.PixelToX(300);
    const double y = view.PixelToY(100);
    EXPECT_TRUE(view.Wheel(120, 300, 100));
    EXPECT_NEAR(view.PixelToX(300), x, 1e-12);
    EXPECT_NEAR(view.PixelToY(100), y, 1e-12);

    // A negative delta enlarges the window.
    const double span = view.ViewRight() - view.ViewLeft();
    EXPECT_TRUE(view.Wheel(-120, 450, 300));
    EXPECT_GT(view.ViewRight() - view.ViewLeft(), span);
}

TEST(PlotWheel, SharesAndProductsAreSinglePrecision) {
    // W = 640 and a delta of 360: dx = 230 and fx = 352 / 640. In 32 bits dx * fx is exactly
    // 126.5 (to even: 126) and (1 - fx) * dx exactly 103.5 (104); in 64 bits they would give
    // 127 and 103.
    TPlotView view = ViewOfSize(640, 480);
    const TPlotView before = view;
    EXPECT_TRUE(view.Wheel(360, 352, 240));
    // dy = 173 (nint of 172.8); fy = 0.5 gives 86.5 -> 86 on both sides.
    ExpectWindow(view, PixelWindow(before, 126, 86, 640 - 104, 480 - 86));
}

// A huge delta with the pointer far outside the plot asks for pixels beyond the 32-bit range:
// each whole pixel saturates at the end of the range (the sanitizer build reports any overflow),
// and the window is that of the saturated pixels.
TEST(PlotWheel, PixelsBeyondThe32BitRangeSaturate) {
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t Width, Height, Delta, X, Y;
        int32_t Left, Top, Right, Bottom;
    };
    const Case cases[] = {
        // The shares of the pointer's place are about 2,4e6 and 3,6e6: every product passes
        // the range; the right edge 900 - Min too, the bottom edge 600 - Max not.
        {900, 600, 2000000000, Max, Min, Max, Min, Max, 600 - Max},
        {900, 600, -2000000000, Min, Max, Max, Min, Max, 600 - Max},
        // 4000 x 3000 at the largest delta: the zoom itself (8,6e9 and 6,4e9 pixels) saturates.
        // Top and bottom cross (1073741824 and 3000 - 1073741824), and the window puts them in
        // order.
        {4000, 3000, Max, Max, 1500, Max, 3000 - 1073741824, Max, 1073741824},
    };
    for (const Case& c : cases) {
        TPlotView view = ViewOfSize(c.Width, c.Height);
        const TPlotView before = view;
        SCOPED_TRACE(testing::Message() << "delta " << c.Delta << " at " << c.X << ", " << c.Y);
        EXPECT_TRUE(view.Wheel(c.Delta, c.X, c.Y));
        ExpectWindow(view, PixelWindow(before, c.Left, c.Top, c.Right, c.Bottom));
    }
}

TEST(PlotWheel, DeltaZeroKeepsTheWindowAndNoSizeDoesNothing) {
    TPlotView view = ViewOfSize(900, 600);
    view.SetViewRect(0.1, 0.7, 0.3, 0.2);
    EXPECT_TRUE(view.Wheel(0, 123, 456));
    ExpectWindow(view, {0.1, 0.7, 0.3, 0.2});

    TPlotView empty = ViewOfSize(0, 600);
    int changes = 0;
    empty.OnViewChange = [&changes] { ++changes; };
    EXPECT_FALSE(empty.Wheel(120, 0, 0));
    EXPECT_EQ(changes, 0);
    ExpectWindow(empty, {-5, 5, 5, -5});
}

TEST(PlotKeys, EachTickMovesOrScalesByTenPixels) {
    const struct {
        std::vector<TKey> keys;
        bool ctrl;
        int32_t l, t, r, b; // pixel offsets of the edges
    } cases[] = {
        {{TKey::Right}, false, 10, 0, 10, 0},
        {{TKey::Left}, false, -10, 0, -10, 0},
        {{TKey::Right, TKey::Left}, false, 10, 0, -10, 0},
        {{TKey::Right, TKey::Left}, true, -10, 0, 10, 0},
        {{TKey::Down}, false, 0, 10, 0, 10},
        {{TKey::Up}, false, 0, -10, 0, -10},
        {{TKey::Up, TKey::Down}, false, 0, 10, 0, -10},
        {{TKey::Up, TKey::Down}, true, 0, -10, 0, 10},
        {{TKey::Right, TKey::Up}, false, 10, -10, 10, -10},
        {{TKey::Left, TKey::Right, TKey::Up, TKey::Down}, true, -10, -10, 10, 10},
        {{TKey::Right}, true, 10, 0, 10, 0},
    };
    for (const auto& c : cases) {
        TPlotView view = ViewOfSize(200, 100);
        for (const TKey key : c.keys)
            view.KeyDown(key, {false, c.ctrl, false});
        EXPECT_TRUE(view.RepeatTimerOn());
        const TPlotView before = view;
        EXPECT_TRUE(view.RepeatTick());
        ExpectWindow(view, PixelWindow(before, c.l, c.t, 200 + c.r, 100 + c.b));
        EXPECT_TRUE(view.RepeatTimerOn());
    }
}

TEST(PlotKeys, TheTimerRunsUntilATickFindsNoArrowKey) {
    TPlotView view = ViewOfSize(200, 100);
    int changes = 0;
    view.OnViewChange = [&changes] { ++changes; };

    view.KeyDown(TKey::Other, {}); // any key switches the timer on
    EXPECT_TRUE(view.RepeatTimerOn());
    EXPECT_FALSE(view.RepeatTick());
    EXPECT_FALSE(view.RepeatTimerOn());
    EXPECT_EQ(changes, 0);

    view.KeyDown(TKey::Right, {});
    EXPECT_TRUE(view.RepeatTick());
    EXPECT_TRUE(view.RepeatTick());
    ExpectWindow(view, {-4, 5, 6, -5});
    view.KeyUp(TKey::Right, {});
    EXPECT_TRUE(view.RepeatTimerOn()); // a key up leaves the timer alone
    EXPECT_FALSE(view.RepeatTick());
    EXPECT_FALSE(view.RepeatTimerOn());
    EXPECT_EQ(changes, 2);
}

TEST(PlotKeys, TheLastKeyEventDecidesAboutCtrl) {
    TPlotView view = ViewOfSize(200, 100);
    view.KeyDown(TKey::Right, {false, true, false});
    view.KeyDown(TKey::Left, {false, true, false});
    view.KeyUp(TKey::Other, {}); // Ctrl let go, both arrows still held: shrink
    const TPlotView before = view;
    view.RepeatTick();
    ExpectWindow(view, PixelWindow(before, 10, 0, 190, 100));
}

} // namespace
