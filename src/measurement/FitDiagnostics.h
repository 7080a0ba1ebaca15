#pragma once

// How well the distance curve of an analysed measurement meets its waypoints, and how far its
// speed curve strays from the speed readings. The two tolerances of the fit (the sliders of the
// measurement window) trade the one against the other: a wider range lets the curve bend and
// scale the readings further to meet the waypoints.

#include "measurement/Analysis.h"

#include <cstddef>
#include <string>
#include <vector>

// One waypoint of the log: a point that carries a distance, which the fit aims at.
struct TWaypointFit {
    std::string Name;
    float Time = 0;           // s since the start
    float RouteDistance = 0;  // m, as the log took it from the route when it was recorded
    double CurveDistance = 0; // m, DistanceCurve at Time, or the marker outside the curve
    double Difference = 0;    // CurveDistance - RouteDistance in m, or the marker
};

struct TFitDiagnostics {
    std::vector<TWaypointFit> Waypoints; // in log order
    // The largest difference in absolute value, or the marker when no waypoint lies on the
    // curve.
    double MaxDifference = 0;
    // Speed readings at whose times the speed curve has a value, and the root mean square of
    // the differences there (m/s); the marker when there is none.
    std::size_t SpeedReadings = 0;
    double SpeedRms = 0;
};

// The fit of an analysis of `log`. Raises the error of a failed analysis (RequireAnalysis); the
// curves are read through cursors of their own, so the analysis stays as it is.
TFitDiagnostics FitDiagnostics(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log);

// A distance difference as the window shows it: the absolute value rounded to a tenth of a
// metre, with the number text of the system and " m", for example "12,3 m"; empty for the
// marker.
std::string DeviationText(double metres);
