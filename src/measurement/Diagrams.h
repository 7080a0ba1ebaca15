#pragma once

// The two diagrams of a measurement without their widgets: distance and altitude over time
// (GraphW), speed and power over time (GraphV, the power on a third axis). What is fitted and
// drawn is computed here onto an ICanvas, so it is tested without a display.

#include "measurement/Analysis.h"
#include "measurement/MeasurementRecord.h"
#include "numerics/Polynom.h"
#include "plot/Canvas.h"
#include "plot/PlotView.h"

#include <cstddef>
#include <vector>

enum class TDiagram { GraphW, GraphV };

// Titles and places of the axes of a new plot: "t/s" and "l/m" on GraphW; "t/s", "v/(m/s)" at
// the left edge and a third, blue, vertical axis "P/KW" at the right edge on GraphV.
void SetUpDiagramAxes(std::vector<TAxis>& axes, TDiagram diagram);

// The view of both diagrams fitted to a log.
struct TDiagramRanges {
    double TimeLow = 0;
    double TimeHigh = 1;
    double LengthLow = 0;
    double LengthHigh = 1;
    double SpeedLow = 0;
    double SpeedHigh = 1;
    double PowerMax = 0.1; // W; not widened
    // Maps a power in kW onto the speed axis: the largest power reaches the top of it. The
    // Scale of GraphV's power axis.
    double PowerScale = 0;
    friend bool operator==(const TDiagramRanges&, const TDiagramRanges&) = default;
};

// The time, length and speed ranges start as [0, 1] and take in every value of the log that is
// not the NaN marker (altitudes do not count), then grow by 5 % of their width at both ends.
// PowerMax starts at 0.1 and rises to every Power of the log and, with `effectivePower`, to the
// computed power at each point's Time. Raises FloatError where the arithmetic traps, for a
// value that is a NaN other than the marker for one.
TDiagramRanges FitDiagramRanges(const std::vector<TMeasurePoint>& log,
                                const PolynomD::IFunction* effectivePower);

// The same fit taken in one log point at a time. FitDiagramRanges is this fit over the whole
// log, so a fit that has taken in the points of a log in order and then the points appended to
// it gives exactly the ranges of a fit over the longer log (as long as the computed power is the
// same function): a recording widens its view point by point without going over the whole log.
class TDiagramFit {
public:
    // Widens the ranges by the point as FitDiagramRanges does. Raises what FitDiagramRanges
    // raises; the fit is then partly widened and should be started anew.
    void Take(const TMeasurePoint& point, const PolynomD::IFunction* effectivePower);
    // The ranges taken in so far, grown by 5 % at both ends, with their PowerScale.
    TDiagramRanges Ranges() const;

private:
    TDiagramRanges taken_; // not yet grown; PowerScale unused
    TCursor cursor_;       // the walk along the computed power, whose times grow
};

// The markers of the log points: on GraphW a square of 8 x 8 pixels at the distance and one at
// the altitude (colour of axis 1); on GraphV a triangle at the speed (axis 1), a circle at the
// power (axis 2; Power / 1000 * powerScale on the speed axis) and, for a waypoint, a vertical
// line over the whole height (axis 1). Values that are the marker or cannot be placed are left
// out.
void PaintPoints(const TPlotView& view, ICanvas& canvas, TDiagram diagram,
                 const std::vector<TMeasurePoint>& log, double powerScale);

// Draws f across the plot in the colour of axis `axis`, evaluating it once per pixel column at
// PixelToX and placing f * scale with YToPixel. The pen is lifted where f gives the NaN marker
// (or a value that cannot be placed), so a gap leaves two pieces. A dashed curve is painted
// pixel by pixel along the straight lines between the columns, three pixels on and three off,
// counted along the whole curve. Nothing for a null f.
void DrawCurve(const TPlotView& view, ICanvas& canvas, const PolynomD::IFunction* f,
               std::size_t axis, bool dashed, double scale);

// The curves of the analysis: on GraphW the distance (solid) and the altitude (dashed); on
// GraphV the speed (solid), the measured power (solid) and the computed power (dashed), the
// powers at powerScale / 1000. Nothing without an analysis; a failed one draws what it built.
void PaintCurves(const TPlotView& view, ICanvas& canvas, TDiagram diagram,
                 const TAnalysis* analysis, double powerScale);
