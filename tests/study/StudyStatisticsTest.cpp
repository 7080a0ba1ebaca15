// The statistics across runs against worked tables and published quantiles.
#include "study/StudyStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The travel times 60, 62, 65, 70 and 90 s worked by hand: mean 347 / 5 = 69,4 s; rank of the
// 95th percentile (5 − 1) · 0,95 = 3,8, so 70 + 0,8 · (90 − 70) = 86 s; of the 85th 3,4, so
// 70 + 0,4 · 20 = 78 s; buffer index (86 − 69,4) / 69,4 = 23,9 %.
TEST(StudyStatistics, WorkedTable) {
    const TSampleStatistics s = SampleStatistics({70, 60, 90, 62, 65});
    EXPECT_EQ(s.Count, 5u);
    EXPECT_NEAR(s.Mean, 69.4, 1e-12);
    EXPECT_EQ(s.Median, 65);
    EXPECT_EQ(s.Min, 60);
    EXPECT_EQ(s.Max, 90);
    EXPECT_NEAR(s.P95, 86, 1e-12);
    EXPECT_NEAR(s.P85, 78, 1e-12);
    EXPECT_NEAR(s.BufferIndex * 100, 23.9, 0.05);
    EXPECT_NEAR(s.BufferIndex, (86 - 69.4) / 69.4, 1e-12);
    // Squares of the differences: 88,36 + 54,76 + 19,36 + 0,36 + 424,36 = 587,2; / 4 = 146,8.
    EXPECT_NEAR(s.StdDev, std::sqrt(146.8), 1e-12);
}

TEST(StudyStatistics, PercentilesInterpolateAsPerzentilInkl) {
    struct Case {
        std::vector<double> Sorted;
        double P;
        double Expected;
    };
    const Case cases[] = {
        {{5}, 0.95, 5},       {{1, 2}, 0.5, 1.5},         {{1, 2}, 1, 2},
        {{1, 2, 3, 4}, 0, 1}, {{1, 2, 3, 4}, 0.85, 3.55}, {{10, 20, 30}, 0.95, 29},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Percentile(c.Sorted, c.P), c.Expected, 1e-12) << c.P;
    EXPECT_TRUE(std::isnan(Percentile({}, 0.5)));
}

TEST(StudyStatistics, OneValueHasNoSpreadAndNoneHasNoFigures) {
    const TSampleStatistics one = SampleStatistics({42});
    EXPECT_EQ(one.Mean, 42);
    EXPECT_EQ(one.P95, 42);
    EXPECT_TRUE(std::isnan(one.StdDev));
    const TSampleStatistics none = SampleStatistics({});
    EXPECT_EQ(none.Count, 0u);
    EXPECT_TRUE(std::isnan(none.Mean));
    EXPECT_TRUE(std::isnan(none.BufferIndex));
}

// Two-sided 95 % values of Student's t from the printed tables.
TEST(StudyStatistics, StudentQuantilesMatchThePublishedTable) {
    const std::pair<double, double> table[] = {{1, 12.706}, {2, 4.303},  {3, 3.182},  {4, 2.776},
                                               {5, 2.571},  {9, 2.262},  {10, 2.228}, {20, 2.086},
                                               {30, 2.042}, {120, 1.980}};
    for (const auto& [freedom, t] : table)
        EXPECT_NEAR(StudentT975(freedom), t, 0.0005) << freedom;
}

// n >= (t(0,975; n − 1) · s / E)², worked with the table: s = E: n = 6 needs 2,571² = 6,61 > 6,
// n = 7 needs 2,447² = 5,99: 7. s = 2E: n = 17 needs 4 · 2,120² = 17,98, n = 18 needs
// 4 · 2,110² = 17,81: 18. s = 5E: n = 98 needs 25 · 1,98472² = 98,48, n = 99 needs
// 25 · 1,98447² = 98,45: 99.
TEST(StudyStatistics, RunsNeededAgainstPublishedQuantiles) {
    EXPECT_EQ(RunsNeeded(2, 2), 7);
    EXPECT_EQ(RunsNeeded(4, 2), 18);
    EXPECT_EQ(RunsNeeded(10, 2), 99);
    EXPECT_EQ(RunsNeeded(1, 1), 7);
    EXPECT_EQ(RunsNeeded(0, 2), 2);
}

TEST(StudyStatistics, TheVerdictSaysHowManyRunsAreNeeded) {
    // Mean speeds 30, 32, 34 km/h: s = 2, so 7 runs for ±2 km/h, 4 missing.
    TRunsNeededVerdict verdict = RunsNeededVerdict({30, 32, 34}, 2);
    EXPECT_EQ(verdict.Needed, 7);
    EXPECT_EQ(verdict.Text, "Benötigte Fahrten: 7 (±2 km/h, 95 %)");
    EXPECT_EQ(verdict.Verdict, "Es fehlen noch 4 Fahrten.");
    EXPECT_FALSE(verdict.Enough);
    // ±4,5 km/h: n = 3 needs (4,303 · 2 / 4,5)² = 3,66, n = 4 needs (3,182 · 2 / 4,5)² = 2,0.
    verdict = RunsNeededVerdict({30, 32, 34}, 4.5);
    EXPECT_EQ(verdict.Text, "Benötigte Fahrten: 4 (±4,5 km/h, 95 %)");
    EXPECT_EQ(verdict.Verdict, "Es fehlt noch 1 Fahrt.");
    // ±6 km/h: n = 3 needs (4,303 / 3)² = 2,06.
    verdict = RunsNeededVerdict({30, 32, 34}, 6);
    EXPECT_EQ(verdict.Text, "Benötigte Fahrten: 3 (±6 km/h, 95 %)");
    EXPECT_EQ(verdict.Verdict, "Die 3 Fahrten reichen aus.");
    EXPECT_TRUE(verdict.Enough);
    verdict = RunsNeededVerdict({30}, 2);
    EXPECT_FALSE(verdict.Needed.has_value());
    EXPECT_EQ(verdict.Text, NoSpreadText);
    EXPECT_EQ(verdict.Verdict, "");
}

} // namespace
