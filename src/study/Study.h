#pragma once

// The study of a route in one direction: its runs (the route's measurements of that direction)
// analysed as the report analyses a measurement, cut into segments between the waypoint passes
// the logs record, and the travel time, speed, stops and delay of each run and segment with their
// statistics across the runs.
//
// Two steps, so that a changed setting recomputes only what depends on it: AnalyseStudy runs the
// analyses (in parallel, one per run; each a pure function of its run and the route), and
// StudyFigures takes those analyses and the settings to every figure. A window keeps the
// analyses and calls StudyFigures again for each setting the user changes.

#include "measurement/Analysis.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"
#include "routes/Route.h"
#include "study/StudySettings.h"
#include "study/StudyStatistics.h"
#include "xml/XmlTree.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The tolerances of the distance fit of every run: those of a new measurement, as the report
// analyses it.
constexpr double StudyShapeTolerance = 0.1;
constexpr double StudyScaleTolerance = 0.1;
// The sampling step of the speed curve for stopped time and stops, in s.
constexpr double StopSamplingStep = 0.1;

// One measurement of the route as a run: what its analysis reads and how it is named.
struct TStudyRun {
    int32_t Index = 0; // among the child elements of the route's MESSUNGEN, from 0
    std::string Title;
    bool Reverse = false;
    std::vector<TMeasurePoint> Log;
    TVehicleModel Vehicle = DefaultVehicle;
    // The error that loading its element raised ("" when it loaded): the run is then listed with
    // this reason and not analysed.
    std::string LoadError;
};

// The run of a loaded record at position `index` of its list.
TStudyRun StudyRun(int32_t index, const TMeasurementRecord& record);
// Every measurement of a route element ("ROUTEDATA"): each child element of its first
// "MESSUNGEN", loaded as the measurement list loads it, in both directions.
std::vector<TStudyRun> StudyRunsOfRoute(const XML::TElement& route);

// A waypoint pass that a log records (a point with a distance: a press of "Erreiche Messpunkt").
struct TWaypointPass {
    std::string Name;
    double Time = 0;     // s
    double Distance = 0; // m along the route in the direction of travel
};

// The passes of a log in time order (of equal times, the log's order).
std::vector<TWaypointPass> WaypointPasses(const std::vector<TMeasurePoint>& log);

// A run with its analysis: the run's passes, the analysis (null when the run was not analysed)
// and, when the run cannot enter the statistics, why.
struct TAnalysedRun {
    std::shared_ptr<const TStudyRun> Run;
    std::vector<TWaypointPass> Passes;
    std::shared_ptr<const TAnalysis> Analysis;
    std::string Fault; // "" when the run has its figures
};

// The analyses of the runs of one direction, and what the figures read of the route.
struct TStudyAnalyses {
    bool Reverse = false;
    std::vector<TRoutePoint> RoutePoints; // in the direction of travel
    std::vector<TAnalysedRun> Runs;       // in the order of the runs given
};

// Why a run is left out of the statistics.
constexpr const char* NoPassFault = "Das Protokoll enthält keinen Durchgang an einem Wegpunkt.";
constexpr const char* LeftOutFault = "Von Hand ausgelassen.";

// Raises StudyError for a route with fewer than two waypoints (named points): it has no
// segment.
void RequireStudyRoute(const std::vector<TRoutePoint>& routePoints);

// Analyses the runs of direction `reverse` among `runs` (the others are passed over) along
// `route`, each with Analyse(log, PointsInDirection(route, reverse), 0,1, 0,1, its vehicle), on
// up to `threads` threads at once (0: one per core). A run without a waypoint pass, one that did
// not load and one whose analysis fails get their fault; nothing is raised for them. Raises
// StudyError (RequireStudyRoute) before anything is analysed. The runs are taken over (a caller
// that keeps them passes a copy), so their logs are not copied again.
TStudyAnalyses AnalyseStudy(std::vector<TStudyRun> runs, const TRoute& route, bool reverse,
                            unsigned threads = 0);
// The same for route points already in the direction of travel.
TStudyAnalyses AnalyseStudy(std::vector<TStudyRun> runs,
                            const std::vector<TRoutePoint>& routePoints, bool reverse,
                            unsigned threads = 0);

// A segment: from one waypoint to the next one passed, the same pair of names in every run.
struct TStudySegment {
    std::string From;
    std::string To;
    double Length = 0; // m: the difference of the two passes' distances (of the first run met)
    std::optional<double> ReferenceSpeed; // km/h, from the settings
};

// The figures of one run over one segment (or over the whole route). Times in s, speeds in
// km/h; Delay is NaN without a reference speed.
struct TSegmentFigures {
    std::size_t Segment = 0; // index in TStudyFigures::Segments (unused for the whole route)
    double Start = 0;        // the time of the first pass
    double Length = 0;
    double TravelTime = 0;
    double Speed = 0; // Length / TravelTime; NaN when the travel time is not positive
    double StoppedTime = 0;
    int32_t Stops = 0;
    double RunningTime = 0; // TravelTime − StoppedTime
    double Delay = 0;       // TravelTime − Length / reference speed
};

struct TRunFigures {
    int32_t Index = 0;
    std::string Title;
    // Whether the run enters the statistics: it has its figures and is not left out.
    bool Included = false;
    // Why not ("" when it is included): its fault, or LeftOutFault.
    std::string Fault;
    bool HasWork = false; // Wmess and Wrech of its analysis
    float Wmess = 0;
    float Wrech = 0;
    std::vector<TSegmentFigures> Segments; // in the order of the passes
    std::optional<TSegmentFigures> Whole;  // when it passed the route's first and last waypoint
};

// The statistics of a segment (or of the whole route) over the included runs that have it.
struct TSegmentStatistics {
    std::string From;
    std::string To;
    double Length = 0;
    std::size_t Runs = 0;
    TSampleStatistics TravelTime;
    TSampleStatistics Speed;
    double MeanStoppedTime = 0;
    double MeanStops = 0;
    double MeanRunningTime = 0;
    double MeanDelay = 0; // NaN when no run has a delay (no reference speed)
};

struct TStudyFigures {
    std::vector<TStudySegment> Segments;        // in the order of the route (by their distances)
    std::vector<TRunFigures> Runs;              // in the order of the runs
    std::vector<TSegmentStatistics> Statistics; // one per segment
    TSegmentStatistics Whole; // the route's first to last waypoint in the direction
    TRunsNeededVerdict RunsNeeded;
};

// Every figure of the analysed runs with the settings. Raises StudyError for settings out of
// range (a threshold or margin that is no positive number, a reference speed <= 0).
TStudyFigures StudyFigures(const TStudyAnalyses& analyses, const TStudySettings& settings);

// The stopped time and stops of a run along its passes, segment by segment (the part of
// StudyFigures that samples the speed curve, km/h = 3,6 · the curve in m/s): samples at
// t, t + 0,1 s, ... before the next pass; a sample below `threshold` adds 0,1 s; a stop begins
// when the speed falls below the threshold and ends only above threshold + StopHysteresis; the
// state runs on from segment to segment, a stop belongs to the segment it begins in, and a run
// that begins below the threshold begins stopped without a stop. One entry per segment
// (passes.size() − 1).
struct TStopFigures {
    double StoppedTime = 0;
    int32_t Stops = 0;
};
std::vector<TStopFigures> StopFigures(const PolynomD::TPolySpline& speedCurve,
                                      const std::vector<TWaypointPass>& passes, double threshold);
