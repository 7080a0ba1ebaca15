// The study's figures: the stop state machine on curves written by hand, and known answers on
// scripted runs analysed as the report analyses them.
#include "study/Study.h"

#include "../measurement/PieceSplines.h"
#include "ScriptedRuns.h"
#include "study/StudyTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace study_test;

// A speed curve in m/s, linear between (time, km/h) knots.
std::unique_ptr<PolynomD::TPolySpline> KmhCurve(const std::vector<Knot>& knots) {
    auto spline = std::make_unique<PolynomD::TPolySpline>();
    for (std::size_t i = 1; i < knots.size(); ++i) {
        const Knot& a = knots[i - 1];
        const Knot& b = knots[i];
        auto func = std::make_unique<PolynomD::TPolynom>();
        func->SetCoefficient(0, a.Speed / 3.6);
        func->SetCoefficient(1, (b.Speed - a.Speed) / 3.6 / (b.Time - a.Time));
        spline->AppendPart(*func, a.Time, b.Time);
    }
    return spline;
}

std::vector<TWaypointPass> PassesAt(const std::vector<double>& times) {
    std::vector<TWaypointPass> passes;
    for (std::size_t i = 0; i < times.size(); ++i)
        passes.push_back({std::string(1, static_cast<char>('A' + i)), times[i], 100.0 * i});
    return passes;
}

struct StopCase {
    const char* Name;
    std::vector<Knot> Curve; // km/h
    std::vector<double> Passes;
    std::vector<double> StoppedTimes;
    std::vector<int32_t> Stops;
};

// Threshold 5 km/h, a stop ends above 7 km/h.
TEST(StudyStops, TheStateMachineCountsStopsWhereTheyBegin) {
    // The knots lie between the samples (every 0,1 s from the pass), so each sample is
    // clearly on one side of the threshold.
    const std::vector<StopCase> cases = {
        {"always moving", {{0, 30}, {100, 30}}, {0, 50, 100}, {0, 0}, {0, 0}},
        // Below 5 km/h from 10,05 s to 30,05 s: the samples 10,1 .. 30,0 s.
        {"one stop",
         {{0, 30}, {10.05, 30}, {10.0501, 0}, {30.05, 0}, {30.0501, 30}, {50, 30}},
         {0, 50},
         {20},
         {1}},
        // Between 5 and 7 km/h the stop goes on: crossing 5 km/h again makes no new stop. Below
        // 5 km/h: 10,1 .. 10,8 s, 13,3 .. 14,8 s and 17,3 .. 18,1 s, 33 samples.
        {"wobble",
         {{0, 30},
          {10.0001, 30},
          {10.0002, 4},
          {12.05, 6.5},
          {14.05, 4},
          {16.05, 6.5},
          {18.05, 4},
          {20.05, 20},
          {40, 20}},
         {0, 40},
         {3.3},
         {1}},
        // Above 7 km/h the stop is over: the next fall below is a stop of its own.
        {"two stops",
         {{0, 30},
          {10.05, 30},
          {10.0501, 0},
          {15.05, 0},
          {15.0501, 8},
          {20.05, 8},
          {20.0501, 0},
          {25.05, 0},
          {25.0501, 30},
          {40, 30}},
         {0, 40},
         {10},
         {2}},
        // The stop begins in the first segment and goes on into the second: it belongs to the
        // first, its stopped time to each segment where its samples are (10,1 .. 19,9 s and
        // 20,0 .. 30,0 s).
        {"across a pass",
         {{0, 30}, {10.05, 30}, {10.0501, 0}, {30.05, 0}, {30.0501, 30}, {50, 30}},
         {0, 20, 50},
         {9.9, 10.1},
         {1, 0}},
        // A run that begins standing begins stopped, without a stop (samples 0 .. 10,0 s).
        {"begins standing", {{0, 0}, {10.05, 0}, {10.0501, 30}, {50, 30}}, {0, 50}, {10.1}, {0}},
    };
    for (const StopCase& c : cases) {
        const auto curve = KmhCurve(c.Curve);
        const std::vector<TStopFigures> figures = StopFigures(*curve, PassesAt(c.Passes), 5);
        ASSERT_EQ(figures.size(), c.StoppedTimes.size()) << c.Name;
        for (std::size_t i = 0; i < figures.size(); ++i) {
            EXPECT_NEAR(figures[i].StoppedTime, c.StoppedTimes[i], 1e-9) << c.Name << " " << i;
            EXPECT_EQ(figures[i].Stops, c.Stops[i]) << c.Name << " " << i;
        }
    }
    // The wobble: a state machine without the hysteresis would count three stops.
}

