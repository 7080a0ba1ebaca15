#pragma once

// Painting a plot onto a canvas: the background, the axes with their ticks and labels, and the
// focus frame. The widget paints in this order and calls its paint handlers after the axes.

#include "plot/Canvas.h"
#include "plot/PlotView.h"

#include <cstddef>
#include <string>

// Fills the whole plot with the background colour.
void PaintBackground(const TPlotView& view, ICanvas& canvas, TColor background);

// Draws one axis: its line, a tick mark and a value label per step of the tick rule, and the
// title of a vertical axis. A vertical axis keeps to the columns 0 .. width - 1 and puts its
// labels to its left when fewer than 20 pixels are left to the right edge; a horizontal one
// keeps its labels 18 pixels above the bottom edge. An axis whose position cannot be converted
// to a pixel is left out, and so is a label whose value cannot. Raises FloatError for a Scale
// of 0 (division by zero) or below 0 (overflow).
void PaintAxis(const TPlotView& view, const TAxis& axis, ICanvas& canvas, TColor background);

// The blue one-pixel frame around the plot that shows the keyboard focus.
void PaintFocusFrame(const TPlotView& view, ICanvas& canvas);

// Pen and fill colour of the canvas := the colour of axis `index`, so that a paint handler
// draws in that axis's colour. Raises std::out_of_range for an index beyond the axes.
void UseAxisColor(const TPlotView& view, ICanvas& canvas, std::size_t index);

// Estimated width of a text in pixels: 10 per character (not per byte of UTF-8).
int32_t EstimatedTextWidth(const std::string& text);

// The part of a title that is shown: at most 255 bytes, cut before a split character.
std::string ShownTitle(const std::string& title);
