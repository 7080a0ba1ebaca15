// The computed power split by cause: at every moment of the example trips (braking, climbing,
// descending, standing) the shares add up to the computed power, which itself stays bit for bit
// what the model computes; hand-made trips show each cause alone; the work by cause over a trip
// adds up to Wrech; a failed analysis raises its error instead of a breakdown.
#include "measurement/EnergyBreakdown.h"

#include "ExampleTrips.h"
#include "FloatErrorExpectations.h"
#include "PieceSplines.h"
#include "TrapezoidRule.h"
#include "measurement/VehicleModel.h"
#include "measurement/WorkIntegral.h"
#include "numerics/FloatError.h"
#include "routes/Route.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace test_splines;

// The curves of a trip on [0, 100] at speed v + a t from distance 0, with the altitude rising
// by `rise` per second.
struct Trip {
    TAnalysis Curves{DefaultVehicle};
    Trip(double v, double a, double rise) {
        Curves.DistanceCurve = MakeSpline({{0, 100, {0, v, a / 2}}});
        Curves.SpeedCurve = MakeSpline({{0, 100, {v, a}}});
        Curves.AccelerationCurve = MakeSpline({{0, 100, {a}}});
        Curves.AltitudeCurve = MakeSpline({{0, 100, {100, rise}}});
        Curves.EffectivePower = std::make_unique<TEffectivePower>(Curves);
    }
};

double Sum(const TCauseShares& shares) {
    double sum = 0;
    for (const double share : shares.Cause)
        sum += share;
    return sum;
}

bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Half the distance between two 32-bit values at x: the rounding of the 32-bit model there.
double HalfUlp32(double x) {
    const float f = static_cast<float>(std::fabs(x));
    return static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity()) - f) / 2;
}

// The work by cause as the trapezoid rule over PowerSharesAt gives it, each moment read afresh:
// the plain form that the analysis's one pass must match bit for bit.
TCauseShares PlainWorkByCause(const TAnalysis& analysis, double a, double b, int32_t n) {
    TCauseShares sum;
    const double h = (b - a) / n;
    TCauseShares left = PowerSharesAt(analysis, a);
    for (int32_t i = 1; i <= n; ++i) {
        const TCauseShares right = PowerSharesAt(analysis, a + i * h);
        const double total = (left.Total + right.Total) * 0.5 * h;
        if (!PolynomD::IsNaN(total)) {
            sum.Total = sum.Total + total;
            for (std::size_t cause = 0; cause < CauseCount; ++cause)
                sum.Cause[cause] =
                    sum.Cause[cause] + (left.Cause[cause] + right.Cause[cause]) * 0.5 * h;
        }
        left = right;
    }
    return sum;
}

void ExpectSameBits(const TCauseShares& actual, const TCauseShares& expected,
                    const std::string& name) {
    EXPECT_TRUE(SameBits(actual.Total, expected.Total))
        << name << ": " << actual.Total << " " << expected.Total;
    for (std::size_t cause = 0; cause < CauseCount; ++cause)
        EXPECT_TRUE(SameBits(actual.Cause[cause], expected.Cause[cause]))
            << name << " " << CauseName(static_cast<TCause>(cause)) << ": " << actual.Cause[cause]
            << " " << expected.Cause[cause];
}

class EnergyBreakdownOfExamples : public testing::Test {};

} // namespace

TEST(PowerShares, CausesHaveTheirGermanNames) {
    EXPECT_STREQ(CauseName(TCause::Acceleration), "Beschleunigung");
    EXPECT_STREQ(CauseName(TCause::Climbing), "Steigung");
    EXPECT_STREQ(CauseName(TCause::Rolling), "Rollwiderstand");
    EXPECT_STREQ(CauseName(TCause::Drag), "Luftwiderstand");
    EXPECT_STREQ(CauseName(TCause::Base), "Grundlast");
}

