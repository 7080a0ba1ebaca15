#pragma once

// The drawing surface of a plot as its painting code sees it: colours and a handful of drawing
// commands in pixel coordinates (column to the right, row down, (0, 0) the top left corner).
// The plot widget implements it with a painter; tests record the commands.

#include <cstdint>
#include <string>
#include <vector>

// A colour by its red, green and blue parts, 0 to 255 each.
struct TColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;

    static constexpr TColor Rgb(uint8_t red, uint8_t green, uint8_t blue) {
        return {red, green, blue};
    }
    friend constexpr bool operator==(TColor, TColor) = default;
};

// The fixed colours of the plots: black for axes and text unless set, white for the fill of a
// fresh canvas, blue for the power axis and the frame of a focused plot.
constexpr TColor ColorBlack = TColor::Rgb(0, 0, 0);
constexpr TColor ColorWhite = TColor::Rgb(255, 255, 255);
constexpr TColor ColorBlue = TColor::Rgb(0, 0, 255);

struct TPixel {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPixel&, const TPixel&) = default;
};

// A point marker of a plot, centred on a pixel, with half an edge that the batch gives.
enum class TMarkerShape : uint8_t {
    Square,   // FillRect over the edge
    Triangle, // Polygon pointing up: bottom left, bottom right, top middle
    Circle,   // Ellipse in the square box
    Stem,     // the column from row 0 down to the centre's row: MoveTo and LineTo
};

struct TMarker {
    TMarkerShape Shape = TMarkerShape::Square;
    TPixel Center;
    TColor Color; // the pen and fill colour it is drawn in
};

class ICanvas {
public:
    virtual ~ICanvas() = default;

    // Lines and frames are drawn in the pen colour, areas filled in the fill colour, texts in
    // the text colour.
    virtual void SetPenColor(TColor color) = 0;
    virtual void SetFillColor(TColor color) = 0;
    virtual void SetTextColor(TColor color) = 0;
    virtual TColor PenColor() const = 0;
    virtual TColor FillColor() const = 0;

    // The pen position; LineTo draws from it to (x, y) and leaves it there.
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
    virtual void SetPixel(int32_t x, int32_t y, TColor color) = 0;
    // The rectangle from (x1, y1) to (x2, y2), right and bottom edges excluded, filled.
    virtual void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    // A one-pixel frame along the edges of the same rectangle, in the fill colour.
    virtual void FrameRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    // A filled polygon and a filled ellipse in the box from (x1, y1) to (x2, y2), both outlined
    // with the pen.
    virtual void Polygon(const std::vector<TPixel>& corners) = 0;
    virtual void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    // UTF-8 text with its top left corner at (x, y), on an opaque background of the fill colour.
    virtual void TextOut(int32_t x, int32_t y, const std::string& text) = 0;

    // The markers in their order, each with half an edge `half`: pen and fill colour set to its
    // colour, then its shape drawn with the calls above. Pixel for pixel and colour for colour
    // the same as those calls, so a marker drawn over another hides it as before; a canvas
    // that paints many of them draws them without a call each.
    virtual void Markers(const std::vector<TMarker>& markers, int32_t half) {
        for (const TMarker& marker : markers) {
            SetPenColor(marker.Color);
            SetFillColor(marker.Color);
            const int32_t x = marker.Center.X;
            const int32_t y = marker.Center.Y;
            switch (marker.Shape) {
            case TMarkerShape::Square:
                FillRect(x - half, y - half, x + half, y + half);
                break;
            case TMarkerShape::Triangle:
                Polygon({{x - half, y + half}, {x + half, y + half}, {x, y - half}});
                break;
            case TMarkerShape::Circle:
                Ellipse(x - half, y - half, x + half, y + half);
                break;
            case TMarkerShape::Stem:
                MoveTo(x, 0);
                LineTo(x, y);
                break;
            }
        }
    }

    // The line through `points` in turn, leaving the pen at the last one: the same as MoveTo to
    // the first and LineTo to each of the rest, which is what it does unless a canvas draws the
    // whole line in one call.
    virtual void Polyline(const std::vector<TPixel>& points) {
        bool first = true;
        for (const TPixel& point : points) {
            if (first)
                MoveTo(point.X, point.Y);
            else
                LineTo(point.X, point.Y);
            first = false;
        }
    }
};
