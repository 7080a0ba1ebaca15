#include "count/CountingWindowLogic.h"

#include "ScriptedServices.h"

#include "app/DateTime.h"
#include "plot/ParseNumber.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Counts = std::array<int32_t, CountRecord::EntryCount>;

// What the window shows, as the logic last told it.
class RecordingView : public ICountingView {
public:
    void ShowStartStopCaption(const std::string& caption) override { StartStopCaption = caption; }
    void SetMemoReadOnly(bool readOnly) override { MemoReadOnly = readOnly; }
    void ShowMemoLines(const TLineList& lines) override { Memo = lines; }
    void ShowTotal(const std::string& total) override { Total = total; }
    void ShowDirectionArrow(const std::string& arrow) override { Arrow = arrow; }
    void ShowCaption(const std::string& caption) override { Caption = caption; }
    void FillTimeFields(const TCountTimeFields& fields) override {
        Fields = fields;
        ++FieldFills;
    }

    std::string StartStopCaption = "unset";
    bool MemoReadOnly = true;
    TLineList Memo;
    std::string Total = "unset";
    std::string Arrow = "unset";
    std::string Caption = "unset";
    TCountTimeFields Fields;
    int FieldFills = 0;
};

const double Start = EncodeDateTime(2015, 6, 28, 14, 5, 30, 0);
const Counts Loaded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

class CountingWindowLogic : public testing::Test {
protected:
    CountingWindowLogic() {
        record.Counts = Loaded;
        record.StartTime = 40000.25;
        record.Duration = 77;
        record.SetTitle("2009.07.06 06:00");
    }
    FixedClock clock{Start};
    CountRecord record;
    RecordingView view;
};

TEST_F(CountingWindowLogic, ANewWindowShowsTheRecordIdleAndTurnedLeft) {
    TCountingWindowLogic logic(record, view);
    EXPECT_FALSE(logic.Counting);
    EXPECT_FALSE(logic.Direction);
    EXPECT_FALSE(logic.TimeChanged);
    EXPECT_EQ(view.StartStopCaption, "Neue Zählung starten");
    EXPECT_FALSE(view.MemoReadOnly);
    EXPECT_EQ(view.Memo, record.BuildText());
    EXPECT_EQ(view.Total, "55");
    EXPECT_EQ(view.Arrow, "←");
    EXPECT_EQ(view.Caption, "2009.07.06 06:00");
    // The time fields are filled by the record's Open, not by the construction.
    EXPECT_EQ(view.FieldFills, 0);

    CountRecord untitled;
    TCountingWindowLogic fresh(untitled, view);
    EXPECT_EQ(view.Caption, "Verkehrszählung");
    EXPECT_EQ(view.Total, "0");
}

// One user event of the window.
enum class Do { StartStop, Left, Right, Turn };
struct Event {
    Do What;
    int32_t VehicleClass = 0;
};
constexpr Event StartStop{Do::StartStop};
constexpr Event Turn{Do::Turn};
constexpr Event Left(int32_t k) {
    return {Do::Left, k};
}
constexpr Event Right(int32_t k) {
    return {Do::Right, k};
}

struct EventCase {
    const char* What;
    std::vector<Event> Events;
    bool Counting;
    bool Direction;
    Counts Expected;
    const char* Caption;
};

const char* const First = "Neue Zählung starten";
const char* const Stop = "Messung Stoppen";
const char* const Again = "Neue Messung Starten";

