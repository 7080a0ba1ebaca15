#include "count/CountIntervals.h"

#include "foundation/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Moments = std::vector<TCountMoment>;

// Entries of the counters: class k with the route is 2k, against it 2k + 1.
constexpr int32_t PkwWith = 2;
// Class 1 against the route: 2 * 1 + 1.
constexpr int32_t PkwAgainst = 3;
// Class 3 with the route: 2 * 3. The truck entries below belong to class 4.
constexpr int32_t VanWith = 6;
constexpr int32_t TruckWith = 8;
constexpr int32_t TruckAgainst = 9;

// Cars with the route at these seconds.
Moments Cars(const std::vector<int32_t>& seconds) {
    Moments moments;
    for (const int32_t second : seconds)
        moments.push_back({second, PkwWith});
    return moments;
}

// So many cars in each 15-minute interval from the start, one a second from its beginning.
Moments CarsPerQuarter(const std::vector<int32_t>& quarters) {
    Moments moments;
    // Interval q begins at second q * 900, so {1, 2} gives the moments 0, 900 and 901. A number
    // above 900 would spill into the next interval; the largest used here is 50.
    for (std::size_t q = 0; q < quarters.size(); ++q)
        for (int32_t i = 0; i < quarters[q]; ++i)
            moments.push_back({static_cast<int32_t>(q) * 900 + i, PkwWith});
    return moments;
}

// One count and the table expected of it; Given holds the moments, End and Length are in seconds.
struct RowsCase {
    const char* What;
    Moments Given;
    int64_t End;
    int32_t Length;
    // Each row's start (s from the count's start) and its sum.
    std::vector<std::pair<int64_t, int64_t>> Rows;
    // Vehicles per hour; nullopt where no time has passed to divide by.
    std::optional<double> Flow;
};

// Every interval from the earliest moment (or the start) to the latest moment or the end, empty
// ones included; a moment on a boundary opens the next interval.
TEST(CountIntervals, RowsCoverTheCountAndEveryMoment) {
    const RowsCase cases[] = {
        {"nothing counted, no time", {}, 0, 900, {}, std::nullopt},
        {"nothing counted in 20 minutes", {}, 1200, 900, {{0, 0}, {900, 0}}, 0.0},
        {"a moment on the boundary", Cars({0, 899, 900}), 1000, 900, {{0, 2}, {900, 1}}, 10.8},
        {"the end on the boundary", Cars({10}), 1800, 900, {{0, 1}, {900, 0}}, 2.0},
        {"a vehicle in the second the count stopped",
         Cars({10, 1800}),
         1800,
         900,
         {{0, 1}, {900, 0}, {1800, 1}},
         4.0},
        {"a moment after a duration typed shorter",
         Cars({2000}),
         600,
         900,
         {{0, 0}, {900, 0}, {1800, 1}},
         1.8},
        {"a clock set back during the count",
         Cars({-10, 5}),
         890,
         900,
         {{-900, 1}, {0, 1}},
         3600.0 * 2 / 900},
        // Before the count covers a whole 15-minute interval there is no flow: a vehicle in the
        // first seconds would read thousands per hour.
        {"a count of a few seconds", Cars({2}), 4, 900, {{0, 1}}, std::nullopt},
        {"a count a second short of an interval",
         Cars({2}),
         899,
         300,
         {{0, 1}, {300, 0}, {600, 0}},
         std::nullopt},
        {"a clock set back in a short count",
         Cars({-10, 5}),
         80,
         900,
         {{-900, 1}, {0, 1}},
         std::nullopt},
        {"5 minutes", Cars({0, 299, 300, 601}), 900, 300, {{0, 2}, {300, 1}, {600, 1}}, 16.0},
        {"10 minutes", Cars({0, 299, 300, 601}), 900, 600, {{0, 3}, {600, 1}}, 16.0},
        {"60 minutes",
         Cars({0, 299, 300, 3601}),
         3700,
         3600,
         {{0, 3}, {3600, 1}},
         3600.0 * 4 / 3700},
        {"entries outside the counters are not counted",
         {{5, 10}, {5, -1}, {6, PkwAgainst}},
         7200,
         3600,
         {{0, 1}, {3600, 0}},
         0.5},
    };
    for (const RowsCase& c : cases) {
        const TCountIntervals intervals = CountIntervals(c.Given, c.End, c.Length);
        std::vector<std::pair<int64_t, int64_t>> rows;
        int64_t total = 0;
        for (const TIntervalRow& row : intervals.Rows) {
            rows.emplace_back(row.Start, row.Total);
            int64_t counted = 0;
            for (const int64_t count : row.Counts)
                counted += count;
            EXPECT_EQ(counted, row.Total) << c.What;
            total += row.Total;
        }
        EXPECT_EQ(rows, c.Rows) << c.What;
        EXPECT_EQ(total, intervals.Total) << c.What;
        EXPECT_EQ(intervals.Length, c.Length) << c.What;
        EXPECT_FALSE(intervals.TooManyRows) << c.What;
        ASSERT_EQ(intervals.Flow.has_value(), c.Flow.has_value()) << c.What;
        if (c.Flow) {
            EXPECT_DOUBLE_EQ(*intervals.Flow, *c.Flow) << c.What;
        }
    }
}

