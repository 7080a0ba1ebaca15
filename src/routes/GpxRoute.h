#pragma once

// A route from a GPX file (GPX 1.0 or 1.1): the line of one of its tracks (or, without one, of
// its routes), the first one unless the caller chooses another (GpxTracks), becomes a route
// text with waypoints and a thinned altitude profile.
//
// - Distances are geodesics on the WGS84 ellipsoid, summed from point to point of the line.
// - Waypoints: the points of the line that carry a name, and every wpt of the file within
//   GpxWaypointReach of the line, placed where the line comes nearest to it. The first and the
//   last point of the line are always waypoints ("Start" and "Ziel" unless named otherwise).
//   A wpt that lands within GpxWaypointMerge along the line of a waypoint placed before it is
//   the same place, not a second one: it stays there and gives its name, which replaces a name
//   given for want of one ("Start", "Ziel", "Wegpunkt N") and joins any other ("Mitte / Tor");
//   an unnamed wpt there adds nothing.
// - Altitude points (unnamed): the elevations of the line, thinned so that the profile drawn
//   through the written points stays within GpxProfileTolerance of the full one. Waypoints take
//   their altitude from the profile at their distance.
//
// The text passes TRoute::ParseText: one point per line, name, distance and altitude separated
// by tabs, distances strictly increasing.

#include "files/LineList.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// How far a wpt of the file may lie from the line and still become a waypoint, in metres.
inline constexpr double GpxWaypointReach = 50;
// How close along the line a wpt may land to a waypoint before it merges into it, in metres.
inline constexpr double GpxWaypointMerge = 10;
// How far the written profile may deviate from the elevations of the file, in metres.
inline constexpr double GpxProfileTolerance = 1;

struct TGpxRoute {
    // The name of the track (or route) read, else the name of the file's metadata, else the
    // file name without its extension.
    std::string Name;
    TLineList Text;
};

// Told how far the reading has come, as a fraction from 0 to 1 that never goes back; the last
// call gives 1. Called on the reading's thread, a few hundred times at most.
using TGpxProgress = std::function<void(double fraction)>;

// A line of the file that can become a route: a track (or route) with two points or more.
struct TGpxTrack {
    std::string Name;       // its own name; empty when it has none
    std::size_t Number = 0; // its number among the file's tracks (routes), from 1
    bool IsTrack = true;    // a track (trk), else a route (rte)
    std::size_t Points = 0;
    // Along its points on the WGS84 ellipsoid, in metres; NaN when a point cannot be read.
    double Length = 0;
};

// The lines of the file that ReadGpxRoute can read, in its order: the tracks with two points or
// more, or, without any, the routes with two points or more. Raises the errors of ReadGpxRoute
// for a file that cannot be read, is no XML or no GPX, or has no such line.
std::vector<TGpxTrack> GpxTracks(const std::string& path);

// Reads the file. Every fault (the file cannot be read, is no XML or no GPX, has neither a
// track nor a route with two points, a point with invalid coordinates or elevation, no
// elevation at all, or a line of length zero) raises std::runtime_error with a German message
// that names the file and the reason.
// `track` is the index of the line read in GpxTracks(path); the first one by default.
TGpxRoute ReadGpxRoute(const std::string& path, const TGpxProgress& onProgress = {},
                       std::size_t track = 0);

// A point of the line read, with its distance along the line from its first point in metres.
struct TGpxLinePoint {
    double Lat = 0;
    double Lon = 0;
    double Distance = 0;
};

// Where the line comes nearest to a point.
struct TGpxNearest {
    double Offset = std::numeric_limits<double>::infinity(); // from the line, in metres
    double Distance = 0;                                     // along the line
    std::size_t Geodesics = 0; // the exact geodesics computed: the search's work
};

// The search for the place where the line comes nearest to a point, which ReadGpxRoute runs for
// every wpt of the file (GpxRoute.cpp). Each segment is searched exactly as a search of every
// segment in turn would, but only the segments that may come within reach are looked at: the
// line's points are kept as points in space, in blocks with a bounding box each, and the
// straight distance in space, never longer than a geodesic, rules out blocks and segments
// before any geodesic is computed.
class TGpxNearestSearch {
public:
    // At least two points, distances strictly increasing.
    explicit TGpxNearestSearch(std::vector<TGpxLinePoint> line);

    // When the line comes within `reach` of the point: the offset and the distance along the
    // line that a search of every segment in turn finds, to the last bit. Otherwise an offset
    // beyond reach.
    TGpxNearest Nearest(double lat, double lon, double reach) const;

private:
    struct TVector {
        double X = 0;
        double Y = 0;
        double Z = 0;
    };
    struct TBlock {
        TVector Low;
        TVector High;
        double LongestSegment = 0;
    };

    static TVector InSpace(double lat, double lon);
    static double SpaceDistance(const TVector& a, const TVector& b);
    static double SpaceDistance(const TVector& a, const TBlock& block);

    std::vector<TGpxLinePoint> line_;
    std::vector<TVector> spacePoints_; // the points of the line on the ellipsoid, in space
    std::vector<TBlock> blocks_;       // of BlockSegments segments each
    TBlock whole_;                     // the whole line
};
