// The work integral in blocks against the trapezoid rule over the computed power.
#include "measurement/WorkIntegral.h"

#include "ExampleTrips.h"
#include "PieceSplines.h"
#include "TrapezoidRule.h"
#include "measurement/Analysis.h"
#include "measurement/PowerModel.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace test_splines;

bool IsMarker(double x) {
    return PolynomD::IsNaN(x);
}

} // namespace

TEST(EffectivePower, IntegrateExactlyEqualsIntegrateBitForBit) {
    // Curves with several pieces and a gap in the altitude, so steps meet joints and markers.
    TAnalysis curves(DefaultVehicle);
    curves.DistanceCurve = MakeSpline({{0, 7, {0, 8, 0.5, -0.01}}, {7, 15, {66.57, 13.53, 0.29}}});
    curves.SpeedCurve = MakeSpline({{0, 7, {8, 1.0, -0.03}}, {7, 15, {13.53, 0.58}}});
    curves.AccelerationCurve = MakeSpline({{0, 7, {1.0, -0.06}}, {7, 15, {0.58}}});
    curves.AltitudeCurve = MakeSpline({{0, 4, {100, 0.3, 0.01}}, {4, 11, {101.36, 0.38}}});
    TEffectivePower power(curves);
    const double expected = Integrate(power, -1.5, 16.25, 1000);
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
    const double expected = Integrate(power, 0, 12, 48);
    EXPECT_EQ(std::bit_cast<uint64_t>(power.IntegrateExactly(0, 12, 48)),
              std::bit_cast<uint64_t>(expected));
}

TEST(EffectivePower, IntegrateExactlyPassesAnErrorOn) {
    // Speed -11 m/s late in the trip traps in the efficiency term.
    TAnalysis curves(DefaultVehicle);
    curves.DistanceCurve = MakeSpline({{0, 100, {0, -11}}});
    curves.SpeedCurve = MakeSpline({{0, 50, {5}}, {50, 100, {-11}}});
    curves.AccelerationCurve = MakeSpline({{0, 100, {0}}});
    curves.AltitudeCurve = MakeSpline({{0, 100, {100, 0}}});
    TEffectivePower power(curves);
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
    EXPECT_EQ(kindOf([&] { Integrate(power, 49, 52, 12); }), FloatError::Kind::DivisionByZero);
    EXPECT_EQ(kindOf([&] { power.IntegrateExactly(49, 52, 12); }),
              FloatError::Kind::DivisionByZero);
    // Where only the overflow remains, it is raised.
    curves.SpeedCurve = MakeSpline({{0, 60, {10}}});
    EXPECT_EQ(kindOf([&] { power.IntegrateExactly(49, 52, 12); }), FloatError::Kind::Overflow);
}

