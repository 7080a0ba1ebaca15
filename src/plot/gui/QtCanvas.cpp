#include "plot/gui/QtCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QTransform>

#include <utility>

#include <cstddef>
#include <vector>

QColor ToQColor(TColor color) {
    return QColor(color.Red, color.Green, color.Blue);
}

TColor FromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return TColor::Rgb(static_cast<uint8_t>(rgb.red()), static_cast<uint8_t>(rgb.green()),
                       static_cast<uint8_t>(rgb.blue()));
}

QtCanvas::QtCanvas(QPainter& painter) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 makes a cosmetic pen: one pixel wide whatever the painter's scaling.
    painter_.setPen(QPen(ToQColor(pen_), 0));
    painter_.setBrush(ToQColor(fill_));
}

QtCanvas::~QtCanvas() {
    FlushPixels();
}

void QtCanvas::FlushPixels() {
    if (pixels_.isEmpty())
        return;
    // The pen is only borrowed: pen_ keeps its value and is put back below.
    painter_.setPen(QPen(ToQColor(pixelColor_), 0));
    painter_.drawPoints(pixels_);
    painter_.setPen(QPen(ToQColor(pen_), 0));
    pixels_.clear();
}

void QtCanvas::SetPenColor(TColor color) {
    // No flush is needed, as gathered pixels carry their own colour in pixelColor_.
    pen_ = color;
    painter_.setPen(QPen(ToQColor(color), 0));
}

void QtCanvas::SetFillColor(TColor color) {
    fill_ = color;
    painter_.setBrush(ToQColor(color));
}

void QtCanvas::SetTextColor(TColor color) {
    text_ = color;
}

void QtCanvas::MoveTo(int32_t x, int32_t y) {
    position_ = QPoint(x, y);
}

void QtCanvas::LineTo(int32_t x, int32_t y) {
    FlushPixels();
    const QPoint end(x, y);
    painter_.drawLine(position_, end);
    position_ = end;
}

void QtCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
    if (color != pixelColor_)
        FlushPixels();
    pixelColor_ = color;
    pixels_ << QPoint(x, y);
}

void QtCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    FlushPixels();
    // The right and bottom edges are excluded: x1 = 2, x2 = 5 fills columns 2 to 4.
    if (x2 > x1 && y2 > y1)
        painter_.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(fill_));
}

void QtCanvas::FrameRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    FlushPixels();
    if (x2 <= x1 || y2 <= y1)
        return;
    // The frame takes the fill colour, not the pen's.
    const QColor color = ToQColor(fill_);
    const int w = x2 - x1;
    const int h = y2 - y1;
    painter_.fillRect(x1, y1, w, 1, color);
    painter_.fillRect(x1, y2 - 1, w, 1, color);
    painter_.fillRect(x1, y1, 1, h, color);
    painter_.fillRect(x2 - 1, y1, 1, h, color);
}

void QtCanvas::Polygon(const std::vector<TPixel>& corners) {
    FlushPixels();
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(corners.size()));
    for (const TPixel& corner : corners)
        polygon << QPoint(corner.X, corner.Y);
    // Closes the outline itself and fills it with the brush.
    painter_.drawPolygon(polygon);
}

void QtCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    FlushPixels();
    // The outline of a one-pixel pen adds a column and a row to the rectangle, so the ellipse
    // stays inside the box with its right and bottom edges excluded.
    if (x2 > x1 && y2 > y1)
        painter_.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void QtCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    FlushPixels();
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics metrics = painter_.fontMetrics();
    const QRect box(x, y, metrics.horizontalAdvance(shown), metrics.height());
    // Covers whatever lay behind the text with the fill colour.
    painter_.fillRect(box, ToQColor(fill_));
    painter_.setPen(ToQColor(text_));
    painter_.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    painter_.setPen(QPen(ToQColor(pen_), 0));
}