// A count given as cars per quarter of an hour, with the peak hour expected of it.
struct PeakCase {
    const char* What;
    std::vector<int32_t> Quarters; // cars in each 15-minute interval
    int64_t End;
    // The start is in seconds from the count's start; nullopt when no full hour fits before End.
    std::optional<std::pair<int64_t, int64_t>> Peak; // start, vehicles
};

// The peak hour: the four consecutive 15-minute intervals within the count with the most
// vehicles, the earliest of equals; none in a count of less than an hour.
TEST(CountIntervals, PeakHourIsTheBusiestFourQuartersWithinTheCount) {
    // In "the busiest later" the hour from 0 holds 4 cars, the one from 900 holds 1 + 1 + 1 + 9 =
    // 12 and the one from 1800 only 11. In "no hour past the end" the 50 cars lie from 4500 on,
    // but an hour including them would end at 5400, after 4600. That leaves the hours from 0 and
    // from 900, both with no car, and the earlier one wins.
    const PeakCase cases[] = {
        {"shorter than an hour", {5, 5, 5}, 2700, std::nullopt},
        {"a second short of an hour", {1, 2, 3, 4}, 3599, std::nullopt},
        {"exactly an hour", {1, 2, 3, 4}, 3600, std::pair<int64_t, int64_t>{0, 10}},
        {"the busiest later", {1, 1, 1, 1, 9, 0, 0, 0}, 7200, std::pair<int64_t, int64_t>{900, 12}},
        {"the earliest of equals", {2, 2, 2, 2, 2}, 4500, std::pair<int64_t, int64_t>{0, 8}},
        {"no hour past the end", {0, 0, 0, 0, 0, 50}, 4600, std::pair<int64_t, int64_t>{0, 0}},
        {"at the end", {0, 0, 1, 3, 3, 3, 3}, 6300, std::pair<int64_t, int64_t>{2700, 12}},
    };
    for (const PeakCase& c : cases) {
        const Moments moments = CarsPerQuarter(c.Quarters);
        // Rows of 600 or 3600 seconds cannot be added up to quarters, so the peak hour has to come
        // from the moments themselves and not from the rows of the table.
        for (const int32_t length : {300, 600, 900, 3600}) {
            // The same peak hour whatever the length of the table.
            const TCountIntervals intervals = CountIntervals(moments, c.End, length);
            ASSERT_EQ(intervals.PeakHour.has_value(), c.Peak.has_value()) << c.What;
            // With no peak hour expected, and none found by the check above, there is nothing to
            // dereference.
            if (!c.Peak)
                continue;
            EXPECT_EQ(intervals.PeakHour->Start, c.Peak->first) << c.What;
            EXPECT_EQ(intervals.PeakHour->Vehicles, c.Peak->second) << c.What;
            // The share is a percentage of all vehicles, so it needs a total above 0. A peak hour
            // of 0 vehicles in a count of 50 still has a share, namely 0.
            ASSERT_EQ(intervals.PeakShare.has_value(), intervals.Total > 0) << c.What;
            if (intervals.Total > 0) {
                EXPECT_DOUBLE_EQ(*intervals.PeakShare, 100.0 * static_cast<double>(c.Peak->second) /
                                                           static_cast<double>(intervals.Total))
                    << c.What;
            }
        }
    }
}

