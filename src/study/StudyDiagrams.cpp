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

// The points of a trace's line as Polyline gets them, one stretch between two lifts of the pen
// at a time. Of the pixels that follow each other in one column only the first, the highest,
// the lowest and the last are kept: the line runs up and down that column between them, so the
// segments between them cover the same rows as those between all of them, and the segments
// into and out of the column start and end at the same pixels.
class TTracePath {
public:
    explicit TTracePath(ICanvas& canvas) : canvas_(canvas) {}

    void Add(TPixel pixel) {
        if (!run_ || pixel.X != entry_.X) {
            EndRun();
            run_ = true;
            entry_ = top_ = bottom_ = exit_ = pixel;
            topFirst_ = true;
            return;
        }
        if (pixel.Y < top_.Y) {
            top_ = pixel;
            topFirst_ = false;
        } else if (pixel.Y > bottom_.Y) {
            bottom_ = pixel;
            topFirst_ = true;
        }
        exit_ = pixel;
    }

    // A run of samples in one column given by its first, highest, lowest and last pixel, the
    // highest reached before the lowest if `topFirst`.
    void AddColumn(TPixel entry, TPixel top, TPixel bottom, TPixel exit, bool topFirst) {
        EndRun();
        run_ = true;
        entry_ = entry;
        top_ = top;
        bottom_ = bottom;
        exit_ = exit;
        topFirst_ = topFirst;
    }

    // Lifts the pen: draws the stretch gathered so far.
    void Lift() {
        EndRun();
        if (points_.size() > 1)
            canvas_.Polyline(points_);
        points_.clear();
    }

private:
    void Push(TPixel pixel) {
        if (!points_.empty() && points_.back() == pixel)
            return;
        // A step on along a row or a column in the same direction lengthens the segment before
        // it: one straight segment sets the same pixels as the two.
        const std::size_t n = points_.size();
        if (n >= 2) {
            const TPixel a = points_[n - 2];
            const TPixel b = points_[n - 1];
            const bool alongRow =
                a.Y == b.Y && b.Y == pixel.Y && (b.X - a.X > 0) == (pixel.X - b.X > 0);
            const bool alongColumn =
                a.X == b.X && b.X == pixel.X && (b.Y - a.Y > 0) == (pixel.Y - b.Y > 0);
            if (alongRow || alongColumn) {
                points_.back() = pixel;
                return;
            }
        }
        points_.push_back(pixel);
    }
    void EndRun() {
        if (!run_)
            return;
        run_ = false;
        Push(entry_);
        Push(topFirst_ ? top_ : bottom_);
        Push(topFirst_ ? bottom_ : top_);
        Push(exit_);
    }

    ICanvas& canvas_;
    std::vector<TPixel> points_;
    bool run_ = false;
    TPixel entry_;
    TPixel top_;
    TPixel bottom_;
    TPixel exit_;
    bool topFirst_ = true;
};

// The samples of a trace as one diagram places them: across and up.
struct TTraceAxes {
    double TStudyTraceSample::*X;
    double TStudyTraceSample::*Y;
};

TTraceAxes AxesOf(TStudyDiagram diagram) {
    if (diagram == TStudyDiagram::SpeedOverDistance)
        return {&TStudyTraceSample::Distance, &TStudyTraceSample::Speed};
    return {&TStudyTraceSample::Time, &TStudyTraceSample::Distance};
}

// Each sample placed by itself, for any trace.
void AddSamples(const TPlotView& view, TStudyDiagram diagram,
                const std::vector<TStudyTraceSample>& samples, std::size_t from, std::size_t to,
                TTracePath& path) {
    for (std::size_t k = from; k < to; ++k) {
        const std::optional<TPixel> here = PixelOf(view, diagram, samples[k]);
        if (here)
            path.Add(*here);
        else
            path.Lift();
    }
}