TEST_F(CountingWindowLogic, EventsLeadToTheseStates) {
    const EventCase cases[] = {
        {"nothing", {}, false, false, Loaded, First},
        {"arrows before the first start",
         {Left(0), Right(1), Left(4)},
         false,
         false,
         Loaded,
         First},
        {"start clears every counter", {StartStop}, true, false, {}, Stop},
        {"left PKW while turned left", {StartStop, Left(1)}, true, false, {0, 0, 1}, Stop},
        {"right PKW while turned left", {StartStop, Right(1)}, true, false, {0, 0, 0, 1}, Stop},
        {"left PKW while turned right", {StartStop, Turn, Left(1)}, true, true, {0, 0, 0, 1}, Stop},
        {"right PKW while turned right", {StartStop, Turn, Right(1)}, true, true, {0, 0, 1}, Stop},
        {"turning twice", {Turn, Turn}, false, false, Loaded, First},
        {"turning while idle keeps the counts", {Turn}, false, true, Loaded, First},
        {"turning in the middle of a count",
         {StartStop, Left(4), Turn, Left(4), Right(4)},
         true,
         true,
         {0, 0, 0, 0, 0, 0, 0, 0, 2, 1},
         Stop},
        {"every class both ways",
         {StartStop, Left(0), Right(0), Right(0), Left(2), Right(3), Left(3), Left(3)},
         true,
         false,
         {1, 2, 0, 0, 1, 0, 2, 1},
         Stop},
        {"stop keeps the counts",
         {StartStop, Left(0), Left(0), StartStop, Left(0)},
         false,
         false,
         {2},
         Again},
        {"start again clears", {StartStop, Left(0), StartStop, StartStop}, true, false, {}, Stop},
    };
    for (const EventCase& c : cases) {
        CountRecord item;
        item.Counts = Loaded;
        TCountingWindowLogic logic(item, view);
        for (const Event& event : c.Events) {
            switch (event.What) {
            case Do::StartStop:
                logic.StartStop();
                break;
            case Do::Left:
                logic.Add(event.VehicleClass, TArrow::Left);
                break;
            case Do::Right:
                logic.Add(event.VehicleClass, TArrow::Right);
                break;
            case Do::Turn:
                logic.TurnDirection();
                break;
            }
        }
        EXPECT_EQ(logic.Counting, c.Counting) << c.What;
        EXPECT_EQ(logic.Direction, c.Direction) << c.What;
        EXPECT_EQ(item.Counts, c.Expected) << c.What;
        EXPECT_EQ(view.StartStopCaption, c.Caption) << c.What;
        EXPECT_EQ(view.MemoReadOnly, c.Counting) << c.What;
        EXPECT_EQ(view.Arrow, c.Direction ? "→" : "←") << c.What;
        EXPECT_EQ(view.Memo, item.BuildText()) << c.What;
        EXPECT_EQ(view.Total, std::to_string(item.Total())) << c.What;
    }
}

TEST_F(CountingWindowLogic, ACountRunsFromStartToStopOnTheClock) {
    TCountingWindowLogic logic(record, view);
    logic.StartStop();
    EXPECT_EQ(record.StartTime, Start);
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(record.Duration, 0);
    EXPECT_EQ(view.Fields.DurationText, "0");
    EXPECT_EQ(view.Fields.Hour, 14);
    EXPECT_EQ(view.Fields.Minute, 5);
    EXPECT_TRUE(logic.TimeChanged);
    // The caption follows the title only when the window is applied.
    EXPECT_EQ(view.Caption, "2009.07.06 06:00");

    clock.Time = Start + 90.5 / SecondsPerDay;
    logic.StartStop();
    EXPECT_EQ(record.StartTime, Start);
    EXPECT_EQ(record.Duration, 90);
    EXPECT_EQ(view.Fields.DurationText, "90");
    EXPECT_EQ(view.FieldFills, 2);
}

struct FieldsCase {
    const char* What;
    double StartTime;
    int32_t Duration;
    TCountTimeFields Fields;
};

// The date field shows the years 100 to 9999; a start it cannot show fills the fields with
// the date-time 0.
TEST_F(CountingWindowLogic, TimeFieldsShowTheStartAndTheDuration) {
    const TCountTimeFields none{1899, 12, 30, 0, 0, "0"};
    const FieldsCase cases[] = {
        {"nothing started", 0, 0, none},
        {"seconds are not shown", Start, 3600, {2015, 6, 28, 14, 5, "3600"}},
        {"before 1899", EncodeDateTime(1850, 3, 1, 6, 30, 0, 0), 5, {1850, 3, 1, 6, 30, "5"}},
        {"rounded to the next day",
         EncodeDateTime(2015, 6, 28, 23, 59, 59, 999) + 0.6 / 86400000.0,
         0,
         {2015, 6, 29, 0, 0, "0"}},
        {"negative duration", Start, -5, {2015, 6, 28, 14, 5, "-5"}},
        {"first day of the field",
         EncodeDateTime(100, 1, 1, 1, 2, 0, 0),
         0,
         {100, 1, 1, 1, 2, "0"}},
        {"last minute of the calendar",
         EncodeDateTime(9999, 12, 31, 23, 59, 0, 0),
         0,
         {9999, 12, 31, 23, 59, "0"}},
        {"before the field's years",
         EncodeDateTime(50, 5, 5, 5, 5, 0, 0),
         7,
         {1899, 12, 30, 0, 0, "7"}},
        {"far future", 1e300, 0, none},
        {"far past", -1e300, 0, none},
        {"just after the calendar", static_cast<double>(DaysFromDate(10000, 1, 1)), 0, none},
        {"no number", std::bit_cast<double>(~uint64_t{0}), 0, none},
        {"infinite", std::numeric_limits<double>::infinity(), 0, none},
    };
    for (const FieldsCase& c : cases) {
        record.StartTime = c.StartTime;
        record.Duration = c.Duration;
        TCountingWindowLogic logic(record, view);
        logic.ShowTimeFields();
        EXPECT_TRUE(logic.TimeChanged) << c.What;
        EXPECT_EQ(view.Fields.Year, c.Fields.Year) << c.What;
        EXPECT_EQ(view.Fields.Month, c.Fields.Month) << c.What;
        EXPECT_EQ(view.Fields.Day, c.Fields.Day) << c.What;
        EXPECT_EQ(view.Fields.Hour, c.Fields.Hour) << c.What;
        EXPECT_EQ(view.Fields.Minute, c.Fields.Minute) << c.What;
        EXPECT_EQ(view.Fields.DurationText, c.Fields.DurationText) << c.What;
        // The start the record keeps is never touched by showing it.
        EXPECT_EQ(std::bit_cast<uint64_t>(record.StartTime), std::bit_cast<uint64_t>(c.StartTime))
            << c.What;
    }
}