// The work integral runs in blocks of plain arithmetic whose status flags decide whether the
// block runs again in the checked form. Whatever the curves, it gives what the trapezoid rule
// over Evaluate gives: the same bits, or the same error at the same step.
namespace {

const double QuietNaN = std::numeric_limits<double>::quiet_NaN();
const double Infinity = std::numeric_limits<double>::infinity();

// A polynomial with the coefficients as given, NaN included (SetCoefficient compares them).
std::unique_ptr<PolynomD::TPolynom> RawPolynom(std::vector<double> coefficients) {
    return std::make_unique<PolynomD::TPolynom>(std::move(coefficients));
}

// The outcome of an integral: its bits, or the kind of its error.
struct Outcome {
    bool Raised = false;
    uint64_t Bits = 0;
    FloatError::Kind Kind = FloatError::Kind::InvalidOperation;
};

template <typename F> Outcome OutcomeOf(F&& integrate) {
    Outcome outcome;
    try {
        outcome.Bits = std::bit_cast<uint64_t>(integrate());
    } catch (const FloatError& error) {
        outcome.Raised = true;
        outcome.Kind = error.kind();
    }
    return outcome;
}

// Compares IntegrateExactly, and the integral in every lane width of the processor, with
// Integrate over 0 .. n·h. Where Integrate raises, the step of its error is found (the abscissae
// i·h are the same for every step count with h a power of two), and the integral must raise the
// same kind at that step and give Integrate's bits up to the step before.
void ExpectTheStepsOfIntegrate(TAnalysis& curves, double h, int32_t n, const char* name) {
    TEffectivePower power(curves);
    const auto reference = [&](int32_t steps) {
        return OutcomeOf([&] { return Integrate(power, 0, h * steps, steps); });
    };
    // The first step count at which Integrate raises, if it does.
    const Outcome expected = reference(n);
    int32_t good = 0;
    int32_t bad = n;
    while (expected.Raised && bad - good > 1) {
        const int32_t mid = good + (bad - good) / 2;
        (reference(mid).Raised ? bad : good) = mid;
    }
    std::vector<int32_t> widths = WorkIntegralLaneWidths();
    widths.push_back(DefaultLaneWidth); // as IntegrateExactly takes it
    for (const int32_t lanes : widths) {
        const auto batched = [&](int32_t steps) {
            return OutcomeOf([&] {
                return lanes == DefaultLaneWidth
                           ? power.IntegrateExactly(0, h * steps, steps)
                           : IntegrateWork(curves, 0, h * steps, steps, lanes);
            });
        };
        const std::string where = std::string(name) + ", " + std::to_string(lanes) + " lanes";
        if (!expected.Raised) {
            const Outcome actual = batched(n);
            EXPECT_FALSE(actual.Raised) << where;
            EXPECT_EQ(actual.Bits, expected.Bits) << where;
            continue;
        }
        const Outcome atStep = batched(bad);
        EXPECT_TRUE(atStep.Raised) << where << " step " << bad;
        EXPECT_EQ(atStep.Kind, reference(bad).Kind) << where << " step " << bad;
        const Outcome before = batched(good);
        EXPECT_FALSE(before.Raised) << where << " step " << good;
        EXPECT_EQ(before.Bits, reference(good).Bits) << where << " step " << good;
    }
}

// The curves of a trip at 10 m/s on level ground over [0, 1000] with the altitude 100.
void LevelCruise(TAnalysis& curves) {
    curves.DistanceCurve = MakeSpline({{0, 1000, {0, 10}}});
    curves.SpeedCurve = MakeSpline({{0, 1000, {10}}});
    curves.AccelerationCurve = MakeSpline({{0, 1000, {0}}});
    curves.AltitudeCurve = MakeSpline({{0, 1000, {100, 0.1}}});
}

// Replaces the curve's part from `from` on by a part with the given polynomial up to 1000.
void ChangeFrom(std::unique_ptr<PolynomD::TPolySpline>& curve, double from,
                std::vector<double> coefficients) {
    auto changed = std::make_unique<PolynomD::TPolySpline>();
    const PolynomD::TPolySplinePart& part = curve->GetPart(0);
    changed->AppendPart(part.Func, part.StartX, from);
    changed->AppendPart(*RawPolynom(std::move(coefficients)), from, 1000);
    curve = std::move(changed);
}

// Changes of the level cruise from some moment on, in the middle of a block, that make the
// model raise; some add a second fault later, whose error must not come first.
struct FaultCase {
    const char* Name;
    void (*Change)(TAnalysis&);
};

std::vector<FaultCase> FaultCases() {
    return {
        {"Division durch null (64 Bit): v = -11 m/s",
         [](TAnalysis& c) { ChangeFrom(c.SpeedCurve, 70.3, {-11}); }},
        {"Division durch null (32 Bit): v = -20 m/s",
         [](TAnalysis& c) { ChangeFrom(c.SpeedCurve, 70.3, {-20}); }},
        {"Überlauf der Trägheit",
         [](TAnalysis& c) { ChangeFrom(c.AccelerationCurve, 70.3, {1e306}); }},
        {"Überlauf beim Schmälern auf 32 Bit",
         [](TAnalysis& c) { ChangeFrom(c.AccelerationCurve, 70.3, {1e39}); }},
        {"Überlauf im Polynom der Strecke",
         [](TAnalysis& c) {
             ChangeFrom(c.DistanceCurve, 70.3, {703, 1e308});
         }},
        {"Vergleich mit NaN: Geschwindigkeit",
         [](TAnalysis& c) { ChangeFrom(c.SpeedCurve, 70.3, {QuietNaN}); }},
        {"Vergleich mit NaN: Beschleunigung",
         [](TAnalysis& c) { ChangeFrom(c.AccelerationCurve, 70.3, {QuietNaN}); }},
        {"Vergleich mit NaN: Strecke",
         [](TAnalysis& c) {
             ChangeFrom(c.DistanceCurve, 70.3, {QuietNaN, 10});
         }},
        {"Vergleich mit NaN: Steigung",
         [](TAnalysis& c) { ChangeFrom(c.AltitudeCurve, 70.3, {QuietNaN}); }},
        {"Vergleich mit NaN: Strecke, wo die Höhe fehlt",
         [](TAnalysis& c) {
             ChangeFrom(c.DistanceCurve, 70.3, {QuietNaN, 10});
             c.AltitudeCurve = MakeSpline({{0, 70, {100, 0.1}}});
         }},
        {"Überlauf der laufenden Potenz",
         [](TAnalysis& c) {
             // Standing still until 70,3 s, so that the altitude, whose one piece starts far
             // back, is read from then on: its sum stays 100, the power of u overflows.
             c.DistanceCurve = MakeSpline({{0, 70.3, {0}}, {70.3, 1000, {0, 10}}});
             c.AltitudeCurve = std::make_unique<PolynomD::TPolySpline>();
             c.AltitudeCurve->AppendPart(*RawPolynom({100, 0}), -1e300, 1000);
         }},
        {"Ungültig: Unendlich minus Unendlich",
         [](TAnalysis& c) { ChangeFrom(c.AltitudeCurve, 70.3, {Infinity}); }},
        {"Division durch null vor einem Überlauf",
         [](TAnalysis& c) {
             ChangeFrom(c.SpeedCurve, 70.3, {-11});
             ChangeFrom(c.AccelerationCurve, 75.1, {1e306});
         }},
        {"Überlauf vor einem Vergleich mit NaN",
         [](TAnalysis& c) {
             ChangeFrom(c.AccelerationCurve, 70.3, {1e306});
             ChangeFrom(c.SpeedCurve, 72.9, {QuietNaN});
         }},
        {"Vergleich mit NaN vor einer Division durch null",
         [](TAnalysis& c) {
             ChangeFrom(c.DistanceCurve, 70.3, {QuietNaN, 10});
             ChangeFrom(c.SpeedCurve, 70.3, {-11});
         }},
    };
}

} // namespace