// 36 km/h throughout: passes every 100 s.
const std::vector<Knot> Constant = {{0, 10}, {320, 10}};

TEST(StudyFigures, ConstantSpeedsGiveExactTravelTimesAndNoStops) {
    const auto route = FourWaypoints();
    // 36 km/h to B, 72 km/h to C, 18 km/h to D.
    const std::vector<Knot> changing = {{0, 10},   {100, 10},   {100.01, 20},
                                        {150, 20}, {150.01, 5}, {360, 5}};
    const TStudyAnalyses analyses = AnalyseStudy(
        {ScriptedRun(0, Constant, route), ScriptedRun(1, changing, route)}, route, false);
    const TStudyFigures figures = StudyFigures(analyses, TStudySettings{});
    ASSERT_EQ(figures.Segments.size(), 3u);
    EXPECT_EQ(figures.Segments[0].From, "A");
    EXPECT_EQ(figures.Segments[2].To, "D");
    ASSERT_EQ(figures.Runs.size(), 2u);
    // The passes lie where the script's distance reaches each waypoint (the changes of speed
    // take 0,01 s), as 32-bit log times.
    const std::vector<Knot>* scripts[2] = {&Constant, &changing};
    const double expectedSpeeds[2][3] = {{36, 36, 36}, {36, 72, 18}};
    for (std::size_t r = 0; r < 2; ++r) {
        double passTimes[4];
        for (std::size_t p = 0; p < 4; ++p)
            passTimes[p] = static_cast<float>(TimeAtDistance(*scripts[r], route[p].Distance));
        const TRunFigures& run = figures.Runs[r];
        ASSERT_TRUE(run.Included) << run.Fault;
        ASSERT_EQ(run.Segments.size(), 3u);
        for (std::size_t s = 0; s < 3; ++s) {
            EXPECT_EQ(run.Segments[s].TravelTime, passTimes[s + 1] - passTimes[s]) << r << s;
            EXPECT_NEAR(run.Segments[s].Speed, expectedSpeeds[r][s], 0.01) << r << s;
            EXPECT_EQ(run.Segments[s].Speed, 1000 / run.Segments[s].TravelTime * 3.6) << r << s;
            EXPECT_EQ(run.Segments[s].StoppedTime, 0);
            EXPECT_EQ(run.Segments[s].Stops, 0);
            EXPECT_EQ(run.Segments[s].RunningTime, run.Segments[s].TravelTime);
            EXPECT_TRUE(std::isnan(run.Segments[s].Delay));
        }
        ASSERT_TRUE(run.Whole.has_value());
        EXPECT_EQ(run.Whole->TravelTime, passTimes[3] - passTimes[0]);
        EXPECT_NE(run.Wrech, 0);
    }
    EXPECT_EQ(figures.Whole.Runs, 2u);
    EXPECT_EQ(figures.Whole.Length, 3000);
    EXPECT_NEAR(figures.Whole.TravelTime.Mean, 325, 0.01);
    EXPECT_NEAR(figures.Statistics[1].TravelTime.Mean, 75, 0.01);
    EXPECT_TRUE(std::isnan(figures.Whole.MeanDelay));
}

// 20 s standing still between A and B (at 500 m), optionally creeping on around the threshold
// for 10 s (a sine of ±1,5 km/h about 5 km/h) before moving on.
std::vector<Knot> StandStill(bool wobble) {
    std::vector<Knot> knots = {{0, 10}, {50, 10}, {50.01, 0}, {70.01, 0}};
    double t = 70.01;
    if (wobble) {
        for (int i = 1; i <= 100; ++i)
            knots.push_back({t + 0.1 * i, (5 + 1.5 * std::sin(M_PI * 0.1 * i)) / 3.6});
        t += 10;
    }
    knots.push_back({t + 0.01, 10});
    knots.push_back({t + 400, 10});
    return knots;
}

