// The canvas on a QPainter: a polyline drawn in one call sets exactly the pixels of the same
// line drawn segment by segment, and leaves the pen where the segments would.
#include "plot/gui/QtCanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Width = 160;
constexpr int Height = 120;

QImage Painted(const std::function<void(ICanvas&)>& paint) {
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        QtCanvas canvas(painter);
        canvas.SetPenColor(TColor::Rgb(0, 90, 200));
        paint(canvas);
    }
    painter.end();
    return image;
}

// A line of `count` points: steps of every slope (steep, shallow, diagonal, straight up and
// down, back over itself), some of them far outside the image, as a zoomed plot has them.
std::vector<TPixel> RandomLine(std::mt19937& random, int count) {
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> step(-12, 12);
    std::uniform_int_distribution<int> x(-20, Width + 20);
    std::uniform_int_distribution<int> y(-20, Height + 20);
    std::vector<TPixel> points{{x(random), y(random)}};
    while (static_cast<int>(points.size()) < count) {
        TPixel next = points.back();
        switch (kind(random)) {
        case 0:
            next = {x(random), y(random)};
            break;
        case 1:
            next.Y += step(random); // straight up or down
            break;
        case 2:
            next.X += step(random);
            break;
        case 3:
            next = {next.X < 0 ? -1000000 : 1000000, y(random)};
            break;
        default:
            next = {next.X + step(random) / 4 + 1, next.Y + step(random)};
        }
        if (next != points.back())
            points.push_back(next);
    }
    return points;
}

TEST(QtCanvas, APolylineSetsThePixelsOfItsSegments) {
    std::mt19937 random(20270103);
    for (int line = 0; line < 40; ++line) {
        const std::vector<TPixel> points = RandomLine(random, 2 + line * 5);
        const QImage segments = Painted([&points](ICanvas& canvas) {
            canvas.MoveTo(points.front().X, points.front().Y);
            for (std::size_t i = 1; i < points.size(); ++i)
                canvas.LineTo(points[i].X, points[i].Y);
        });
        const QImage polyline = Painted([&points](ICanvas& canvas) { canvas.Polyline(points); });
        ASSERT_EQ(segments, polyline) << "line " << line << " of " << points.size() << " points";
    }
}

TEST(QtCanvas, APolylineLeavesThePenAtItsLastPoint) {
    const QImage expected = Painted([](ICanvas& canvas) {
        canvas.MoveTo(10, 10);
        canvas.LineTo(50, 30);
        canvas.LineTo(60, 90);
        canvas.LineTo(100, 20);
    });
    const QImage continued = Painted([](ICanvas& canvas) {
        canvas.Polyline({{10, 10}, {50, 30}, {60, 90}});
        canvas.LineTo(100, 20);
    });
    EXPECT_EQ(expected, continued);
    // A single point draws nothing but moves the pen; no point changes nothing.
    const QImage moved = Painted([](ICanvas& canvas) {
        canvas.Polyline({{10, 10}, {50, 30}});
        canvas.Polyline({});
        canvas.Polyline({{60, 90}});
        canvas.LineTo(100, 20);
    });
    const QImage twoLines = Painted([](ICanvas& canvas) {
        canvas.MoveTo(10, 10);
        canvas.LineTo(50, 30);
        canvas.MoveTo(60, 90);
        canvas.LineTo(100, 20);
    });
    EXPECT_EQ(moved, twoLines);
}

} // namespace
