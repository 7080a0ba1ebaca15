#include "report/ReportDiagrams.h"

#include "plot/PlotPainter.h"
#include "plot/PlotView.h"
#include "plot/TickRule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

void PaintMeasurementDiagram(ICanvas& canvas, int32_t width, int32_t height, TDiagram diagram,
                             const std::vector<TMeasurePoint>& log,
                             const std::shared_ptr<const TAnalysis>& analysis) {
    TPlotView view;
    view.SetSize(width, height);
    SetUpDiagramAxes(view.Axes, diagram);
    PolynomD::IFunction* power = analysis ? analysis->EffectivePower.get() : nullptr;
    const TDiagramRanges ranges = FitDiagramRanges(log, power);
    if (diagram == TDiagram::GraphW) {
        view.SetViewRect(ranges.TimeLow, ranges.LengthLow, ranges.TimeHigh, ranges.LengthHigh);
    } else {
        view.Axes[2].Scale = ranges.PowerScale;
        view.SetViewRect(ranges.TimeLow, ranges.SpeedLow, ranges.TimeHigh, ranges.SpeedHigh);
    }
    PaintBackground(view, canvas, ColorWhite);
    for (const TAxis& axis : view.Axes)
        PaintAxis(view, axis, canvas, ColorWhite);
    PaintPoints(view, canvas, diagram, log, ranges.PowerScale);
    PaintCurves(view, canvas, diagram, analysis.get(), ranges.PowerScale);
    // The frame of the box.
    canvas.SetFillColor(ColorBlack);
    canvas.FrameRect(0, 0, width, height);
}

namespace {

// PaintAxis puts the labels of an axis at least this many pixels apart; the title of a vertical
// axis takes the row of this height along the top of the plot.
constexpr int32_t AxisLabelSpacing = 50;
constexpr int32_t AxisTitleRow = 18;

// The end `high` of the range from `low`, moved on as far as needed for `value` to stand `room`
// pixels before the end of the `pixels` that show the range.
double RoomBeforeEnd(double low, double high, double value, int32_t pixels, int32_t room) {
    if (pixels <= room || !(value > low))
        return high;
    return std::max(high, low + (value - low) * pixels / (pixels - room));
}

// The last label that PaintAxis writes within the range from `low` to `high` on `pixels`.
std::optional<double> LastAxisLabel(double low, double high, int32_t pixels) {
    const int32_t n = pixels / AxisLabelSpacing;
    if (n <= 0 || !(high > low))
        return std::nullopt;
    const TTickSteps ticks = TickSteps(low, high, n);
    std::optional<double> last;
    for (int32_t i = 0; ticks.Found && i < n; ++i) {
        const double value = static_cast<double>(i) * ticks.Step + ticks.First;
        if (value <= high)
            last = value;
    }
    return last;
}

// The view of a study diagram on a page: the window's fit (FitStudyRanges), widened at the right
// and at the top where a page, which nobody can pan, would cut or cover what stands there: the
// name of the last waypoint above the speed diagram and the last label of the horizontal axis
// must fit, the highest label of the vertical axis stays below its title, and the speed curves
// stay below the rows of waypoint names.
void FitStudyPage(TPlotView& view, TStudyDiagram diagram,
                  const std::vector<const TStudyTrace*>& traces,
                  const std::vector<TStudyWaypoint>& waypoints) {
    const TStudyDiagramRanges r = FitStudyRanges(traces, waypoints);
    const bool speed = diagram == TStudyDiagram::SpeedOverDistance;
    const double left = speed ? r.DistanceLow : r.TimeLow;
    double right = speed ? r.DistanceHigh : r.TimeHigh;
    const double bottom = speed ? r.SpeedLow : r.DistanceLow;
    double top = speed ? r.SpeedHigh : r.DistanceHigh;
    const int32_t width = view.Width();
    const int32_t height = view.Height();
    if (speed) {
        const TStudyWaypoint* last = nullptr;
        for (const TStudyWaypoint& waypoint : waypoints)
            if (last == nullptr || waypoint.Distance >= last->Distance)
                last = &waypoint;
        if (last != nullptr)
            right = RoomBeforeEnd(left, right, last->Distance, width,
                                  EstimatedTextWidth(last->Name) + 6);
        double fastest = bottom;
        for (const TStudyTrace* trace : traces)
            for (const TStudyTraceSample& sample : trace->Samples)
                if (!std::isnan(sample.Speed))
                    fastest = std::max(fastest, sample.Speed);
        top = RoomBeforeEnd(bottom, top, fastest, height,
                            WaypointLabelTop +
                                static_cast<int32_t>(WaypointLabelRows) * LegendLineHeight);
    }
    // A widened range may take in one label more: a few rounds settle it.
    for (int round = 0; round < 3; ++round) {
        if (const std::optional<double> label = LastAxisLabel(left, right, width))
            right = RoomBeforeEnd(left, right, *label, width,
                                  EstimatedTextWidth(AxisLabelText(*label)) + 3);
        if (const std::optional<double> label = LastAxisLabel(bottom, top, height))
            top = RoomBeforeEnd(bottom, top, *label, height, AxisTitleRow);
    }
    view.SetViewRect(left, bottom, right, top);
}

} // namespace