// Hand-made moments, each with the causes it must show: the forces in their proportions (the
// force of each cause times the speed over the one efficiency of the moment), the base draw,
// and no traction at all where the traction force is not positive.
TEST(PowerShares, EachCauseAtAHandMadeMoment) {
    const double rolling10 = static_cast<double>(RollingResistance(DefaultVehicle, 10.0f));
    const double drag10 =
        static_cast<double>(0.31f * 2.26f * 0.5f) * 1.293 * 10 * 10; // the model's widths
    const double weight = 1400.0 * 9.81;

    struct Case {
        const char* Name;
        double V, A, Rise;
        double Total;       // the computed power, as VehicleModelTest works it out
        bool Traction;      // whether any traction share is non-zero
        double ClimbToRoll; // Climbing / Rolling, or NaN where not checked
    };
    const double unchecked = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {
             Case{"Stillstand", 0, 0, 0, 11000.0, false, unchecked},
             Case{"ebene Fahrt", 10, 0, 0, 14059.4208984375, true, 0.0},
             Case{"Steigung", 10, 0, 0.5, 40779.265625, true, weight * 0.05 / rolling10},
             Case{"Bremsen bergab", 10, 0, -2.0, 11000.0, false, unchecked},
             Case{"Gefälle mit Zugkraft", 10, 0, -0.05, unchecked, true,
                  -weight * 0.005 / rolling10},
             Case{"Beschleunigen", 5, 1.25, 0, unchecked, true, 0.0},
         }) {
        Trip trip(c.V, c.A, c.Rise);
        const TCauseShares shares = PowerSharesAt(trip.Curves, 50);
        const double power = trip.Curves.EffectivePower->Evaluate(50);
        EXPECT_TRUE(SameBits(shares.Total, power)) << c.Name;
        if (!std::isnan(c.Total)) {
            EXPECT_EQ(shares.Total, c.Total) << c.Name;
        }
        EXPECT_EQ(shares[TCause::Base], 11000.0) << c.Name;
        EXPECT_NEAR(Sum(shares), shares.Total, HalfUlp32(shares.Total)) << c.Name;
        if (!c.Traction) {
            for (const TCause cause :
                 {TCause::Acceleration, TCause::Climbing, TCause::Rolling, TCause::Drag})
                EXPECT_TRUE(SameBits(shares[cause], 0.0)) << c.Name << " " << CauseName(cause);
            continue;
        }
        // Rolling resistance and drag at the speed in the model's proportion.
        const double speed = c.V + c.A * 50;
        if (speed == 10) {
            EXPECT_NEAR(shares[TCause::Rolling] / shares[TCause::Drag], rolling10 / drag10, 1e-6)
                << c.Name;
        }
        if (!std::isnan(c.ClimbToRoll)) {
            EXPECT_NEAR(shares[TCause::Climbing] / shares[TCause::Rolling], c.ClimbToRoll, 1e-5)
                << c.Name;
        }
        if (c.A > 0) {
            EXPECT_GT(shares[TCause::Acceleration], shares[TCause::Rolling]) << c.Name;
        } else {
            EXPECT_EQ(shares[TCause::Acceleration], 0.0) << c.Name;
        }
    }
}

TEST(PowerShares, WhereThePowerIsMissingEveryShareIsMissing) {
    Trip trip(10, 0, 0);
    trip.Curves.AltitudeCurve = MakeSpline({{0, 20, {100}}});
    const TCauseShares shares = PowerSharesAt(trip.Curves, 50);
    EXPECT_TRUE(PolynomD::IsNaN(shares.Total));
    for (const double share : shares.Cause)
        EXPECT_TRUE(PolynomD::IsNaN(share));
}

