// The speed and power analysis: curves and work figures of small logs worked out by hand, the
// route's altitude points, the failure behaviour, and the fast integral of the computed power
// against the plain trapezoid rule.
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"
#include "numerics/FloatError.h"
#include "routes/Route.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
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

// What the record shows in its window.
class FakeWindow : public IMeasurementWindow {
public:
    void Show() override {}
    const TLineList& MemoLines() const override { return memo_; }
    void SetMemoLines(const TLineList& lines) override { memo_ = lines; }
    void SelectInMemo(std::size_t, std::size_t, std::size_t) override {}
    void SetCaption(const std::string&) override {}
    void ShowDateFields(double, uint16_t, uint16_t) override {}
    void SetApplyEnabled(bool) override {}
    void SetReverseChecked(bool) override {}
    void SetWorkLabels(const std::string& wmess, const std::string& wrech) override {
        Wmess = wmess;
        Wrech = wrech;
    }
    void RedrawPlots() override { ++Redraws; }
    void AdjustViewRect() override {}
    void AnalysisEnded() override {
        Ended.push_back(owner_ ? owner_->AnalysisError : "?");
        EndedAfterRedraws.push_back(Redraws);
    }

    std::string Wmess, Wrech;
    int Redraws = 0;
    // The record's AnalysisError at each end of an analysis, and the redraws before it.
    std::vector<std::string> Ended;
    std::vector<int> EndedAfterRedraws;
    const MeasurementRecord* owner_ = nullptr;

private:
    TLineList memo_;
};

class Analysis : public ::testing::Test {
protected:
    // A 1000 m route from A (altitude 100) to B (`altitudeB`), with extra points.
    void SetRoute(std::vector<TRoutePoint> points) { CurrentRoute->Points = std::move(points); }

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

    FakeWindow* AttachWindow() {
        auto window = std::make_unique<FakeWindow>();
        FakeWindow* raw = window.get();
        raw->owner_ = &record;
        record.Window = std::move(window);
        return raw;
    }

    TCurrentRouteScope routeScope;
    MeasurementRecord record;
};

// The time at which an altitude sample of the route entered: the joint of the altitude curve.
double AltitudeJoint(const MeasurementRecord& r) {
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
    record.Analyse();

    EXPECT_NEAR(record.DistanceCurve->Evaluate(37), 370, 1e-9);
    EXPECT_NEAR(record.SpeedCurve->Evaluate(63), 10, 1e-12);
    EXPECT_NEAR(record.AccelerationCurve->Evaluate(50), 0, 1e-12);
    EXPECT_NEAR(record.AltitudeCurve->Evaluate(42), 100, 1e-9);
    // 14059,4208984375 W (the model at 10 m/s on level ground) for 100 s.
    EXPECT_NEAR(record.Wrech, 1405942.08984375, 0.25);
    EXPECT_EQ(record.Wmess, 0);
    EXPECT_EQ(record.PowerCurve->PartCount(), 0u);
}

TEST_F(Analysis, MeasuredWorkIsTheIntegralOfTheHermitePowerCurve) {
    // Power 0, 1000, 0 W at 0, 50, 100 s: slopes 20, 0, -20 W/s; each piece integrates to
    // 50·500 + 50²·20/12 J.
    SetRoute({{"A", 0, 100}, {"B", 1000, 100}});
    CruiseLog();
    record.Points[0].Power = 0;
    record.Points[5].Power = 1000;
    record.Points[10].Power = 0;
    record.Analyse();
    EXPECT_NEAR(record.Wmess, 2 * (25000 + 2500.0 * 20 / 12), 0.01);
}

TEST_F(Analysis, UnnamedRoutePointShapesTheAltitude) {
    // The unnamed point at 500 m is passed at 50 s; with it the altitude rises evenly from 100
    // to 150 m: slope 0,05, and the model gives 40779,265625 W (by hand). Before 0,5 s and
    // after 99,5 s the distance a half second away is missing, so the slope counts 0 and the
    // level 14059,4208984375 W apply; with the trapezoid steps of 1 ms that level part weighs
    // 0,999 s.
    SetRoute({{"A", 0, 100}, {"", 500, 125}, {"B", 1000, 150}});
    CruiseLog(150);
    record.Analyse();
    EXPECT_NEAR(AltitudeJoint(record), 50, 1e-4);
    EXPECT_NEAR(record.AltitudeCurve->Evaluate(75), 137.5, 1e-6);
    EXPECT_NEAR(record.Wrech, 99.001 * 40779.265625 + 0.999 * 14059.4208984375, 1);
}

