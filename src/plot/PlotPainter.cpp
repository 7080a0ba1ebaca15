/*
 * Draws the fixed parts of a plot by turning the view's state into canvas commands. For an axis,
 * the colours are set first, then one of two painters finds the line's pixel, takes tick values
 * from TickSteps in label units (plot value / Scale) and multiplies each by Scale again to place
 * it. Positions that cannot be converted are skipped, not raised. Colours set here stay on the
 * canvas afterwards, so each painting function sets those it needs.
 */
#include "plot/PlotPainter.h"

#include "numerics/CheckedFloat.h"
#include "plot/TickRule.h"

#include <optional>

namespace {

using D = Checked<double>;

// Labels are this many pixels apart at least.
constexpr int32_t kLabelDistance = 50;
// A vertical axis needs this many pixels on its right for its labels, a horizontal one this
// many below it.
constexpr int32_t kRoomRight = 20;
constexpr int32_t kRoomBelow = 18;
constexpr int32_t kPixelsPerCharacter = 10;
constexpr std::size_t kMaxTitleBytes = 255;

// The upper bound is applied first, so a plot of size 0, where last is -1, gives 0.
int32_t LimitTo(int32_t value, int32_t last) {
    if (value > last)
        value = last;
    if (value < 0)
        value = 0;
    return value;
}

// Plain division truncates towards zero; this rounds down, so -1 / 50 gives -1 instead of 0.
int32_t FloorDiv(int32_t a, int32_t b) {
    const int32_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void PaintVerticalAxis(const TPlotView& view, const TAxis& axis, ICanvas& canvas) {
    const int32_t width = view.Width();
    const int32_t height = view.Height();
    const std::optional<int32_t> column = view.TryXToPixel(axis.Position);
    if (!column)
        return;
    // An axis outside the window is kept at its nearest edge.
    const int32_t px = LimitTo(*column, width - 1);
    int32_t tx = px + 1;
    bool flipped = false;
    // With width 100, column 79 gives tx = 80 and still fits; column 80 flips. The line and ticks
    // follow tx, so a flipped axis stands in column 99.
    if (width < tx + kRoomRight) {
        flipped = true;
        tx = width - 1;
    }
    const int32_t n = FloorDiv(height, kLabelDistance);
    const D lo = D(view.ViewBottom()) / axis.Scale;
    const D hi = D(view.ViewTop()) / axis.Scale;
    const TTickSteps ticks = TickSteps(lo.Value(), hi.Value(), n);
    for (int32_t i = 0; ticks.Found && i < n; ++i) {
        // Computed from the index rather than by repeated addition, so rounding errors do not pile
        // up.
        const D value = D(static_cast<double>(i)) * ticks.Step + ticks.First;
        const std::optional<int32_t> py = view.TryYToPixel((value * axis.Scale).Value());
        if (!py)
            continue;
        const std::string text = AxisLabelText(value.Value());
        canvas.TextOut(flipped ? tx - EstimatedTextWidth(text) : tx, *py - 1, text);
        canvas.MoveTo(tx - 2, *py);
        canvas.LineTo(tx + 2, *py);
    }
    canvas.MoveTo(tx, 0);
    canvas.LineTo(tx, height);
    const std::string title = ShownTitle(axis.Title);
    if (!title.empty())
        canvas.TextOut(flipped ? tx - EstimatedTextWidth(title) : tx, 0, title);
}

// The title of a horizontal axis is not drawn: its labels run along the bottom or through the
// middle, where a title would cover them.
void PaintHorizontalAxis(const TPlotView& view, const TAxis& axis, ICanvas& canvas) {
    const int32_t width = view.Width();
    const int32_t height = view.Height();
    const std::optional<int32_t> row = view.TryYToPixel(axis.Position);
    if (!row)
        return;
    const int32_t py = LimitTo(*row, height - 1);
    int32_t ty = py + 1;
    // Only the labels move up; the line stays at py. With height 100 and py = 90, ty becomes 82.
    if (height < ty + kRoomBelow)
        ty = height - kRoomBelow;
    const int32_t n = FloorDiv(width, kLabelDistance);
    const D lo = D(view.ViewLeft()) / axis.Scale;
    const D hi = D(view.ViewRight()) / axis.Scale;
    const TTickSteps ticks = TickSteps(lo.Value(), hi.Value(), n);
    for (int32_t i = 0; ticks.Found && i < n; ++i) {
        const D value = D(static_cast<double>(i)) * ticks.Step + ticks.First;
        const std::optional<int32_t> px = view.TryXToPixel((value * axis.Scale).Value());
        if (!px)
            continue;
        canvas.TextOut(*px + 1, ty, AxisLabelText(value.Value()));
        canvas.MoveTo(*px, py + 2);
        canvas.LineTo(*px, py - 2);
    }
    canvas.MoveTo(0, py);
    canvas.LineTo(width, py);
}

} // namespace

void PaintBackground(const TPlotView& view, ICanvas& canvas, TColor background) {
    canvas.SetFillColor(background);
    canvas.FillRect(0, 0, view.Width(), view.Height());
}

void PaintAxis(const TPlotView& view, const TAxis& axis, ICanvas& canvas, TColor background) {
    canvas.SetPenColor(axis.Color);
    // TextOut fills the box behind its text with the fill colour, so labels need the background
    // colour here.
    canvas.SetFillColor(background);
    canvas.SetTextColor(axis.Color);
    if (axis.Vertical)
        PaintVerticalAxis(view, axis, canvas);
    else
        PaintHorizontalAxis(view, axis, canvas);
}

void PaintFocusFrame(const TPlotView& view, ICanvas& canvas) {
    // FrameRect draws in the fill colour, not the pen colour.
    canvas.SetFillColor(ColorBlue);
    canvas.FrameRect(0, 0, view.Width(), view.Height());
}

void UseAxisColor(const TPlotView& view, ICanvas& canvas, std::size_t index) {
    // The checked access comes first, so a bad index leaves the canvas colours untouched.
    const TColor color = view.Axes.at(index).Color;
    canvas.SetPenColor(color);
    canvas.SetFillColor(color);
}

int32_t EstimatedTextWidth(const std::string& text) {
    int32_t characters = 0;
    for (const char c : text) {
        if (!IsContinuationByte(c))
            ++characters;
    }
    return kPixelsPerCharacter * characters;
}

std::string ShownTitle(const std::string& title) {
    if (title.size() <= kMaxTitleBytes)
        return title;
    std::size_t end = kMaxTitleBytes;
    // title[end] is the first byte to be dropped. If a two-byte character occupies bytes 254 and
    // 255, end steps back to 254 and the whole character goes.
    while (end > 0 && IsContinuationByte(title[end]))
        --end;
    return title.substr(0, end);
}