// Every moment of every example trip, every 0,37 s and at every log time: the computed power is
// the model's own, bit for bit, and its shares add up to it within half a step of the 32-bit
// model. The walk must meet each kind of moment many times.
TEST_F(EnergyBreakdownOfExamples, SharesAddUpToTheComputedPowerAtEveryMoment) {
    std::size_t standing = 0, braking = 0, climbing = 0, descendingWithTraction = 0,
                slowingWithTraction = 0, moments = 0;
    for (const char* file : {"Beispiel.xml", "Fahrzyklen.xml"}) {
        for (TExampleTrip& trip : AnalyseExampleTrips(file)) {
            const TMeasurementRecord& record = *trip.Record;
            const TAnalysis& analysis = *trip.Analysis;
            const TLogTimeRange range = WorkTimeRange(record.Points);
            std::vector<double> times;
            for (double t = static_cast<double>(range.First); t <= static_cast<double>(range.Last);
                 t += 0.37)
                times.push_back(t);
            for (const TMeasurePoint& point : record.Points)
                times.push_back(static_cast<double>(point.Time));
            for (const double t : times) {
                ++moments;
                const TCauseShares shares = PowerSharesAt(analysis, t);
                const double power = analysis.EffectivePower->Evaluate(t);
                ASSERT_TRUE(SameBits(shares.Total, power)) << trip.Name << " t=" << t;
                if (PolynomD::IsNaN(power))
                    continue;
                ASSERT_EQ(shares[TCause::Base], 11000.0) << trip.Name << " t=" << t;
                const double error = std::fabs(Sum(shares) - shares.Total);
                ASSERT_LE(error, HalfUlp32(shares.Total)) << trip.Name << " t=" << t;

                const double speed = analysis.SpeedCurve->Evaluate(t);
                const bool moving = !PolynomD::IsNaN(speed) && speed > 0.5;
                const bool traction = shares.Total > 11000.0;
                if (!traction) {
                    // No traction power: every traction share is exactly 0.
                    for (std::size_t cause = 0; cause < 4; ++cause)
                        ASSERT_TRUE(SameBits(shares.Cause[cause], 0.0))
                            << trip.Name << " t=" << t << " " << cause;
                    if (moving)
                        ++braking;
                    else
                        ++standing;
                    continue;
                }
                if (shares[TCause::Climbing] > 0)
                    ++climbing;
                if (shares[TCause::Climbing] < 0)
                    ++descendingWithTraction;
                if (shares[TCause::Acceleration] < 0)
                    ++slowingWithTraction;
            }
        }
    }
    EXPECT_GT(moments, 20000u);
    EXPECT_GT(standing, 100u);
    EXPECT_GT(braking, 100u);
    EXPECT_GT(climbing, 100u);
    EXPECT_GT(descendingWithTraction, 100u);
    EXPECT_GT(slowingWithTraction, 100u);
}

// The work by cause over each example trip: integrated on exactly the steps of Wrech (its total
// is the fast integral of Wrech bit for bit), the causes add up to it, the base draw is 11000 W
// over the trip, and the shares of Wrech add up to 100 %.
TEST_F(EnergyBreakdownOfExamples, WorkByCauseAddsUpToWrech) {
    for (const char* file : {"Beispiel.xml", "Fahrzyklen.xml"}) {
        for (TExampleTrip& trip : AnalyseExampleTrips(file)) {
            const TMeasurementRecord& record = *trip.Record;
            const TAnalysis& analysis = *trip.Analysis;
            const TEnergyBreakdown breakdown = EnergyBreakdown(analysis, record.Points);
            const TLogTimeRange range = WorkTimeRange(record.Points);
            const double first = static_cast<double>(range.First);
            const double last = static_cast<double>(range.Last);
            EXPECT_TRUE(SameBits(breakdown.Energy.Total, analysis.EffectivePower->IntegrateExactly(
                                                             first, last, WorkIntegrationSteps)))
                << trip.Name;
            EXPECT_EQ(NarrowToSingle(breakdown.Energy.Total), analysis.Wrech) << trip.Name;
            EXPECT_EQ(breakdown.Wrech, analysis.Wrech) << trip.Name;
            EXPECT_NEAR(Sum(breakdown.Energy), breakdown.Energy.Total,
                        1e-9 * breakdown.Energy.Total)
                << trip.Name;
            EXPECT_NEAR(breakdown.Energy[TCause::Base], 11000 * (last - first),
                        1e-9 * 11000 * (last - first))
                << trip.Name;
            double percent = 0;
            for (std::size_t cause = 0; cause < CauseCount; ++cause)
                percent += breakdown.Percent(static_cast<TCause>(cause));
            EXPECT_NEAR(percent, 100, 1e-4) << trip.Name;
            EXPECT_GT(breakdown.Energy[TCause::Drag], 0) << trip.Name;
            EXPECT_GT(breakdown.Energy[TCause::Rolling], 0) << trip.Name;
        }
    }
}

