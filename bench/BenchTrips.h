#pragma once

// The trip the analysis benchmarks and the measurement window's benchmarks share: two hours
// with a speed reading every 2 s (rounded to whole km/h as a speedometer is read), 120 named
// waypoints, 300 unnamed altitude points on the route and 600 power values.

#include "measurement/Analysis.h"
#include "measurement/MeasurementRecord.h"
#include "numerics/Polynom.h"
#include "routes/Route.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bench_trips {

inline const float NaN32 = PolynomF::NaN();

// Speed swinging between about 7 and 21 m/s, its exact distance, and a hilly road.
inline double TripSpeed(double t) {
    return 14 + 5 * std::sin(t / 47) + 2 * std::sin(t / 13);
}
inline double TripDistance(double t) {
    return 14 * t - 5 * 47 * (std::cos(t / 47) - 1) - 2 * 13 * (std::cos(t / 13) - 1);
}
inline double RouteAltitude(double d) {
    return 300 + 40 * std::sin(d / 2500) + 8 * std::sin(d / 600);
}

struct Trip {
    std::vector<TRoutePoint> Route;
    std::vector<TMeasurePoint> Log;
};

inline Trip TwoHourTrip() {
    constexpr int Readings = 3600; // every 2 s
    constexpr int Waypoints = 120; // every 60 s, one second after a reading
    constexpr int Unnamed = 300;   // spread over the route between the waypoints
    constexpr int PowerEvery = 6;  // 600 power values
    Trip trip;
    const double start = TripDistance(1);
    auto distanceAt = [&](double t) { return static_cast<float>(TripDistance(t) - start); };

    for (int i = 0; i < Readings; ++i) {
        const double t = 2.0 * i;
        const float v = static_cast<float>(std::round(TripSpeed(t) * 3.6) * 0.2777777777777777);
        const float power =
            i % PowerEvery == 0 ? static_cast<float>(12000 + 900 * TripSpeed(t)) : NaN32;
        trip.Log.push_back({static_cast<float>(t), v, power, "", NaN32, NaN32});
    }
    const double lastWaypoint = 60.0 * (Waypoints - 1) + 1;
    for (int k = 0; k < Waypoints; ++k) {
        const double t = 60.0 * k + 1;
        const float d = distanceAt(t);
        const float h = static_cast<float>(RouteAltitude(d));
        const std::string name = "WP " + std::to_string(k);
        trip.Route.push_back({name, d, h});
        trip.Log.push_back({static_cast<float>(t), NaN32, NaN32, name, d, h});
    }
    for (int j = 0; j < Unnamed; ++j) {
        const float d = distanceAt(1 + (lastWaypoint - 1) * (j + 0.5) / Unnamed);
        trip.Route.push_back({"", d, static_cast<float>(RouteAltitude(d))});
    }
    std::sort(trip.Route.begin(), trip.Route.end(),
              [](const TRoutePoint& a, const TRoutePoint& b) { return a.Distance < b.Distance; });
    return trip;
}

// The trip's analysis at the tolerances 0,1/0,1 of a new record.
inline std::shared_ptr<const TAnalysis> AnalyseTrip() {
    const Trip trip = TwoHourTrip();
    return Analyse(trip.Log, trip.Route, 0.1, 0.1, DefaultVehicle);
}

} // namespace bench_trips