// The time the curve spends below `kmh` between two moments, read every millisecond.
double TimeBelow(const PolynomD::TPolySpline& speed, double from, double to, double kmh,
                 int& crossings) {
    double below = 0;
    bool was = false;
    crossings = 0;
    uint32_t cursor = 0;
    for (double t = from; t < to; t += 0.001) {
        const bool is = speed.EvaluateFrom(t, cursor) * 3.6 < kmh;
        crossings += is != was;
        was = is;
        below += is ? 0.001 : 0;
    }
    return below;
}

TEST(StudyFigures, StandingStillTwentySecondsIsOneStopOfTwentySeconds) {
    const auto route = FourWaypoints();
    for (const bool wobble : {false, true}) {
        const TStudyAnalyses analyses =
            AnalyseStudy({ScriptedRun(0, StandStill(wobble), route)}, route, false);
        const TStudyFigures figures = StudyFigures(analyses, TStudySettings{});
        const TRunFigures& run = figures.Runs.at(0);
        ASSERT_TRUE(run.Included) << run.Fault;
        ASSERT_EQ(run.Segments.size(), 3u);
        const TSegmentFigures& first = run.Segments[0];
        int crossings = 0;
        const double below =
            TimeBelow(*analyses.Runs[0].Analysis->SpeedCurve, first.Start,
                      first.Start + first.TravelTime, DefaultStopThreshold, crossings);
        if (wobble) {
            // The creeping crosses the threshold again and again, half of it below.
            EXPECT_GT(crossings, 6);
            EXPECT_NEAR(first.StoppedTime, below, 0.1);
            EXPECT_NEAR(first.StoppedTime, 25, 0.6);
        } else {
            EXPECT_EQ(crossings, 2);
            EXPECT_NEAR(first.StoppedTime, 20, 0.1);
        }
        EXPECT_EQ(first.Stops, 1) << wobble;
        EXPECT_EQ(first.RunningTime, first.TravelTime - first.StoppedTime);
        for (std::size_t s = 1; s < 3; ++s) {
            EXPECT_EQ(run.Segments[s].Stops, 0) << wobble;
            EXPECT_EQ(run.Segments[s].StoppedTime, 0) << wobble;
        }
        ASSERT_TRUE(run.Whole.has_value());
        EXPECT_EQ(run.Whole->Stops, 1);
        EXPECT_EQ(run.Whole->StoppedTime, first.StoppedTime);
    }
}

TEST(StudyFigures, ARunThatEndsEarlyLeavesOutTheSegmentsItDidNotFinish) {
    const auto route = FourWaypoints();
    // Reaches C at 200 s and ends at 250 s, before D.
    const TStudyAnalyses analyses =
        AnalyseStudy({ScriptedRun(0, Constant, route), ScriptedRun(1, {{0, 10}, {250, 10}}, route)},
                     route, false);
    const TStudyFigures figures = StudyFigures(analyses, TStudySettings{});
    ASSERT_EQ(figures.Runs.size(), 2u);
    EXPECT_TRUE(figures.Runs[1].Included);
    EXPECT_EQ(figures.Runs[1].Segments.size(), 2u);
    EXPECT_FALSE(figures.Runs[1].Whole.has_value());
    ASSERT_EQ(figures.Statistics.size(), 3u);
    EXPECT_EQ(figures.Statistics[0].Runs, 2u);
    EXPECT_EQ(figures.Statistics[2].Runs, 1u);
    EXPECT_EQ(figures.Whole.Runs, 1u);
    EXPECT_EQ(figures.RunsNeeded.Text, NoSpreadText);
    EXPECT_FALSE(figures.RunsNeeded.Needed.has_value());
}