struct PeakFactorCase {
    const char* What;
    std::vector<int32_t> Quarters; // cars in each 15-minute interval from the start
    int64_t End;
    // Start, vehicles, busiest quarter and factor of the whole count's peak hour.
    std::optional<std::tuple<int64_t, int64_t, int64_t, double>> Peak;
    const char* FactorText;
};

// The peak hour factor PHF = V / (4 V15,max) of the peak hour, from the quarters whatever the
// length of the table, and its text with two decimals.
TEST(CountIntervals, PeakHourFactorOfTheBusiestHour) {
    using Peak = std::tuple<int64_t, int64_t, int64_t, double>;
    const PeakFactorCase cases[] = {
        {"the worked table", {100, 120, 150, 130}, 3600, Peak{0, 500, 150, 500.0 / 600}, "0,83"},
        {"even quarters", {0, 7, 7, 7, 7}, 4500, Peak{900, 28, 7, 1.0}, "1,00"},
        {"one quarter carries all", {0, 0, 0, 0, 40, 0, 0}, 6300, Peak{900, 40, 40, 0.25}, "0,25"},
        {"rounded to hundredths", {1, 2, 3, 4}, 3600, Peak{0, 10, 4, 0.625}, "0,63"},
        {"a later hour busier",
         {30, 20, 40, 50, 60, 10},
         5400,
         Peak{900, 170, 60, 170.0 / 240},
         "0,71"},
        {"an hour without vehicles", {0, 0, 0, 0}, 3600, Peak{0, 0, 0, 0.0}, ""},
        {"shorter than an hour", {50, 60, 70}, 3599, std::nullopt, ""},
    };
    const double start = EncodeDateTime(2024, 5, 17, 7, 0, 0, 0);
    for (const PeakFactorCase& c : cases) {
        const Moments moments = CarsPerQuarter(c.Quarters);
        const TCountIntervals intervals = CountIntervals(moments, c.End, 900);
        const TPeakHours peaks = PeakHours(moments, intervals.Begin, intervals.End, start);
        ASSERT_EQ(peaks.Whole.has_value(), c.Peak.has_value()) << c.What;
        TCountRecord record;
        record.StartTime = start;
        record.Duration = c.End;
        record.Moments = moments;
        record.Counts[PkwWith] = static_cast<int32_t>(moments.size());
        for (const int32_t minutes : {5, 10, 15, 60}) {
            const TIntervalTable table = IntervalTable(record, c.End, minutes);
            ASSERT_EQ(table.PeakFigures.size(), 7u) << c.What;
            EXPECT_EQ(table.PeakFigures[0],
                      (TIntervalFigure{"Spitzenstundenfaktor", "", c.FactorText}))
                << c.What << " " << minutes;
            EXPECT_EQ(PeakHourLines(table)[0],
                      std::string("Spitzenstundenfaktor: ") + (*c.FactorText ? c.FactorText : "–"))
                << c.What;
        }
        if (!c.Peak) {
            EXPECT_FALSE(peaks.Morning || peaks.Afternoon) << c.What;
            continue;
        }
        const auto& [peakStart, vehicles, busiest, factor] = *c.Peak;
        // The same hour as the peak hour of the table.
        ASSERT_TRUE(intervals.PeakHour) << c.What;
        EXPECT_EQ(peaks.Whole->Hour.Start, intervals.PeakHour->Start) << c.What;
        EXPECT_EQ(peaks.Whole->Hour.Start, peakStart) << c.What;
        EXPECT_EQ(peaks.Whole->Hour.Vehicles, vehicles) << c.What;
        EXPECT_EQ(peaks.Whole->BusiestQuarter, busiest) << c.What;
        ASSERT_EQ(peaks.Whole->Factor.has_value(), busiest > 0) << c.What;
        if (busiest > 0) {
            EXPECT_DOUBLE_EQ(*peaks.Whole->Factor, factor) << c.What;
        }
        // A count from 07:00 ending before noon has only a morning.
        EXPECT_FALSE(peaks.Afternoon) << c.What;
        ASSERT_TRUE(peaks.Morning) << c.What;
        EXPECT_EQ(peaks.Morning->Hour.Start, peakStart) << c.What;
    }
}