namespace {

// The marker's shape with its centre at (x, y) as Polygon and Ellipse draw it.
void DrawMarkerShape(QPainter& painter, TMarkerShape shape, int x, int y, int half) {
    if (shape == TMarkerShape::Triangle) {
        const QPoint corners[3] = {QPoint(x - half, y + half), QPoint(x + half, y + half),
                                   QPoint(x, y - half)};
        painter.drawPolygon(corners, 3);
    } else if (half > 0) {
        painter.drawEllipse(QRect(x - half, y - half, 2 * half - 1, 2 * half - 1));
    }
}

} // namespace

bool QtCanvas::CopiesMarkers() const {
    // An aliased shape at whole pixels covers the same pixels wherever it lies, and its
    // opaque pixels copied over the device are the pixels it paints. That holds for the raster
    // engine drawing in device pixels, opaque, without anti-aliasing.
    const QPaintEngine* engine = painter_.paintEngine();
    return engine != nullptr && engine->type() == QPaintEngine::Raster &&
           painter_.deviceTransform().type() == QTransform::TxNone &&
           painter_.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter_.opacity() == 1.0 && !painter_.testRenderHint(QPainter::Antialiasing);
}

const QtCanvas::MarkerImage& QtCanvas::ImageOf(TMarkerShape shape, int32_t half, TColor color) {
    for (const MarkerImage& image : markerImages_) {
        if (image.Shape == shape && image.Half == half && image.Color == color)
            return image;
    }
    // A pixel of margin beyond the outline on every side.
    const int32_t origin = half + 2;
    QImage image(2 * origin + 1, 2 * origin + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ToQColor(color), 0));
    painter.setBrush(ToQColor(color));
    DrawMarkerShape(painter, shape, origin, origin, half);
    painter.end();
    markerImages_.push_back({shape, half, color, origin, std::move(image)});
    return markerImages_.back();
}

void QtCanvas::Markers(const std::vector<TMarker>& markers, int32_t half) {
    if (markers.empty())
        return;
    FlushPixels();
    const bool copies = CopiesMarkers();
    const int edge = 2 * half;
    QColor color;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const TMarker& marker = markers[i];
        if (i == 0 || marker.Color != pen_ || marker.Color != fill_) {
            SetPenColor(marker.Color);
            SetFillColor(marker.Color);
            color = ToQColor(marker.Color);
        }
        const int x = marker.Center.X;
        const int y = marker.Center.Y;
        switch (marker.Shape) {
        case TMarkerShape::Square:
            // As FillRect.
            if (edge > 0)
                painter_.fillRect(QRect(x - half, y - half, edge, edge), color);
            break;
        case TMarkerShape::Triangle:
        case TMarkerShape::Circle:
            // As Polygon and Ellipse.
            if (copies) {
                const MarkerImage& image = ImageOf(marker.Shape, half, marker.Color);
                painter_.drawImage(QPoint(x - image.Origin, y - image.Origin), image.Image);
            } else {
                DrawMarkerShape(painter_, marker.Shape, x, y, half);
            }
            break;
        case TMarkerShape::Stem:
            // As MoveTo and LineTo.
            position_ = QPoint(x, y);
            painter_.drawLine(QPoint(x, 0), position_);
            break;
        }
    }
}

void QtCanvas::Polyline(const std::vector<TPixel>& points) {
    if (points.empty())
        return;
    FlushPixels();
    // Separate segments in one call rather than QPainter::drawPolyline: the raster engine joins
    // the segments of a polyline without their own end pixels and then leaves out a pixel at
    // some sharp turns that drawLine sets, while drawLines sets each segment's pixels as
    // drawLine does.
    if (points.size() > 1) {
        std::vector<QLine> segments;
        segments.reserve(points.size() - 1);
        for (std::size_t i = 1; i < points.size(); ++i)
            segments.emplace_back(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y);
        painter_.drawLines(segments.data(), static_cast<int>(segments.size()));
    }
    position_ = QPoint(points.back().X, points.back().Y);
}