TEST(EffectivePower, IntegrateExactlyRaisesTheErrorOfIntegrateAtItsStep) {
    for (const FaultCase& c : FaultCases()) {
        TAnalysis curves(DefaultVehicle);
        LevelCruise(curves);
        c.Change(curves);
        // 0,0625 s a step: the fault enters at about step 1125, within the fifth block.
        ExpectTheStepsOfIntegrate(curves, 0.0625, 1600, c.Name);
    }
}

TEST(EffectivePower, IntegrateExactlyLeavesOutTheStepsOfTheMarker) {
    // A missing altitude and a smoothed acceleration of exactly -2 m/s² leave their steps out
    // without an error, in blocks that otherwise have a power.
    TAnalysis curves(DefaultVehicle);
    LevelCruise(curves);
    curves.AltitudeCurve = MakeSpline({{0, 40, {100, 0.1}}, {45, 1000, {104.5, 0.1}}});
    curves.AccelerationCurve = MakeSpline({{0, 60, {0}}, {60, 64, {-2}}, {64, 1000, {0}}});
    TEffectivePower power(curves);
    EXPECT_TRUE(IsMarker(power.Evaluate(42)));
    EXPECT_TRUE(IsMarker(power.Evaluate(62)));
    EXPECT_FALSE(IsMarker(power.Evaluate(70)));
    ExpectTheStepsOfIntegrate(curves, 0.0625, 1600, "Markierung");
    // About 6 s without an altitude and 3 s at -2 m/s² are left out, each step at least the
    // base draw.
    TAnalysis whole(DefaultVehicle);
    LevelCruise(whole);
    EXPECT_LT(power.IntegrateExactly(0, 100, 1600),
              TEffectivePower(whole).IntegrateExactly(0, 100, 1600) - 11000.0 * 8);
}