// A stretch of a trace along which x never goes down: the pixel column never goes down (or, on
// a view turned round, never up) either, so the samples of one column are one run, whose end a
// search with a few placed probes finds; the rows of its first, last, lowest and highest value are
// those of its first, last, lowest and highest pixel. A run with a sample that cannot be placed is
// placed sample by sample.
void AddSortedSamples(const TPlotView& view, TStudyDiagram diagram,
                      const std::vector<TStudyTraceSample>& samples, TSampleStretch stretch,
                      const std::vector<TSampleStretch>& yStretches, std::size_t& length,
                      TTracePath& path) {
    auto ySorted = yStretches.begin();
    const auto ySortedEnd = yStretches.end();
    const TTraceAxes axes = AxesOf(diagram);
    const std::size_t n = stretch.End;
    // The width of a column in x, for guessing where a column ends (each guess is checked).
    const double columnWidth =
        (view.ViewRight() - view.ViewLeft()) / static_cast<double>(std::max(view.Width(), 1));
    const bool guessByX = std::isfinite(columnWidth) && columnWidth > 0;
    // The column of a sample found past a run by a probe, for the next run starting there.
    std::size_t pastAt = n;
    std::optional<int32_t> pastColumn;
    std::size_t i = stretch.Begin;
    while (i < n) {
        const std::optional<int32_t> column =
            pastAt == i ? pastColumn : view.TryXToPixel(samples[i].*axes.X);
        if (!column) {
            path.Lift();
            ++i;
            continue;
        }
        const auto inRun = [&](std::size_t k) {
            const std::optional<int32_t> c = view.TryXToPixel(samples[k].*axes.X);
            if (c == column)
                return true;
            pastAt = k;
            pastColumn = c;
            return false;
        };
        // The run is [i, last]; `past` is its first sample after it (n: none).
        std::size_t last = i;
        std::size_t past = n;
        // The first sample at or right of the column's right edge, found by its x alone, and
        // the last one left of it, are usually the ends of the run: two probes tell.
        std::size_t byX = n;
        if (guessByX) {
            const double edge = view.ViewLeft() + (*column + 0.5) * columnWidth;
            const auto begin = samples.begin() + static_cast<std::ptrdiff_t>(i + 1);
            const auto end = samples.begin() + static_cast<std::ptrdiff_t>(n);
            const auto leftOfEdge = [&axes, edge](const TStudyTraceSample& sample) {
                return sample.*axes.X < edge;
            };
            const auto near =
                begin + static_cast<std::ptrdiff_t>(std::min(n - i - 1, 4 * length + 64));
            auto found = std::partition_point(begin, near, leftOfEdge);
            if (found == near)
                found = std::partition_point(near, end, leftOfEdge);
            byX = static_cast<std::size_t>(found - samples.begin());
        }
        // Otherwise the next run is usually as long as the last, so the next probes go there.
        const std::size_t guess = i + length;
        if (guessByX && (byX - 1 == i || inRun(byX - 1)) && (byX == n || !inRun(byX))) {
            last = byX - 1;
            past = byX;
        } else if (guess >= n || !inRun(guess)) {
            past = std::min(guess, n);
            if (past - 1 > last) {
                if (inRun(past - 1))
                    last = past - 1;
                else
                    past = past - 1;
            }
        } else {
            last = guess;
            for (std::size_t step = 1;; step *= 2) {
                const std::size_t k = last + step;
                if (k >= n || !inRun(k)) {
                    past = std::min(k, n);
                    break;
                }
                last = k;
            }
        }
        while (past - last > 1) {
            const std::size_t middle = last + (past - last) / 2;
            if (inRun(middle))
                last = middle;
            else
                past = middle;
        }
        length = last - i + 1;

        std::size_t lowAt = i;
        std::size_t highAt = i;
        bool finite = true;
        // Where y never goes down either (the distance in the time-space diagram), the run's
        // first value is its lowest and its last its highest.
        while (ySorted != ySortedEnd && ySorted->End <= i)
            ++ySorted;
        const bool yRising = ySorted != ySortedEnd && ySorted->Begin <= i && last < ySorted->End;
        if (yRising)
            highAt = last;
        for (std::size_t k = yRising ? last + 1 : i; k <= last; ++k) {
            const double y = samples[k].*axes.Y;
            if (!std::isfinite(y)) {
                finite = false;
                break;
            }
            if (y < samples[lowAt].*axes.Y)
                lowAt = k;
            else if (y > samples[highAt].*axes.Y)
                highAt = k;
        }
        // Each of the (up to) four samples placed once.
        const std::optional<int32_t> entry = view.TryYToPixel(samples[i].*axes.Y);
        const std::optional<int32_t> exit =
            last == i ? entry : view.TryYToPixel(samples[last].*axes.Y);
        const auto rowAt = [&](std::size_t k) {
            return k == i ? entry : k == last ? exit : view.TryYToPixel(samples[k].*axes.Y);
        };
        const std::optional<int32_t> low = rowAt(lowAt);
        const std::optional<int32_t> high = rowAt(highAt);
        if (!finite || !entry || !low || !high || !exit) {
            AddSamples(view, diagram, samples, i, last + 1, path);
        } else {
            // The rows of the low and the high value, top and bottom in either order, as the
            // view's y axis runs.
            const TPixel lowPixel{*column, *low};
            const TPixel highPixel{*column, *high};
            const bool lowIsTop = *low <= *high;
            const TPixel top = lowIsTop ? lowPixel : highPixel;
            const TPixel bottom = lowIsTop ? highPixel : lowPixel;
            const bool topFirst = (lowIsTop ? lowAt : highAt) <= (lowIsTop ? highAt : lowAt);
            path.AddColumn({*column, *entry}, top, bottom, {*column, *exit}, topFirst);
        }
        i = last + 1;
    }
}

