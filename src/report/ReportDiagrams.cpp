#include "report/ReportDiagrams.h"

#include "plot/PlotPainter.h"
#include "plot/PlotView.h"

#include <algorithm>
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

void PaintStudyReportDiagram(ICanvas& canvas, int32_t width, int32_t height, TStudyDiagram diagram,
                             const std::vector<const TStudyTrace*>& traces,
                             const std::vector<TStudyWaypoint>& waypoints) {
    TPlotView view;
    view.SetSize(width, height);
    SetUpStudyDiagramAxes(view.Axes, diagram);
    const TStudyDiagramRanges ranges = FitStudyRanges(traces, waypoints);
    if (diagram == TStudyDiagram::SpeedOverDistance)
        view.SetViewRect(ranges.DistanceLow, ranges.SpeedLow, ranges.DistanceHigh,
                         ranges.SpeedHigh);
    else
        view.SetViewRect(ranges.TimeLow, ranges.DistanceLow, ranges.TimeHigh, ranges.DistanceHigh);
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
