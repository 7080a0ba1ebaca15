// The speed and power analysis: curves and work figures of small logs worked out by hand, the
// route's altitude points, the failure behaviour, and the fast integral of the computed power
// against the plain trapezoid rule.
#include "measurement/Analysis.h"

#include "TrapezoidRule.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"
#include "numerics/FloatError.h"
#include "routes/Route.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const float NaN32 = PolynomF::NaN();

TMeasurePoint Reading(float time, float speed, float power = NaN32) {
    return {time, speed, power, "", NaN32, NaN32};
}

TMeasurePoint Waypoint(float time, float speed, const std::string& name, float distance,
                       float altitude) {
    return {time, speed, NaN32, name, distance, altitude};
}

class Analysis : public ::testing::Test {
protected:
    // The route of the test, made here: the analysis reads no global.
    void SetRoute(std::vector<TRoutePoint> points) { route.Points = std::move(points); }

    // 100 s at exactly 10 m/s from A at 0 m to B at 1000 m, a reading every 10 s; the fit is
    // the plain integral of the readings with both tolerances 0.
    void CruiseLog(float altitudeB = 100) {
        record.ShapeTolerance = 0;
        record.ScaleTolerance = 0;
        record.Points = {Waypoint(0, 10, "A", 0, 100)};
        for (int t = 10; t < 100; t += 10)
            record.Points.push_back(Reading(static_cast<float>(t), 10));
        record.Points.push_back(Waypoint(100, 10, "B", 1000, altitudeB));
    }

    // Analyses the record's log along the route, as the window does.
    const TAnalysis& Run() {
        result = Analyse(record.Points, PointsInDirection(route, record.Reverse),
                         record.ShapeTolerance, record.ScaleTolerance, DefaultVehicle);
        return *result;
    }

    TRoute route;
    TMeasurementRecord record;
    std::shared_ptr<const TAnalysis> result;
};

// The time at which an altitude sample of the route entered: the joint of the altitude curve.
double AltitudeJoint(const TAnalysis& r) {
    return r.AltitudeCurve->GetPart(0).EndX;
}

} // namespace

TEST(WorkLabel, MegajoulesDirectlyFollowedByTheUnit) {
    EXPECT_EQ(WorkLabelText(12500000.0f), "12,5MJ");
    EXPECT_EQ(WorkLabelText(0.0f), "0MJ");
    EXPECT_EQ(WorkLabelText(-3000000.0f), "-3MJ");
}

TEST_F(Analysis, CruiseOnLevelGround) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 100}});
    CruiseLog();
    Run();

    EXPECT_NEAR(result->DistanceCurve->Evaluate(37), 370, 1e-9);
    EXPECT_NEAR(result->SpeedCurve->Evaluate(63), 10, 1e-12);
    EXPECT_NEAR(result->AccelerationCurve->Evaluate(50), 0, 1e-12);
    EXPECT_NEAR(result->AltitudeCurve->Evaluate(42), 100, 1e-9);
    // 14059,4208984375 W (the model at 10 m/s on level ground) for 100 s.
    EXPECT_NEAR(result->Wrech, 1405942.08984375, 0.25);
    EXPECT_EQ(result->Wmess, 0);
    EXPECT_EQ(result->PowerCurve->PartCount(), 0u);
}

TEST_F(Analysis, MeasuredWorkIsTheIntegralOfTheHermitePowerCurve) {
    // Power 0, 1000, 0 W at 0, 50, 100 s: slopes 20, 0, -20 W/s; each piece integrates to
    // 50·500 + 50²·20/12 J.
    SetRoute({{"A", 0, 100}, {"B", 1000, 100}});
    CruiseLog();
    record.Points[0].Power = 0;
    record.Points[5].Power = 1000;
    record.Points[10].Power = 0;
    Run();
    EXPECT_NEAR(result->Wmess, 2 * (25000 + 2500.0 * 20 / 12), 0.01);
}

TEST_F(Analysis, UnnamedRoutePointShapesTheAltitude) {
    // The unnamed point at 500 m is passed at 50 s; with it the altitude rises evenly from 100
    // to 150 m: slope 0,05, and the model gives 40779,265625 W (by hand). Before 0,5 s and
    // after 99,5 s the distance a half second away is missing, so the slope counts 0 and the
    // level 14059,4208984375 W apply; with the trapezoid steps of 1 ms that level part weighs
    // 0,999 s.
    SetRoute({{"A", 0, 100}, {"", 500, 125}, {"B", 1000, 150}});
    CruiseLog(150);
    Run();
    EXPECT_NEAR(AltitudeJoint(*result), 50, 1e-4);
    EXPECT_NEAR(result->AltitudeCurve->Evaluate(75), 137.5, 1e-6);
    EXPECT_NEAR(result->Wrech, 99.001 * 40779.265625 + 0.999 * 14059.4208984375, 1);
}

