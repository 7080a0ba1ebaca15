#include "plot/PlotView.h"

#include "numerics/CheckedFloat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

using D = Checked<double>;

constexpr double kMinSpan = 1e-9;
constexpr double kMaxSpan = 1e9;
constexpr int32_t kPixelLimit = 1000000;
// Pixels per tick of the repeat timer.
constexpr int32_t kKeyStep = 10;

// The nearest whole number, halves to the even neighbour (the default rounding mode).
int32_t Nint(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}
// Nint, saturated to the 32-bit range instead of leaving it: a wheel turned far with the pointer
// far outside the plot asks for pixels no window has.
int32_t SaturatedNint(double value) {
    const double whole = std::nearbyint(value);
    if (whole >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(whole);
}

// size - offset in 64 bits, saturated to the 32-bit range.
int32_t SaturatedDifference(int32_t size, int32_t offset) {
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(size) - offset,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// size * ((value - origin) / (end - origin)), clamped and made whole, with the checks of the
// trapping arithmetic.
int32_t ToPixel(double value, double origin, double end, int32_t size) {
    const D p = D(static_cast<double>(size)) * ((D(value) - origin) / (D(end) - origin));
    if (p > static_cast<double>(kPixelLimit))
        return kPixelLimit;
    if (p < -static_cast<double>(kPixelLimit))
        return -kPixelLimit;
    return Nint(p.Value());
}

std::optional<int32_t> TryToPixel(double value, double origin, double end, int32_t size) {
    // A finite result means that no step divided by zero or left the finite range, so the
    // checked conversion gives the same pixel without raising. Only the rare rest goes the
    // slow way.
    const double p = static_cast<double>(size) * ((value - origin) / (end - origin));
    if (std::isfinite(p)) {
        if (p > static_cast<double>(kPixelLimit))
            return kPixelLimit;
        if (p < -static_cast<double>(kPixelLimit))
            return -kPixelLimit;
        return Nint(p);
    }
    try {
        return ToPixel(value, origin, end, size);
    } catch (const FloatError&) {
        return std::nullopt;
    }
}

double FromPixel(int32_t pixel, double origin, double end, int32_t size) {
    if (size <= 0)
        return 0;
    return (D(static_cast<double>(pixel)) / static_cast<double>(size) * (D(end) - origin) + origin)
        .Value();
}

} // namespace

TPlotView::TPlotView() {
    Axes.resize(2);
    Axes[1].Vertical = true;
}

void TPlotView::SetViewRect(double x1, double y1, double x2, double y2) {
    if (D(x1) > x2)
        std::swap(x1, x2);
    if (D(y1) < y2)
        std::swap(y1, y2);
    if (D(x2) - x1 < kMinSpan)
        x2 = (D(x1) + kMinSpan).Value();
    if (D(y1) - y2 < kMinSpan)
        y2 = (D(y1) - kMinSpan).Value();
    if (D(x2) - x1 > kMaxSpan)
        x2 = (D(x1) + kMaxSpan).Value();
    if (D(y1) - y2 > kMaxSpan)
        y2 = (D(y1) - kMaxSpan).Value();
    viewLeft_ = x1;
    viewTop_ = y1;
    viewRight_ = x2;
    viewBottom_ = y2;
    if (OnViewChange)
        OnViewChange();
}

int32_t TPlotView::XToPixel(double x) const {
    return ToPixel(x, viewLeft_, viewRight_, width_);
}

int32_t TPlotView::YToPixel(double y) const {
    return ToPixel(y, viewTop_, viewBottom_, height_);
}

std::optional<int32_t> TPlotView::TryXToPixel(double x) const {
    return TryToPixel(x, viewLeft_, viewRight_, width_);
}

std::optional<int32_t> TPlotView::TryYToPixel(double y) const {
    return TryToPixel(y, viewTop_, viewBottom_, height_);
}

double TPlotView::PixelToX(int32_t px) const {
    return FromPixel(px, viewLeft_, viewRight_, width_);
}

double TPlotView::PixelToY(int32_t py) const {
    return FromPixel(py, viewTop_, viewBottom_, height_);
}

void TPlotView::MouseDown(int32_t x, int32_t y) {
    dragStartX_ = x;
    dragStartY_ = y;
    dragStartLeft_ = viewLeft_;
    dragStartTop_ = viewTop_;
    dragging_ = true;
}

bool TPlotView::MouseMove(int32_t x, int32_t y) {
    if (!dragging_)
        return false;
    const D wx = D(viewRight_) - viewLeft_;
    const D wy = D(viewBottom_) - viewTop_;
    // The window keeps its size; the value that was under the pointer at the press comes
    // under it again.
    const D movedX = static_cast<double>(int64_t{dragStartX_} - x);
    const D movedY = static_cast<double>(int64_t{dragStartY_} - y);
    const D left = wx * (movedX / static_cast<double>(width_)) + dragStartLeft_;
    const D top = wy * (movedY / static_cast<double>(height_)) + dragStartTop_;
    SetViewRect(left.Value(), top.Value(), (left + wx).Value(), (top + wy).Value());
    return true;
}

bool TPlotView::Wheel(int32_t delta, int32_t x, int32_t y) {
    if (width_ <= 0 || height_ <= 0)
        return false;
    const double share = (D(static_cast<double>(delta)) / 1000.0).Value();
    const int32_t dx = SaturatedNint((D(static_cast<double>(width_)) * share).Value());
    const int32_t dy = SaturatedNint((D(static_cast<double>(height_)) * share).Value());
    // The pointer's place as a share of the size, and the products with it, in 32-bit floats:
    // their rounding decides the whole pixels of the new window. Every whole pixel saturates at
    // the ends of the 32-bit range; inside it the figures are those of plain rounding.
    const float fx = static_cast<float>(static_cast<double>(x) / static_cast<double>(width_));
    const float fy = static_cast<float>(static_cast<double>(y) / static_cast<double>(height_));
    const float dxf = static_cast<float>(dx);
    const float dyf = static_cast<float>(dy);
    SetViewPixels(
        SaturatedNint(static_cast<double>(dxf * fx)), SaturatedNint(static_cast<double>(dyf * fy)),
        SaturatedDifference(width_, SaturatedNint(static_cast<double>((1.0f - fx) * dxf))),
        SaturatedDifference(height_, SaturatedNint(static_cast<double>((1.0f - fy) * dyf))));
    return true;
}

void TPlotView::KeyDown(TKey key, TModifiers modifiers) {
    switch (key) {
    case TKey::Right:
        rightKey_ = true;
        break;
    case TKey::Left:
        leftKey_ = true;
        break;
    case TKey::Up:
        upKey_ = true;
        break;
    case TKey::Down:
        downKey_ = true;
        break;
    default:
        break;
    }
    modifiers_ = modifiers;
    repeatTimerOn_ = true;
}

void TPlotView::KeyUp(TKey key, TModifiers modifiers) {
    switch (key) {
    case TKey::Right:
        rightKey_ = false;
        break;
    case TKey::Left:
        leftKey_ = false;
        break;
    case TKey::Up:
        upKey_ = false;
        break;
    case TKey::Down:
        downKey_ = false;
        break;
    default:
        break;
    }
    modifiers_ = modifiers;
}

bool TPlotView::RepeatTick() {
    if (!rightKey_ && !leftKey_ && !upKey_ && !downKey_) {
        repeatTimerOn_ = false;
        return false;
    }
    // Offsets of the left, right, top and bottom edges in pixels: one key of a pair moves the
    // window its way, both keys shrink it, and with Ctrl enlarge it.
    int32_t l = 0;
    int32_t r = 0;
    int32_t t = 0;
    int32_t b = 0;
    if (rightKey_ && !leftKey_) {
        l = r = kKeyStep;
    } else if (leftKey_ && !rightKey_) {
        l = r = -kKeyStep;
    } else if (rightKey_ && leftKey_) {
        l = modifiers_.Ctrl ? -kKeyStep : kKeyStep;
        r = -l;
    }
    if (downKey_ && !upKey_) {
        t = b = kKeyStep;
    } else if (upKey_ && !downKey_) {
        t = b = -kKeyStep;
    } else if (upKey_ && downKey_) {
        t = modifiers_.Ctrl ? -kKeyStep : kKeyStep;
        b = -t;
    }
    SetViewPixels(l, t, width_ + r, height_ + b);
    return true;
}

void TPlotView::SetViewPixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    SetViewRect(PixelToX(left), PixelToY(top), PixelToX(right), PixelToY(bottom));
}
