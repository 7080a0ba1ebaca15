#include "study/StudyDiagrams.h"

#include "measurement/Analysis.h"
#include "plot/PlotPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr double KmhPerMs = 3.6;

constexpr std::array<TColor, 8> RunColors = {TColor::Rgb(0, 90, 200),   TColor::Rgb(220, 50, 32),
                                             TColor::Rgb(0, 150, 60),   TColor::Rgb(230, 140, 0),
                                             TColor::Rgb(140, 60, 170), TColor::Rgb(0, 160, 170),
                                             TColor::Rgb(120, 80, 40),  TColor::Rgb(200, 0, 120)};

// The reading at t of both curves, through the walk's cursors.
TStudyTraceSample SampleAt(const TAnalysis& analysis, double t, double start,
                           uint32_t& distanceCursor, uint32_t& speedCursor) {
    return {t - start, CurveAt(analysis.DistanceCurve.get(), t, distanceCursor),
            CurveAt(analysis.SpeedCurve.get(), t, speedCursor) * KmhPerMs};
}

void Widen(double& low, double& high, double value) {
    if (std::isnan(value))
        return;
    low = std::min(low, value);
    high = std::max(high, value);
}

void GrowByFivePercent(double& low, double& high) {
    const double width = high - low;
    low -= width * 0.05;
    high += width * 0.05;
}

// The point of a sample on the plot: across and up as the diagram shows them.
std::optional<TPixel> PixelOf(const TPlotView& view, TStudyDiagram diagram,
                              const TStudyTraceSample& sample) {
    const double x = diagram == TStudyDiagram::SpeedOverDistance ? sample.Distance : sample.Time;
    const double y = diagram == TStudyDiagram::SpeedOverDistance ? sample.Speed : sample.Distance;
    if (std::isnan(x) || std::isnan(y))
        return std::nullopt;
    const std::optional<int32_t> column = view.TryXToPixel(x);
    const std::optional<int32_t> row = view.TryYToPixel(y);
    if (!column || !row)
        return std::nullopt;
    return TPixel{*column, *row};
}

void PaintWaypoints(const TPlotView& view, ICanvas& canvas, TStudyDiagram diagram,
                    const std::vector<TStudyWaypoint>& waypoints) {
    canvas.SetPenColor(WaypointLineColor);
    canvas.SetFillColor(ColorWhite);
    canvas.SetTextColor(WaypointLineColor);
    // The right end of the last name in each row of names above the speed diagram.
    std::vector<int32_t> rowEnds(WaypointLabelRows, std::numeric_limits<int32_t>::min());
    for (const TStudyWaypoint& waypoint : waypoints) {
        if (diagram == TStudyDiagram::SpeedOverDistance) {
            const std::optional<int32_t> x = view.TryXToPixel(waypoint.Distance);
            if (!x)
                continue;
            canvas.MoveTo(*x, 0);
            canvas.LineTo(*x, view.Height());
            // The name goes into the first row where it clears the name before it; when none
            // is free, into the last.
            const int32_t left = *x + 3;
            std::size_t row = 0;
            while (row + 1 < rowEnds.size() && rowEnds[row] > left - 4)
                ++row;
            canvas.TextOut(left, WaypointLabelTop + static_cast<int32_t>(row) * LegendLineHeight,
                           waypoint.Name);
            rowEnds[row] = left + EstimatedTextWidth(waypoint.Name);
        } else {
            const std::optional<int32_t> y = view.TryYToPixel(waypoint.Distance);
            if (!y)
                continue;
            canvas.MoveTo(0, *y);
            canvas.LineTo(view.Width(), *y);
            // Above its line, or below it where the line runs along the top edge.
            const int32_t top = *y - LegendLineHeight;
            canvas.TextOut(WaypointLabelLeft, top >= 0 ? top : *y + 2, waypoint.Name);
        }
    }
}

void PaintTrace(const TPlotView& view, ICanvas& canvas, TStudyDiagram diagram,
                const TStudyTrace& trace) {
    canvas.SetPenColor(StudyRunColor(trace.Run));
    std::optional<TPixel> last;
    for (const TStudyTraceSample& sample : trace.Samples) {
        const std::optional<TPixel> here = PixelOf(view, diagram, sample);
        if (!here) {
            last.reset();
            continue;
        }
        if (!last)
            canvas.MoveTo(here->X, here->Y);
        else if (*here != *last)
            canvas.LineTo(here->X, here->Y);
        last = here;
    }
}

