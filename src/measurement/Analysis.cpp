// The speed and power analysis: turns the log and the route's points into the distance, speed,
// acceleration, altitude and power curves of the trip and the two work figures.
#include "measurement/Analysis.h"

#include "measurement/WorkIntegral.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "routes/Route.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TSample = PolynomD::TInterpolatePoint;

} // namespace

std::string WorkLabelText(float joules) {
    return FormatFloat(joules / 1000000.0f) + "MJ";
}

TLogTimeRange WorkTimeRange(const std::vector<TMeasurePoint>& points) {
    // In the 32-bit width of the log times.
    float tmin = 1e14f;
    float tmax = -1e14f;
    if (const std::optional<TLogTimeRange> range = LogTimeRange(points)) {
        if (range->First < tmin)
            tmin = range->First;
        if (range->Last > tmax)
            tmax = range->Last;
    }
    return {tmin, tmax};
}

void RequireAnalysis(const TAnalysis* analysis) {
    if (analysis && analysis->Failed())
        throw std::runtime_error(analysis->Error);
    if (!analysis || !analysis->EffectivePower)
        throw std::runtime_error("Die Messung ist nicht ausgewertet.");
}

namespace {

// The steps of the analysis into `analysis`; an error ends it where it arises.
void AnalyseLog(TAnalysis& analysis, const std::vector<TMeasurePoint>& log,
                const std::vector<TRoutePoint>& routePoints, double shapeTolerance,
                double scaleTolerance) {
    const TLogTimeRange workRange = WorkTimeRange(log);
    const float tmin = workRange.First;
    const float tmax = workRange.Last;

    // Samples from the log, last point first, widened to 64 bits.
    std::vector<TSample> distanceSamples;
    std::vector<TSample> altitudeSamples;
    std::vector<TSample> powerSamples;
    for (auto point = log.rbegin(); point != log.rend(); ++point) {
        if (!PolynomF::IsNaN(point->Distance))
            distanceSamples.push_back({point->Time, point->Distance, 0});
        if (!PolynomF::IsNaN(point->Speed))
            distanceSamples.push_back({point->Time, point->Speed, 1});
        if (!PolynomF::IsNaN(point->Altitude))
            altitudeSamples.push_back({point->Time, point->Altitude, 0});
        if (!PolynomF::IsNaN(point->Power))
            powerSamples.push_back({point->Time, point->Power, 0});
    }

    // Distance fitted to the speeds and waypoints; speed and acceleration follow from it. A
    // builder error ends the analysis here; what was built before stays.
    analysis.DistanceCurve =
        PolynomD::SplineFromDerivatives(distanceSamples, shapeTolerance, scaleTolerance);
    analysis.SpeedCurve = analysis.DistanceCurve->DerivativeSpline();
    analysis.AccelerationCurve = analysis.SpeedCurve->DerivativeSpline();

    // Altitude points of the route (the unnamed ones) enter at the moment the trip passed their
    // distance; named waypoints enter through the log lines recorded at them. Points the trip
    // did not pass in [tmin, tmax] give the marker and are dropped.
    for (const TRoutePoint& routePoint : routePoints) {
        if (!routePoint.Name.empty())
            continue;
        const double passed =
            analysis.DistanceCurve->Solve(routePoint.Distance, tmin, tmax, *analysis.SpeedCurve);
        altitudeSamples.push_back({passed, routePoint.Altitude, 0});
    }
    std::erase_if(altitudeSamples, [](const TSample& s) { return PolynomD::IsNaN(s.X); });

    analysis.AltitudeCurve = PolynomD::CubicSpline(altitudeSamples);
    analysis.PowerCurve = PolynomD::CubicSpline(powerSamples);
    analysis.EffectivePower = std::make_unique<TEffectivePower>(analysis);

    // Measured work: the antiderivative of the measured power over the whole curve.
    if (const std::optional<double> work = CurveRise(*analysis.PowerCurve->AntiderivativeSpline(0)))
        analysis.Wmess = NarrowToSingle(*work);

    // Computed work over the time range of the log, and in the same pass the work by cause. An
    // empty log leaves the range reversed (1e14 .. -1e14); there is no trip, so no work.
    analysis.WorkRange = workRange;
    if (tmin > tmax) {
        analysis.Wrech = 0;
    } else {
        const TWorkAndCauses work =
            IntegrateWorkAndCauses(analysis, tmin, tmax, WorkIntegrationSteps);
        analysis.Wrech = NarrowToSingle(work.Work);
        analysis.WorkByCause = work.Causes;
        analysis.WorkByCauseError = work.CausesError;
    }
}

} // namespace

std::shared_ptr<const TAnalysis> Analyse(const std::vector<TMeasurePoint>& log,
                                         const std::vector<TRoutePoint>& routePoints,
                                         double shapeTolerance, double scaleTolerance,
                                         const TVehicleModel& vehicle) {
    auto analysis = std::make_shared<TAnalysis>(vehicle);
    try {
        AnalyseLog(*analysis, log, routePoints, shapeTolerance, scaleTolerance);
    } catch (const std::exception& error) {
        analysis->Error = *error.what() != '\0' ? error.what() : "Die Auswertung ist gescheitert.";
        analysis->ErrorObject = std::current_exception();
    }
    return analysis;
}

std::shared_ptr<const TAnalysis> Analyse(const TMeasurementRecord& record, const TRoute& route) {
    return Analyse(record.Points, PointsInDirection(route, record.Reverse), record.ShapeTolerance,
                   record.ScaleTolerance, record.Vehicle);
}

std::optional<double> CurveRise(const PolynomD::TPolySpline& curve) {
    if (curve.PartCount() == 0)
        return std::nullopt;
    const auto& first = curve.GetPart(0);
    const auto& last = curve.GetPart(curve.PartCount() - 1);
    return (Checked<double>(last.ValueAt(last.EndX)) - first.ValueAt(first.StartX)).Value();
}
