#pragma once

// The speed and power analysis of a trip: a function of the log, the route's points in the
// direction of travel, the two tolerances of the distance fit and the vehicle. Its result is
// immutable and shared read-only by the window, its figures and the report.

#include "measurement/MeasurementRecord.h"
#include "measurement/PowerModel.h"
#include "numerics/Polynom.h"
#include "routes/Route.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The result of one analysis: the curves (none where not built), the computed power, and the
// two work figures in J; or, when an error ended it, that error and the curves built before.
// Not changed after Analyse, and shared as const: evaluating a curve changes nothing (a walk
// along one keeps its place in a cursor of its own).
struct TAnalysis {
    // The vehicle is copied: the result owns every input it reads later.
    explicit TAnalysis(const TVehicleModel& vehicle) : Vehicle(vehicle) {}
    TAnalysis(const TAnalysis&) = delete;
    TAnalysis& operator=(const TAnalysis&) = delete;

    std::unique_ptr<PolynomD::TPolySpline> DistanceCurve;
    std::unique_ptr<PolynomD::TPolySpline> SpeedCurve;
    std::unique_ptr<PolynomD::TPolySpline> AccelerationCurve;
    std::unique_ptr<PolynomD::TPolySpline> AltitudeCurve;
    std::unique_ptr<PolynomD::TPolySpline> PowerCurve;
    // The computed power over time; reads the curves above and the vehicle.
    std::unique_ptr<TEffectivePower> EffectivePower;
    // A copy: the result outlives whatever the vehicle was read from.
    const TVehicleModel Vehicle;
    float Wmess = 0;
    float Wrech = 0;
    // The computed work by cause over WorkRange, taken in the pass that gives Wrech from the
    // same evaluations (IntegratePowerShares bit for bit; Total is Wrech before it is narrowed).
    // Zero for an empty log and until a run is complete. Where only the split by cause failed,
    // WorkByCauseError holds its error, which EnergyBreakdown raises.
    TCauseShares WorkByCause;
    std::exception_ptr WorkByCauseError;
    // The time range of the computed work: WorkTimeRange of the analysed log.
    TLogTimeRange WorkRange{1e14f, -1e14f};
    // The text of the error that ended the analysis ("Die Auswertung ist gescheitert." for an
    // error without text), and the error itself, to be raised again as it was; empty and null
    // after a complete run.
    std::string Error;
    std::exception_ptr ErrorObject;

    bool Failed() const { return ErrorObject != nullptr; }
};

// Analyses a log (the route's points in the direction of travel: PointsInDirection of
// routes/Route.h): the distance curve fitted to the speeds and waypoints with the two
// tolerances, its derivatives, the altitude curve through the log's altitudes and the unnamed
// route points at the moments the trip passed them, the measured power curve, the computed
// power of `vehicle`, and the work figures. Reads nothing but its arguments; the same inputs
// give the same result bit for bit. An error of a step ends the analysis there; the result
// then holds it, and what was built before.
std::shared_ptr<const TAnalysis> Analyse(const std::vector<TMeasurePoint>& log,
                                         const std::vector<TRoutePoint>& routePoints,
                                         double shapeTolerance, double scaleTolerance,
                                         const TVehicleModel& vehicle);

// The analysis of a record's log along `route` in the record's direction, with its tolerances
// and its vehicle.
std::shared_ptr<const TAnalysis> Analyse(const TMeasurementRecord& record, const TRoute& route);

// Raises the error of a failed analysis (as a std::runtime_error with its text), and "Die
// Messung ist nicht ausgewertet." when there is none. Figures derived from an analysis (curve
// tables, the energy by cause, the fit at the waypoints) call it first instead of reading
// curves that a failed run left incomplete.
void RequireAnalysis(const TAnalysis* analysis);

// The time range over which the analysis takes the computed work: the log's earliest and latest
// time, bounded by the 1e14 and -1e14 that the search starts from. An empty log gives the range
// reversed (1e14 .. -1e14): there is no trip, and no work.
TLogTimeRange WorkTimeRange(const std::vector<TMeasurePoint>& points);

// Steps of the trapezoid integral of the computed work.
constexpr int32_t WorkIntegrationSteps = 100000;

// How far a curve rises over its whole range: its last part at its end minus its first part at
// its start, as the analysis takes the measured work from the antiderivative of the power and
// the report the distance covered from the distance curve. None for a curve without parts; a
// difference beyond the 64-bit range raises "Floating point overflow".
std::optional<double> CurveRise(const PolynomD::TPolySpline& curve);

// A curve of the analysis at t, read through `cursor` (EvaluateFrom); a curve the analysis did
// not make reads as the 64-bit marker. A cursor per walk finds the piece at the first probe
// while the times grow, a reading some fourteen times as fast as where the cursor cannot help
// (bench_numerics, figures in docs/benchmarks.md).
inline double CurveAt(const PolynomD::TPolySpline* curve, double t, uint32_t& cursor) {
    return curve ? curve->EvaluateFrom(t, cursor) : PolynomD::NaN();
}

// The text of a work label of the measurement window: the 32-bit value joules / 1000000 as a
// number text directly followed by "MJ", for example "12,5MJ" for 12 500 000 J.
std::string WorkLabelText(float joules);