struct MorningAfternoonCase {
    const char* What;
    double Start;
    std::vector<int32_t> Quarters;
    int64_t End;
    // The figures after the whole count's factor: start, vehicles and factor of the morning's
    // and the afternoon's peak hour.
    std::vector<std::string> Values;
    std::vector<std::string> Lines;
};

// The morning's peak hour starts before 12:00, the afternoon's at 12:00 or later; each only
// where the count covers a whole hour of quarters that starts then.
TEST(IntervalTable, MorningAndAfternoonPeakHours) {
    const MorningAfternoonCase cases[] = {
        {"11:00 to 13:30",
         EncodeDateTime(2024, 5, 17, 11, 0, 0, 0),
         // 11:00 11:15 11:30 11:45 12:00 12:15 12:30 12:45 13:00 13:15
         {10, 40, 50, 60, 30, 20, 10, 30, 40, 45},
         9000,
         {"11:15", "180", "0,75", "12:30", "125", "0,69"},
         {"Spitzenstundenfaktor: 0,75", "Morgenspitze ab 11:15: 180 Fz/h, PHF 0,75",
          "Nachmittagsspitze ab 12:30: 125 Fz/h, PHF 0,69"}},
        {"the hour from 11:45 is the morning's",
         EncodeDateTime(2024, 5, 17, 11, 0, 0, 0),
         {0, 0, 0, 10, 10, 10, 10, 0},
         7200,
         {"11:45", "40", "1,00", "12:00", "30", "0,75"},
         {"Spitzenstundenfaktor: 1,00", "Morgenspitze ab 11:45: 40 Fz/h, PHF 1,00",
          "Nachmittagsspitze ab 12:00: 30 Fz/h, PHF 0,75"}},
        {"an afternoon only",
         EncodeDateTime(2024, 5, 17, 15, 30, 0, 0),
         {5, 6, 7, 8, 9},
         4500,
         {"", "", "", "15:45", "30", "0,83"},
         {"Spitzenstundenfaktor: 0,83",
          "Morgenspitze: – (keine volle Stunde der Zählung beginnt vor 12:00)",
          "Nachmittagsspitze ab 15:45: 30 Fz/h, PHF 0,83"}},
        {"over midnight the next morning",
         EncodeDateTime(2015, 6, 28, 23, 0, 0, 0),
         {1, 1, 1, 1, 8, 8, 8, 8},
         7200,
         {"00:00", "32", "1,00", "23:45", "25", "0,78"},
         {"Spitzenstundenfaktor: 1,00", "Morgenspitze ab 00:00: 32 Fz/h, PHF 1,00",
          "Nachmittagsspitze ab 23:45: 25 Fz/h, PHF 0,78"}},
        {"less than an hour",
         EncodeDateTime(2024, 5, 17, 11, 30, 0, 0),
         {5, 6, 7},
         3000,
         {"", "", "", "", "", ""},
         {"Spitzenstundenfaktor: –",
          "Morgenspitze: – (keine volle Stunde der Zählung beginnt vor 12:00)",
          "Nachmittagsspitze: – (keine volle Stunde der Zählung beginnt ab 12:00)"}},
    };
    for (const MorningAfternoonCase& c : cases) {
        TCountRecord record;
        record.StartTime = c.Start;
        record.Duration = c.End;
        record.Moments = CarsPerQuarter(c.Quarters);
        record.Counts[PkwWith] = static_cast<int32_t>(record.Moments->size());
        for (const int32_t minutes : {5, 10, 15, 60}) {
            const TIntervalTable table = IntervalTable(record, c.End, minutes);
            ASSERT_EQ(table.PeakFigures.size(), 7u) << c.What;
            std::vector<std::string> values;
            for (std::size_t i = 1; i < table.PeakFigures.size(); ++i)
                values.push_back(table.PeakFigures[i].Value);
            EXPECT_EQ(values, c.Values) << c.What << " " << minutes;
            EXPECT_EQ(PeakHourLines(table), c.Lines) << c.What << " " << minutes;
            // The counting window names the factor and the peaks the count covers after the
            // peak hour's line, and nothing of them without a peak hour.
            std::vector<std::string> window = IntervalFigureLines(table);
            if (!table.Figures[1].Value.empty()) // the peak hour's start
                for (std::size_t i = 0, at = 2; i < c.Lines.size(); ++i)
                    if (c.Lines[i].find(": – (") == std::string::npos)
                        window.insert(window.begin() + static_cast<std::ptrdiff_t>(at++),
                                      c.Lines[i]);
            EXPECT_EQ(WindowFigureLines(table), window) << c.What << " " << minutes;
        }
    }
}

