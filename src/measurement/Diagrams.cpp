/*
 * Turns a log and its analysis into drawing calls on a canvas and computes the ranges the view
 * needs for them. The fit widens raw ranges point by point and grows them only when they are read
 * out; its PowerScale is then handed to the painting of points and curves, so that powers land on
 * the speed axis. Markers are collected and drawn in one batch, while curves are sampled once per
 * pixel column. On GraphV the painting relies on the third axis, index 2, that SetUpDiagramAxes
 * appends.
 */
#include "measurement/Diagrams.h"

#include "measurement/VehicleModel.h"
#include "numerics/CheckedFloat.h"
#include "plot/PlotPainter.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

using D = Checked<double>;

// Half the edge of a point marker in pixels.
constexpr int32_t kMarker = 4;
// Dashes: this many pixels on, as many off.
constexpr int64_t kDashLength = 3;

// The marker is skipped before the comparisons, which are checked ones. Both bounds are tested, so
// a single value may move either.
void Widen(double& low, double& high, float value) {
    if (PolynomF::IsNaN(value))
        return;
    const double v = static_cast<double>(value);
    if (D(v) < low)
        low = v;
    if (D(v) > high)
        high = v;
}

// Has no test for the marker, so callers must make it first.
void Raise(double& maximum, double value) {
    if (D(value) > maximum)
        maximum = value;
}

void GrowByFivePercent(double& low, double& high) {
    // The width is taken before either bound moves, so both ends grow by the same amount: 0 to 1
    // becomes -0.05 to 1.05.
    const D width = D(high) - low;
    low = (D(low) - width * 0.05).Value();
    high = (D(high) + width * 0.05).Value();
}

// The row of the straight line from `from` to `to` at column x.
double RowAt(TPixel from, TPixel to, int32_t x) {
    // The columns must differ, as their distance is the divisor. From (0, 10) to (2, 13), column 1
    // gives 10 + 3 * 0.5 = 11.5.
    return static_cast<double>(from.Y) +
           static_cast<double>(to.Y - from.Y) *
               (static_cast<double>(x - from.X) / static_cast<double>(to.X - from.X));
}

// Paints the dashed pixels of the line from `from` to `to` (from.X < to.X), column by column,
// each column from the row where the line enters it to the row where it leaves it. `n` counts
// every row considered, painted or not. Rows outside the plot are only counted: a value far
// off the window lies a million pixels away.
void DashLine(ICanvas& canvas, TColor color, int32_t height, TPixel from, TPixel to, int64_t& n) {
    const bool down = to.Y > from.Y;
    for (int32_t column = from.X; column < to.X; ++column) {
        const double enter = RowAt(from, to, column);
        const double leave = RowAt(from, to, column + 1);
        // Rounding outwards makes the runs of neighbouring columns meet without a hole. From (0,
        // 10) to (2, 13), column 0 covers rows 10 to 12 and column 1 rows 11 to 13, so n grows by
        // 3 each time. A level line has first equal to last and counts one row.
        const int64_t first = static_cast<int64_t>(down ? std::floor(enter) : std::ceil(enter));
        const int64_t last = static_cast<int64_t>(down ? std::ceil(leave) : std::floor(leave));
        const int64_t direction = down ? 1 : -1;
        const int64_t count = (last - first) * direction + 1;
        // The rows of this run that lie on the plot, as steps k from `first`.
        int64_t kFrom = 0;
        int64_t kTo = count - 1;
        // Cuts the run to rows 0 to height - 1. Going down from row -5, kFrom = 5 starts at row 0;
        // going up from row 105 with a height of 100, kFrom = 6 starts at row 99. A run wholly
        // outside ends with kFrom above kTo, so the loop does nothing.
        if (down) {
            if (first < 0)
                kFrom = -first;
            if (last > height - 1)
                kTo = height - 1 - first;
        } else {
            if (first > height - 1)
                kFrom = first - (height - 1);
            if (last < 0)
                kTo = first;
        }
        for (int64_t k = kFrom; k <= kTo; ++k) {
            // Counts 0 to 2 are painted, 3 to 5 left out, 6 to 8 painted again.
            if (((n + k) / kDashLength) % 2 == 0)
                canvas.SetPixel(column, static_cast<int32_t>(first + k * direction), color);
        }
        // Adds the uncut length, so the dash pattern does not depend on how much of the run was
        // visible.
        n += count;
    }
}

} // namespace