TEST_F(Analysis, ReversedTripLooksTheRoutePointUpFromTheEnd) {
    // The unnamed point lies 200 m from A, that is 800 m from B where the reversed trip begins.
    SetRoute({{"A", 0, 100}, {"", 200, 300}, {"B", 1000, 100}});
    CruiseLog();
    record.Points.front().Name = "B";
    record.Points.back().Name = "A";
    Run();
    EXPECT_NEAR(AltitudeJoint(*result), 20, 1e-4);

    record.Reverse = true;
    Run();
    EXPECT_NEAR(AltitudeJoint(*result), 80, 1e-4);
    EXPECT_NEAR(result->AltitudeCurve->Evaluate(80), 300, 1e-3);
}

TEST_F(Analysis, RoutePointsBeyondTheTripGiveNoAltitude) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 120}, {"", 1500, 500}, {"", 2500, 10}});
    CruiseLog(120);
    Run();
    EXPECT_EQ(result->AltitudeCurve->PartCount(), 1u);
    EXPECT_EQ(result->AltitudeCurve->GetPart(0).EndX, 100);
}

TEST_F(Analysis, LogWithoutOrWithOnePowerValueHasNoMeasuredWork) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 100}});
    for (bool onePowerValue : {false, true}) {
        CruiseLog();
        if (onePowerValue)
            record.Points[4].Power = 25000;
        Run();
        EXPECT_EQ(result->Wmess, 0) << onePowerValue;
        EXPECT_EQ(result->PowerCurve->PartCount(), 0u) << onePowerValue;
        EXPECT_FALSE(result->Failed()) << onePowerValue;
    }
}

TEST_F(Analysis, StandingStillDrawsTheBaseLoad) {
    // Also shows that the walk from the last point sets both tmin and tmax from it: the range
    // is [0 s, 10 s], so the work is 10 s at 11000 W.
    SetRoute({{"A", 0, 100}});
    record.Points = {Waypoint(0, 0, "A", 0, 100), Reading(10, 0)};
    Run();
    EXPECT_NEAR(result->Wrech, 110000, 0.01);
}

TEST_F(Analysis, EmptyLogHasNoWork) {
    SetRoute({{"A", 0, 100}, {"", 400, 110}, {"B", 1000, 100}});
    CruiseLog();
    Run();
    ASSERT_GT(result->Wrech, 0);

    record.Points.clear();
    Run();
    EXPECT_EQ(result->Wrech, 0);
    EXPECT_EQ(result->Wmess, 0);
    EXPECT_EQ(result->DistanceCurve->PartCount(), 0u);
    EXPECT_FALSE(result->Failed());
}

TEST_F(Analysis, LogWithoutDistanceGivesMarkersOnly) {
    SetRoute({{"A", 0, 100}, {"", 400, 110}, {"B", 1000, 100}});
    record.Points = {Reading(0, 10), Reading(5, 12), Reading(10, 11, 20000), Reading(20, 9, 0)};
    Run();
    EXPECT_EQ(result->DistanceCurve->PartCount(), 0u);
    EXPECT_TRUE(PolynomD::IsNaN(result->SpeedCurve->Evaluate(5)));
    // Standing still at every moment as far as the model knows: the base draw for 20 s.
    EXPECT_NEAR(result->Wrech, 220000, 0.02);
    // Two power values: a straight line, 10 s at 10000 W on average.
    EXPECT_NEAR(result->Wmess, 100000, 0.01);
}

