// How well the distance fit meets the waypoints: a trip whose readings meet them exactly, trips
// whose tolerances let them miss (and how a wider tolerance trades the miss for scaled speeds),
// waypoints the curve does not reach, the window's text of the largest difference, and a
// failed analysis.
#include "measurement/FitDiagnostics.h"

#include "ExampleTrips.h"
#include "routes/Route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const float NaN32 = PolynomF::NaN();

TMeasurePoint Reading(float time, float speed) {
    return {time, speed, NaN32, "", NaN32, NaN32};
}

TMeasurePoint Waypoint(float time, float speed, const std::string& name, float distance) {
    return {time, speed, NaN32, name, distance, 100};
}

class FitDiagnosticsTest : public testing::Test {
protected:
    FitDiagnosticsTest() { route.Points = {{"A", 0, 100}, {"B", 1000, 100}}; }

    // 100 s at 10 m/s, a reading every 10 s, from A at 0 m to B at `distanceB`.
    void Cruise(float distanceB, double shape, double scale) {
        record.ShapeTolerance = shape;
        record.ScaleTolerance = scale;
        record.Points = {Waypoint(0, 10, "A", 0)};
        for (int t = 10; t < 100; t += 10)
            record.Points.push_back(Reading(static_cast<float>(t), 10));
        record.Points.push_back(Waypoint(100, 10, "B", distanceB));
        Run();
    }

    void Run() { analysis = Analyse(record, route); }
    TFitDiagnostics Fit() const { return FitDiagnostics(*analysis, record.Points); }

    TRoute route;
    TMeasurementRecord record;
    std::shared_ptr<const TAnalysis> analysis;
};

} // namespace

// With both tolerances 0 the curve is the plain integral of the readings; readings that agree
// with the route meet every waypoint exactly and the speed curve is the readings themselves.
TEST_F(FitDiagnosticsTest, ReadingsThatAgreeWithTheRouteMeetEveryWaypointExactly) {
    Cruise(1000, 0, 0);
    const TFitDiagnostics fit = Fit();
    ASSERT_EQ(fit.Waypoints.size(), 2u);
    EXPECT_EQ(fit.Waypoints[0].Name, "A");
    EXPECT_EQ(fit.Waypoints[0].Time, 0.0f);
    EXPECT_EQ(fit.Waypoints[0].RouteDistance, 0.0f);
    EXPECT_EQ(fit.Waypoints[1].Name, "B");
    EXPECT_EQ(fit.Waypoints[1].Time, 100.0f);
    EXPECT_EQ(fit.Waypoints[1].RouteDistance, 1000.0f);
    for (const TWaypointFit& waypoint : fit.Waypoints) {
        EXPECT_EQ(waypoint.CurveDistance, static_cast<double>(waypoint.RouteDistance))
            << waypoint.Name;
        EXPECT_EQ(waypoint.Difference, 0.0) << waypoint.Name;
    }
    EXPECT_EQ(fit.MaxDifference, 0.0);
    EXPECT_EQ(fit.SpeedReadings, 11u);
    EXPECT_EQ(fit.SpeedRms, 0.0);
}

// Readings that fall 10 % short of the route: without tolerance the curve misses B by the
// whole 100 m and keeps the readings; a scale tolerance lets it stretch the readings towards
// the route, so the miss shrinks while the speed curve strays from the readings by about the
// stretch; a tolerance too narrow for the gap (and its few halvings) leaves much of the miss.
TEST_F(FitDiagnosticsTest, TolerancesTradeTheMissForStretchedReadings) {
    const struct {
        double Shape, Scale;
        double MissLow, MissHigh; // the largest difference, m
        double RmsLow, RmsHigh;   // m/s
    } cases[] = {
        {0, 0, 100, 100, 0, 0},
        {0, 0.05, 50, 95, 0.1, 0.5},
        {0, 0.2, 0, 12.5, 0.8, 1.2},
        {0.1, 0.1, 0, 25, 0.5, 1.2},
    };
    for (const auto& c : cases) {
        Cruise(1100, c.Shape, c.Scale);
        const TFitDiagnostics fit = Fit();
        ASSERT_EQ(fit.Waypoints.size(), 2u);
        EXPECT_EQ(fit.Waypoints[0].Difference, 0.0) << "the curve starts at the first waypoint";
        const TWaypointFit& b = fit.Waypoints[1];
        EXPECT_EQ(b.Difference, b.CurveDistance - 1100.0);
        EXPECT_LE(b.Difference, 0.0) << c.Scale;
        EXPECT_EQ(fit.MaxDifference, std::fabs(b.Difference)) << c.Scale;
        EXPECT_GE(fit.MaxDifference, c.MissLow) << c.Shape << " " << c.Scale;
        EXPECT_LE(fit.MaxDifference, c.MissHigh) << c.Shape << " " << c.Scale;
        EXPECT_GE(fit.SpeedRms, c.RmsLow) << c.Shape << " " << c.Scale;
        EXPECT_LE(fit.SpeedRms, c.RmsHigh) << c.Shape << " " << c.Scale;
    }
}

