/*
 * Measures an analysed log against its own curves in two passes: waypoints against the distance
 * curve, then speed readings against the speed curve. Each pass has its own cursor, as each reads
 * another curve. The marker stands for a result without data, so 0 means a perfect fit.
 */
#include "measurement/FitDiagnostics.h"

#include "numerics/CheckedFloat.h"
#include "numerics/NumberText.h"

#include <cmath>
#include <cstdint>

namespace {

using C = Checked<double>;

} // namespace

TFitDiagnostics FitDiagnostics(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log) {
    RequireAnalysis(&analysis);
    TFitDiagnostics fit;
    fit.MaxDifference = PolynomD::NaN();
    uint32_t distanceCursor = 0;
    for (const TMeasurePoint& point : log) {
        if (PolynomF::IsNaN(point.Distance))
            continue;
        TWaypointFit waypoint;
        waypoint.Name = point.Name;
        waypoint.Time = point.Time;
        waypoint.RouteDistance = point.Distance;
        waypoint.CurveDistance =
            CurveAt(analysis.DistanceCurve.get(), static_cast<double>(point.Time), distanceCursor);
        waypoint.Difference =
            (C(waypoint.CurveDistance) - static_cast<double>(point.Distance)).Value();
        // A waypoint off the curve stays in the list but does not count for the maximum.
        if (!PolynomD::IsNaN(waypoint.Difference)) {
            const double size = std::fabs(waypoint.Difference);
            // The marker is tested first, since a checked comparison with a NaN raises.
            // Differences of -3 and 2 give 3.
            if (PolynomD::IsNaN(fit.MaxDifference) || C(size) > fit.MaxDifference)
                fit.MaxDifference = size;
        }
        fit.Waypoints.push_back(std::move(waypoint));
    }

    C squares = 0;
    uint32_t speedCursor = 0;
    for (const TMeasurePoint& point : log) {
        if (PolynomF::IsNaN(point.Speed))
            continue;
        const double curve =
            CurveAt(analysis.SpeedCurve.get(), static_cast<double>(point.Time), speedCursor);
        // Skipped before the count, so the mean covers just the readings that were compared.
        if (PolynomD::IsNaN(curve))
            continue;
        const C difference = C(curve) - static_cast<double>(point.Speed);
        squares = squares + difference * difference;
        ++fit.SpeedReadings;
    }
    // Differences of 3 and 4 give the root of 25 / 2, about 3.54.
    fit.SpeedRms = fit.SpeedReadings == 0
                       ? PolynomD::NaN()
                       : std::sqrt((squares / static_cast<double>(fit.SpeedReadings)).Value());
    return fit;
}

std::string DeviationText(double metres) {
    if (PolynomD::IsNaN(metres))
        return "";
    // For example, -12.34 becomes 123.4, then 123, and is shown as 12.3.
    const double tenths = std::round((C(std::fabs(metres)) * 10.0).Value());
    return FormatFloat(tenths / 10.0) + " m";
}