void PaintStudyReportDiagram(ICanvas& canvas, int32_t width, int32_t height, TStudyDiagram diagram,
                             const std::vector<const TStudyTrace*>& traces,
                             const std::vector<TStudyWaypoint>& waypoints) {
    TPlotView view;
    view.SetSize(width, height);
    SetUpStudyDiagramAxes(view.Axes, diagram);
    FitStudyPage(view, diagram, traces, waypoints);
    PaintBackground(view, canvas, ColorWhite);
    for (const TAxis& axis : view.Axes)
        PaintAxis(view, axis, canvas, ColorWhite);
    PaintStudyDiagram(view, canvas, diagram, traces, waypoints);
    canvas.SetFillColor(ColorBlack);
    canvas.FrameRect(0, 0, width, height);
}

const std::array<TColor, TCountRecord::ClassCount> CountClassColors = {
    TColor::Rgb(230, 159, 0),  // Motorrad
    TColor::Rgb(86, 180, 233), // PKW
    TColor::Rgb(0, 158, 115),  // Jeep
    TColor::Rgb(240, 228, 66), // Transporter
    TColor::Rgb(213, 94, 0),   // LKW
};

void PaintCountDiagram(ICanvas& canvas, int32_t width, int32_t height,
                       const TCountIntervals& intervals) {
    const double minutes = intervals.Length / 60.0;
    double first = 0;
    double last = minutes;
    int64_t most = 1;
    if (!intervals.Rows.empty()) {
        first = static_cast<double>(intervals.Rows.front().Start) / 60.0;
        last = static_cast<double>(intervals.Rows.back().Start) / 60.0 + minutes;
        for (const TIntervalRow& row : intervals.Rows)
            most = std::max(most, row.Total);
    }
    const double span = last - first;
    const double top = static_cast<double>(most);

    TPlotView view;
    view.SetSize(width, height);
    view.Axes[0].Title = "t/min";
    view.Axes[1].Title = "Fahrzeuge";
    view.Axes[1].Position = first - 0.04 * span;
    // Room beneath the bars for the time labels, above them for the legend.
    view.SetViewRect(first - 0.08 * span, -0.12 * top, last + 0.1 * span, 1.22 * top);
    PaintBackground(view, canvas, ColorWhite);

    for (const TIntervalRow& row : intervals.Rows) {
        const double start = static_cast<double>(row.Start) / 60.0;
        const std::optional<int32_t> x1 = view.TryXToPixel(start + 0.08 * minutes);
        const std::optional<int32_t> x2 = view.TryXToPixel(start + 0.92 * minutes);
        if (!x1 || !x2)
            continue;
        int64_t below = 0;
        for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
            const int64_t vehicles = row.Counts[2 * k] + row.Counts[2 * k + 1];
            if (vehicles == 0)
                continue;
            const std::optional<int32_t> y1 =
                view.TryYToPixel(static_cast<double>(below + vehicles));
            const std::optional<int32_t> y2 = view.TryYToPixel(static_cast<double>(below));
            below += vehicles;
            if (!y1 || !y2)
                continue;
            canvas.SetFillColor(CountClassColors[k]);
            canvas.FillRect(*x1, *y1, std::max(*x2, *x1 + 1), *y2);
            canvas.SetFillColor(ColorBlack);
            canvas.FrameRect(*x1, *y1, std::max(*x2, *x1 + 1), *y2 + 1);
        }
    }
    for (const TAxis& axis : view.Axes)
        PaintAxis(view, axis, canvas, ColorWhite);
    // A horizontal axis has no title of its own: the unit of time stands above its end, right of
    // the last bar.
    const std::optional<int32_t> axisRow = view.TryYToPixel(0);
    const std::optional<int32_t> barsEnd = view.TryXToPixel(last);
    if (axisRow && barsEnd) {
        canvas.SetFillColor(ColorWhite);
        canvas.SetTextColor(ColorBlack);
        canvas.TextOut(*barsEnd + 4, *axisRow - 18, view.Axes[0].Title);
    }

    // The legend: a square in the class's colour before its word.
    int32_t x = width / 6;
    canvas.SetTextColor(ColorBlack);
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        canvas.SetFillColor(CountClassColors[k]);
        canvas.FillRect(x, 6, x + 10, 16);
        canvas.SetFillColor(ColorWhite);
        const std::string word = TCountRecord::ClassWords[k];
        canvas.TextOut(x + 14, 3, word);
        x += 14 + EstimatedTextWidth(word) + 12;
    }
    canvas.SetFillColor(ColorBlack);
    canvas.FrameRect(0, 0, width, height);
}