void PaintTrace(const TPlotView& view, ICanvas& canvas, TStudyDiagram diagram,
                const TStudyTrace& trace) {
    canvas.SetPenColor(StudyRunColor(trace.Run));
    TTracePath path(canvas);
    const bool speed = diagram == TStudyDiagram::SpeedOverDistance;
    const std::vector<TSampleStretch>& sorted = speed ? trace.DistanceSorted : trace.TimeSorted;
    // The speed has no sorted stretches.
    const std::vector<TSampleStretch> none;
    const std::vector<TSampleStretch>& ySorted = speed ? none : trace.DistanceSorted;
    // The length of the last run of samples in one column, the guess for the next.
    std::size_t length = 1;
    std::size_t k = 0;
    for (const TSampleStretch& stretch : sorted) {
        AddSamples(view, diagram, trace.Samples, k, stretch.Begin, path);
        AddSortedSamples(view, diagram, trace.Samples, stretch, ySorted, length, path);
        k = stretch.End;
    }
    AddSamples(view, diagram, trace.Samples, k, trace.Samples.size(), path);
    path.Lift();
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
        SetSortedStretches(trace);
        traces.push_back(std::move(trace));
    }
    return traces;
}

void SetSortedStretches(TStudyTrace& trace) {
    const auto stretches = [&trace](double TStudyTraceSample::*value) {
        std::vector<TSampleStretch> sorted;
        const std::vector<TStudyTraceSample>& samples = trace.Samples;
        std::size_t begin = 0;
        for (std::size_t k = 0; k <= samples.size(); ++k) {
            // Sample k ends the stretch from `begin` unless it continues it.
            if (k < samples.size() && std::isfinite(samples[k].*value) &&
                (k == begin || samples[k].*value >= samples[k - 1].*value))
                continue;
            if (k - begin >= 2)
                sorted.push_back({begin, k});
            begin = k < samples.size() && std::isfinite(samples[k].*value) ? k : k + 1;
        }
        return sorted;
    };
    trace.TimeSorted = stretches(&TStudyTraceSample::Time);
    trace.DistanceSorted = stretches(&TStudyTraceSample::Distance);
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
