// The curves of the study diagrams on a QPainter: painted a column at a time they set exactly
// the pixels of a segment from each sample to the next, for sorted and unsorted traces, with
// gaps, values that cannot be placed and views that leave most of a trace outside.
#include "plot/gui/QtCanvas.h"
#include "study/StudyDiagrams.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Width = 900;
constexpr int Height = 400;

// Passes the pen and the lines on and drops the texts and rectangles of the legend and the
// waypoint names, so that only the curves and the waypoint lines are compared.
class LinesOnly : public ICanvas {
public:
    explicit LinesOnly(ICanvas& canvas) : canvas_(canvas) {}
    void SetPenColor(TColor color) override { canvas_.SetPenColor(color); }
    void SetFillColor(TColor color) override { canvas_.SetFillColor(color); }
    void SetTextColor(TColor color) override { canvas_.SetTextColor(color); }
    TColor PenColor() const override { return canvas_.PenColor(); }
    TColor FillColor() const override { return canvas_.FillColor(); }
    void MoveTo(int32_t x, int32_t y) override { canvas_.MoveTo(x, y); }
    void LineTo(int32_t x, int32_t y) override { canvas_.LineTo(x, y); }
    void SetPixel(int32_t x, int32_t y, TColor color) override { canvas_.SetPixel(x, y, color); }
    void FillRect(int32_t, int32_t, int32_t, int32_t) override {}
    void FrameRect(int32_t, int32_t, int32_t, int32_t) override {}
    void Polygon(const std::vector<TPixel>& corners) override { canvas_.Polygon(corners); }
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        canvas_.Ellipse(x1, y1, x2, y2);
    }
    void TextOut(int32_t, int32_t, const std::string&) override {}
    void Polyline(const std::vector<TPixel>& points) override { canvas_.Polyline(points); }

private:
    ICanvas& canvas_;
};

// The curves as a segment per pair of samples: each sample placed, MoveTo after a sample that
// cannot be placed, LineTo to each other one that is not on the last pixel.
void PaintSegments(const TPlotView& view, ICanvas& canvas, TStudyDiagram diagram,
                   const std::vector<const TStudyTrace*>& traces) {
    for (const TStudyTrace* trace : traces) {
        canvas.SetPenColor(StudyRunColor(trace->Run));
        std::optional<TPixel> last;
        for (const TStudyTraceSample& sample : trace->Samples) {
            const bool speed = diagram == TStudyDiagram::SpeedOverDistance;
            const double x = speed ? sample.Distance : sample.Time;
            const double y = speed ? sample.Speed : sample.Distance;
            std::optional<int32_t> column;
            std::optional<int32_t> row;
            if (!std::isnan(x) && !std::isnan(y)) {
                column = view.TryXToPixel(x);
                row = view.TryYToPixel(y);
            }
            if (!column || !row) {
                last.reset();
                continue;
            }
            const TPixel here{*column, *row};
            if (!last)
                canvas.MoveTo(here.X, here.Y);
            else if (here != *last)
                canvas.LineTo(here.X, here.Y);
            last = here;
        }
    }
}

template <typename Paint> QImage Painted(Paint paint) {
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        QtCanvas qt(painter);
        LinesOnly canvas(qt);
        paint(canvas);
    }
    painter.end();
    return image;
}

// A two-hour run sampled every TraceStep: speed waves with stops, the distance its integral.
TStudyTrace Trip(std::size_t run, double phase) {
    TStudyTrace trace{run, "Fahrt " + std::to_string(run), {}};
    double distance = 0;
    for (int k = 0; k <= 14400; ++k) {
        const double t = k * TraceStep;
        double kmh = 45 + 35 * std::sin(t / 97 + phase) + 8 * std::sin(t / 7.3);
        if (std::fmod(t + phase * 300, 900) < 60)
            kmh = 0; // a stop at a light
        kmh = std::max(kmh, 0.0);
        trace.Samples.push_back({t, distance, kmh});
        distance += kmh / 3.6 * TraceStep;
    }
    SetSortedStretches(trace);
    return trace;
}