TEST_F(Analysis, ReversedTripLooksTheRoutePointUpFromTheEnd) {
    // The unnamed point lies 200 m from A, that is 800 m from B where the reversed trip begins.
    SetRoute({{"A", 0, 100}, {"", 200, 300}, {"B", 1000, 100}});
    CruiseLog();
    record.Points.front().Name = "B";
    record.Points.back().Name = "A";
    record.Analyse();
    EXPECT_NEAR(AltitudeJoint(record), 20, 1e-4);

    record.Reverse = true;
    record.Analyse();
    EXPECT_NEAR(AltitudeJoint(record), 80, 1e-4);
    EXPECT_NEAR(record.AltitudeCurve->Evaluate(80), 300, 1e-3);
}

TEST_F(Analysis, RoutePointsBeyondTheTripGiveNoAltitude) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 120}, {"", 1500, 500}, {"", 2500, 10}});
    CruiseLog(120);
    record.Analyse();
    EXPECT_EQ(record.AltitudeCurve->PartCount(), 1u);
    EXPECT_EQ(record.AltitudeCurve->GetPart(0).EndX, 100);
}

TEST_F(Analysis, LogWithoutOrWithOnePowerValueHasNoMeasuredWork) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 100}});
    for (bool onePowerValue : {false, true}) {
        CruiseLog();
        if (onePowerValue)
            record.Points[4].Power = 25000;
        FakeWindow* window = AttachWindow();
        record.Analyse();
        EXPECT_EQ(record.Wmess, 0) << onePowerValue;
        EXPECT_EQ(record.PowerCurve->PartCount(), 0u) << onePowerValue;
        EXPECT_EQ(window->Wmess, "0MJ");
        EXPECT_EQ(window->Wrech, WorkLabelText(record.Wrech));
        EXPECT_EQ(window->Redraws, 1);
    }
}

TEST_F(Analysis, StandingStillDrawsTheBaseLoad) {
    // Also shows that the walk from the last point sets both tmin and tmax from it: the range
    // is [0 s, 10 s], so the work is 10 s at 11000 W.
    SetRoute({{"A", 0, 100}});
    record.Points = {Waypoint(0, 0, "A", 0, 100), Reading(10, 0)};
    record.Analyse();
    EXPECT_NEAR(record.Wrech, 110000, 0.01);
}

TEST_F(Analysis, EmptyLogHasNoWork) {
    SetRoute({{"A", 0, 100}, {"", 400, 110}, {"B", 1000, 100}});
    CruiseLog();
    record.Analyse();
    ASSERT_GT(record.Wrech, 0);

    record.Points.clear();
    FakeWindow* window = AttachWindow();
    record.Analyse();
    EXPECT_EQ(record.Wrech, 0);
    EXPECT_EQ(record.Wmess, 0);
    EXPECT_EQ(record.DistanceCurve->PartCount(), 0u);
    EXPECT_EQ(window->Wrech, "0MJ");
}