TEST_F(Analysis, TwoSamplesAtOneTimeEndTheAnalysisWhereTheyAreUsed) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 100}});
    enum Duplicate { Speed, Altitude, Power };
    struct Case {
        Duplicate Kind;
        bool DistanceStays, AltitudeStays;
    };
    for (const Case& c :
         {Case{Speed, false, false}, Case{Altitude, true, false}, Case{Power, true, true}}) {
        CruiseLog();
        record.Points[2].Power = 500;
        record.Points[7].Power = 800;
        Run();
        ASSERT_FALSE(result->Failed()) << c.Kind;

        TMeasurePoint extra = Reading(40, 11);
        if (c.Kind == Altitude)
            extra = {50, NaN32, NaN32, "", NaN32, 130};
        if (c.Kind == Power)
            extra = {70, NaN32, 900, "", NaN32, NaN32};
        record.Points.push_back(extra);
        if (c.Kind == Altitude)
            record.Points.push_back({50, NaN32, NaN32, "", NaN32, 140});

        Run();
        ASSERT_TRUE(result->Failed()) << c.Kind;
        EXPECT_THROW(std::rethrow_exception(result->ErrorObject), FloatError) << c.Kind;
        EXPECT_EQ(result->DistanceCurve != nullptr, c.DistanceStays) << c.Kind;
        EXPECT_EQ(result->SpeedCurve != nullptr, c.DistanceStays) << c.Kind;
        EXPECT_EQ(result->AccelerationCurve != nullptr, c.DistanceStays) << c.Kind;
        EXPECT_EQ(result->AltitudeCurve != nullptr, c.AltitudeStays) << c.Kind;
        EXPECT_EQ(result->PowerCurve, nullptr) << c.Kind;
        EXPECT_EQ(result->EffectivePower, nullptr) << c.Kind;
        EXPECT_EQ(result->Wmess, 0) << c.Kind;
        EXPECT_EQ(result->Wrech, 0) << c.Kind;
    }
}

// The analysis is a function of its inputs: run twice on the same log, route, tolerances and
// vehicle it gives the same curves and figures bit for bit, and a result stays as it was when
// the record and the route change afterwards.
TEST_F(Analysis, TheSameInputsGiveTheSameResultBitForBit) {
    SetRoute({{"A", 0, 100}, {"", 300, 140}, {"B", 1000, 100}});
    CruiseLog();
    record.ShapeTolerance = 0.3;
    record.ScaleTolerance = 0.2;
    record.Points[3].Power = 1000;
    record.Points[6].Power = 3000;
    record.Points[4].Speed = 11;
    Run();
    const std::shared_ptr<const TAnalysis> first = result;
    Run();
    const std::shared_ptr<const TAnalysis> second = result;
    ASSERT_NE(first, second);
    EXPECT_EQ(std::bit_cast<uint32_t>(first->Wrech), std::bit_cast<uint32_t>(second->Wrech));
    EXPECT_EQ(std::bit_cast<uint32_t>(first->Wmess), std::bit_cast<uint32_t>(second->Wmess));
    const auto same = [](double a, double b) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    for (double t = -5; t <= 105; t += 0.7) {
        EXPECT_TRUE(same(first->DistanceCurve->Evaluate(t), second->DistanceCurve->Evaluate(t)));
        EXPECT_TRUE(same(first->AltitudeCurve->Evaluate(t), second->AltitudeCurve->Evaluate(t)));
        EXPECT_TRUE(same(first->PowerCurve->Evaluate(t), second->PowerCurve->Evaluate(t)));
        EXPECT_TRUE(same(first->EffectivePower->Evaluate(t), second->EffectivePower->Evaluate(t)))
            << t;
    }

    // The result does not follow the record, the route or the vehicle: it holds its own copy
    // of the vehicle, so it may outlive the one it was given.
    auto vehicle = std::make_unique<TVehicleModel>(DefaultVehicle);
    const std::shared_ptr<const TAnalysis> third =
        Analyse(record.Points, PointsInDirection(route, record.Reverse), record.ShapeTolerance,
                record.ScaleTolerance, *vehicle);
    vehicle->Mass = 2800;
    vehicle.reset();
    const float wrech = first->Wrech;
    record.Points.clear();
    route.Points.clear();
    EXPECT_EQ(first->Wrech, wrech);
    EXPECT_TRUE(same(first->EffectivePower->IntegrateExactly(0, 100, 1000),
                     second->EffectivePower->IntegrateExactly(0, 100, 1000)));
    EXPECT_TRUE(same(third->EffectivePower->IntegrateExactly(0, 100, 1000),
                     second->EffectivePower->IntegrateExactly(0, 100, 1000)));
    EXPECT_EQ(third->Vehicle.Mass, DefaultVehicle.Mass);
}