TEST(CountIntervals, SharesOfLorriesAndOfVansAndBuses) {
    // Ten vehicles in all: seven cars, two lorries and one van. Both directions of a class go into
    // its share, so the lorries make 20 % and the van 10 %.
    Moments moments = Cars({1, 2, 3, 4, 5, 6});
    moments.push_back({7, TruckWith});
    moments.push_back({8, TruckAgainst});
    moments.push_back({9, VanWith});
    moments.push_back({10, PkwAgainst});
    const TCountIntervals intervals = CountIntervals(moments, 60, 900);
    EXPECT_EQ(intervals.Total, 10);
    EXPECT_DOUBLE_EQ(*intervals.TruckShare, 20.0);
    EXPECT_DOUBLE_EQ(*intervals.VanShare, 10.0);
    // Without vehicles there is no total to divide by, and the shares are left empty rather than
    // 0.
    const TCountIntervals none = CountIntervals({}, 60, 900);
    EXPECT_FALSE(none.TruckShare || none.VanShare || none.PeakShare);
}

// Moments far from the start (a damaged file) give no table of millions of rows.
TEST(CountIntervals, TooManyIntervalsGiveNoRows) {
    // Rows of 300 s up to second 2000000000 would be more than six million. The total is still
    // counted, but rows and peak hour are left out.
    const Moments moments = Cars({0, 2000000000});
    const TCountIntervals intervals = CountIntervals(moments, 100, 300);
    EXPECT_TRUE(intervals.TooManyRows);
    EXPECT_TRUE(intervals.Rows.empty());
    EXPECT_EQ(intervals.Total, 2);
    EXPECT_FALSE(intervals.PeakHour);

    // The same moments through IntervalTable, with 5 minutes in place of 300 seconds. The counter
    // is set to 2 to match the two moments.
    TCountRecord record;
    record.Moments = moments;
    record.Counts[PkwWith] = 2;
    const TIntervalTable table = IntervalTable(record, 100, 5);
    EXPECT_EQ(table.Note,
              "Die Zeitpunkte reichen über mehr als 10000 Intervalle; die Tabelle wird nicht "
              "gezeigt.");
    EXPECT_TRUE(table.Header.empty());
    EXPECT_TRUE(table.Rows.empty());
    // The figures are kept although header and rows are gone.
    EXPECT_EQ(table.Figures.size(), 6u);
}