// The breakdown of the trapezoid rule itself, on a trip with a gap where the altitude is
// missing: the steps left out of Wrech are left out for every cause.
TEST(EnergyBreakdown, StepsWithoutAPowerAreLeftOutForEveryCause) {
    Trip trip(10, 0, 0.5);
    trip.Curves.AltitudeCurve = MakeSpline({{0, 40, {100, 0.5}}, {60, 100, {130, 0.5}}});
    const TCauseShares energy = IntegratePowerShares(trip.Curves, 0, 100, 1000);
    EXPECT_TRUE(SameBits(energy.Total, trip.Curves.EffectivePower->IntegrateExactly(0, 100, 1000)));
    EXPECT_NEAR(Sum(energy), energy.Total, 1e-9 * energy.Total);
    // Base draw over the steps that count: a little less than 80 s of 100 s.
    EXPECT_LT(energy[TCause::Base], 11000.0 * 80);
    EXPECT_GT(energy[TCause::Base], 11000.0 * 78);
}

TEST(EnergyBreakdown, AnEmptyLogHasNoWorkAndNoShares) {
    TMeasurementRecord record;
    const TEnergyBreakdown breakdown = EnergyBreakdown(*Analyse(record, TRoute()), record.Points);
    EXPECT_EQ(breakdown.Wrech, 0.0f);
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        EXPECT_EQ(breakdown.Joules(static_cast<TCause>(cause)), 0.0f);
        EXPECT_TRUE(PolynomD::IsNaN(breakdown.Percent(static_cast<TCause>(cause))));
    }
}

// A failed analysis raises its own error again; a record that was never analysed says so.
TEST(EnergyBreakdown, AFailedAnalysisRaisesItsError) {
    TRoute route;
    route.Points = {{"A", 0, 100}, {"B", 1000, 100}};
    TMeasurementRecord record;
    const float nan = PolynomF::NaN();
    record.Points = {{0, 10, nan, "A", 0, 100},
                     {50, 10, nan, "", nan, nan},
                     {50, 11, nan, "", nan, nan},
                     {100, 10, nan, "B", 1000, 100}};
    std::string analysisError;
    std::shared_ptr<const TAnalysis> analysis = Analyse(record, route);
    try {
        std::rethrow_exception(analysis->ErrorObject);
    } catch (const std::exception& error) {
        analysisError = error.what();
    }
    ASSERT_NE(analysisError, "");
    EXPECT_EQ(analysis->Error, analysisError);
    try {
        EnergyBreakdown(*analysis, record.Points);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), analysisError);
    }

    // Repaired, the analysis runs through and the breakdown is there.
    record.Points.erase(record.Points.begin() + 2);
    analysis = Analyse(record, route);
    EXPECT_EQ(analysis->Error, "");
    EXPECT_GT(EnergyBreakdown(*analysis, record.Points).Energy.Total, 0);

    const TAnalysis never(DefaultVehicle);
    try {
        EnergyBreakdown(never, {});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Die Messung ist nicht ausgewertet.");
    }
}

