#include "measurement/Diagrams.h"

#include "measurement/ExampleTrips.h"
#include "plot/gui/QtCanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The canvas as it drew the point markers before their batch: a call each through the default
// of ICanvas.
class PerMarkerCanvas : public QtCanvas {
public:
    using QtCanvas::QtCanvas;
    void Markers(const std::vector<TMarker>& markers, int32_t half) override {
        ICanvas::Markers(markers, half);
    }
};

// The points and curves of the diagram over the view from `from` to `to` (fractions of the
// fitted time range), painted into an image of the plot's size.
template <typename Canvas>
QImage Render(const TExampleTrip& trip, TDiagram diagram, double from, double to) {
    const TDiagramRanges ranges =
        FitDiagramRanges(trip.Record->Points, trip.Analysis->EffectivePower.get());
    TPlotView view;
    SetUpDiagramAxes(view.Axes, diagram);
    view.SetSize(700, 260);
    const double span = ranges.TimeHigh - ranges.TimeLow;
    const double left = ranges.TimeLow + from * span;
    const double right = ranges.TimeLow + to * span;
    if (diagram == TDiagram::GraphW)
        view.SetViewRect(left, ranges.LengthLow, right, ranges.LengthHigh);
    else
        view.SetViewRect(left, ranges.SpeedLow, right, ranges.SpeedHigh);
    QImage image(view.Width(), view.Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        Canvas canvas(painter);
        PaintPoints(view, canvas, diagram, trip.Record->Points, ranges.PowerScale);
        PaintCurves(view, canvas, diagram, trip.Analysis.get(), ranges.PowerScale);
    }
    painter.end();
    return image;
}

TEST(DiagramsPaint, TheBatchedMarkersPaintThePixelsOfTheMarkersOneByOne) {
    // Every trip of the example documents (the drive cycles sampled each second), both diagrams,
    // the whole trip (markers crowded on each other) and a zoomed section (markers over the edges).
    std::vector<TExampleTrip> trips = AnalyseExampleTrips("Beispiel.xml");
    for (TExampleTrip& trip : AnalyseExampleTrips("Fahrzyklen.xml"))
        trips.push_back(std::move(trip));
    ASSERT_GT(trips.size(), 4u);
    for (const TExampleTrip& trip : trips) {
        for (const TDiagram diagram : {TDiagram::GraphW, TDiagram::GraphV}) {
            for (const auto& [from, to] : {std::pair{0.0, 1.0}, std::pair{0.4, 0.47}}) {
                const QImage batched = Render<QtCanvas>(trip, diagram, from, to);
                const QImage oneByOne = Render<PerMarkerCanvas>(trip, diagram, from, to);
                EXPECT_EQ(batched, oneByOne)
                    << trip.Name << (diagram == TDiagram::GraphW ? " GraphW " : " GraphV ") << from
                    << " to " << to;
            }
        }
    }
}

} // namespace
