// The vehicle energy model: the default vehicle's three functions and the computed power of a
// trip, read from hand-made curves.
#include "measurement/VehicleModel.h"

#include "FloatErrorExpectations.h"
#include "PieceSplines.h"
#include "measurement/Analysis.h"
#include "numerics/FloatError.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace test_splines;

bool IsMarker(double x) {
    return PolynomD::IsNaN(x);
}

// A vehicle whose InputPower records what it is given, so the force, speed and smoothed
// acceleration that the model hands on can be checked exactly.
struct ProbeArguments {
    float Force, Speed, Acceleration;
};
ProbeArguments probe;
float NoDrag(float) {
    return 0.0f;
}
float NoRolling(float) {
    return 0.0f;
}
float RecordInput(float force, float speed, float acceleration) {
    probe = {force, speed, acceleration};
    return 0.0f;
}
const TVehicleModel ProbeVehicle = {1400.0f, 2.26f, NoDrag, NoRolling, RecordInput};

// The curves of a trip at constant speed `v` from distance 0 and altitude 100 at
// t = 0, with constant acceleration `a` and altitude rising by `rise` per second, all on
// [0, 100].
struct Trip {
    TAnalysis Curves;
    Trip(double v, double a, double rise, const TVehicleModel* model = &DefaultVehicle)
        : Curves(*model) {
        Curves.DistanceCurve = MakeSpline({{0, 100, {0, v, a / 2}}});
        Curves.SpeedCurve = MakeSpline({{0, 100, {v, a}}});
        Curves.AccelerationCurve = MakeSpline({{0, 100, {a}}});
        Curves.AltitudeCurve = MakeSpline({{0, 100, {100, rise}}});
    }
    double PowerAt(double t) { return TEffectivePower(Curves).Evaluate(t); }
};

float AsFloat(double x) {
    return static_cast<float>(x);
}

} // namespace

TEST(DefaultVehicle, FiguresAndFunctions) {
    EXPECT_EQ(DefaultVehicle.Mass, 1400.0f);
    EXPECT_EQ(DefaultVehicle.FrontalArea, 2.26f);
    for (float v : {0.0f, 13.5f, 40.0f})
        EXPECT_EQ(DefaultVehicle.DragCoefficient(v), 0.31f);
    EXPECT_EQ(DefaultVehicle.RollingResistance(0.0f), 35.0f);
    EXPECT_EQ(DefaultVehicle.RollingResistance(10.0f), 100.0f / 30.0f + 30.0f);
}

TEST(DefaultVehicle, InputPowerStandingStillIsTheBaseDraw) {
    EXPECT_EQ(DefaultVehicle.InputPower(35.0f, 0.0f, 0.0f), 11000.0f);
}

TEST(DefaultVehicle, InputPowerAtCruise) {
    // 10 m/s, no acceleration: c = 48 / 160 = 0,3, η = 0,3·0,04 + 0,7·0,35 = 0,257; the force
    // 78,627 N is rolling resistance plus drag. Worked out in 32/64-bit steps by hand.
    EXPECT_EQ(DefaultVehicle.InputPower(78.62712097167969f, 10.0f, 0.0f), 14059.4208984375f);
}

TEST(DefaultVehicle, BrakingDrawsOnlyTheBaseDraw) {
    EXPECT_EQ(DefaultVehicle.InputPower(-5000.0f, 20.0f, -1.5f), 11000.0f);
}

TEST(DefaultVehicle, AccelerationRaisesTheLowEfficiencyShare) {
    // With a > 0 the efficiency falls, so the same force costs more.
    EXPECT_GT(DefaultVehicle.InputPower(500.0f, 10.0f, 1.0f),
              DefaultVehicle.InputPower(500.0f, 10.0f, 0.0f));
}

TEST(DefaultVehicle, AccelerationOfMinusTwoGivesTheMarker) {
    // a / (2 + a) has no value there; the power counts as missing.
    EXPECT_TRUE(PolynomF::IsNaN(DefaultVehicle.InputPower(100.0f, 5.0f, -2.0f)));
}

TEST(DefaultVehicle, DivisionsByZeroOfTheSpeedTermsTrap) {
    EXPECT_THROW(DefaultVehicle.RollingResistance(-20.0f), FloatError);
    EXPECT_THROW(DefaultVehicle.InputPower(100.0f, -11.0f, 0.0f), FloatError);
}