TEST_F(Analysis, LogWithoutDistanceGivesMarkersOnly) {
    SetRoute({{"A", 0, 100}, {"", 400, 110}, {"B", 1000, 100}});
    record.Points = {Reading(0, 10), Reading(5, 12), Reading(10, 11, 20000), Reading(20, 9, 0)};
    record.Analyse();
    EXPECT_EQ(record.DistanceCurve->PartCount(), 0u);
    EXPECT_TRUE(PolynomD::IsNaN(record.SpeedCurve->Evaluate(5)));
    // Standing still at every moment as far as the model knows: the base draw for 20 s.
    EXPECT_NEAR(record.Wrech, 220000, 0.02);
    // Two power values: a straight line, 10 s at 10000 W on average.
    EXPECT_NEAR(record.Wmess, 100000, 0.01);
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
        record.Analyse();
        const float previousWrech = record.Wrech;
        FakeWindow* window = AttachWindow();

        TMeasurePoint extra = Reading(40, 11);
        if (c.Kind == Altitude)
            extra = {50, NaN32, NaN32, "", NaN32, 130};
        if (c.Kind == Power)
            extra = {70, NaN32, 900, "", NaN32, NaN32};
        record.Points.push_back(extra);
        if (c.Kind == Altitude)
            record.Points.push_back({50, NaN32, NaN32, "", NaN32, 140});

        EXPECT_THROW(record.Analyse(), FloatError) << c.Kind;
        EXPECT_EQ(record.DistanceCurve != nullptr, c.DistanceStays) << c.Kind;
        EXPECT_EQ(record.SpeedCurve != nullptr, c.DistanceStays) << c.Kind;
        EXPECT_EQ(record.AccelerationCurve != nullptr, c.DistanceStays) << c.Kind;
        EXPECT_EQ(record.AltitudeCurve != nullptr, c.AltitudeStays) << c.Kind;
        EXPECT_EQ(record.PowerCurve, nullptr) << c.Kind;
        EXPECT_EQ(record.EffectivePower, nullptr) << c.Kind;
        EXPECT_EQ(record.Wmess, 0) << c.Kind;
        EXPECT_EQ(record.Wrech, previousWrech) << c.Kind;
        EXPECT_EQ(window->Redraws, 0) << c.Kind;
        EXPECT_EQ(window->Wrech, "") << c.Kind;
        record.Window.reset();
    }
}

TEST_F(Analysis, ClearAnalysisKeepsTheComputedWork) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 100}});
    CruiseLog();
    record.Points[3].Power = 1000;
    record.Points[6].Power = 1000;
    record.Analyse();
    const float wrech = record.Wrech;
    record.ClearAnalysis();
    EXPECT_EQ(record.DistanceCurve, nullptr);
    EXPECT_EQ(record.EffectivePower, nullptr);
    EXPECT_EQ(record.Wmess, 0);
    EXPECT_EQ(record.Wrech, wrech);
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
    CurrentRoute->Points.resize(CurrentRoute->Points.size() - 10);
    record.Analyse();

    const double tmin = 0;
    const double tmax = 721;
    const double plain = record.EffectivePower->Integrate(tmin, tmax, 100000);
    const double fast = record.EffectivePower->IntegrateExactly(tmin, tmax, 100000);
    EXPECT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(plain));
    EXPECT_EQ(record.Wrech, NarrowToSingle(plain));
    // A plausible figure: more than the base draw over the part with altitudes, less than
    // 60 kW throughout.
    EXPECT_GT(record.Wrech, 11000.0f * 580);
    EXPECT_LT(record.Wrech, 60000.0f * 720);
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
    record.Analyse();
    const double plainError = record.DistanceCurve->Evaluate(lastTime) - lastDistance;

    record.ShapeTolerance = 0.1;
    record.ScaleTolerance = 0.1;
    record.Analyse();
    const double fittedError = record.DistanceCurve->Evaluate(lastTime) - lastDistance;
    EXPECT_GT(plainError, 0.05 * lastDistance);
    EXPECT_LT(std::fabs(fittedError), 0.01 * lastDistance);
}

// The window learns the end of every analysis: after a complete run once the labels are set and
// the plots redrawn, and after a failed run with its error in AnalysisError, before the error
// travels on unchanged. A complete run clears the error again.
TEST_F(Analysis, TheWindowLearnsHowEachAnalysisEnded) {
    SetRoute({{"A", 0, 100}, {"B", 1000, 100}});
    CruiseLog();
    FakeWindow* window = AttachWindow();
    record.Analyse();
    EXPECT_EQ(window->Ended, std::vector<std::string>{""});
    EXPECT_EQ(window->EndedAfterRedraws, std::vector<int>{1});
    EXPECT_EQ(record.AnalysisError, "");

    record.Points.push_back(Reading(40, 11)); // a second speed reading at 40 s
    try {
        record.Analyse();
        ADD_FAILURE() << "no error";
    } catch (const FloatError& error) {
        EXPECT_EQ(record.AnalysisError, error.what());
    }
    ASSERT_EQ(window->Ended.size(), 2u);
    EXPECT_EQ(window->Ended[1], record.AnalysisError);
    EXPECT_NE(record.AnalysisError, "");
    EXPECT_EQ(window->Redraws, 1) << "a failed run redraws nothing";

    record.Points.pop_back();
    record.Analyse();
    EXPECT_EQ(record.AnalysisError, "");
    EXPECT_EQ(window->Ended.back(), "");
}