TEST(EnergyBreakdown, PercentTextIsRoundedToATenth) {
    const struct {
        double Percent;
        const char* Text;
    } cases[] = {
        {24.149, "24,1 %"}, {24.15001, "24,2 %"}, {100, "100 %"},        {0, "0 %"},
        {-0.04, "0 %"},     {-3.26, "-3,3 %"},    {PolynomD::NaN(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentText(c.Percent), c.Text) << c.Percent;
}

// The analysis takes the work by cause in the pass of Wrech: on every example trip it is the
// trapezoid rule over the shares of each moment bit for bit, IntegratePowerShares gives the
// same, its Total is the work before Wrech narrows it, and the breakdown reads it.
TEST_F(EnergyBreakdownOfExamples, TheAnalysisTakesTheWorkByCauseWithWrech) {
    for (const char* file : {"Beispiel.xml", "Fahrzyklen.xml"}) {
        for (TExampleTrip& trip : AnalyseExampleTrips(file)) {
            const TAnalysis& analysis = *trip.Analysis;
            const TLogTimeRange range = WorkTimeRange(trip.Record->Points);
            const double first = static_cast<double>(range.First);
            const double last = static_cast<double>(range.Last);
            ASSERT_EQ(analysis.WorkByCauseError, nullptr) << trip.Name;
            ExpectSameBits(analysis.WorkByCause,
                           PlainWorkByCause(analysis, first, last, WorkIntegrationSteps),
                           trip.Name);
            ExpectSameBits(IntegratePowerShares(analysis, first, last, WorkIntegrationSteps),
                           analysis.WorkByCause, trip.Name);
            EXPECT_TRUE(SameBits(
                analysis.WorkByCause.Total,
                analysis.EffectivePower->IntegrateExactly(first, last, WorkIntegrationSteps)))
                << trip.Name;
            EXPECT_EQ(NarrowToSingle(analysis.WorkByCause.Total), analysis.Wrech) << trip.Name;
            ExpectSameBits(EnergyBreakdown(analysis, trip.Record->Points).Energy,
                           analysis.WorkByCause, trip.Name);
        }
    }
}

// Random hand-made trips, with gaps in the altitude and the acceleration of -2 m/s² where the
// power is missing: the one pass gives the work alone and by cause as the trapezoid rules do.
TEST(EnergyBreakdown, OnePassGivesTheWorkAndTheCausesOfTheTrapezoidRules) {
    std::mt19937 random(161226);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    for (int trip = 0; trip < 40; ++trip) {
        TAnalysis curves(DefaultVehicle);
        const double v = uniform(0, 25);
        const double a = uniform(-1, 1);
        curves.DistanceCurve =
            MakeSpline({{0, 50, {0, v, a / 2}}, {50, 100, {50 * v + 1250 * a, v + 50 * a}}});
        curves.SpeedCurve = MakeSpline({{0, 50, {v, a}}, {50, 100, {v + 50 * a}}});
        curves.AccelerationCurve =
            MakeSpline({{0, 30, {a}}, {30, 31.5, {-2}}, {31.5, 50, {a}}, {50, 100, {0}}});
        const double gap = uniform(10, 90);
        curves.AltitudeCurve =
            MakeSpline({{0, gap, {100, uniform(-2, 2)}},
                        {gap + 2, 100, {uniform(80, 120), uniform(-2, 2), 0.01}}});
        curves.EffectivePower = std::make_unique<TEffectivePower>(curves);
        const double from = uniform(-5, 20);
        const double to = from + uniform(10, 100);
        const auto n = static_cast<int32_t>(uniform(1, 3000));
        const TWorkAndCauses work = IntegrateWorkAndCauses(curves, from, to, n);
        EXPECT_EQ(work.CausesError, nullptr) << trip;
        EXPECT_TRUE(SameBits(work.Work, Integrate(*curves.EffectivePower, from, to, n))) << trip;
        ExpectSameBits(work.Causes, PlainWorkByCause(curves, from, to, n), std::to_string(trip));
        ExpectSameBits(IntegratePowerShares(curves, from, to, n), work.Causes,
                       std::to_string(trip));
    }
}

// Where only the split by cause fails, the work goes on: an altitude that is infinite for less
// than a second makes the power infinite without an error (the slope of the second ahead), and
// dividing that infinite traction power by the infinite traction force is the invalid
// operation of the split alone. The one pass keeps that error for the breakdown.
TEST(EnergyBreakdown, AnErrorOfTheCausesAloneLeavesTheWork) {
    Trip trip(10, 0, 0.1);
    const double inf = std::numeric_limits<double>::infinity();
    trip.Curves.AltitudeCurve =
        MakeSpline({{0, 60, {100, 0.1}}, {60, 60.5, {inf}}, {60.5, 100, {106.05, 0.1}}});
    TAnalysis& curves = trip.Curves;
    const TWorkAndCauses work = IntegrateWorkAndCauses(curves, 0, 100, 1000);
    EXPECT_TRUE(SameBits(work.Work, curves.EffectivePower->IntegrateExactly(0, 100, 1000)));
    EXPECT_TRUE(SameBits(work.Work, Integrate(*curves.EffectivePower, 0, 100, 1000)));
    ASSERT_NE(work.CausesError, nullptr);
    ExpectFloatError(FloatError::Kind::InvalidOperation,
                     [&] { std::rethrow_exception(work.CausesError); });
    ExpectFloatError(FloatError::Kind::InvalidOperation,
                     [&] { IntegratePowerShares(curves, 0, 100, 1000); });
    for (const double share : work.Causes.Cause)
        EXPECT_EQ(share, 0.0);

    // The breakdown raises the error the analysis kept.
    std::vector<TMeasurePoint> log = {
        {0, 10, PolynomF::NaN(), "", PolynomF::NaN(), PolynomF::NaN()},
        {100, 10, PolynomF::NaN(), "", PolynomF::NaN(), PolynomF::NaN()}};
    curves.WorkRange = WorkTimeRange(log);
    curves.WorkByCauseError = work.CausesError;
    ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { EnergyBreakdown(curves, log); });
}
