#pragma once

// What the tests of the measurement window's logic and of its widget share: the clock's start,
// the route they record along, and the 32-bit marker.

#include "foundation/DateTime.h"
#include "numerics/Polynom.h"
#include "routes/Route.h"

#include <vector>

namespace window_test_data {

inline const float NaN32 = PolynomF::NaN();

// 14 May 2024, 08:12.
inline const double T0 = 45426.34166666667;

// The clock `seconds` after T0.
inline double Later(double seconds) {
    return T0 + seconds / SecondsPerDay;
}

// A route with unnamed altitude points between and after the waypoints; its last point is
// named, so both directions end at a named point.
inline std::vector<TRoutePoint> TestRoute() {
    return {{"A", 0, 100},    {"", 500, 110},  {"B", 1000, 120},
            {"C", 2000, 130}, {"", 2300, 128}, {"D", 2500, 125}};
}

} // namespace window_test_data
