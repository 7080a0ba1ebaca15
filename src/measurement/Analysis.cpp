// The speed and power analysis: turns the log and the current route into the distance, speed,
// acceleration, altitude and power curves of the trip and the two work figures.
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"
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

void MeasurementRecord::Analyse() {
    AnalysisError.clear();
    try {
        AnalyseLog();
    } catch (const std::exception& error) {
        // The error travels on unchanged; the window learns first that this run failed.
        AnalysisError = *error.what() != '\0' ? error.what() : "Die Auswertung ist gescheitert.";
        if (Window)
            Window->AnalysisEnded();
        throw;
    }
    if (Window)
        Window->AnalysisEnded();
}

void MeasurementRecord::RequireAnalysis() const {
    if (!AnalysisError.empty())
        throw std::runtime_error(AnalysisError);
    if (!EffectivePower)
        throw std::runtime_error("Die Messung ist nicht ausgewertet.");
}

void MeasurementRecord::AnalyseLog() {
    ClearAnalysis();

    const TLogTimeRange workRange = WorkTimeRange(Points);
    const float tmin = workRange.First;
    const float tmax = workRange.Last;

    // Samples from the log, last point first, widened to 64 bits.
    std::vector<TSample> distanceSamples;
    std::vector<TSample> altitudeSamples;
    std::vector<TSample> powerSamples;
    for (auto point = Points.rbegin(); point != Points.rend(); ++point) {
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
    DistanceCurve =
        PolynomD::SplineFromDerivatives(distanceSamples, ShapeTolerance, ScaleTolerance);
    SpeedCurve = DistanceCurve->DerivativeSpline();
    AccelerationCurve = SpeedCurve->DerivativeSpline();

    // Altitude points of the route (the unnamed ones) enter at the moment the trip passed their
    // distance; named waypoints enter through the log lines recorded at them. Points the trip
    // did not pass in [tmin, tmax] give the marker and are dropped.
    if (CurrentRoute != nullptr) {
        const TRoute& route = *CurrentRoute;
        const auto count = static_cast<int32_t>(route.Points.size());
        for (int32_t i = 0; i < count; ++i) {
            const TRoutePoint routePoint = Reverse ? route.ReversedPoint(i) : route.Points[i];
            if (!routePoint.Name.empty())
                continue;
            const double passed =
                DistanceCurve->Solve(routePoint.Distance, tmin, tmax, SpeedCurve.get());
            altitudeSamples.push_back({passed, routePoint.Altitude, 0});
        }
    }
    std::erase_if(altitudeSamples, [](const TSample& s) { return PolynomD::IsNaN(s.X); });

    AltitudeCurve = PolynomD::CubicSpline(altitudeSamples);
    PowerCurve = PolynomD::CubicSpline(powerSamples);
    EffectivePower = std::make_unique<TEffectivePower>(*this);

    // Measured work: the antiderivative of the measured power over the whole curve.
    if (const std::optional<double> work = CurveRise(*PowerCurve->AntiderivativeSpline(0)))
        Wmess = NarrowToSingle(*work);

    // Computed work over the time range of the log. An empty log leaves the range reversed
    // (1e14 .. -1e14); there is no trip, so no work.
    if (tmin > tmax)
        Wrech = 0;
    else
        Wrech = NarrowToSingle(EffectivePower->IntegrateExactly(tmin, tmax, WorkIntegrationSteps));

    if (Window) {
        Window->SetWorkLabels(WorkLabelText(Wmess), WorkLabelText(Wrech));
        Window->RedrawPlots();
    }
}

void MeasurementRecord::ClearAnalysis() {
    EffectivePower.reset();
    PowerCurve.reset();
    AltitudeCurve.reset();
    AccelerationCurve.reset();
    SpeedCurve.reset();
    DistanceCurve.reset();
    Wmess = 0;
}