TEST(EffectivePower, IntegrateExactlyEqualsIntegrateOnRandomCurves) {
    // Random pieces with gaps, joints read exactly, zero-length pieces, polynomials of one to
    // five coefficients, missing and empty curves, and integrals in either direction over
    // ranges that leave the curves, with the default vehicle and vehicles of their own.
    std::mt19937 random(20261216);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const auto chance = [&](double p) { return uniform(0, 1) < p; };
    const auto randomCurve = [&](double scale, double slopeScale) {
        auto spline = std::make_unique<PolynomD::TPolySpline>();
        if (chance(0.05)) {
            if (chance(0.5)) {
                spline.reset();
            }
            return spline;
        }
        double x = chance(0.5) ? 0.0 : uniform(-5, 5);
        const int pieces = 1 + static_cast<int>(uniform(0, 40));
        for (int p = 0; p < pieces; ++p) {
            if (chance(0.1)) {
                x += chance(0.5) ? 0.25 : uniform(0, 3); // a gap, on the grid or off it
            }
            const double length = chance(0.05) ? 0.0 : chance(0.3) ? 0.5 : uniform(0.01, 8);
            std::vector<double> coefficients{uniform(-scale, scale) + scale};
            const int count = 1 + static_cast<int>(uniform(0, 5));
            for (int i = 1; i < count; ++i) {
                coefficients.push_back(uniform(-slopeScale, slopeScale) / i);
            }
            spline->AppendPart(*RawPolynom(std::move(coefficients)), x, x + length);
            x += length;
        }
        return spline;
    };
    // Every other trip a vehicle of random figures within what the dialog takes.
    const auto randomVehicle = [&] {
        TVehicleModel vehicle;
        vehicle.Name = "Zufall";
        vehicle.Mass = static_cast<float>(uniform(500, 40000));
        vehicle.FrontalArea = static_cast<float>(uniform(0, 10));
        vehicle.DragCoefficient = static_cast<float>(uniform(0, 1));
        vehicle.RollingBase = static_cast<float>(uniform(0, 500));
        vehicle.RollingScale = static_cast<float>(uniform(0, 500));
        vehicle.RollingOffset = static_cast<float>(uniform(0.5, 50));
        vehicle.LowEfficiency = uniform(0.01, 0.3);
        vehicle.HighEfficiency = uniform(vehicle.LowEfficiency, 1);
        vehicle.BaseDraw = static_cast<float>(uniform(0, 50000));
        EXPECT_EQ(VehicleFault(vehicle), "");
        return vehicle;
    };
    int compared = 0;
    for (int trip = 0; trip < 60; ++trip) {
        TAnalysis curves(trip % 2 == 0 ? DefaultVehicle : randomVehicle());
        curves.DistanceCurve = randomCurve(500, 20);
        curves.SpeedCurve = randomCurve(12, 2);
        curves.AccelerationCurve = randomCurve(0.5, 1);
        curves.AltitudeCurve = randomCurve(200, 2);
        TEffectivePower power(curves);
        const double a = uniform(-10, 60);
        const double b = chance(0.2) ? a - uniform(0, 40) : a + uniform(0, 150);
        const int32_t n = 1 + static_cast<int32_t>(uniform(0, 2000));
        const Outcome expected = OutcomeOf([&] { return Integrate(power, a, b, n); });
        const Outcome actual = OutcomeOf([&] { return power.IntegrateExactly(a, b, n); });
        EXPECT_EQ(actual.Raised, expected.Raised) << trip;
        if (expected.Raised) {
            EXPECT_EQ(actual.Kind, expected.Kind) << trip;
        } else {
            EXPECT_EQ(actual.Bits, expected.Bits) << trip;
            ++compared;
        }
        for (const int32_t lanes : WorkIntegralLaneWidths()) {
            const Outcome inLanes =
                OutcomeOf([&] { return IntegrateWork(curves, a, b, n, lanes); });
            EXPECT_EQ(inLanes.Raised, expected.Raised) << trip << ", " << lanes << " lanes";
            EXPECT_EQ(inLanes.Kind, actual.Kind) << trip << ", " << lanes << " lanes";
            EXPECT_EQ(inLanes.Bits, actual.Bits) << trip << ", " << lanes << " lanes";
        }
    }
    EXPECT_GT(compared, 40);
}

