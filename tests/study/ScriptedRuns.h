#pragma once

// Runs written as a speed profile: the speed is linear between knots (time in s, speed in m/s),
// the log holds a speed reading every `step` seconds and a waypoint pass at the exact moment the
// integrated distance reaches each waypoint of the route.

#include "measurement/MeasurementRecord.h"
#include "numerics/Polynom.h"
#include "routes/Route.h"
#include "study/Study.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace study_test {

struct Knot {
    double Time;
    double Speed;
};

// The route A, B, C, D every `spacing` metres.
inline std::vector<TRoutePoint> FourWaypoints(float spacing = 1000) {
    return {{"A", 0, 100}, {"B", spacing, 100}, {"C", 2 * spacing, 100}, {"D", 3 * spacing, 100}};
}

inline double SpeedAt(const std::vector<Knot>& knots, double t) {
    if (t <= knots.front().Time)
        return knots.front().Speed;
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (t <= knots[i].Time) {
            const Knot& a = knots[i - 1];
            const Knot& b = knots[i];
            return a.Speed + (b.Speed - a.Speed) * (t - a.Time) / (b.Time - a.Time);
        }
    return knots.back().Speed;
}

// The exact distance at t: the integral of the linear pieces.
inline double DistanceAt(const std::vector<Knot>& knots, double t) {
    double d = 0;
    for (std::size_t i = 1; i < knots.size(); ++i) {
        const Knot& a = knots[i - 1];
        const Knot& b = knots[i];
        if (t <= a.Time)
            break;
        const double end = std::min(t, b.Time);
        d += (a.Speed + SpeedAt(knots, end)) / 2 * (end - a.Time);
    }
    return d;
}

// The moment the distance reaches `distance` (bisection), or NaN when the run ends before.
inline double TimeAtDistance(const std::vector<Knot>& knots, double distance) {
    double lo = knots.front().Time, hi = knots.back().Time;
    if (DistanceAt(knots, hi) < distance)
        return PolynomD::NaN();
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (DistanceAt(knots, mid) < distance ? lo : hi) = mid;
    }
    return hi;
}

inline std::vector<TMeasurePoint> ScriptedLog(const std::vector<Knot>& knots,
                                              const std::vector<TRoutePoint>& route,
                                              double step = 0.1) {
    std::vector<TMeasurePoint> log;
    const float nan = PolynomF::NaN();
    const double end = knots.back().Time;
    for (int64_t k = 0;; ++k) {
        const double t = static_cast<double>(k) * step;
        if (t > end + 1e-9)
            break;
        log.push_back(
            {static_cast<float>(t), static_cast<float>(SpeedAt(knots, t)), nan, "", nan, nan});
    }
    for (const TRoutePoint& point : route) {
        const double t = TimeAtDistance(knots, point.Distance);
        if (std::isnan(t))
            break;
        log.push_back(
            {static_cast<float>(t), nan, nan, point.Name, point.Distance, point.Altitude});
    }
    std::stable_sort(log.begin(), log.end(), [](const TMeasurePoint& a, const TMeasurePoint& b) {
        return a.Time < b.Time;
    });
    return log;
}

inline TStudyRun ScriptedRun(int32_t index, const std::vector<Knot>& knots,
                             const std::vector<TRoutePoint>& route, bool reverse = false) {
    TStudyRun run;
    run.Index = index;
    run.Title = "Fahrt " + std::to_string(index);
    run.Reverse = reverse;
    run.Log = ScriptedLog(knots, route);
    return run;
}

} // namespace study_test