// A waypoint the curve does not reach (before the first speed reading, after the readings that
// count) has no curve value and no difference, and does not count for the largest difference;
// readings outside the speed curve are left out of the root mean square.
TEST_F(FitDiagnosticsTest, WaypointsBeyondTheCurveHaveNoDifference) {
    record.ShapeTolerance = 0;
    record.ScaleTolerance = 0;
    record.Points = {
        Waypoint(0, NaN32, "A", 0),    Reading(5, 10),  Reading(50, 10),
        Waypoint(60, NaN32, "M", 540), Reading(95, 10), Waypoint(100, NaN32, "B", 1000)};
    Run();
    const TFitDiagnostics fit = Fit();
    ASSERT_EQ(fit.Waypoints.size(), 3u);
    EXPECT_TRUE(PolynomD::IsNaN(fit.Waypoints[0].CurveDistance));
    EXPECT_TRUE(PolynomD::IsNaN(fit.Waypoints[0].Difference));
    EXPECT_FALSE(PolynomD::IsNaN(fit.Waypoints[1].Difference));
    EXPECT_TRUE(PolynomD::IsNaN(fit.Waypoints[2].Difference));
    EXPECT_EQ(fit.MaxDifference, std::fabs(fit.Waypoints[1].Difference));
    EXPECT_LE(fit.SpeedReadings, 3u);
}

TEST_F(FitDiagnosticsTest, WithoutAnyCurveThereIsNoLargestDifference) {
    record.Points = {Waypoint(0, NaN32, "A", 0), Waypoint(100, NaN32, "B", 1000)};
    Run();
    const TFitDiagnostics fit = Fit();
    EXPECT_EQ(fit.Waypoints.size(), 2u);
    EXPECT_TRUE(PolynomD::IsNaN(fit.MaxDifference));
    EXPECT_EQ(fit.SpeedReadings, 0u);
    EXPECT_TRUE(PolynomD::IsNaN(fit.SpeedRms));
    EXPECT_EQ(DeviationText(fit.MaxDifference), "");
}

// On the example trips: every waypoint on the curve is within a few metres with the window's
// start tolerances, and the differences are those of the curve at the waypoint's time.
TEST_F(FitDiagnosticsTest, ExampleTripsMeetTheirWaypointsWithinMetres) {
    for (const char* file : {"Beispiel.xml", "Fahrzyklen.xml"}) {
        for (TExampleTrip& trip : AnalyseExampleTrips(file)) {
            const TFitDiagnostics fit = FitDiagnostics(*trip.Analysis, trip.Record->Points);
            EXPECT_GE(fit.Waypoints.size(), 2u) << trip.Name;
            EXPECT_FALSE(PolynomD::IsNaN(fit.MaxDifference)) << trip.Name;
            EXPECT_LT(fit.MaxDifference, 50) << trip.Name;
            EXPECT_LT(fit.SpeedRms, 2) << trip.Name;
            for (const TWaypointFit& waypoint : fit.Waypoints) {
                const double curve =
                    trip.Analysis->DistanceCurve->Evaluate(static_cast<double>(waypoint.Time));
                EXPECT_EQ(PolynomD::IsNaN(curve), PolynomD::IsNaN(waypoint.CurveDistance));
                if (!PolynomD::IsNaN(curve)) {
                    EXPECT_EQ(waypoint.CurveDistance, curve) << trip.Name << " " << waypoint.Name;
                }
            }
        }
    }
}

TEST_F(FitDiagnosticsTest, AFailedAnalysisRaisesItsError) {
    record.Points = {Waypoint(0, 10, "A", 0), Reading(40, 10), Reading(40, 11),
                     Waypoint(100, 10, "B", 1000)};
    Run();
    EXPECT_TRUE(analysis->Failed());
    try {
        Fit();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), analysis->Error);
    }
}

TEST(DeviationText, AbsoluteValueRoundedToATenthOfAMetre) {
    const struct {
        double Metres;
        const char* Text;
    } cases[] = {
        {3.14159, "3,1 m"},    {-2.36, "2,4 m"},     {0, "0 m"},
        {0.04, "0 m"},         {12.25001, "12,3 m"}, {1234.5, "1234,5 m"},
        {PolynomD::NaN(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviationText(c.Metres), c.Text) << c.Metres;
}