// The points of the route in the direction of travel: reversed, seen from the route's end.
TEST(PointsInDirection, ForwardAsTheRouteReversedFromItsEnd) {
    TRoute route;
    route.Points = {{"A", 0, 100}, {"", 200, 300}, {"B", 1000, 120}};
    const std::vector<TRoutePoint> forward = PointsInDirection(route, false);
    const std::vector<TRoutePoint> reversed = PointsInDirection(route, true);
    ASSERT_EQ(forward.size(), 3u);
    ASSERT_EQ(reversed.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(forward[k].Name, route.Points[k].Name);
        EXPECT_EQ(forward[k].Distance, route.Points[k].Distance);
        EXPECT_EQ(reversed[k].Name, route.ReversedPoint(i).Name);
        EXPECT_EQ(reversed[k].Distance, route.ReversedPoint(i).Distance);
        EXPECT_EQ(reversed[k].Altitude, route.ReversedPoint(i).Altitude);
    }
    EXPECT_EQ(reversed[1].Distance, 800.0f);
    EXPECT_TRUE(PointsInDirection(TRoute(), true).empty());
}

namespace {

// A plausible trip of some minutes: speed swinging between about 7 and 21 m/s, a speed reading
// every 2 s, a waypoint every minute (one second after a reading), a power value with every
// sixth reading, and unnamed altitude points between the waypoints on a hilly route.
struct SyntheticTrip {
    std::vector<TRoutePoint> Route;
    std::vector<TMeasurePoint> Log;
};

double TripSpeed(double t) {
    return 14 + 5 * std::sin(t / 47) + 2 * std::sin(t / 13);
}
double TripDistance(double t) {
    return 14 * t - 5 * 47 * (std::cos(t / 47) - 1) - 2 * 13 * (std::cos(t / 13) - 1);
}
double RouteAltitude(double d) {
    return 300 + 40 * std::sin(d / 2500) + 8 * std::sin(d / 600);
}

SyntheticTrip MakeTrip(int minutes, int unnamedPerMinute) {
    SyntheticTrip trip;
    const double start = TripDistance(1);
    for (int k = 0; k <= minutes; ++k) {
        const double t = 60.0 * k + 1;
        const float d = static_cast<float>(TripDistance(t) - start);
        const float h = static_cast<float>(RouteAltitude(d));
        trip.Route.push_back({"WP " + std::to_string(k), d, h});
        trip.Log.push_back(Waypoint(static_cast<float>(t), NaN32, "WP " + std::to_string(k), d, h));
        if (k == minutes)
            break;
        for (int j = 1; j <= unnamedPerMinute; ++j) {
            const float u =
                static_cast<float>(TripDistance(t + 60.0 * j / (unnamedPerMinute + 1)) - start);
            trip.Route.push_back({"", u, static_cast<float>(RouteAltitude(u))});
        }
    }
    for (int i = 0; 2 * i <= 60 * minutes; ++i) {
        const double t = 2.0 * i;
        // Readings rounded to whole km/h as typed.
        const float v = static_cast<float>(std::round(TripSpeed(t) * 3.6) * 0.2777777777777777);
        const float power = i % 6 == 0 ? static_cast<float>(12000 + 900 * TripSpeed(t)) : NaN32;
        trip.Log.push_back(Reading(static_cast<float>(t), v, power));
    }
    return trip;
}

} // namespace

TEST_F(Analysis, FastWorkIntegralIsTheTrapezoidRuleBitForBit) {
    SyntheticTrip trip = MakeTrip(12, 3);
    SetRoute(trip.Route);
    record.Points = trip.Log;
    // Drop the altitudes of the last three waypoints: the computed power has gaps there.
    for (std::size_t i = 10; i < 13; ++i)
        record.Points[i].Altitude = NaN32;
    route.Points.resize(route.Points.size() - 10);
    Run();

    const double tmin = 0;
    const double tmax = 721;
    const double plain = Integrate(*result->EffectivePower, tmin, tmax, 100000);
    const double fast = result->EffectivePower->IntegrateExactly(tmin, tmax, 100000);
    EXPECT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(plain));
    EXPECT_EQ(result->Wrech, NarrowToSingle(plain));
    // A plausible figure: more than the base draw over the part with altitudes, less than
    // 60 kW throughout.
    EXPECT_GT(result->Wrech, 11000.0f * 580);
    EXPECT_LT(result->Wrech, 60000.0f * 720);
}