TEST_F(CountingWindowLogic, ApplyingChangedTimeFieldsSetsStartTitleDurationAndCaption) {
    TCountingWindowLogic logic(record, view);
    const TLineList shownText = view.Memo;
    logic.TimeChange();
    logic.SetData({2015, 6, 28, 14, 5, "120"}, {"PKW\t3\t4"});
    EXPECT_FALSE(logic.TimeChanged);
    EXPECT_EQ(record.StartTime, EncodeDateTime(2015, 6, 28, 14, 5, 0, 0));
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(view.Caption, "2015.06.28 14:05");
    EXPECT_EQ(record.Duration, 120);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3, 4}));
    EXPECT_EQ(view.Total, "7");
    // The memo keeps the text as typed.
    EXPECT_EQ(view.Memo, shownText);
}

TEST_F(CountingWindowLogic, ApplyingUnchangedTimeFieldsOnlyReadsTheMemo) {
    TCountingWindowLogic logic(record, view);
    logic.SetData({2015, 6, 28, 14, 5, "no number"}, {"lkw\t1\t2", "Jeep\tx\t1"});
    EXPECT_EQ(record.StartTime, 40000.25);
    EXPECT_EQ(record.Duration, 77);
    EXPECT_EQ(view.Caption, "2009.07.06 06:00");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 0, 0, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(view.Total, "3");
}

// Shown fields applied unchanged give the start to the minute, also before 1899, where the
// fraction of a date-time counts away from zero.
TEST_F(CountingWindowLogic, ShownFieldsApplyToTheStartWithoutSeconds) {
    for (const double start : {Start, EncodeDateTime(1850, 3, 1, 6, 30, 45, 0), 0.0}) {
        record.StartTime = start;
        TCountingWindowLogic logic(record, view);
        logic.ShowTimeFields();
        logic.SetData(view.Fields, record.BuildText());
        const TDateParts before = DecodeDateTime(start);
        EXPECT_EQ(record.StartTime, EncodeDateTime(before.Year, before.Month, before.Day,
                                                   before.Hour, before.Minute, 0, 0));
        EXPECT_EQ(view.Caption, DateTimeTitle(start));
        EXPECT_EQ(record.Duration, 77);
    }
}

TEST_F(CountingWindowLogic, ADurationThatIsNoNumberEndsTheApplyHalfWay) {
    for (const char* duration : {"abc", "", "1,5", "2147483648", "90 "}) {
        CountRecord item;
        item.Counts = Loaded;
        item.Duration = 77;
        TCountingWindowLogic logic(item, view);
        const std::string caption = view.Caption;
        logic.TimeChange();
        try {
            logic.SetData({2015, 6, 28, 14, 5, duration}, {"PKW\t3\t4"});
            ADD_FAILURE() << "no error for \"" << duration << '"';
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), '"' + std::string(duration) + "\" is an invalid integer");
        }
        EXPECT_EQ(item.StartTime, EncodeDateTime(2015, 6, 28, 14, 5, 0, 0)) << duration;
        EXPECT_EQ(item.Title(), "2015.06.28 14:05") << duration;
        EXPECT_EQ(item.Duration, 77) << duration;
        EXPECT_EQ(view.Caption, caption) << duration;
        EXPECT_EQ(item.Counts, Loaded) << duration;
        EXPECT_EQ(view.Total, "55") << duration;
        EXPECT_FALSE(logic.TimeChanged) << duration;

        // The next apply finds no changed time field and only reads the memo.
        logic.SetData({2015, 6, 28, 14, 5, duration}, {"PKW\t3\t4"});
        EXPECT_EQ(item.Counts, (Counts{0, 0, 3, 4})) << duration;
    }
}

TEST_F(CountingWindowLogic, ApplyingWhileCountingReplacesTheCountersAndCountingGoesOn) {
    TCountingWindowLogic logic(record, view);
    logic.StartStop();
    logic.Add(1, TArrow::Left);
    logic.SetData(view.Fields, {"Motorrad\t5\t6"});
    EXPECT_TRUE(logic.Counting);
    EXPECT_EQ(record.Counts, (Counts{5, 6}));
    logic.Add(0, TArrow::Left);
    EXPECT_EQ(record.Counts, (Counts{6, 6}));
    EXPECT_EQ(view.Total, "12");
}

} // namespace