void PaintLegend(const TPlotView& view, ICanvas& canvas, TStudyDiagram diagram,
                 const std::vector<const TStudyTrace*>& traces) {
    if (traces.empty())
        return;
    int32_t textWidth = 0;
    for (const TStudyTrace* trace : traces)
        textWidth = std::max(textWidth, EstimatedTextWidth(trace->Title));
    const int32_t width = LegendSquare + 4 + textWidth;
    const int32_t height = static_cast<int32_t>(traces.size()) * LegendLineHeight;
    const int32_t left = LegendLeft(view, diagram, width);
    int32_t top = LegendTop(view, traces.size());
    // A white box under the entries keeps them readable over the curves.
    canvas.SetFillColor(ColorWhite);
    canvas.FillRect(left - 4, top - 2, left + width + 4, top + height + 2);
    canvas.SetFillColor(WaypointLineColor);
    canvas.FrameRect(left - 4, top - 2, left + width + 4, top + height + 2);
    for (const TStudyTrace* trace : traces) {
        const TColor color = StudyRunColor(trace->Run);
        canvas.SetPenColor(color);
        canvas.SetFillColor(color);
        canvas.FillRect(left, top + 3, left + LegendSquare, top + 3 + LegendSquare);
        canvas.SetFillColor(ColorWhite);
        canvas.SetTextColor(ColorBlack);
        canvas.TextOut(left + LegendSquare + 4, top, trace->Title);
        top += LegendLineHeight;
    }
}

} // namespace

std::vector<TStudyTrace> StudyTraces(const TStudyAnalyses& analyses) {
    std::vector<TStudyTrace> traces;
    for (std::size_t r = 0; r < analyses.Runs.size(); ++r) {
        const TAnalysedRun& run = analyses.Runs[r];
        if (!run.Fault.empty() || !run.Analysis || run.Analysis->Failed() || run.Passes.size() < 2)
            continue;
        const TAnalysis& analysis = *run.Analysis;
        TStudyTrace trace;
        trace.Run = r;
        trace.Title = run.Run->Title;
        const double start = run.Passes.front().Time;
        const double end = run.Passes.back().Time;
        uint32_t distanceCursor = 0;
        uint32_t speedCursor = 0;
        for (int64_t k = 0;; ++k) {
            const double t = start + static_cast<double>(k) * TraceStep;
            if (t >= end)
                break;
            trace.Samples.push_back(SampleAt(analysis, t, start, distanceCursor, speedCursor));
        }
        trace.Samples.push_back(SampleAt(analysis, end, start, distanceCursor, speedCursor));
        traces.push_back(std::move(trace));
    }
    return traces;
}

std::vector<TStudyWaypoint> StudyWaypoints(const TStudyAnalyses& analyses) {
    std::vector<TStudyWaypoint> waypoints;
    for (const TRoutePoint& point : analyses.RoutePoints)
        if (!point.Name.empty())
            waypoints.push_back({point.Name, static_cast<double>(point.Distance)});
    return waypoints;
}

TStudyDiagramRanges FitStudyRanges(const std::vector<const TStudyTrace*>& traces,
                                   const std::vector<TStudyWaypoint>& waypoints) {
    TStudyDiagramRanges r;
    for (const TStudyTrace* trace : traces)
        for (const TStudyTraceSample& sample : trace->Samples) {
            Widen(r.TimeLow, r.TimeHigh, sample.Time);
            Widen(r.DistanceLow, r.DistanceHigh, sample.Distance);
            Widen(r.SpeedLow, r.SpeedHigh, sample.Speed);
        }
    for (const TStudyWaypoint& waypoint : waypoints)
        Widen(r.DistanceLow, r.DistanceHigh, waypoint.Distance);
    GrowByFivePercent(r.TimeLow, r.TimeHigh);
    GrowByFivePercent(r.DistanceLow, r.DistanceHigh);
    GrowByFivePercent(r.SpeedLow, r.SpeedHigh);
    return r;
}

void SetUpStudyDiagramAxes(std::vector<TAxis>& axes, TStudyDiagram diagram) {
    const bool speed = diagram == TStudyDiagram::SpeedOverDistance;
    axes[0].Title = speed ? "l/m" : "t/s";
    axes[1].Title = speed ? "v/(km/h)" : "l/m";
    // The vertical axis stays at the left edge wherever the view is dragged.
    axes[1].Position = -1e9;
}

int32_t LegendLeft(const TPlotView& view, TStudyDiagram diagram, int32_t width) {
    return diagram == TStudyDiagram::SpeedOverDistance ? WaypointLabelLeft + LegendMargin
                                                       : view.Width() - LegendMargin - width;
}

int32_t LegendTop(const TPlotView& view, std::size_t entries) {
    return view.Height() - LegendBottomGap - static_cast<int32_t>(entries) * LegendLineHeight;
}

TColor StudyRunColor(std::size_t run) {
    return RunColors[run % RunColors.size()];
}

void PaintStudyDiagram(const TPlotView& view, ICanvas& canvas, TStudyDiagram diagram,
                       const std::vector<const TStudyTrace*>& traces,
                       const std::vector<TStudyWaypoint>& waypoints) {
    PaintWaypoints(view, canvas, diagram, waypoints);
    for (const TStudyTrace* trace : traces)
        PaintTrace(view, canvas, diagram, *trace);
    PaintLegend(view, canvas, diagram, traces);
}
