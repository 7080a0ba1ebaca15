#pragma once

// The canvas of the plot control on a QPainter: aliased one-pixel lines, opaque text in the
// widget's font.

#include "plot/Canvas.h"

#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPolygon>

class QPainter;

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

class QtCanvas : public ICanvas {
public:
    // Paints with `painter`, which stays owned by the caller and must outlive the canvas.
    explicit QtCanvas(QPainter& painter);
    // Paints the pixels still gathered.
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    void SetPenColor(TColor color) override;
    void SetFillColor(TColor color) override;
    void SetTextColor(TColor color) override;
    TColor PenColor() const override { return pen_; }
    TColor FillColor() const override { return fill_; }

    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void SetPixel(int32_t x, int32_t y, TColor color) override;
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void FrameRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Polygon(const std::vector<TPixel>& corners) override;
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void TextOut(int32_t x, int32_t y, const std::string& text) override;
    // The same pixels as ICanvas::Markers, the colours set only where they change. On a raster
    // device without a transform, triangles and circles are copied from an image of the
    // marker drawn once with the same calls (a copy costs a fraction of rasterizing the
    // shape); elsewhere (pictures, printers, scaled painters) each shape is drawn.
    void Markers(const std::vector<TMarker>& markers, int32_t half) override;
    // All segments in one QPainter::drawLines, which sets the pixels of a drawLine per segment.
    void Polyline(const std::vector<TPixel>& points) override;

private:
    // Single pixels (a dashed curve sets thousands) are gathered while their colour stays and
    // painted in one call before anything else is drawn.
    void FlushPixels();

    // A triangle or circle in a colour, drawn once into an image: the marker's pixels in its
    // colour, the rest transparent; the centre at (Origin, Origin).
    struct MarkerImage {
        TMarkerShape Shape;
        int32_t Half;
        TColor Color;
        int32_t Origin;
        QImage Image;
    };
    const MarkerImage& ImageOf(TMarkerShape shape, int32_t half, TColor color);
    // Whether copying a marker's image paints exactly the pixels of drawing it.
    bool CopiesMarkers() const;

    QPainter& painter_;
    std::vector<MarkerImage> markerImages_;
    QPolygon pixels_;
    TColor pixelColor_ = ColorBlack;
    TColor pen_ = ColorBlack;
    TColor fill_ = ColorWhite;
    TColor text_ = ColorBlack;
    QPoint position_;
};