TEST_F(Analysis, TolerancesLetTheFitMeetTheWaypoints) {
    // Readings 8 % too high: with the scale tolerance the distance curve still ends near the
    // last waypoint; without any tolerance it overshoots by about the 8 %.
    SyntheticTrip trip = MakeTrip(6, 0);
    SetRoute(trip.Route);
    for (TMeasurePoint& p : trip.Log)
        if (!PolynomF::IsNaN(p.Speed))
            p.Speed *= 1.08f;
    record.Points = trip.Log;
    // The fifth waypoint, passed at 301 s (the curve ends with the last reading at 360 s).
    const double lastTime = 301;
    const double lastDistance = trip.Route[5].Distance;

    record.ShapeTolerance = 0;
    record.ScaleTolerance = 0;
    Run();
    const double plainError = result->DistanceCurve->Evaluate(lastTime) - lastDistance;

    record.ShapeTolerance = 0.1;
    record.ScaleTolerance = 0.1;
    Run();
    const double fittedError = result->DistanceCurve->Evaluate(lastTime) - lastDistance;
    EXPECT_GT(plainError, 0.05 * lastDistance);
    EXPECT_LT(std::fabs(fittedError), 0.01 * lastDistance);
}

// A failed run holds its error's text and the error itself, raised again unchanged; the
// figures derived from it raise the text (RequireAnalysis). A complete run holds no error.
TEST_F(Analysis, AFailedRunHoldsItsError) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 100}});
    CruiseLog();
    Run();
    EXPECT_FALSE(result->Failed());
    EXPECT_EQ(result->Error, "");
    EXPECT_NO_THROW(RequireAnalysis(result.get()));

    record.Points.push_back(Reading(40, 11)); // a second speed reading at 40 s
    Run();
    ASSERT_TRUE(result->Failed());
    try {
        std::rethrow_exception(result->ErrorObject);
    } catch (const FloatError& error) {
        EXPECT_EQ(result->Error, error.what());
    }
    EXPECT_NE(result->Error, "");
    try {
        RequireAnalysis(result.get());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), result->Error);
    }
    try {
        RequireAnalysis(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Die Messung ist nicht ausgewertet.");
    }

    record.Points.pop_back();
    Run();
    EXPECT_FALSE(result->Failed());
    EXPECT_EQ(result->Error, "");
}

// The record's vehicle analyses the record. A vehicle of twice the mass on a steady climb at
// constant speed (the traction force positive throughout, no inertia) doubles the climbing force
// exactly (2800·9,81 is twice 1400·9,81 in any width), so the work of the climb doubles and the
// rolling resistance, the drag and the base draw stay, up to the rounding of the power per
// newton of traction: the 32-bit power and force round by 2^-24 each, and the traction power (the
// power less the base draw, at least a third of the power here) by a few such steps relative to
// itself, a few 1e-7 at most, which the sums over the trip keep.
TEST_F(Analysis, AHeavierVehicleClimbsWithTheWorkOfItsMass) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 200}});
    CruiseLog(200);
    record.Vehicle.Name = "Doppelt";
    record.Vehicle.Mass = 2 * DefaultVehicle.Mass;
    const std::shared_ptr<const TAnalysis> heavy = Analyse(record, route);
    record.Vehicle = DefaultVehicle;
    const std::shared_ptr<const TAnalysis> standard = Analyse(record, route);
    ASSERT_FALSE(heavy->Failed());
    ASSERT_FALSE(standard->Failed());
    EXPECT_EQ(heavy->Vehicle.Name, "Doppelt");
    EXPECT_EQ(standard->Vehicle, DefaultVehicle);

    const TCauseShares& h = heavy->WorkByCause;
    const TCauseShares& s = standard->WorkByCause;
    const double rounding = 1e-6;
    EXPECT_GT(s[TCause::Climbing], 0.1 * s.Total) << "a climb worth the name";
    EXPECT_NEAR(h[TCause::Climbing] / s[TCause::Climbing], 2.0, 2.0 * rounding);
    EXPECT_NEAR(h[TCause::Rolling] / s[TCause::Rolling], 1.0, rounding);
    EXPECT_NEAR(h[TCause::Drag] / s[TCause::Drag], 1.0, rounding);
    EXPECT_EQ(h[TCause::Acceleration], 0.0);
    EXPECT_EQ(s[TCause::Acceleration], 0.0);
    EXPECT_EQ(h[TCause::Base], s[TCause::Base]);
    EXPECT_GT(heavy->Wrech, standard->Wrech);
}
