#include "plot/gui/QtCanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// The canvas as it drew markers before their batch: one call after the other through the
// default of ICanvas, each marker setting its colours and drawing its shape.
class PerMarkerCanvas : public QtCanvas {
public:
    using QtCanvas::QtCanvas;
    void Markers(const std::vector<TMarker>& markers, int32_t half) override {
        ICanvas::Markers(markers, half);
    }
};

// What `paint` draws on a white image of 120 x 80 pixels through a canvas of type Canvas.
template <typename Canvas>
QImage Render(const std::function<void(ICanvas&)>& paint, QImage::Format format, bool clipped) {
    QImage image(120, 80, format);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (clipped)
        painter.setClipRect(15, 10, 80, 50);
    {
        Canvas canvas(painter);
        paint(canvas);
    }
    painter.end();
    return image;
}

constexpr TColor kGreen = TColor::Rgb(0, 160, 0);
constexpr TColor kRed = TColor::Rgb(220, 0, 0);

TEST(QtCanvasMarkers, PaintThePixelsOfTheCallsOneByOne) {
    // Markers apart, overlapping in both orders, over the edges and off the image, of every
    // shape and both colours, and half edges down to none; then a pixel run, a line from the
    // pen position the markers leave and a rectangle in the fill colour they leave.
    std::mt19937 random(20270103);
    const auto coordinate = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    std::vector<TMarker> dense;
    for (int i = 0; i < 400; ++i) {
        dense.push_back({static_cast<TMarkerShape>(coordinate(0, 3)),
                         {coordinate(-10, 130), coordinate(-10, 90)},
                         coordinate(0, 1) == 0 ? kGreen : kRed});
    }
    const std::vector<TMarker> apart = {
        {TMarkerShape::Square, {10, 10}, kGreen},  {TMarkerShape::Triangle, {30, 10}, kGreen},
        {TMarkerShape::Circle, {50, 10}, kRed},    {TMarkerShape::Stem, {70, 60}, kGreen},
        {TMarkerShape::Triangle, {0, 79}, kRed},   {TMarkerShape::Circle, {119, 0}, kGreen},
        {TMarkerShape::Square, {-3, 40}, kRed},    {TMarkerShape::Stem, {119, 200}, kRed},
        {TMarkerShape::Circle, {60, 40}, kRed},    {TMarkerShape::Triangle, {62, 41}, kGreen},
        {TMarkerShape::Square, {63, 43}, kRed},    {TMarkerShape::Circle, {200, 200}, kGreen},
        {TMarkerShape::Triangle, {-50, 30}, kRed}, {TMarkerShape::Stem, {-1, 50}, kGreen},
    };
    struct Case {
        const std::vector<TMarker>* Markers;
        int32_t Half;
    };
    const std::vector<TMarker> none;
    for (const Case& c : {Case{&apart, 4}, Case{&dense, 4}, Case{&dense, 1}, Case{&apart, 0},
                          Case{&dense, 7}, Case{&none, 4}}) {
        const auto paint = [&c](ICanvas& canvas) {
            canvas.SetPixel(5, 5, kRed);
            canvas.Markers(*c.Markers, c.Half);
            canvas.SetPixel(6, 6, kGreen);
            canvas.LineTo(100, 3);
            canvas.FillRect(90, 70, 95, 75);
            canvas.Polygon({{1, 1}, {8, 1}, {4, 8}});
        };
        // The formats of the widgets' backing stores, with and without a clip.
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            for (const bool clipped : {false, true}) {
                const QImage batched = Render<QtCanvas>(paint, format, clipped);
                const QImage oneByOne = Render<PerMarkerCanvas>(paint, format, clipped);
                EXPECT_EQ(batched, oneByOne) << c.Markers->size() << " markers, half " << c.Half
                                             << ", format " << format << ", clipped " << clipped;
            }
        }
    }
}

TEST(QtCanvasMarkers, AScaledPainterDrawsTheShapes) {
    // A painter that scales (a high-density screen) draws each shape, as the calls one by one.
    const std::vector<TMarker> markers = {{TMarkerShape::Triangle, {20, 20}, kGreen},
                                          {TMarkerShape::Circle, {24, 22}, kRed},
                                          {TMarkerShape::Square, {30, 30}, kGreen}};
    const auto render = [&markers](bool batched) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(2, 2);
        {
            std::unique_ptr<QtCanvas> canvas = batched ? std::make_unique<QtCanvas>(painter)
                                                       : std::make_unique<PerMarkerCanvas>(painter);
            canvas->Markers(markers, 4);
        }
        painter.end();
        return image;
    };
    EXPECT_EQ(render(true), render(false));
}

TEST(QtCanvasMarkers, LeaveTheColoursOfTheLastMarker) {
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    canvas.Markers({{TMarkerShape::Square, {2, 2}, kGreen}, {TMarkerShape::Circle, {5, 5}, kRed}},
                   2);
    EXPECT_EQ(canvas.PenColor(), kRed);
    EXPECT_EQ(canvas.FillColor(), kRed);
}

} // namespace