TEST(StudyFigures, ReferenceSpeedsGiveTheDelay) {
    const auto route = FourWaypoints();
    const TStudyAnalyses analyses = AnalyseStudy({ScriptedRun(0, Constant, route)}, route, false);
    TStudySettings settings;
    settings.SetReferenceSpeed("A", "B", 50); // 1000 m in 72 s
    TStudyFigures figures = StudyFigures(analyses, settings);
    const TRunFigures& run = figures.Runs.at(0);
    EXPECT_NEAR(run.Segments[0].Delay, 100 - 72, 1e-3);
    EXPECT_TRUE(std::isnan(run.Segments[1].Delay));
    // The whole route has a delay only when every segment has a reference speed.
    EXPECT_TRUE(std::isnan(run.Whole->Delay));
    settings.SetReferenceSpeed("B", "C", 36);
    settings.SetReferenceSpeed("C", "D", 72);
    figures = StudyFigures(analyses, settings);
    EXPECT_NEAR(figures.Runs[0].Whole->Delay, 28 + 0 + 50, 1e-3);
    EXPECT_NEAR(figures.Whole.MeanDelay, 78, 1e-3);
    EXPECT_NEAR(figures.Statistics[2].MeanDelay, 50, 1e-3);
}

TEST(StudyRuns, OnlyRunsOfTheDirectionWithPassesEnterTheStatistics) {
    const auto route = FourWaypoints();
    TStudyRun noPass;
    noPass.Index = 2;
    noPass.Title = "ohne Wegpunkt";
    noPass.Log = {{0, 10, PolynomF::NaN(), "", PolynomF::NaN(), PolynomF::NaN()},
                  {1, 10, PolynomF::NaN(), "", PolynomF::NaN(), PolynomF::NaN()}};
    TStudyRun unread;
    unread.Index = 3;
    unread.LoadError = "\"x\" is an invalid float";
    const std::vector<TStudyRun> runs = {ScriptedRun(0, Constant, route),
                                         ScriptedRun(1, Constant, route, true), noPass, unread,
                                         ScriptedRun(4, Constant, route)};
    const TStudyAnalyses analyses = AnalyseStudy(runs, route, false);
    ASSERT_EQ(analyses.Runs.size(), 4u); // the reversed run is of the other direction
    TStudySettings settings;
    settings.SetLeftOut(4, "Fahrt 4", true);
    settings.SetLeftOut(0, "another title", true); // names no run
    const TStudyFigures figures = StudyFigures(analyses, settings);
    ASSERT_EQ(figures.Runs.size(), 4u);
    EXPECT_TRUE(figures.Runs[0].Included);
    EXPECT_EQ(figures.Runs[1].Fault, NoPassFault);
    EXPECT_EQ(figures.Runs[2].Fault, "\"x\" is an invalid float");
    EXPECT_EQ(figures.Runs[3].Fault, LeftOutFault);
    EXPECT_EQ(figures.Whole.Runs, 1u);
    // The runs table names only the included run.
    EXPECT_EQ(StudyRunRows(figures).size(), 1u + 3u);
}

TEST(StudyRuns, AnAnalysisThatFailsIsListedWithItsError) {
    const auto route = FourWaypoints();
    // Two speed readings at the same time: the distance fit divides by zero.
    TStudyRun broken = ScriptedRun(0, Constant, route);
    broken.Log.insert(broken.Log.begin() + 5, broken.Log[5]);
    const TStudyFigures figures = StudyFigures(
        AnalyseStudy({broken, ScriptedRun(1, Constant, route)}, route, false), TStudySettings{});
    ASSERT_EQ(figures.Runs.size(), 2u);
    EXPECT_FALSE(figures.Runs[0].Included);
    EXPECT_NE(figures.Runs[0].Fault.find("loating point"), std::string::npos)
        << figures.Runs[0].Fault;
    EXPECT_TRUE(figures.Runs[1].Included);
    EXPECT_EQ(figures.Whole.Runs, 1u);
}