TEST(EffectivePower, IntegrateExactlyKeepsTheCallersFloatingPointFlags) {
    TAnalysis curves(DefaultVehicle);
    LevelCruise(curves);
    ChangeFrom(curves.SpeedCurve, 70.3, {-11}); // a block that divides by zero
    TEffectivePower power(curves);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_UNDERFLOW);
    EXPECT_THROW(power.IntegrateExactly(0, 100, 1600), FloatError);
    EXPECT_NO_THROW(power.IntegrateExactly(0, 70, 1600));
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_UNDERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(EffectivePower, IntegrateExactlyEqualsIntegrateOnTheExampleTrips) {
    // The trips of the example documents over their whole time range with the steps of Wrech.
    for (const char* file : {"Beispiel.xml", "Fahrzyklen.xml"}) {
        for (const TExampleTrip& trip : AnalyseExampleTrips(file)) {
            const TLogTimeRange range = WorkTimeRange(trip.Record->Points);
            const double first = static_cast<double>(range.First);
            const double last = static_cast<double>(range.Last);
            TEffectivePower& power = *trip.Analysis->EffectivePower;
            const double batched = power.IntegrateExactly(first, last, WorkIntegrationSteps);
            const double plain = Integrate(power, first, last, WorkIntegrationSteps);
            EXPECT_EQ(std::bit_cast<uint64_t>(batched), std::bit_cast<uint64_t>(plain))
                << trip.Name;
            EXPECT_EQ(NarrowToSingle(batched), trip.Analysis->Wrech) << trip.Name;
        }
    }
}

namespace {

// The work by cause as the trapezoid rule in the checked form gives it over PowerSharesAt, each
// moment read afresh: the work's step, then each cause's where the work's step counts. Raises
// the first error of the power or of its split.
TCauseShares CheckedWorkByCause(const TAnalysis& analysis, double a, double b, int32_t n) {
    using C = Checked<double>;
    TCauseShares sum;
    const C h = (C(b) - a) / static_cast<double>(n);
    TCauseShares left = PowerSharesAt(analysis, a);
    for (int32_t i = 1; i <= n; ++i) {
        const TCauseShares right =
            PowerSharesAt(analysis, (C(a) + C(static_cast<double>(i)) * h).Value());
        const C total = (C(left.Total) + right.Total) * 0.5 * h;
        if (!PolynomD::IsNaN(total.Value())) {
            sum.Total = (C(sum.Total) + total).Value();
            for (std::size_t cause = 0; cause < CauseCount; ++cause) {
                const C step = (C(left.Cause[cause]) + right.Cause[cause]) * 0.5 * h;
                sum.Cause[cause] = (C(sum.Cause[cause]) + step).Value();
            }
        }
        left = right;
    }
    return sum;
}

// The outcome of an integral of the causes: the bits of its total and of each cause, or the
// kind of its error.
struct SharesOutcome {
    bool Raised = false;
    FloatError::Kind Kind = FloatError::Kind::InvalidOperation;
    std::vector<uint64_t> Bits;
};

SharesOutcome SharesOf(const TCauseShares& shares) {
    SharesOutcome outcome;
    outcome.Bits.push_back(std::bit_cast<uint64_t>(shares.Total));
    for (const double cause : shares.Cause) {
        outcome.Bits.push_back(std::bit_cast<uint64_t>(cause));
    }
    return outcome;
}

template <typename F> SharesOutcome SharesOutcomeOf(F&& integrate) {
    try {
        return SharesOf(integrate());
    } catch (const FloatError& error) {
        SharesOutcome outcome;
        outcome.Raised = true;
        outcome.Kind = error.kind();
        return outcome;
    }
}

} // namespace

