#pragma once

// The state of a two-axis plot without any widget: the visible window onto the (x, y) plane,
// the pixel size, the axes, and what the mouse, the wheel and the arrow keys do to the window.
// Graph2D (plot/gui) shows it and forwards its events here.

#include "foundation/Keys.h"
#include "plot/Canvas.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TAxis {
    double Scale = 1;          // labels show value / Scale
    TColor Color = ColorBlack; // pen and text colour
    double Position = 0;       // x of a vertical axis, y of a horizontal one
    bool Vertical = false;
    std::string Title; // at most 255 bytes are shown
    void Init() { *this = TAxis(); }
};

struct TModifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

class TPlotView {
public:
    // The window (-5, 5) to (5, -5), a horizontal and a vertical axis with the defaults.
    TPlotView();

    double ViewLeft() const { return viewLeft_; }
    double ViewTop() const { return viewTop_; }
    double ViewRight() const { return viewRight_; }
    double ViewBottom() const { return viewBottom_; }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetSize(int32_t width, int32_t height) {
        width_ = width;
        height_ = height;
    }

    std::vector<TAxis> Axes;
    // Called after every change of the window (SetViewRect, and so dragging, wheel and keys).
    std::function<void()> OnViewChange;

    // Sets the window from two corners in any order, each span raised to 1e-9 or cut to 1e9.
    // Far from zero 1e-9 is lost in the sum, and a span raised to it can come out as 0; the
    // conversions then fail and painting leaves everything out.
    void SetViewRect(double x1, double y1, double x2, double y2);

    // Value to pixel column or row, the nearest whole pixel (halves to even) clamped to
    // +-1000000. Raises FloatError where the arithmetic traps, for a NaN value for one.
    int32_t XToPixel(double x) const;
    int32_t YToPixel(double y) const;
    // The same pixels, or none where XToPixel / YToPixel would raise; painting uses these and
    // leaves out what cannot be placed.
    std::optional<int32_t> TryXToPixel(double x) const;
    std::optional<int32_t> TryYToPixel(double y) const;
    // Pixel column or row to value; 0 for a plot without width or height.
    double PixelToX(int32_t px) const;
    double PixelToY(int32_t py) const;

    // Mouse: a press starts dragging (the widget gives the plot the keyboard focus), a move
    // while dragging drags the picture along with the pointer, the release ends it. MouseMove
    // and Wheel return true when the window changed and the plot is to be redrawn.
    void MouseDown(int32_t x, int32_t y);
    void MouseUp() { dragging_ = false; }
    bool MouseMove(int32_t x, int32_t y);
    bool Dragging() const { return dragging_; }
    // Zooms by delta / 1000 of the size about the pixel (x, y): in for a positive delta.
    bool Wheel(int32_t delta, int32_t x, int32_t y);

    // Keys: every key down switches the repeat timer on; each tick of the timer moves or scales
    // the window by 10 pixels per held arrow key. RepeatTick returns true when the window
    // changed; when no arrow key is held it switches the timer off instead.
    void KeyDown(TKey key, TModifiers modifiers);
    void KeyUp(TKey key, TModifiers modifiers);
    bool RepeatTick();
    bool RepeatTimerOn() const { return repeatTimerOn_; }

private:
    double viewLeft_ = -5;
    double viewTop_ = 5;
    double viewRight_ = 5;
    double viewBottom_ = -5;
    int32_t width_ = 0;
    int32_t height_ = 0;

    bool rightKey_ = false;
    bool leftKey_ = false;
    bool upKey_ = false;
    bool downKey_ = false;
    TModifiers modifiers_;
    bool repeatTimerOn_ = false;

    bool dragging_ = false;
    int32_t dragStartX_ = 0;
    int32_t dragStartY_ = 0;
    double dragStartLeft_ = 0;
    double dragStartTop_ = 0;

    // Sets the window to the pixel rectangle (left, top) to (right, bottom) of the present one.
    void SetViewPixels(int32_t left, int32_t top, int32_t right, int32_t bottom);
};
