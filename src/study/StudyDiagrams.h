#pragma once

// The two diagrams of a study without their widgets: the speed of every run over the distance
// along the route (the waypoints as labelled vertical lines) and the time-space diagram, the
// distance over the time since each run's first waypoint pass (the waypoints as labelled
// horizontal lines). Each run has its colour and a legend entry by its title. The curves are
// sampled once from the analyses (StudyTraces, on the window's worker with the analyses); what
// is fitted and drawn is computed here against a TPlotView onto an ICanvas, so the study window
// only owns the plots and calls these from their paint handlers.

#include "plot/Canvas.h"
#include "plot/PlotView.h"
#include "study/Study.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TStudyDiagram { SpeedOverDistance, TimeSpace };

// One reading of a run's curves: the time since its first waypoint pass (s), the distance along
// the route in the direction of travel (m) and the speed (km/h).
struct TStudyTraceSample {
    double Time = 0;
    double Distance = 0;
    double Speed = 0;
    friend bool operator==(const TStudyTraceSample&, const TStudyTraceSample&) = default;
};

// The samples from Begin up to End (excluded).
struct TSampleStretch {
    std::size_t Begin = 0;
    std::size_t End = 0;
    friend bool operator==(const TSampleStretch&, const TSampleStretch&) = default;
};

// The curves of one run, read every TraceStep seconds from its first pass to its last.
struct TStudyTrace {
    std::size_t Run = 0; // position in TStudyAnalyses::Runs, which gives its colour
    std::string Title;
    std::vector<TStudyTraceSample> Samples;
    // The stretches of at least two samples along which the time (the distance) is finite and
    // never goes down from one sample to the next, in order (SetSortedStretches): along such a
    // stretch the samples that fall into one pixel column follow each other, which lets
    // painting find them without placing each.
    std::vector<TSampleStretch> TimeSorted = {};
    std::vector<TSampleStretch> DistanceSorted = {};
};

// Sets the trace's TimeSorted and DistanceSorted from its samples.
void SetSortedStretches(TStudyTrace& trace);

// The sampling step of the traces, in s.
constexpr double TraceStep = 0.5;

// The traces of the runs with a complete analysis and at least two passes, in the order of the
// runs. Reads the curves through cursors of its own, so it may run on another thread than the
// one that paints.
std::vector<TStudyTrace> StudyTraces(const TStudyAnalyses& analyses);

// A waypoint of the route in the direction of travel.
struct TStudyWaypoint {
    std::string Name;
    double Distance = 0; // m
};
std::vector<TStudyWaypoint> StudyWaypoints(const TStudyAnalyses& analyses);

// The view of both diagrams fitted to the traces and waypoints shown: every range starts as
// [0, 1], takes in every sample (and the waypoints' distances), then grows by 5 % at both ends.
struct TStudyDiagramRanges {
    double DistanceLow = 0;
    double DistanceHigh = 1;
    double SpeedLow = 0;
    double SpeedHigh = 1;
    double TimeLow = 0;
    double TimeHigh = 1;
    friend bool operator==(const TStudyDiagramRanges&, const TStudyDiagramRanges&) = default;
};
TStudyDiagramRanges FitStudyRanges(const std::vector<const TStudyTrace*>& traces,
                                   const std::vector<TStudyWaypoint>& waypoints);

// Titles and places of the axes of a new plot: "l/m" across and "v/(km/h)" up the left edge for
// the speed over distance; "t/s" across and "l/m" up the left edge for the time-space diagram.
void SetUpStudyDiagramAxes(std::vector<TAxis>& axes, TStudyDiagram diagram);

// The colour of the run at position `run` of the analyses: eight colours in turn, so a run keeps
// its colour when another one is left out.
TColor StudyRunColor(std::size_t run);
// The colour of the waypoint lines.
constexpr TColor WaypointLineColor = TColor::Rgb(160, 160, 160);

// Paints the waypoints (lines and names, in WaypointLineColor), then each trace as a line in its
// colour (the pen lifted where a sample cannot be placed; one Polyline per stretch, with at most
// four points per pixel column, which set the same pixels as a segment per sample), then the legend
// on a white box in the corner the curves leave free: per trace, top down, a square of its colour
// and its title. Above the speed diagram a name that would run into the one before it goes a row
// lower (up to WaypointLabelRows rows, from WaypointLabelTop, below the axis title); in the
// time-space diagram the names stand above their lines (below the one along the top edge) from
// WaypointLabelLeft, right of the axis labels.
void PaintStudyDiagram(const TPlotView& view, ICanvas& canvas, TStudyDiagram diagram,
                       const std::vector<const TStudyTrace*>& traces,
                       const std::vector<TStudyWaypoint>& waypoints);

// The legend's geometry: the square's edge, the height of an entry (and of a row of waypoint
// names), the gap to the plot's side edges and to its bottom edge (above the labels of the
// horizontal axis). It stands at the bottom: left in the speed diagram, where the runs are at
// speed already, and right in the time-space diagram, where they have covered the route.
constexpr int32_t LegendSquare = 10;
constexpr int32_t LegendLineHeight = 16;
constexpr int32_t LegendMargin = 8;
constexpr int32_t LegendBottomGap = 28;
// The left edge of a legend `width` pixels wide, and the top of one of `entries` entries.
int32_t LegendLeft(const TPlotView& view, TStudyDiagram diagram, int32_t width);
int32_t LegendTop(const TPlotView& view, std::size_t entries);
constexpr std::size_t WaypointLabelRows = 3;
constexpr int32_t WaypointLabelTop = 20;
constexpr int32_t WaypointLabelLeft = 48;
