// The power model: the vehicle's functions and the computed power of a trip, read from
// hand-made curves.
#include "measurement/PowerModel.h"

#include "FloatErrorExpectations.h"
#include "PieceSplines.h"
#include "measurement/Analysis.h"
#include "numerics/FloatError.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

using namespace test_splines;

bool IsMarker(double x) {
    return PolynomD::IsNaN(x);
}

// A vehicle without drag and rolling resistance, so that the traction force the model is
// given is the inertia alone (ModelInputsAt).
TVehicleModel ProbeVehicle() {
    TVehicleModel vehicle;
    vehicle.Name = "Probe";
    vehicle.DragCoefficient = 0;
    vehicle.RollingBase = 0;
    vehicle.RollingScale = 0;
    return vehicle;
}

// The curves of a trip at constant speed `v` from distance 0 and altitude 100 at
// t = 0, with constant acceleration `a` and altitude rising by `rise` per second, all on
// [0, 100].
struct Trip {
    TAnalysis Curves;
    Trip(double v, double a, double rise, const TVehicleModel& model = DefaultVehicle)
        : Curves(model) {
        Curves.DistanceCurve = MakeSpline({{0, 100, {0, v, a / 2}}});
        Curves.SpeedCurve = MakeSpline({{0, 100, {v, a}}});
        Curves.AccelerationCurve = MakeSpline({{0, 100, {a}}});
        Curves.AltitudeCurve = MakeSpline({{0, 100, {100, rise}}});
    }
    double PowerAt(double t) { return TEffectivePower(Curves).Evaluate(t); }
    TModelInputs InputsAt(double t) {
        const std::optional<TModelInputs> inputs = ModelInputsAt(Curves, t);
        EXPECT_TRUE(inputs.has_value()) << t;
        return inputs.value_or(TModelInputs{});
    }
};

float AsFloat(double x) {
    return static_cast<float>(x);
}

} // namespace

TEST(DefaultVehicle, FiguresAndFunctions) {
    EXPECT_EQ(DefaultVehicle.Name, "Standard");
    EXPECT_EQ(DefaultVehicle.Mass, 1400.0f);
    EXPECT_EQ(DefaultVehicle.FrontalArea, 2.26f);
    EXPECT_EQ(DefaultVehicle.DragCoefficient, 0.31f);
    EXPECT_EQ(RollingResistance(DefaultVehicle, 0.0f), 35.0f);
    EXPECT_EQ(RollingResistance(DefaultVehicle, 10.0f), 100.0f / 30.0f + 30.0f);
}

TEST(DefaultVehicle, InputPowerStandingStillIsTheBaseDraw) {
    EXPECT_EQ(InputPower(DefaultVehicle, 35.0f, 0.0f, 0.0f), 11000.0f);
}

TEST(DefaultVehicle, InputPowerAtCruise) {
    // 10 m/s, no acceleration: c = 48 / 160 = 0,3, η = 0,3·0,04 + 0,7·0,35 = 0,257; the force
    // 78,627 N is rolling resistance plus drag. Worked out in 32/64-bit steps by hand.
    EXPECT_EQ(InputPower(DefaultVehicle, 78.62712097167969f, 10.0f, 0.0f), 14059.4208984375f);
}

TEST(DefaultVehicle, BrakingDrawsOnlyTheBaseDraw) {
    EXPECT_EQ(InputPower(DefaultVehicle, -5000.0f, 20.0f, -1.5f), 11000.0f);
}

TEST(DefaultVehicle, AccelerationRaisesTheLowEfficiencyShare) {
    // With a > 0 the efficiency falls, so the same force costs more.
    EXPECT_GT(InputPower(DefaultVehicle, 500.0f, 10.0f, 1.0f),
              InputPower(DefaultVehicle, 500.0f, 10.0f, 0.0f));
}

TEST(DefaultVehicle, AccelerationOfMinusTwoGivesTheMarker) {
    // a / (2 + a) has no value there; the power counts as missing.
    EXPECT_TRUE(PolynomF::IsNaN(InputPower(DefaultVehicle, 100.0f, 5.0f, -2.0f)));
}

TEST(DefaultVehicle, DivisionsByZeroOfTheSpeedTermsTrap) {
    EXPECT_THROW(RollingResistance(DefaultVehicle, -20.0f), FloatError);
    EXPECT_THROW(InputPower(DefaultVehicle, 100.0f, -11.0f, 0.0f), FloatError);
}

TEST(DefaultVehicle, FunctionsFollowTheFloatingPointRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN passes through arithmetic; comparing it is the invalid operation.
    EXPECT_TRUE(std::isnan(RollingResistance(DefaultVehicle, nan)));
    ExpectFloatError(FloatError::Kind::InvalidOperation,
                     [&] { InputPower(DefaultVehicle, nan, 5.0f, 0.0f); });
    ExpectFloatError(FloatError::Kind::InvalidOperation,
                     [&] { InputPower(DefaultVehicle, 100.0f, 5.0f, nan); });
    // The traction power beyond the 32-bit range.
    ExpectFloatError(FloatError::Kind::Overflow,
                     [] { InputPower(DefaultVehicle, 3e38f, 10.0f, 0.0f); });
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
        Trip trip(5, a, 0, ProbeVehicle());
        const TModelInputs inputs = trip.InputsAt(40);
        EXPECT_EQ(inputs.Acceleration, AsFloat(a)) << a;
        EXPECT_EQ(inputs.Speed, AsFloat(5 + a * 40)) << a;
        EXPECT_EQ(inputs.Force, AsFloat(1400.0 * a)) << a;
    }
}

TEST(EffectivePower, AccelerationValuesOutsideTheCurveAreLeftOut) {
    // At 99,8 s the taps at +0,25 s and +0,5 s lie beyond the curve: 1 + 3 + 8 sixteenths stay.
    Trip trip(5, 1.0, 0, ProbeVehicle());
    EXPECT_EQ(trip.InputsAt(99.8).Acceleration, 0.75f);
    // At 100,4 s only the tap at -0,5 s remains.
    EXPECT_EQ(trip.InputsAt(100.4).Acceleration, 0.0625f);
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

// A vehicle of its own: its figures, in their widths and order, give the power.
TEST(EffectivePower, TheVehiclesFiguresGiveThePower) {
    TVehicleModel heavy = DefaultVehicle;
    heavy.Mass = 2800;
    heavy.BaseDraw = 5000;
    Trip standing(0, 0, 0, heavy);
    EXPECT_EQ(standing.PowerAt(50), 5000.0);
    // Climbing at 10 m/s: the climbing force doubles with the mass.
    Trip light(10, 0, 0.5);
    Trip twice(10, 0, 0.5, heavy);
    const TModelInputs lightInputs = light.InputsAt(50);
    const TModelInputs heavyInputs = twice.InputsAt(50);
    const float rollingAndDrag =
        AsFloat(static_cast<double>(RollingResistance(DefaultVehicle, 10)) +
                static_cast<double>(0.31f * 2.26f * 0.5f) * 1.293 * 100);
    EXPECT_NEAR(heavyInputs.Force - rollingAndDrag, 2 * (lightInputs.Force - rollingAndDrag), 1e-3);
    EXPECT_EQ(twice.PowerAt(50), static_cast<double>(InputPower(heavy, heavyInputs.Force, 10, 0)));
}