// Needs at least two axes already in place. Each call for GraphV appends one more, so it belongs
// to a new plot only.
void SetUpDiagramAxes(std::vector<TAxis>& axes, TDiagram diagram) {
    axes[0].Title = "t/s";
    if (diagram == TDiagram::GraphW) {
        axes[1].Title = "l/m";
        return;
    }
    axes[1].Title = "v/(m/s)";
    axes[1].Position = -1e9;
    TAxis power;
    power.Init();
    power.Vertical = true;
    power.Title = "P/KW";
    power.Color = ColorBlue;
    power.Position = 1e9;
    axes.push_back(power);
}

void TDiagramFit::Take(const TMeasurePoint& point, const PolynomD::IFunction* effectivePower) {
    TDiagramRanges& r = taken_;
    Widen(r.TimeLow, r.TimeHigh, point.Time);
    Widen(r.LengthLow, r.LengthHigh, point.Distance);
    Widen(r.SpeedLow, r.SpeedHigh, point.Speed);
    if (!PolynomF::IsNaN(point.Power))
        Raise(r.PowerMax, static_cast<double>(point.Power));
    // A point without a time has no place on the computed power. The cursor is kept from one point
    // to the next.
    if (effectivePower && !PolynomF::IsNaN(point.Time)) {
        const double power =
            effectivePower->EvaluateAlong(static_cast<double>(point.Time), cursor_);
        if (!PolynomD::IsNaN(power))
            Raise(r.PowerMax, power);
    }
}

TDiagramRanges TDiagramFit::Ranges() const {
    // Works on a copy, so taken_ stays ungrown and more points can follow without the margins
    // adding up.
    TDiagramRanges r = taken_;
    GrowByFivePercent(r.TimeLow, r.TimeHigh);
    GrowByFivePercent(r.LengthLow, r.LengthHigh);
    GrowByFivePercent(r.SpeedLow, r.SpeedHigh);
    // Uses the top of the speed range after it has grown. With SpeedHigh 21 and PowerMax 42000 W
    // the scale is 0.5, so 42 kW lands at 21. PowerMax starts at 0.1 and only rises, so the
    // divisor is never zero.
    r.PowerScale = (D(r.SpeedHigh) / r.PowerMax * 1000.0).Value();
    return r;
}

TDiagramRanges FitDiagramRanges(const std::vector<TMeasurePoint>& log,
                                const PolynomD::IFunction* effectivePower) {
    TDiagramFit fit;
    for (const TMeasurePoint& point : log)
        fit.Take(point, effectivePower);
    return fit.Ranges();
}