std::vector<TStudyTrace> Traces() {
    std::vector<TStudyTrace> traces{Trip(0, 0), Trip(1, 1.3), Trip(2, 2.1), Trip(3, 0.4),
                                    Trip(4, 3.3)};
    // Gaps in the speed and in the distance: the pen lifts inside sorted runs of columns.
    for (int k = 3000; k < 3040; ++k)
        traces[1].Samples[k].Speed = NAN;
    traces[1].Samples[5001].Speed = std::numeric_limits<double>::infinity();
    traces[1].Samples[7000].Speed = NAN;
    SetSortedStretches(traces[1]);
    for (int k = 2000; k < 2100; k += 7)
        traces[2].Samples[k].Distance = NAN;
    SetSortedStretches(traces[2]);
    // A distance that goes back now and then, which is painted sample by sample.
    for (std::size_t k = 0; k < traces[3].Samples.size(); k += 50)
        traces[3].Samples[k].Distance -= 40;
    SetSortedStretches(traces[3]);
    // Times out of order.
    std::swap(traces[4].Samples[100], traces[4].Samples[9000]);
    SetSortedStretches(traces[4]);
    return traces;
}

TEST(StudyDiagramsPixels, ColumnsSetThePixelsOfSegmentsPerSample) {
    const std::vector<TStudyTrace> traces = Traces();
    // Sorted along one stretch, gaps and falls split the stretches, times out of order too.
    const std::vector<TSampleStretch> whole{{0, 14401}};
    EXPECT_EQ(traces[0].TimeSorted, whole);
    EXPECT_EQ(traces[0].DistanceSorted, whole);
    EXPECT_EQ(traces[1].DistanceSorted, whole);
    EXPECT_EQ(traces[2].DistanceSorted.size(), 16u);
    EXPECT_GT(traces[3].DistanceSorted.size(), 200u);
    EXPECT_EQ(traces[4].TimeSorted,
              (std::vector<TSampleStretch>{{0, 101}, {101, 9000}, {9000, 14401}}));
    std::vector<const TStudyTrace*> shown;
    for (const TStudyTrace& trace : traces)
        shown.push_back(&trace);
    const std::vector<TStudyWaypoint> waypoints{{"A", 0}, {"B", 40000}, {"C", 90000}};
    const TStudyDiagramRanges r = FitStudyRanges(shown, waypoints);
    struct Case {
        TStudyDiagram Diagram;
        double Left, Top, Right, Bottom;
    };
    const double midTime = (r.TimeLow + r.TimeHigh) / 2;
    const double midDistance = (r.DistanceLow + r.DistanceHigh) / 2;
    for (const Case& c : {
             // Fitted to the traces (the speed's range without the infinite sample).
             Case{TStudyDiagram::SpeedOverDistance, r.DistanceLow, 105, r.DistanceHigh, -5},
             Case{TStudyDiagram::TimeSpace, r.TimeLow, r.DistanceHigh, r.TimeHigh, r.DistanceLow},
             // Zoomed in: most of each trace outside, some rows too.
             Case{TStudyDiagram::SpeedOverDistance, midDistance - 2000, 60, midDistance + 2000, 20},
             Case{TStudyDiagram::TimeSpace, midTime - 300, midDistance + 3000, midTime + 300,
                  midDistance - 3000},
             // So far in that the pixels of nearly every sample are clamped.
             Case{TStudyDiagram::TimeSpace, midTime, midDistance + 0.01, midTime + 0.001,
                  midDistance},
             // Zoomed out: many samples in each column.
             Case{TStudyDiagram::TimeSpace, -1e6, 1e7, 1e6, -1e7},
         }) {
        TPlotView view;
        view.SetSize(Width, Height);
        view.SetViewRect(c.Left, c.Top, c.Right, c.Bottom);
        const QImage columns = Painted(
            [&](ICanvas& canvas) { PaintStudyDiagram(view, canvas, c.Diagram, shown, waypoints); });
        const QImage segments = Painted([&](ICanvas& canvas) {
            PaintStudyDiagram(view, canvas, c.Diagram, {}, waypoints);
            PaintSegments(view, canvas, c.Diagram, shown);
        });
        int differing = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                differing += columns.pixel(x, y) != segments.pixel(x, y);
        EXPECT_EQ(differing, 0) << "view " << c.Left << " " << c.Top << " " << c.Right << " "
                                << c.Bottom;
        // The curves show at all.
        EXPECT_NE(segments, Painted([&](ICanvas& canvas) {
                      PaintStudyDiagram(view, canvas, c.Diagram, {}, waypoints);
                  }))
            << "view " << c.Left;
    }
}

} // namespace