TEST(StudyRuns, ParallelAnalysesGiveTheFiguresOfOneThread) {
    const auto route = FourWaypoints();
    std::vector<TStudyRun> runs;
    for (int i = 0; i < 8; ++i)
        runs.push_back(ScriptedRun(i, i % 2 ? Constant : StandStill(i % 4 == 0), route));
    const TStudyFigures serial = StudyFigures(AnalyseStudy(runs, route, false, 1), {});
    const TStudyFigures parallel = StudyFigures(AnalyseStudy(runs, route, false, 4), {});
    EXPECT_EQ(StudyTableLines(StudyRunRows(serial), false),
              StudyTableLines(StudyRunRows(parallel), false));
    EXPECT_EQ(StudyTableLines(StudyStatisticsRows(serial), false),
              StudyTableLines(StudyStatisticsRows(parallel), false));
}

// A changed setting takes the figures again from the analyses that are kept.
TEST(StudyFigures, SettingsChangeTheFiguresNotTheAnalyses) {
    const auto route = FourWaypoints();
    const TStudyAnalyses analyses = AnalyseStudy(
        {ScriptedRun(0, StandStill(false), route), ScriptedRun(1, Constant, route)}, route, false);
    const TAnalysis* first = analyses.Runs[0].Analysis.get();
    TStudySettings settings;
    const TStudyFigures atFive = StudyFigures(analyses, settings);
    // At 40 km/h the run at 36 km/h stands all the time: it begins stopped, without a stop.
    settings.SetStopThreshold(40);
    const TStudyFigures atForty = StudyFigures(analyses, settings);
    EXPECT_EQ(analyses.Runs[0].Analysis.get(), first);
    EXPECT_EQ(atFive.Runs[1].Segments[0].StoppedTime, 0);
    EXPECT_NEAR(atForty.Runs[1].Segments[0].StoppedTime, atForty.Runs[1].Segments[0].TravelTime,
                0.1);
    EXPECT_EQ(atForty.Runs[1].Whole->Stops, 0);
    EXPECT_EQ(atFive.Whole.TravelTime.Mean, atForty.Whole.TravelTime.Mean);
    settings.SetLeftOut(1, "Fahrt 1", true);
    EXPECT_EQ(StudyFigures(analyses, settings).Whole.Runs, 1u);
}

TEST(StudyInput, BadInputGivesAGermanMessageAndChangesNothing) {
    EXPECT_THROW(AnalyseStudy({}, std::vector<TRoutePoint>{{"A", 0, 0}, {"", 10, 0}}, false),
                 StudyError);
    try {
        AnalyseStudy({}, std::vector<TRoutePoint>{{"A", 0, 0}}, false);
    } catch (const StudyError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Die Route hat weniger als zwei Wegpunkte; ohne Abschnitt gibt es nichts zu "
                  "vergleichen.");
    }
    TStudySettings settings;
    settings.SetReferenceSpeed("A", "B", 30);
    const TStudySettings before = settings;
    for (const double bad : {0.0, -1.0, PolynomD::NaN()}) {
        EXPECT_THROW(settings.SetStopThreshold(bad), StudyError);
        EXPECT_THROW(settings.SetErrorMargin(bad), StudyError);
        EXPECT_THROW(settings.SetReferenceSpeed("A", "B", bad), StudyError);
        EXPECT_EQ(settings, before);
    }
    try {
        settings.SetStopThreshold(-1);
    } catch (const StudyError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Die Haltegrenze muss eine positive Zahl (km/h) sein: -1");
    }
    for (const char* text : {"", "abc", "0", "-3", "1e999", "5 km/h"})
        EXPECT_THROW(PositiveSettingNumber(text, StopThresholdFault), StudyError) << text;
    EXPECT_EQ(PositiveSettingNumber("7,5", StopThresholdFault), 7.5);
    EXPECT_EQ(PositiveSettingNumber("7.5", ErrorMarginFault), 7.5);
    // Settings changed by hand are checked when the figures are taken.
    TStudySettings typed;
    typed.StopThreshold = 0;
    const auto route = FourWaypoints();
    EXPECT_THROW(StudyFigures(AnalyseStudy({}, route, false), typed), StudyError);
}

} // namespace