TEST(DefaultVehicle, FunctionsFollowTheFloatingPointRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN passes through arithmetic; comparing it is the invalid operation.
    EXPECT_TRUE(std::isnan(DefaultVehicle.RollingResistance(nan)));
    ExpectFloatError(FloatError::Kind::InvalidOperation,
                     [&] { DefaultVehicle.InputPower(nan, 5.0f, 0.0f); });
    ExpectFloatError(FloatError::Kind::InvalidOperation,
                     [&] { DefaultVehicle.InputPower(100.0f, 5.0f, nan); });
    // The traction power beyond the 32-bit range.
    ExpectFloatError(FloatError::Kind::Overflow,
                     [] { DefaultVehicle.InputPower(3e38f, 10.0f, 0.0f); });
}

TEST(EffectivePower, StandingStillOnLevelGroundIsExactly11000) {
    Trip trip(0, 0, 0);
    EXPECT_EQ(trip.PowerAt(50), 11000.0);
}

TEST(EffectivePower, OutsideTheCurvesOnlyRollingResistanceCounts) {
    // v counts as 0, slope as 0, no acceleration term exists.
    Trip trip(10, 0.5, 0.2);
    EXPECT_EQ(trip.PowerAt(500), 11000.0);
    EXPECT_EQ(trip.PowerAt(-3), 11000.0);
}

TEST(EffectivePower, CruiseOnLevelGround) {
    Trip trip(10, 0, 0);
    EXPECT_EQ(trip.PowerAt(50), 14059.4208984375);
}

TEST(EffectivePower, ClimbingAddsTheWeightAlongTheSlope) {
    // Altitude +0,5 m/s at 10 m/s: slope 0,05. Force 1400·9,81·0,05 + 33,33 N plus drag,
    // worked out by hand in the model's widths.
    Trip trip(10, 0, 0.5);
    EXPECT_EQ(trip.PowerAt(50), 40779.265625);
}

TEST(EffectivePower, NegativeForceDownhillGivesTheBaseDraw) {
    Trip trip(10, 0, -2.0);
    EXPECT_EQ(trip.PowerAt(50), 11000.0);
}

TEST(EffectivePower, ConstantAccelerationSurvivesTheSmoothingExactly) {
    for (double a : {1.25, -0.75, 0.375}) {
        Trip trip(5, a, 0, &ProbeVehicle);
        trip.PowerAt(40);
        EXPECT_EQ(probe.Acceleration, AsFloat(a)) << a;
        EXPECT_EQ(probe.Speed, AsFloat(5 + a * 40)) << a;
        EXPECT_EQ(probe.Force, AsFloat(1400.0 * a)) << a;
    }
}

TEST(EffectivePower, AccelerationValuesOutsideTheCurveAreLeftOut) {
    // At 99,8 s the taps at +0,25 s and +0,5 s lie beyond the curve: 1 + 3 + 8 sixteenths stay.
    Trip trip(5, 1.0, 0, &ProbeVehicle);
    trip.PowerAt(99.8);
    EXPECT_EQ(probe.Acceleration, 0.75f);
    // At 100,4 s only the tap at -0,5 s remains.
    trip.PowerAt(100.4);
    EXPECT_EQ(probe.Acceleration, 0.0625f);
}

TEST(EffectivePower, MissingAltitudeWhereTheDistanceIsKnownIsTheMarker) {
    Trip trip(10, 0, 0);
    trip.Curves.AltitudeCurve = MakeSpline({{0, 20, {100}}});
    EXPECT_TRUE(IsMarker(trip.PowerAt(50)));
    // Near the altitude curve's end one of the two altitudes is missing already.
    EXPECT_TRUE(IsMarker(trip.PowerAt(19.7)));
    EXPECT_FALSE(IsMarker(trip.PowerAt(10)));
}

TEST(EffectivePower, NoDistanceMeansNoSlopeAndNoAltitudeIsRead) {
    Trip trip(10, 0, 0.5);
    trip.Curves.DistanceCurve = MakeSpline({});
    trip.Curves.AltitudeCurve.reset();
    EXPECT_EQ(trip.PowerAt(50), 14059.4208984375);
}

TEST(EffectivePower, StandingStillNeedsNoAltitude) {
    // ds = 0: the slope is 0 and the altitude is not read, so its absence does not matter.
    Trip trip(0, 0, 0);
    trip.Curves.AltitudeCurve = MakeSpline({});
    EXPECT_EQ(trip.PowerAt(50), 11000.0);
}

