/*
 * Checks the conversion between calendar dates and day numbers, where day 0 is 1899-12-30 and the
 * fraction is the time of day. Month lengths come from helpers defined here, and the long walk
 * keeps its own day and weekday counters, so the expected values do not depend on the code under
 * test beyond the starting day. Title texts, the limits of the calendar and the full stop of error
 * texts are checked beside it.
 */
#include "foundation/DateTime.h"
#include "foundation/Services.h"
#include "numerics/FloatError.h"

#include <gtest/gtest.h>

namespace {

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// Expects m from 1 to 12, as the table is read at m - 1.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

} // namespace

TEST(DateTime, KnownDates) {
    EXPECT_EQ(DaysFromDate(1899, 12, 30), 0);
    EXPECT_EQ(DaysFromDate(1900, 1, 1), 2);
    EXPECT_EQ(DaysFromDate(2015, 6, 28), 42183);
    // The fraction 0.5868055556 times 1440 minutes is 845, which is 14:05.
    EXPECT_EQ(DateTimeTitle(42183.5868055556), "2015.06.28 14:05");
    EXPECT_EQ(DateTimeTitle(0), "1899.12.30 00:00");
}

// Walks every day from 1900 to 2200 with a time of day, and checks that composing and decoding
// agree with an independent day count and with the weekday cycle.
TEST(DateTime, EveryDayFrom1900To2200RoundTrips) {
    int64_t expectedDay = DaysFromDate(1900, 1, 1);
    int expectedWeekday = 2; // 1900-01-01 was a Monday (1 = Sunday)
    for (int y = 1900; y <= 2200; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInMonth(y, m); ++d) {
                ASSERT_EQ(DaysFromDate(y, m, d), expectedDay) << y << "-" << m << "-" << d;
                const int hour = d % 24, minute = (d * 7) % 60, second = (m * 5) % 60;
                const int ms = (y * 37) % 1000;
                const double dt = EncodeDateTime(y, m, d, hour, minute, second, ms);
                const TDateParts p = DecodeDateTime(dt);
                ASSERT_EQ(p.Year, y);
                ASSERT_EQ(p.Month, m);
                ASSERT_EQ(p.Day, d);
                ASSERT_EQ(p.DayOfWeek, expectedWeekday);
                ASSERT_EQ(p.Hour, hour);
                ASSERT_EQ(p.Minute, minute);
                ASSERT_EQ(p.Second, second);
                ASSERT_EQ(p.Millisecond, ms);
                ++expectedDay;
                // Wraps from 7 (Saturday) to 1 (Sunday).
                expectedWeekday = expectedWeekday % 7 + 1;
            }
        }
    }
}

TEST(DateTime, RoundsToTheMillisecondAcrossMidnight) {
    const double almostMidnight = EncodeDateTime(2020, 2, 28, 0, 0, 0, 0) - 0.0000001 / 86400;
    EXPECT_EQ(DateTimeTitle(almostMidnight), "2020.02.28 00:00");
}

TEST(ErrorDialogText, AddsAFullStopOnlyWhenMissing) {
    EXPECT_EQ(ErrorDialogText("Floating point overflow"), "Floating point overflow.");
    EXPECT_EQ(ErrorDialogText("Fertig."), "Fertig.");
}

TEST(DateTime, ValuesOutsideTheCalendarFail) {
    // 9999-12-31 is day 2958465 and 0001-01-01 is day -693593, so 3e6 and -7e5 lie a little
    // outside; 1e20 would not even fit a 64-bit integer.
    for (double outside : {1e20, -1e20, 3e6, -7e5}) {
        EXPECT_THROW(DecodeDateTime(outside), FloatError) << outside;
    }
    EXPECT_EQ(DateTimeTitle(EncodeDateTime(9999, 12, 31, 23, 59, 0, 0)), "9999.12.31 23:59");
}