TEST(EffectivePower, EveryLaneWidthGivesTheBitsAndErrorsOfTheCheckedForm) {
    // The faults of the level cruise, a fault of the split by cause alone (an infinite
    // altitude for half a second makes the power infinite without an error, and the traction
    // power over the infinite traction force is invalid), and the markers of a missing altitude
    // and of -2 m/s², each integrated in every lane width the processor runs: the work, the
    // work by cause alone and both in one pass give the checked form's bits or its error.
    std::vector<FaultCase> cases = FaultCases();
    cases.push_back({"Ungültig nur in der Aufteilung: unendliche Höhe", [](TAnalysis& c) {
                         c.AltitudeCurve = MakeSpline({{0, 60, {100, 0.1}},
                                                       {60, 60.5, {Infinity}},
                                                       {60.5, 1000, {106.05, 0.1}}});
                     }});
    cases.push_back(
        {"Markierungen", [](TAnalysis& c) {
             c.AltitudeCurve = MakeSpline({{0, 40, {100, 0.1}}, {45, 1000, {104.5, 0.1}}});
             c.AccelerationCurve = MakeSpline({{0, 60, {0}}, {60, 64, {-2}}, {64, 1000, {0}}});
         }});
    cases.push_back({"Ohne Fehler", [](TAnalysis&) {}});
    const std::vector<int32_t> widths = WorkIntegralLaneWidths();
    ASSERT_GE(widths.size(), 2U);
    EXPECT_EQ(widths[0], 1);
    EXPECT_EQ(widths[1], 2);
    for (const FaultCase& c : cases) {
        TAnalysis curves(DefaultVehicle);
        LevelCruise(curves);
        c.Change(curves);
        curves.EffectivePower = std::make_unique<TEffectivePower>(curves);
        const double a = 0;
        const double b = 100;
        const int32_t n = 1600;
        const Outcome work = OutcomeOf([&] { return Integrate(*curves.EffectivePower, a, b, n); });
        const SharesOutcome shares =
            SharesOutcomeOf([&] { return CheckedWorkByCause(curves, a, b, n); });
        for (const int32_t lanes : widths) {
            const std::string where = std::string(c.Name) + ", " + std::to_string(lanes) + " lanes";
            const Outcome actualWork =
                OutcomeOf([&] { return IntegrateWork(curves, a, b, n, lanes); });
            EXPECT_EQ(actualWork.Raised, work.Raised) << where;
            EXPECT_EQ(actualWork.Kind, work.Kind) << where;
            EXPECT_EQ(actualWork.Bits, work.Bits) << where;
            const SharesOutcome actualShares =
                SharesOutcomeOf([&] { return IntegratePowerShares(curves, a, b, n, lanes); });
            EXPECT_EQ(actualShares.Raised, shares.Raised) << where;
            EXPECT_EQ(actualShares.Kind, shares.Kind) << where;
            EXPECT_EQ(actualShares.Bits, shares.Bits) << where;
            // The one pass: the work's error ends it; an error of the causes alone is kept.
            const Outcome onePass = OutcomeOf([&] {
                const TWorkAndCauses both = IntegrateWorkAndCauses(curves, a, b, n, lanes);
                const SharesOutcome causes = both.CausesError
                                                 ? SharesOutcomeOf([&]() -> TCauseShares {
                                                       std::rethrow_exception(both.CausesError);
                                                   })
                                                 : SharesOf(both.Causes);
                EXPECT_EQ(causes.Raised, shares.Raised) << where;
                EXPECT_EQ(causes.Kind, shares.Kind) << where;
                if (!causes.Raised) {
                    EXPECT_EQ(causes.Bits, shares.Bits) << where;
                }
                return both.Work;
            });
            EXPECT_EQ(onePass.Raised, work.Raised) << where;
            EXPECT_EQ(onePass.Kind, work.Kind) << where;
            EXPECT_EQ(onePass.Bits, work.Bits) << where;
        }
    }
}