TEST(EffectivePower, SmoothedAccelerationOfMinusTwoIsTheMarker) {
    Trip trip(30, -2.0, 0);
    const double power = trip.PowerAt(5);
    // The 64-bit marker, not the 32-bit one widened.
    EXPECT_EQ(std::bit_cast<uint64_t>(power), ~uint64_t{0});
}

TEST(EffectivePower, IntegrateExactlyEqualsIntegrateBitForBit) {
    // Curves with several pieces and a gap in the altitude, so steps meet joints and markers.
    TAnalysis curves(DefaultVehicle);
    curves.DistanceCurve = MakeSpline({{0, 7, {0, 8, 0.5, -0.01}}, {7, 15, {66.57, 13.53, 0.29}}});
    curves.SpeedCurve = MakeSpline({{0, 7, {8, 1.0, -0.03}}, {7, 15, {13.53, 0.58}}});
    curves.AccelerationCurve = MakeSpline({{0, 7, {1.0, -0.06}}, {7, 15, {0.58}}});
    curves.AltitudeCurve = MakeSpline({{0, 4, {100, 0.3, 0.01}}, {4, 11, {101.36, 0.38}}});
    TEffectivePower power(curves);
    const double expected = power.Integrate(-1.5, 16.25, 1000);
    const double fast = power.IntegrateExactly(-1.5, 16.25, 1000);
    EXPECT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(expected));
    EXPECT_EQ(power.IntegrateExactly(0, 10, 0), 0.0);
}

TEST(EffectivePower, IntegrateExactlyEqualsIntegrateAtTheEndsOfAGap) {
    // The altitude has no value between 4 s and 5 s. With steps of 0,25 s the altitude is read
    // exactly at both ends of that gap, where the piece search decides between a piece and the
    // marker; the integral's own cursors must decide as the spline does.
    TAnalysis curves(DefaultVehicle);
    curves.DistanceCurve = MakeSpline({{0, 15, {0, 10}}});
    curves.SpeedCurve = MakeSpline({{0, 15, {10}}});
    curves.AccelerationCurve = MakeSpline({{0, 15, {0}}});
    curves.AltitudeCurve = MakeSpline({{0, 4, {100, 0.5}}, {5, 11, {102, 0.25}}});
    TEffectivePower power(curves);
    const double expected = power.Integrate(0, 12, 48);
    EXPECT_EQ(std::bit_cast<uint64_t>(power.IntegrateExactly(0, 12, 48)),
              std::bit_cast<uint64_t>(expected));
}

TEST(EffectivePower, IntegrateExactlyPassesAnErrorOn) {
    // Speed -11 m/s late in the trip traps in the efficiency term.
    Trip trip(-11, 0, 0);
    trip.Curves.SpeedCurve = MakeSpline({{0, 50, {5}}, {50, 100, {-11}}});
    TEffectivePower power(trip.Curves);
    EXPECT_THROW(power.IntegrateExactly(0, 100, 400), FloatError);
}

TEST(EffectivePower, IntegrateExactlyRaisesTheErrorOfTheEarliestPoint) {
    // At -11 m/s the efficiency term divides by zero at every point; from about 51,7 s on the
    // distance a half second ahead also overflows. The error raised is that of the first point,
    // as with Integrate.
    TAnalysis curves(DefaultVehicle);
    curves.DistanceCurve = MakeSpline({{0, 50.2, {0, 1}}, {50.2, 60, {50.2, 1e308}}});
    curves.SpeedCurve = MakeSpline({{0, 60, {-11}}});
    curves.AccelerationCurve = MakeSpline({{0, 60, {0}}});
    curves.AltitudeCurve = MakeSpline({{0, 60, {100}}});
    TEffectivePower power(curves);
    auto kindOf = [](auto&& integrate) {
        try {
            integrate();
        } catch (const FloatError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "no error";
        return FloatError::Kind::InvalidOperation;
    };
    EXPECT_EQ(kindOf([&] { power.Integrate(49, 52, 12); }), FloatError::Kind::DivisionByZero);
    EXPECT_EQ(kindOf([&] { power.IntegrateExactly(49, 52, 12); }),
              FloatError::Kind::DivisionByZero);
    // Where only the overflow remains, it is raised.
    curves.SpeedCurve = MakeSpline({{0, 60, {10}}});
    EXPECT_EQ(kindOf([&] { power.IntegrateExactly(49, 52, 12); }), FloatError::Kind::Overflow);
}