TEST(CountIntervals, ClockTextOfAnIntervalStart) {
    // Start is a date value in days, Offset the seconds from it to the interval.
    const struct {
        double Start;
        int64_t Offset;
        // Only the time of day is shown, so offsets wrap at midnight in both directions: 23:50
        // plus 900 s is 00:05, and 00:05 less 900 s is 23:50. Seconds appear only when they are
        // not 0, and the 400 ms of the third case are dropped. For the start 1e300 the text is
        // that of the offset alone, as for a start of 0.
        const char* Text;
    } cases[] = {
        {EncodeDateTime(2024, 5, 17, 6, 30, 0, 0), 0, "06:30"},
        {EncodeDateTime(2024, 5, 17, 6, 30, 0, 0), 2700, "07:15"},
        {EncodeDateTime(2024, 5, 17, 6, 30, 0, 400), 900, "06:45"},
        {EncodeDateTime(2015, 6, 28, 14, 5, 30, 0), 900, "14:20:30"},
        {EncodeDateTime(2015, 6, 28, 23, 50, 0, 0), 900, "00:05"},
        {EncodeDateTime(2015, 6, 28, 23, 50, 0, 0), 2 * 86400 + 600, "00:00"},
        {EncodeDateTime(2015, 6, 28, 0, 5, 0, 0), -900, "23:50"},
        {0, 3600, "01:00"},
        {1e300, 60, "00:01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntervalClockText(c.Start, c.Offset), c.Text) << c.Start << " " << c.Offset;
}

// The texts of the table for the window and the report: over midnight, the sum row, the
// figures rounded to a tenth.
TEST(IntervalTable, TextsOfACountOverMidnight) {
    TCountRecord record;
    record.StartTime = EncodeDateTime(2015, 6, 28, 23, 50, 0, 0);
    record.Duration = 4000;
    record.Moments = Moments{{60, PkwWith}, {599, PkwAgainst}, {950, TruckWith}, {3700, VanWith}};
    record.Counts = {0, 0, 1, 1, 0, 0, 1, 0, 1, 0};

    const TIntervalTable table = IntervalTable(record, record.Duration, 15);
    EXPECT_EQ(table.Note, "");
    EXPECT_EQ(table.Header,
              (std::vector<std::string>{"Beginn", "Motorrad mit", "Motorrad gegen", "PKW mit",
                                        "PKW gegen", "Jeep mit", "Jeep gegen", "Transporter mit",
                                        "Transporter gegen", "LKW mit", "LKW gegen", "Summe"}));
    using Row = std::vector<std::string>;
    EXPECT_EQ(table.Rows, (std::vector<Row>{
                              {"23:50", "0", "0", "1", "1", "0", "0", "0", "0", "0", "0", "2"},
                              {"00:05", "0", "0", "0", "0", "0", "0", "0", "0", "1", "0", "1"},
                              {"00:20", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
                              {"00:35", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
                              {"00:50", "0", "0", "0", "0", "0", "0", "1", "0", "0", "0", "1"},
                              {"Summe", "0", "0", "1", "1", "0", "0", "1", "0", "1", "0", "4"},
                          }));
    const std::vector<TIntervalFigure> figures = {
        {"Verkehrsstärke", "Fz/h", "3,6"}, {"Spitzenstunde ab", "", "23:50"},
        {"Spitzenstunde", "Fz/h", "3"},    {"Anteil der Spitzenstunde", "%", "75"},
        {"Anteil LKW", "%", "25"},         {"Anteil Transporter/Bus", "%", "25"},
    };
    EXPECT_EQ(table.Figures, figures);
    EXPECT_EQ(IntervalFigureLines(table),
              (std::vector<std::string>{"Verkehrsstärke: 3,6 Fz/h",
                                        "Spitzenstunde ab 23:50: 3 Fz/h, 75 % der Zählung",
                                        "Anteil LKW: 25 %, Anteil Transporter/Bus: 25 %"}));
    EXPECT_EQ(FigureCaption(figures[0]), "Verkehrsstärke/(Fz/h)");
    EXPECT_EQ(FigureCaption(figures[1]), "Spitzenstunde ab");
    EXPECT_EQ(FigureCaption(figures[5]), "Anteil Transporter/Bus/%");
    // A count of 66 minutes: one hour of quarters, from 23:50, so an afternoon's.
    const std::vector<TIntervalFigure> peakFigures = {
        {"Spitzenstundenfaktor", "", "0,38"},
        {"Morgenspitze ab", "", ""},
        {"Morgenspitze", "Fz/h", ""},
        {"Spitzenstundenfaktor der Morgenspitze", "", ""},
        {"Nachmittagsspitze ab", "", "23:50"},
        {"Nachmittagsspitze", "Fz/h", "3"},
        {"Spitzenstundenfaktor der Nachmittagsspitze", "", "0,38"},
    };
    EXPECT_EQ(table.PeakFigures, peakFigures);
    // The report's figures: the peak hours after the peak hour's share.
    std::vector<TIntervalFigure> reported = figures;
    reported.insert(reported.begin() + 4, peakFigures.begin(), peakFigures.end());
    EXPECT_EQ(FiguresWithPeakHours(table), reported);
    EXPECT_EQ(FigureCaption(peakFigures[2]), "Morgenspitze/(Fz/h)");

    // 60-minute rows; the peak hour stays that of the quarters.
    const TIntervalTable hours = IntervalTable(record, record.Duration, 60);
    ASSERT_EQ(hours.Rows.size(), 3u);
    EXPECT_EQ(hours.Rows[0].front(), "23:50");
    EXPECT_EQ(hours.Rows[0].back(), "3");
    EXPECT_EQ(hours.Rows[1].front(), "00:50");
    EXPECT_EQ(hours.Figures, figures);
}

// A count without moments has no table, only the note; totals typed over the moments leave the
// table of the moments with a note that says so.
TEST(IntervalTable, NotesForTotalsTypedByHand) {
    TCountRecord record;
    record.Counts = {1, 2, 3};
    record.Duration = 900;
    const TIntervalTable none = IntervalTable(record, record.Duration, 15);
    EXPECT_EQ(none.Note, NoMomentsNote);
    EXPECT_TRUE(none.Header.empty());
    EXPECT_TRUE(none.Rows.empty());
    EXPECT_TRUE(none.Figures.empty());
    EXPECT_TRUE(IntervalFigureLines(none).empty());
    EXPECT_TRUE(none.PeakFigures.empty());
    EXPECT_TRUE(PeakHourLines(none).empty());
    EXPECT_TRUE(FiguresWithPeakHours(none).empty());

    record.Moments = Moments{{10, 0}, {20, 1}, {30, 1}, {40, 2}, {50, 2}};
    EXPECT_EQ(IntervalTable(record, record.Duration, 15).Note,
              "Die Summen wurden von Hand geändert und passen nicht mehr zu den Zeitpunkten. Die "
              "Tabelle zeigt nur die Fahrzeuge mit Zeitpunkt (5), die Summen nennen 6.");
    // The same number in other classes is no match either.
    record.Counts = {1, 2, 1, 1};
    EXPECT_NE(IntervalTable(record, record.Duration, 15).Note, "");
    record.Counts = {1, 2, 2};
    const TIntervalTable matching = IntervalTable(record, record.Duration, 15);
    EXPECT_EQ(matching.Note, "");
    EXPECT_EQ(matching.Rows.back().back(), "5");

    // A count started and stopped at once: moments, none, and no time.
    record.Moments.emplace();
    record.Counts = {};
    record.Duration = 0;
    const TIntervalTable empty = IntervalTable(record, 0, 15);
    EXPECT_EQ(empty.Note, "");
    ASSERT_EQ(empty.Rows.size(), 1u);
    EXPECT_EQ(empty.Rows[0].front(), "Summe");
    EXPECT_EQ(IntervalFigureLines(empty),
              (std::vector<std::string>{"Verkehrsstärke: –",
                                        "Spitzenstunde: – (die Zählung umfasst keine volle Stunde)",
                                        "Anteil LKW: –, Anteil Transporter/Bus: –"}));
}

} // namespace
