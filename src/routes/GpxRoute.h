#pragma once

// A route from a GPX file (GPX 1.0 or 1.1): the line of its first track (or, without one, of
// its first route) becomes a route text with waypoints and a thinned altitude profile.
//
// - Distances are geodesics on the WGS84 ellipsoid, summed from point to point of the line.
// - Waypoints: the points of the line that carry a name, and every wpt of the file within
//   GpxWaypointReach of the line, placed where the line comes nearest to it. The first and the
//   last point of the line are always waypoints ("Start" and "Ziel" unless named otherwise).
// - Altitude points (unnamed): the elevations of the line, thinned so that the profile drawn
//   through the written points stays within GpxProfileTolerance of the full one. Waypoints take
//   their altitude from the profile at their distance.
//
// The text passes TRoute::ParseText: one point per line, name, distance and altitude separated
// by tabs, distances strictly increasing.

#include "files/LineList.h"

#include <string>

// How far a wpt of the file may lie from the line and still become a waypoint, in metres.
inline constexpr double GpxWaypointReach = 50;
// How far the written profile may deviate from the elevations of the file, in metres.
inline constexpr double GpxProfileTolerance = 1;

struct TGpxRoute {
    // The name of the track (or route) read, else the name of the file's metadata, else the
    // file name without its extension.
    std::string Name;
    TLineList Text;
};

// Reads the file. Every fault (the file cannot be read, is no XML or no GPX, has neither a
// track nor a route with two points, a point with invalid coordinates or elevation, no
// elevation at all, or a line of length zero) raises std::runtime_error with a German message
// that names the file and the reason.
TGpxRoute ReadGpxRoute(const std::string& path);