void PaintPoints(const TPlotView& view, ICanvas& canvas, TDiagram diagram,
                 const std::vector<TMeasurePoint>& log, double powerScale) {
    // The row of a value, or none for the marker and for what cannot be placed.
    const auto rowOf = [&view](double value) -> std::optional<int32_t> {
        if (PolynomD::IsNaN(value))
            return std::nullopt;
        return view.TryYToPixel(value);
    };
    const auto rowOfField = [&rowOf](float value) -> std::optional<int32_t> {
        if (PolynomF::IsNaN(value))
            return std::nullopt;
        return rowOf(static_cast<double>(value));
    };
    // Gathered in the order they overlap and drawn in one batch.
    std::vector<TMarker> markers;
    // An upper bound: a point gives at most two squares on GraphW, and a triangle, a circle and a
    // stem on GraphV.
    markers.reserve(diagram == TDiagram::GraphW ? 2 * log.size() : 3 * log.size());
    const auto add = [&](TMarkerShape shape, int32_t x, int32_t y, std::size_t axis) {
        markers.push_back({shape, {x, y}, view.Axes.at(axis).Color});
    };
    for (const TMeasurePoint& point : log) {
        if (PolynomF::IsNaN(point.Time))
            continue;
        const std::optional<int32_t> column = view.TryXToPixel(static_cast<double>(point.Time));
        if (!column)
            continue;
        const int32_t x = *column;
        if (diagram == TDiagram::GraphW) {
            for (const float value : {point.Distance, point.Altitude}) {
                if (const std::optional<int32_t> y = rowOfField(value))
                    add(TMarkerShape::Square, x, *y, 1);
            }
            continue;
        }
        if (const std::optional<int32_t> y = rowOfField(point.Speed))
            add(TMarkerShape::Triangle, x, *y, 1);
        if (!PolynomF::IsNaN(point.Power)) {
            // From W to kW, then onto the speed axis: 42000 W at a scale of 0.5 is placed at 21.
            const double scaled = static_cast<double>(point.Power) / 1000.0 * powerScale;
            if (const std::optional<int32_t> y = rowOf(scaled))
                add(TMarkerShape::Circle, x, *y, 2);
        }
        // The distance only decides whether there is a stem; its value is not drawn here.
        if (!PolynomF::IsNaN(point.Distance))
            add(TMarkerShape::Stem, x, view.Height(), 1);
    }
    canvas.Markers(markers, kMarker);
}

void DrawCurve(const TPlotView& view, ICanvas& canvas, const PolynomD::IFunction* f,
               std::size_t axis, bool dashed, double scale) {
    if (!f)
        return;
    UseAxisColor(view, canvas, axis);
    const TColor color = view.Axes[axis].Color;
    const int32_t width = view.Width();
    const int32_t height = view.Height();
    bool penLifted = true;
    TPixel last;
    // Kept across gaps, so the dashes after a gap continue the count from before it.
    int64_t n = 0;
    TCursor cursor;
    for (int32_t c = 0; c < width; ++c) {
        const double y = f->EvaluateAlong(view.PixelToX(c), cursor);
        // The marker is tested before y is multiplied by the scale.
        if (PolynomD::IsNaN(y)) {
            penLifted = true;
            continue;
        }
        const std::optional<int32_t> r = view.TryYToPixel(y * scale);
        if (!r) {
            penLifted = true;
            continue;
        }
        const TPixel here{c, *r};
        if (penLifted) {
            canvas.MoveTo(here.X, here.Y);
            last = here;
            penLifted = false;
        } else if (!dashed) {
            canvas.LineTo(here.X, here.Y);
        } else if (here.X != last.X) {
            // DashLine stops before the column of here, and the next call starts there, so no
            // column is painted twice.
            DashLine(canvas, color, height, last, here, n);
            last = here;
        }
    }
}

void PaintCurves(const TPlotView& view, ICanvas& canvas, TDiagram diagram,
                 const TAnalysis* analysis, double powerScale) {
    // A curve of the analysis, or none.
    const auto curve = [analysis](const auto& member) -> const PolynomD::IFunction* {
        // A missing analysis and a curve that was not built both give null, which DrawCurve passes
        // over.
        return analysis ? (analysis->*member).get() : nullptr;
    };
    if (diagram == TDiagram::GraphW) {
        DrawCurve(view, canvas, curve(&TAnalysis::DistanceCurve), 1, false, 1);
        DrawCurve(view, canvas, curve(&TAnalysis::AltitudeCurve), 1, true, 1);
        return;
    }
    // The curves give W but powerScale applies to kW: 0.5 becomes 0.0005, which places 42000 W at
    // 21, level with its marker.
    const double powerToSpeedAxis = (D(powerScale) / 1000.0).Value();
    DrawCurve(view, canvas, curve(&TAnalysis::SpeedCurve), 1, false, 1);
    DrawCurve(view, canvas, curve(&TAnalysis::PowerCurve), 2, false, powerToSpeedAxis);
    DrawCurve(view, canvas, curve(&TAnalysis::EffectivePower), 2, true, powerToSpeedAxis);
}
