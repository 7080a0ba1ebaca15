/*
 * Drives CountingWindowLogic the way a window would and checks two results: the TCountRecord it
 * writes into and the last state its view received. The logic gets just the record and the view,
 * so time and dialog answers reach it through the fixture's clock and scripted dialogs. Both must
 * be set before the event that reads them, because the logic looks at them during the call. Edits
 * of the time fields are announced with DateChange or DurationChange first, and SetData then
 * applies what was announced. Most tests run a table of cases, each with its own record and logic
 * but a shared view, clock and dialogs.
 */
#include "count/CountingWindowLogic.h"

#include "ScriptedServices.h"

#include "foundation/DateTime.h"
#include "numerics/ParseNumber.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Counts = std::array<int32_t, TCountRecord::EntryCount>;

// What the window shows, as the logic last told it.
class RecordingView : public ICountingView {
public:
    // Copies the whole state, so a test compares against what the window would display and not
    // against the logic's own variables. Every call counts as one update, which lets tests prove
    // that an event caused exactly one or none.
    void Show(const TCountingWindowState& state) override {
        StartStopCaption = state.StartStopCaption;
        MemoReadOnly = state.MemoReadOnly;
        Total = state.Total;
        Arrow = state.DirectionArrow;
        Caption = state.Caption;
        ToolTips = state.ToolTips;
        // The memo text is optional in a state. When it is absent the old text stays, as text the
        // user typed would stay in the window.
        if (state.MemoLines)
            Memo = *state.MemoLines;
        // The time fields are optional as well, and FieldFills counts the states that carried
        // them. A test can so tell a refill with equal values from no refill at all.
        if (state.TimeFields) {
            Fields = *state.TimeFields;
            ++FieldFills;
        }
        Intervals = state.Intervals;
        ++Updates;
    }

    // The start values differ from what a first state brings: "unset" is no real text, and
    // MemoReadOnly begins true while an idle window needs false. A check therefore fails if the
    // logic never called Show.
    std::string StartStopCaption = "unset";
    bool MemoReadOnly = true;
    TLineList Memo;
    std::string Total = "unset";
    std::string Arrow = "unset";
    std::string Caption = "unset";
    TCountTimeFields Fields;
    int FieldFills = 0;
    TArrowToolTips ToolTips;
    TIntervalState Intervals;
    int Updates = 0;
};

// A date-time is a number of days, so seconds are added as seconds / SecondsPerDay. The 30 seconds
// matter: titles and fields stop at the minute, so a start that went through the fields would come
// back as 14:05:00 and be noticed.
const double Start = EncodeDateTime(2015, 6, 28, 14, 5, 30, 0);
// Ten different values with the sum 55, so a swapped or lost counter shows. Entry 2k holds vehicle
// class k with the route and entry 2k + 1 the same class against it; PKW is class 1 and uses
// entries 2 and 3.
const Counts Loaded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The logic works on references to the record and the view. As members of the fixture they outlive
// every logic object built in a test body.
class CountingLogic : public testing::Test {
protected:
    // A stored count with totals but no moments. Day 40000.25 is 2009-07-06 06:00, so the start
    // and the title agree, and both differ from the clock's date; a test can see which of the two
    // a caption came from.
    CountingLogic() {
        record.Counts = Loaded;
        record.StartTime = 40000.25;
        record.Duration = 77;
        record.SetTitle("2009.07.06 06:00");
    }
    ScriptedDialogs dialogs;
    FixedClock clock{Start};
    TCountRecord record;
    RecordingView view;
};

// A new count that nothing was counted or typed into shows empty start fields and no note that
// its totals were typed by hand; counting or typing brings both back as for any count.
TEST_F(CountingLogic, ANewCountShowsNoStartAndNoNoteUntilSomethingIsCountedOrTyped) {
    // A default record, unlike the fixture's, has no totals, no start and no duration, so a start
    // on it needs no answer from the user.
    TCountRecord fresh;
    {
        CountingWindowLogic logic(fresh, view);
        logic.Open();
        EXPECT_TRUE(logic.NeverStarted());
        EXPECT_TRUE(view.Fields.StartEmpty);
        EXPECT_EQ(view.Fields.DurationText, "0");
        EXPECT_EQ(view.Intervals.Note, "");
        EXPECT_TRUE(view.Intervals.Rows.empty());
        EXPECT_TRUE(view.Intervals.FigureLines.empty());
        // Typed totals are totals typed by hand.
        logic.MemoChange();
        // The time fields were not announced as edited, so this apply changes just the totals. One
        // car without a moment is enough to end the never-started state and to bring the note.
        logic.SetData(view.Fields, {"PKW\t1\t0"});
        EXPECT_FALSE(logic.NeverStarted());
        EXPECT_EQ(view.Intervals.Note, NoMomentsNote);
    }
    TCountRecord started;
    // From here on the same view serves another logic. It holds whatever was shown last, so the
    // checks must follow directly after the events of the logic they are about.
    CountingWindowLogic logic(started, view);
    logic.Open();
    logic.StartStop();
    EXPECT_FALSE(logic.NeverStarted());
    EXPECT_FALSE(view.Fields.StartEmpty);
    EXPECT_EQ(view.Fields.Year, 2015);
    EXPECT_EQ(view.Intervals.Note, "");
    EXPECT_FALSE(view.Intervals.Header.empty());
    // A stored count with totals only still says so.
    CountingWindowLogic loaded(record, view);
    // The loaded record has a start and totals but no moments, which brings the note back although
    // the count started just above did not have it.
    loaded.Open();
    EXPECT_FALSE(view.Fields.StartEmpty);
    EXPECT_EQ(view.Intervals.Note, NoMomentsNote);
}

// The constructor itself sends the first state, so everything checked here is on view before Open
// is called.
TEST_F(CountingLogic, ANewWindowShowsTheRecordIdleAndTurnedLeft) {
    CountingWindowLogic logic(record, view);
    EXPECT_FALSE(logic.Counting());
    EXPECT_FALSE(logic.Direction());
    EXPECT_FALSE(logic.TimeChanged());
    EXPECT_EQ(view.StartStopCaption, "Neue Zählung starten");
    EXPECT_FALSE(view.MemoReadOnly);
    EXPECT_EQ(view.Memo, record.BuildText());
    EXPECT_EQ(view.Total, "55");
    EXPECT_EQ(view.Arrow, "←");
    EXPECT_EQ(view.Caption, "2009.07.06 06:00");
    // The time fields are filled when the window is shown (Open), not by the construction.
    EXPECT_EQ(view.FieldFills, 0);

    // A record without a title falls back to the general caption, and its empty counters give the
    // total "0", not an empty text.
    TCountRecord untitled;
    CountingWindowLogic fresh(untitled, view);
    EXPECT_EQ(view.Caption, "Verkehrszählung");
    EXPECT_EQ(view.Total, "0");
}

// One user event of the window.
enum class Do { StartStop, Left, Right, Turn };
// VehicleClass has a meaning for Left and Right alone; starts and turns leave it at 0 and the loop
// does not read it.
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

// Expected may be written short, because aggregate initialisation sets the remaining counters to
// zero: {0, 0, 1} means one car with the route and nothing else.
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

// Checks the mapping from arrow and direction to counter. Turned left, the left arrow counts with
// the route; turned right, the right arrow does. No answers are scripted, so the starts over the
// loaded counters rely on an unscripted yes/no question letting the start go ahead.
TEST_F(CountingLogic, EventsLeadToTheseStates) {
    // For the turn in the middle of a count: Left(4) while turned left raises entry 8, after the
    // turn Left(4) raises entry 9 and Right(4) entry 8 again, which gives 2 and 1 at the end of
    // the array. Arrows before a start or after a stop must leave the counters alone, and a turn
    // changes the meaning of later arrows without moving what was counted.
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
        // A fresh record and logic per case, since a direction or a running count left by one case
        // would change the next.
        TCountRecord item;
        item.Counts = Loaded;
        CountingWindowLogic logic(item, view);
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
        EXPECT_EQ(logic.Counting(), c.Counting) << c.What;
        EXPECT_EQ(logic.Direction(), c.Direction) << c.What;
        EXPECT_EQ(item.Counts, c.Expected) << c.What;
        EXPECT_EQ(view.StartStopCaption, c.Caption) << c.What;
        // The memo is locked exactly while a count runs; otherwise the text rewritten after each
        // vehicle would overwrite what the user types.
        EXPECT_EQ(view.MemoReadOnly, c.Counting) << c.What;
        EXPECT_EQ(view.Arrow, c.Direction ? "→" : "←") << c.What;
        // Text and total must match the record after every path, including the events that were
        // ignored.
        EXPECT_EQ(view.Memo, item.BuildText()) << c.What;
        EXPECT_EQ(view.Total, std::to_string(item.Total())) << c.What;
    }
}

TEST_F(CountingLogic, ACountRunsFromStartToStopOnTheClock) {
    CountingWindowLogic logic(record, view);
    logic.StartStop();
    // The record keeps the clock's value exactly, seconds included, while the title built from it
    // stops at the minute.
    EXPECT_EQ(record.StartTime, Start);
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(record.Duration, 0);
    EXPECT_EQ(view.Fields.DurationText, "0");
    EXPECT_EQ(view.Fields.Hour, 14);
    EXPECT_EQ(view.Fields.Minute, 5);
    // The fields the logic filled are no edit of the user's.
    EXPECT_FALSE(logic.TimeChanged());
    // The caption follows the new start.
    EXPECT_EQ(view.Caption, "2015.06.28 14:05");

    // 90.5 seconds must become 90: the fraction is cut off. The half second also keeps the result
    // away from a whole number, where the rounding of a fraction of a day could tip it to 89.
    clock.Time = Start + 90.5 / SecondsPerDay;
    logic.StartStop();
    EXPECT_EQ(record.StartTime, Start);
    EXPECT_EQ(record.Duration, 90);
    EXPECT_EQ(view.Fields.DurationText, "90");
    // One fill for the start and one for the stop. Open was not called here, so neither comes from
    // it.
    EXPECT_EQ(view.FieldFills, 2);
}

// Before the document stores the record, a running count stores the whole seconds counted so far
// and goes on: the window shows what it showed, what can be undone stays, and the stop later
// gives the whole time. An idle window leaves the record as it is.
TEST_F(CountingLogic, BeforeWriteBackStoresTheTimeSoFarAndCountsOn) {
    struct Case {
        const char* What;
        int StartStops; // before the write-back
        double Seconds; // from the start to the write-back
        bool CountingAfter;
        int32_t Duration;
        const char* Caption;
    };
    // 3e9 seconds do not fit into an int32_t and must end at 2147483647 instead of wrapping round.
    // In the stopped case start and stop fall on the same clock value, so the duration is 0 and
    // must not grow to 42 although the clock has moved on.
    const Case cases[] = {
        {"idle", 0, 42.7, false, 77, "Neue Zählung starten"},
        {"running", 1, 42.7, true, 42, "Messung Stoppen"},
        {"running beyond the 32-bit seconds", 1, 3e9, true, 2147483647, "Messung Stoppen"},
        {"stopped", 2, 42.7, false, 0, "Neue Messung Starten"},
    };
    for (const Case& c : cases) {
        clock.Time = Start;
        TCountRecord item;
        item.Duration = 77;
        CountingWindowLogic logic(item, view);
        logic.Open();
        for (int i = 0; i < c.StartStops; ++i)
            logic.StartStop();
        // Counted in the running cases alone; idle or stopped, the call is ignored. It puts one
        // entry into the history, so the depth compared below is not trivially zero.
        logic.Add(2, TArrow::Left);
        const int updates = view.Updates;
        const TCountTimeFields fields = view.Fields;
        const std::size_t undoDepth = logic.UndoDepth();
        clock.Time = Start + c.Seconds / SecondsPerDay;
        logic.BeforeWriteBack();
        // Called twice on purpose: a second write-back at the same time must store the same
        // duration, not add the elapsed time again.
        logic.BeforeWriteBack();
        EXPECT_EQ(logic.Counting(), c.CountingAfter) << c.What;
        EXPECT_EQ(item.Duration, c.Duration) << c.What;
        EXPECT_EQ(view.Updates, updates) << c.What;
        EXPECT_EQ(view.StartStopCaption, c.Caption) << c.What;
        EXPECT_EQ(view.MemoReadOnly, c.CountingAfter) << c.What;
        // The shown duration stays at "0" in the running case although the record already holds
        // 42; the window gets the real figure at the stop.
        EXPECT_EQ(view.Fields.DurationText, fields.DurationText) << c.What;
        EXPECT_EQ(logic.UndoDepth(), undoDepth) << c.What;
        if (c.CountingAfter) {
            logic.Add(2, TArrow::Left);
            // Entry 4 is class 2 with the route. The vehicle before the write-back and this one
            // make 2, so the write-back neither cleared nor ended the count.
            EXPECT_EQ(item.Counts[4], 2) << c.What;
            // The stop measures from the start, not from the write-back: 50.2 seconds give 50,
            // even in the case where 2147483647 had been stored in between.
            clock.Time = Start + 50.2 / SecondsPerDay;
            logic.StartStop();
            EXPECT_EQ(item.Duration, 50) << c.What;
            EXPECT_EQ(view.Fields.DurationText, "50") << c.What;
        }
    }
}

// What a close of the window would end or lose, and ending it: a running count comes first,
// then edits of the memo or the time fields not applied.
TEST_F(CountingLogic, PendingWorkNamesTheRunningCountOrTheTextNotApplied) {
    enum class Step { StartCount, StopCount, EditMemo, EditDate, EditDuration, Apply };
    const std::string count = "die Zählung \"2015.06.28 14:05\"";
    const std::string text = "der nicht übernommene Text der Zählung \"2009.07.06 06:00\"";
    const std::string textAfterCount =
        "der nicht übernommene Text der Zählung \"2015.06.28 14:05\"";
    const struct {
        const char* What;
        std::vector<Step> Steps;
        std::string Pending;
    } cases[] = {
        {"nothing", {}, ""},
        {"running", {Step::StartCount}, count},
        {"running after an edit of the duration", {Step::EditDuration, Step::StartCount}, count},
        {"running with an edit of the duration", {Step::StartCount, Step::EditDuration}, count},
        {"stopped", {Step::StartCount, Step::StopCount}, ""},
        {"memo edited", {Step::EditMemo}, text},
        {"date edited", {Step::EditDate}, text},
        {"duration edited", {Step::EditDuration}, text},
        {"edits applied", {Step::EditMemo, Step::EditDate, Step::Apply}, ""},
        {"edited after the stop",
         {Step::StartCount, Step::StopCount, Step::EditMemo},
         textAfterCount},
    };
    for (const auto& c : cases) {
        // Only the start and the title are copied, not the counters, so the start steps meet a
        // record without counted data and no question comes up.
        TCountRecord item;
        item.StartTime = record.StartTime;
        item.SetTitle(record.Title());
        CountingWindowLogic logic(item, view);
        logic.Open();
        for (const Step step : c.Steps) {
            switch (step) {
            case Step::StartCount:
            // Both steps are the same button; the two names just make the tables readable.
            case Step::StopCount:
                logic.StartStop();
                break;
            case Step::EditMemo:
                logic.MemoChange();
                break;
            case Step::EditDate:
                logic.DateChange();
                break;
            case Step::EditDuration:
                logic.DurationChange();
                break;
            case Step::Apply:
                // Hands back the values on display, which clears the marks of the memo and the
                // date without changing the title.
                logic.SetData(view.Fields, item.BuildText());
                break;
            }
        }
        EXPECT_EQ(logic.PendingWork(), c.Pending) << c.What;

        // Ending it stops a running count as the stop button does; text not applied stays.
        clock.Time = Start + 12.9 / SecondsPerDay;
        // Has to be read before EndPendingWork, which ends the count and would make both branches
        // look the same.
        const bool wasCounting = logic.Counting();
        const TCountTimeFields fields = view.Fields;
        logic.EndPendingWork();
        EXPECT_FALSE(logic.Counting()) << c.What;
        if (wasCounting) {
            EXPECT_EQ(item.Duration, 12) << c.What;
            EXPECT_EQ(view.StartStopCaption, "Neue Messung Starten") << c.What;
            // Holds for the case with an edited duration too: the stop refills the time fields, so
            // the edit made during the count is gone and nothing remains pending.
            EXPECT_EQ(logic.PendingWork(), "") << c.What;
        } else {
            EXPECT_EQ(logic.PendingWork(), c.Pending) << c.What;
            EXPECT_EQ(view.Fields.DurationText, fields.DurationText) << c.What;
        }
        // The clock belongs to the fixture, so it is set back for the next case, whose expected
        // title needs the start time.
        clock.Time = Start;
    }
}

// The window's time fields are filled the first time it is shown; shown again, it keeps what
// the user typed.
TEST_F(CountingLogic, OpenFillsTheTimeFieldsOnlyTheFirstTime) {
    CountingWindowLogic logic(record, view);
    logic.Open();
    EXPECT_EQ(view.Fields.DurationText, "77");
    EXPECT_EQ(view.FieldFills, 1);
    logic.DurationChange();
    // Changed behind the logic's back to expose a refill: a second fill would show "5" and raise
    // FieldFills to 2. The pending edit must also survive the second Open.
    record.Duration = 5;
    logic.Open();
    EXPECT_EQ(view.FieldFills, 1);
    EXPECT_TRUE(logic.TimeChanged());
}

// A start or a stop reaches the window as one update with the counts and the time fields.
TEST_F(CountingLogic, StartAndStopAreOneUpdateEach) {
    CountingWindowLogic logic(record, view);
    const int before = view.Updates;
    logic.StartStop();
    logic.StartStop();
    // Both counters are needed: Updates proves one state per event, FieldFills proves that the
    // time fields travelled in that same state and not in an extra one.
    EXPECT_EQ(view.Updates, before + 2);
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
TEST_F(CountingLogic, TimeFieldsShowTheStartAndTheDuration) {
    // Day 0 of the date-time count is 1899-12-30 at midnight. A start that cannot be shown looks
    // the same as a start of 0.
    const TCountTimeFields none{1899, 12, 30, 0, 0, "0"};
    // The rounded case adds 0.6 ms to 23:59:59.999, which is nearer to midnight than to the last
    // millisecond, so day, hour and minute must all roll over together to 2015-06-29 00:00. Year
    // 50 is a valid date but below the field's range, so the start falls back to day 0 while the
    // duration 7 is still shown. Setting every bit of a double gives a NaN.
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
        CountingWindowLogic logic(record, view);
        logic.Open();
        // The filling itself must not count as an edit, or the next apply would write these
        // rounded or replaced values into the record.
        EXPECT_FALSE(logic.TimeChanged()) << c.What;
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

TEST_F(CountingLogic, ApplyingChangedTimeFieldsSetsStartTitleDurationAndCaption) {
    CountingWindowLogic logic(record, view);
    // Kept before the apply, as the view would otherwise only be compared with itself.
    const TLineList shownText = view.Memo;
    logic.DateChange();
    logic.DurationChange();
    // The typed line names one class alone. Classes missing from the text become zero, so the
    // loaded 55 turn into 3 + 4 = 7 and are not merged with the new values.
    logic.SetData({2015, 6, 28, 14, 5, "120"}, {"PKW\t3\t4"});
    EXPECT_FALSE(logic.TimeChanged());
    // The seconds become 0, since an edited date comes from fields that have no seconds.
    EXPECT_EQ(record.StartTime, EncodeDateTime(2015, 6, 28, 14, 5, 0, 0));
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(view.Caption, "2015.06.28 14:05");
    EXPECT_EQ(record.Duration, 120);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3, 4}));
    EXPECT_EQ(view.Total, "7");
    // The memo keeps the text as typed.
    EXPECT_EQ(view.Memo, shownText);
}

TEST_F(CountingLogic, ApplyingUnchangedTimeFieldsOnlyReadsTheMemo) {
    CountingWindowLogic logic(record, view);
    // One answer for one faulty line: the Jeep line is asked about and passed over.
    dialogs.Answers = {TAnswer::Ignore};
    // The duration text is not even parsed, because no edit was announced; otherwise "no number"
    // would raise. The class name is matched without regard to case, so "lkw" fills entries 8 and
    // 9.
    logic.SetData({2015, 6, 28, 14, 5, "no number"}, {"lkw\t1\t2", "Jeep\tx\t1"});
    EXPECT_EQ(record.StartTime, 40000.25);
    EXPECT_EQ(record.Duration, 77);
    EXPECT_EQ(view.Caption, "2009.07.06 06:00");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 0, 0, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(view.Total, "3");
}

// Fields the logic filled are no edit: applied unchanged, the start keeps its seconds and the
// duration stays, also before 1899 and while a count runs. Only an edited date or time sets
// the start, to the minute, and only an edited duration sets the duration.
TEST_F(CountingLogic, OnlyEditedTimeFieldsApply) {
    enum class Edit { None, Date, Duration, Both };
    struct Case {
        const char* What;
        double StartTime;
        bool Counting;
        Edit Edited;
        double ExpectedStart;
        int32_t ExpectedDuration;
    };
    const double withSeconds = EncodeDateTime(2015, 6, 28, 10, 0, 40, 0);
    const double toTheMinute = EncodeDateTime(2015, 6, 28, 10, 0, 0, 0);
    const double before1899 = EncodeDateTime(1850, 3, 1, 6, 30, 45, 0);
    // In the counting case 0 is expected and not 77, since the start has reset the duration and
    // the apply without edits leaves it so.
    const Case cases[] = {
        {"nothing edited", withSeconds, false, Edit::None, withSeconds, 77},
        {"nothing edited before 1899", before1899, false, Edit::None, before1899, 77},
        {"nothing edited while counting", withSeconds, true, Edit::None, withSeconds, 0},
        {"the duration edited", withSeconds, false, Edit::Duration, withSeconds, 15},
        {"the date edited", withSeconds, false, Edit::Date, toTheMinute, 77},
        {"both edited", withSeconds, false, Edit::Both, toTheMinute, 15},
    };
    for (const Case& c : cases) {
        // With the clock at the record's own start, a count started here gets the same start
        // again, and one expected value serves both the idle and the running case.
        clock.Time = c.StartTime;
        TCountRecord item;
        item.StartTime = c.StartTime;
        item.Duration = 77;
        item.SetTitle(DateTimeTitle(c.StartTime));
        CountingWindowLogic logic(item, view);
        logic.Open();
        if (c.Counting)
            logic.StartStop();
        // A copy, taken after a possible start, so it holds what the window shows; the edited
        // duration is then changed in the copy alone.
        TCountTimeFields fields = view.Fields;
        if (c.Edited == Edit::Date || c.Edited == Edit::Both)
            logic.DateChange();
        if (c.Edited == Edit::Duration || c.Edited == Edit::Both) {
            fields.DurationText = "15";
            logic.DurationChange();
        }
        logic.SetData(fields, item.BuildText());
        EXPECT_EQ(item.StartTime, c.ExpectedStart) << c.What;
        EXPECT_EQ(item.Duration, c.ExpectedDuration) << c.What;
        // The title is the same with or without the seconds, as it ends at the minute: 10:00:40
        // and 10:00:00 both read 10:00.
        EXPECT_EQ(item.Title(), DateTimeTitle(c.StartTime)) << c.What;
        EXPECT_FALSE(logic.TimeChanged()) << c.What;
    }
}

// A count started at 10:00:40 and applied without an edit lasts the time from its start to its
// stop.
TEST_F(CountingLogic, AnApplyWithoutAnEditKeepsTheDurationOfACount) {
    clock.Time = EncodeDateTime(2015, 6, 28, 10, 0, 40, 0);
    CountingWindowLogic logic(record, view);
    logic.Open();
    logic.StartStop();
    // Applied in the middle of the count. If the fields were taken although nobody edited them,
    // the start would move from 10:00:40 to 10:00:00, and the stop at 10:01:40 would give 100
    // seconds instead of 60.
    logic.SetData(view.Fields, view.Memo);
    clock.Time += 60.0 / SecondsPerDay;
    logic.StartStop();
    EXPECT_EQ(record.Duration, 60);
    EXPECT_EQ(record.StartTime, EncodeDateTime(2015, 6, 28, 10, 0, 40, 0));
}

// A duration that is no number raises before anything changes: the start, the title, the
// counters and the caption (also at the next update) stay, and the edits are still pending, so
// the next apply with a number applies them all. So after a start, too.
TEST_F(CountingLogic, ADurationThatIsNoNumberChangesNothing) {
    for (const bool started : {false, true}) {
        // "2147483648" is one more than an int32_t holds, "1,5" is no whole number, and a blank
        // after the digits is an error too, although a blank before them is accepted in the test
        // of negative durations.
        for (const char* duration : {"abc", "", "1,5", "2147483648", "90 "}) {
            TCountRecord item;
            item.Counts = Loaded;
            item.Duration = 77;
            CountingWindowLogic logic(item, view);
            // The second pass has the title and the caption come from a start on the clock instead
            // of from an untitled record, so that both kinds of caption must survive the failed
            // apply.
            if (started) {
                logic.StartStop();
                logic.StartStop();
                // The start cleared the counters. Different values are needed again to see that
                // the failed apply did not write the memo's 3 and 4.
                item.Counts = Loaded;
            }
            const std::string caption = view.Caption;
            const std::string title = item.Title();
            const double start = item.StartTime;
            const int32_t counted = item.Duration;
            logic.DateChange();
            logic.DurationChange();
            try {
                logic.SetData({2015, 6, 28, 14, 5, duration}, {"PKW\t3\t4"});
                // Reached when SetData returns normally; without it a missing exception would pass
                // unnoticed here.
                ADD_FAILURE() << "no error for \"" << duration << '"';
            } catch (const ConversionError& error) {
                EXPECT_EQ(error.what(), '"' + std::string(duration) + "\" is an invalid integer");
            }
            EXPECT_EQ(item.StartTime, start) << duration;
            EXPECT_EQ(item.Title(), title) << duration;
            EXPECT_EQ(item.Duration, counted) << duration;
            EXPECT_EQ(item.Counts, Loaded) << duration;
            EXPECT_TRUE(logic.TimeChanged()) << duration;
            // An unrelated update shows the caption as it was.
            logic.TurnDirection();
            EXPECT_EQ(view.Caption, caption) << duration;

            // No DateChange or DurationChange before this call: it works just because the marks of
            // the failed apply are still set.
            logic.SetData({2015, 6, 28, 14, 5, "120"}, {"PKW\t3\t4"});
            EXPECT_EQ(item.StartTime, EncodeDateTime(2015, 6, 28, 14, 5, 0, 0)) << duration;
            EXPECT_EQ(view.Caption, "2015.06.28 14:05") << duration;
            EXPECT_EQ(item.Duration, 120) << duration;
            EXPECT_EQ(item.Counts, (Counts{0, 0, 3, 4})) << duration;
        }
    }
}

TEST_F(CountingLogic, ApplyingWhileCountingReplacesTheCountersAndCountingGoesOn) {
    CountingWindowLogic logic(record, view);
    logic.StartStop();
    logic.Add(1, TArrow::Left);
    // The car counted before is replaced and not added to: the text names motorcycles only, so the
    // counters are 5 and 6 and the rest zero. The next arrow goes on from there to 6 and 6, total
    // 12.
    logic.SetData(view.Fields, {"Motorrad\t5\t6"});
    EXPECT_TRUE(logic.Counting());
    EXPECT_EQ(record.Counts, (Counts{5, 6}));
    logic.Add(0, TArrow::Left);
    EXPECT_EQ(record.Counts, (Counts{6, 6}));
    EXPECT_EQ(view.Total, "12");
}

// A key pressed and released while the window has the keyboard.
void Tap(CountingWindowLogic& logic, TCountKey key) {
    logic.KeyDown(key);
    logic.KeyUp(key);
}
// The second member is Ctrl; Alt, Shift and Meta follow it in this order.
const TCountKey CtrlZKey{TKey::Z, true};

// The first and the last cell of each row of the table (its start and its sum).
std::vector<std::pair<std::string, std::string>> StartsAndSums(const TIntervalState& intervals) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::vector<std::string>& row : intervals.Rows)
        rows.emplace_back(row.front(), row.back());
    return rows;
}

// A count running for a few seconds shows no flow: one vehicle in four seconds would read 900
// vehicles per hour. The flow comes once the count covers a whole 15-minute interval.
TEST_F(CountingLogic, TheFlowWaitsForAWholeInterval) {
    // Sets the time as an offset from the start, not from the previous step, so rounding does not
    // add up over the steps.
    const auto at = [&](double seconds) { clock.Time = Start + seconds / SecondsPerDay; };
    CountingWindowLogic logic(record, view);
    logic.StartStop();
    at(2.5);
    logic.Add(1, TArrow::Left);
    at(4.5);
    // The turn is used just to make the logic send a new state; moving the clock alone reaches no
    // one, and the view would keep its old figures.
    logic.TurnDirection();
    ASSERT_FALSE(view.Intervals.FigureLines.empty());
    EXPECT_EQ(view.Intervals.FigureLines[0], "Verkehrsstärke: –");
    // Half a second short of 15 minutes is still no whole interval. At 900.5 the one vehicle in a
    // quarter of an hour gives 4 per hour.
    at(899.5);
    logic.TurnDirection();
    EXPECT_EQ(view.Intervals.FigureLines[0], "Verkehrsstärke: –");
    at(900.5);
    logic.TurnDirection();
    EXPECT_EQ(view.Intervals.FigureLines[0], "Verkehrsstärke: 4 Fz/h");
}

// A count over midnight on the scripted clock, with keys and arrows at chosen seconds and two
// undos, the second of a vehicle in the interval before the one the clock is in; then the table
// in each length the window offers.
TEST_F(CountingLogic, IntervalTablesOfAScriptedCountOverMidnight) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    const double start = EncodeDateTime(2015, 6, 28, 23, 50, 0, 0);
    // Half seconds, so that no moment depends on the rounding of the clock's days.
    const auto at = [&](double seconds) { clock.Time = start + seconds / SecondsPerDay; };
    at(0);
    CountingWindowLogic logic(record, view);
    // The stored count has no moments, only totals.
    EXPECT_EQ(view.Intervals.Note, NoMomentsNote);
    EXPECT_TRUE(view.Intervals.Rows.empty());
    EXPECT_EQ(view.Intervals.Minutes, 15);

    logic.StartStop();
    EXPECT_EQ(view.Intervals.Note, "");
    // Column 0 holds the start of the row and the counters follow, so column 3 is counter 2, the
    // cars with the route.
    EXPECT_EQ(view.Intervals.Header.at(3), "PKW\nmit");
    // At second 0 there is no interval to show yet, just the sum row.
    EXPECT_EQ(StartsAndSums(view.Intervals), (Rows{{"Summe", "0"}}));
    at(60.5);
    Tap(logic, {TKey::Digit2}); // a car with the route
    at(599.5);
    logic.Add(1, TArrow::Right); // a car against it
    at(899.5);
    Tap(logic, {TKey::Digit5}); // a lorry with it
    at(901.5);
    Tap(logic, {TKey::R}); // a van against it, in the second interval
    at(905.5);
    // Takes back the van. Its interval stays in the table with 0, because the rows follow the time
    // counted and not the vehicles.
    Tap(logic, CtrlZKey);
    // While the count runs, the table reaches the time counted so far.
    EXPECT_EQ(StartsAndSums(view.Intervals),
              (Rows{{"23:50", "3"}, {"00:05", "0"}, {"Summe", "3"}}));
    at(950.5);
    // The history is in order of counting, not per interval, so this undo lowers the first row
    // from 3 to 2 although the clock is already in the second.
    Tap(logic, CtrlZKey); // the lorry, from the interval before
    EXPECT_EQ(StartsAndSums(view.Intervals),
              (Rows{{"23:50", "2"}, {"00:05", "0"}, {"Summe", "2"}}));
    at(1900.5);
    Tap(logic, {TKey::Digit2});
    at(2000.7);
    logic.StartStop();
    EXPECT_EQ(record.Duration, 2000);
    // Each moment is the whole second since the start and the counter's index: 60.5 s with key 2
    // becomes {60, 2}. The lorry and the van that were undone leave no moment behind.
    const std::vector<TCountMoment> moments = {{60, 2}, {599, 3}, {1900, 2}};
    EXPECT_EQ(record.Moments, moments);
    // After the stop there is nothing to take back.
    at(2100.5);
    Tap(logic, CtrlZKey);
    // The key and the direct call are tried separately, since the key might be turned away earlier
    // than Undo itself.
    logic.Undo();
    EXPECT_EQ(record.Moments, moments);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 2, 1}));

    // Second 599 shows the boundaries: with 5 minutes it lies in the second row (300 to 599), with
    // 10 minutes still in the first (0 to 599). Second 1900 falls into the row that begins at
    // 1800, 00:20, for the lengths 5, 10 and 15.
    const struct {
        int32_t Minutes;
        Rows Expected;
    } cases[] = {
        {15, {{"23:50", "2"}, {"00:05", "0"}, {"00:20", "1"}, {"Summe", "3"}}},
        {5,
         {{"23:50", "1"},
          {"23:55", "1"},
          {"00:00", "0"},
          {"00:05", "0"},
          {"00:10", "0"},
          {"00:15", "0"},
          {"00:20", "1"},
          {"Summe", "3"}}},
        {10, {{"23:50", "2"}, {"00:00", "0"}, {"00:10", "0"}, {"00:20", "1"}, {"Summe", "3"}}},
        {60, {{"23:50", "3"}, {"Summe", "3"}}},
    };
    for (const auto& c : cases) {
        logic.ChooseIntervals(c.Minutes);
        EXPECT_EQ(logic.IntervalMinutes(), c.Minutes);
        EXPECT_EQ(view.Intervals.Minutes, c.Minutes);
        EXPECT_EQ(StartsAndSums(view.Intervals), c.Expected) << c.Minutes;
        // Twelve cells: the label, ten counters and the sum. The sum row and the figures must not
        // depend on the chosen length, so they are checked for every one.
        EXPECT_EQ(view.Intervals.Rows.back(),
                  (std::vector<std::string>{"Summe", "0", "0", "2", "1", "0", "0", "0", "0", "0",
                                            "0", "3"}));
        // 3 vehicles in 2000 seconds are 3 * 3600 / 2000 = 5.4 per hour, written with a decimal
        // comma. The peak hour needs a full hour, which 2000 seconds do not reach.
        EXPECT_EQ(
            view.Intervals.FigureLines,
            (std::vector<std::string>{"Verkehrsstärke: 5,4 Fz/h",
                                      "Spitzenstunde: – (die Zählung umfasst keine volle Stunde)",
                                      "Anteil LKW: 0 %, Anteil Transporter/Bus: 0 %"}));
    }
    // Another length is no choice of the window.
    const int updates = view.Updates;
    // 7 is not offered, and 60 is already chosen by the last case of the loop; neither may change
    // the length or send an update.
    logic.ChooseIntervals(7);
    logic.ChooseIntervals(60);
    EXPECT_EQ(logic.IntervalMinutes(), 60);
    EXPECT_EQ(view.Updates, updates);
}

// The document stores the record in the middle of a count: the moments so far go with the time
// so far, the count goes on, and later vehicles join the same moments.
TEST_F(CountingLogic, AWriteBackStoresTheMomentsSoFarAndTheCountGoesOn) {
    CountingWindowLogic logic(record, view);
    logic.StartStop();
    clock.Time = Start + 5.5 / SecondsPerDay;
    Tap(logic, {TKey::Digit1});
    clock.Time = Start + 42.7 / SecondsPerDay;
    logic.BeforeWriteBack();
    // The record is saved and loaded into a copy, so the check covers what a document would really
    // get back and not just the fields in memory.
    const std::unique_ptr<XML::TElement> saved = record.SaveToXML();
    TCountRecord copy;
    copy.LoadFromXML(*saved);
    EXPECT_EQ(copy.Duration, 42);
    EXPECT_EQ(copy.Moments, (std::vector<TCountMoment>{{5, 0}}));
    EXPECT_TRUE(logic.Counting());
    // The vehicle counted before the write-back can still be undone.
    EXPECT_EQ(logic.UndoDepth(), 1u);

    clock.Time = Start + 50.5 / SecondsPerDay;
    Tap(logic, {TKey::Q});
    clock.Time = Start + 60.5 / SecondsPerDay;
    logic.StartStop();
    EXPECT_EQ(record.Duration, 60);
    // The second moment is measured from the same start, 50 and not 50 - 42 = 8, and it joins the
    // list without losing the first.
    EXPECT_EQ(record.Moments, (std::vector<TCountMoment>{{5, 0}, {50, 1}}));
}

// Totals typed by hand are what the count holds; the moments stay as counted, and the table of
// them says that they no longer account for the totals. A new start moves the table's times.
TEST_F(CountingLogic, TotalsTypedByHandKeepTheMomentsAndTheTableSaysSo) {
    CountingWindowLogic logic(record, view);
    logic.Open();
    logic.StartStop();
    clock.Time = Start + 10.5 / SecondsPerDay;
    Tap(logic, {TKey::Digit2});
    clock.Time = Start + 20.5 / SecondsPerDay;
    Tap(logic, {TKey::T});
    clock.Time = Start + 30.5 / SecondsPerDay;
    logic.StartStop();
    const std::vector<TCountMoment> moments = {{10, 2}, {20, 9}};
    ASSERT_EQ(record.Moments, moments);
    // The start has 30 seconds, so the row label shows them; a start on a whole minute gives the
    // short form, as "08:00" below.
    EXPECT_EQ(StartsAndSums(view.Intervals).front().first, "14:05:30");

    // Applied as it stands, the text changes nothing.
    logic.MemoChange();
    // The typed text gives the totals the moments account for, so an edit mark alone must not
    // bring the note.
    logic.SetData(view.Fields, view.Memo);
    EXPECT_EQ(view.Intervals.Note, "");

    // The car was a lorry.
    TLineList typed = view.Memo;
    typed[1] = "PKW\t0\t0";
    typed[4] = "LKW\t1\t1";
    logic.MemoChange();
    logic.SetData(view.Fields, typed);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(record.Moments, moments);
    // Both sums are 2, yet the note appears: the comparison has to be made counter by counter,
    // because the car moved to the lorries without changing the total.
    EXPECT_EQ(view.Intervals.Note,
              "Die Summen wurden von Hand geändert und passen nicht mehr zu den Zeitpunkten. Die "
              "Tabelle zeigt nur die Fahrzeuge mit Zeitpunkt (2), die Summen nennen 2.");
    // Column 3 is the cars with the route. The table still shows the counted car although the
    // record's total for it is now 0.
    EXPECT_EQ(view.Intervals.Rows.back().at(3), "1");

    logic.DateChange();
    // Moments are seconds since the start, so a new start moves the table without any change to
    // them.
    logic.SetData({2015, 6, 28, 8, 0, "30"}, typed);
    EXPECT_EQ(StartsAndSums(view.Intervals).front().first, "08:00");
    EXPECT_EQ(record.Moments, moments);

    // A new start discards them, after the question.
    dialogs.Answers = {TAnswer::Yes};
    // Without the clearing of the moments, the vehicles of the old count would appear in the table
    // of the new one.
    logic.StartStop();
    EXPECT_EQ(record.Moments, std::vector<TCountMoment>{});
    EXPECT_EQ(view.Intervals.Note, "");
}

// Keys: 1 to 5 with the route, Q W E R T against it, Ctrl+Z undoes; Shift may be held (as
// with Caps Lock), no other modifier.
TEST(CountingKeys, WhatEachKeyDoes) {
    using K = TKeyCommand::TKind;
    struct Case {
        const char* What;
        TCountKey Key;
        TKeyCommand Expected;
    };
    // An empty command means that the key is none of this window's. Ctrl+Z is exact, so an
    // additional Shift, Alt or Meta makes it no undo, whereas Shift is ignored for the counting
    // keys.
    const Case cases[] = {
        {"1", {TKey::Digit1}, {K::Count, 0, true}},
        {"2", {TKey::Digit2}, {K::Count, 1, true}},
        {"3", {TKey::Digit3}, {K::Count, 2, true}},
        {"4", {TKey::Digit4}, {K::Count, 3, true}},
        {"5", {TKey::Digit5}, {K::Count, 4, true}},
        {"Q", {TKey::Q}, {K::Count, 0, false}},
        {"W", {TKey::W}, {K::Count, 1, false}},
        {"E", {TKey::E}, {K::Count, 2, false}},
        {"R", {TKey::R}, {K::Count, 3, false}},
        {"T", {TKey::T}, {K::Count, 4, false}},
        {"Shift+T", {TKey::T, false, false, true}, {K::Count, 4, false}},
        {"Ctrl+Z", {TKey::Z, true}, {K::Undo}},
        {"Z", {TKey::Z}, {}},
        {"any other key (0, 6, Y, ...)", {TKey::Other}, {}},
        {"Ctrl with any other key", {TKey::Other, true}, {}},
        {"the keys of the measurement window", {TKey::Enter}, {}},
        {"an arrow key", {TKey::Left}, {}},
        {"Ctrl+1", {TKey::Digit1, true}, {}},
        {"Alt+Q", {TKey::Q, false, true}, {}},
        {"Meta+2", {TKey::Digit2, false, false, false, true}, {}},
        {"Ctrl+Shift+Z", {TKey::Z, true, false, true}, {}},
        {"Ctrl+Alt+Z", {TKey::Z, true, true}, {}},
        {"Ctrl+Meta+Z", {TKey::Z, true, false, false, true}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountingWindowLogic::CommandOfKey(c.Key), c.Expected) << c.What;
}

// One step of a keyboard count.
struct KeyStep {
    // Tap is a press with its release, Press leaves the key down. Repeat and RepeatRelease carry
    // the auto-repeat mark, as a held key can send them, and HoldCtrlZ presses without releasing.
    enum class TDo {
        Tap,
        Press,
        Release,
        Repeat,
        RepeatRelease,
        LoseFocus,
        PressCtrlZ,
        HoldCtrlZ,
        ClickLeft,
        ClickRight,
        TurnArrow,
        StartOrStop,
        Apply
    };
    TDo What;
    TKey Key = TKey::Other;
    // The class of a click on an arrow button.
    int32_t VehicleClass = 0;
};
using S = KeyStep::TDo;
// A key pressed and released.
constexpr KeyStep Key(TKey key) {
    return {S::Tap, key};
}
constexpr KeyStep Down(TKey key) {
    return {S::Press, key};
}
constexpr KeyStep Up(TKey key) {
    return {S::Release, key};
}
constexpr KeyStep Held(TKey key) {
    return {S::Repeat, key};
}
constexpr KeyStep CtrlZ{S::PressCtrlZ};
constexpr KeyStep LoseFocus{S::LoseFocus};
constexpr KeyStep Toggle{S::StartOrStop};

// LastConsumed is the answer of the last KeyDown, which tells the window whether to keep the key
// or pass it on. Releases, clicks and starts leave it as it was, and without any key it is false.
struct KeyCountCase {
    const char* What;
    std::vector<KeyStep> Steps;
    Counts Expected;
    std::size_t UndoDepth;
    bool LastConsumed; // what the last key step returned
};

// Runs whole sequences through KeyDown and KeyUp, so that held keys, the history and the counting
// state are tested together. A key counts once per press, and Ctrl+Z is consumed during a count
// even when there is nothing to take back.
TEST_F(CountingLogic, KeysCountAndCtrlZTakesBack) {
    // In the case of the key held at the start, the press before the start is remembered though
    // not counted, so the next press looks like a repeat and only the one after the release
    // counts: 1. In the apply case the text sets 5 and 6, the first undo finds an empty history, Q
    // makes it 5 and 7, the next undo returns to 5 and 6, and the last does nothing.
    const KeyCountCase cases[] = {
        {"keys before the first start", {Key(TKey::Digit1), Key(TKey::Q), CtrlZ}, Loaded, 0, false},
        {"1 to 5 with the route",
         {Toggle, Key(TKey::Digit1), Key(TKey::Digit2), Key(TKey::Digit3), Key(TKey::Digit4),
          Key(TKey::Digit5)},
         {1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
         5,
         true},
        {"Q W E R T against it",
         {Toggle, Key(TKey::Q), Key(TKey::W), Key(TKey::E), Key(TKey::R), Key(TKey::T)},
         {0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
         5,
         true},
        {"the direction button does not turn the keys",
         {Toggle, {S::TurnArrow}, Key(TKey::Digit2), Key(TKey::W), Key(TKey::W)},
         {0, 0, 1, 2},
         3,
         true},
        {"an unknown key while counting is passed on", {Toggle, Key(TKey::Other)}, {}, 0, false},
        {"undo takes back the last vehicle",
         {Toggle, Key(TKey::Digit1), Key(TKey::W), CtrlZ},
         {1},
         1,
         true},
        {"undo goes back step by step to the start",
         {Toggle, Key(TKey::Digit1), Key(TKey::Digit1), Key(TKey::T), CtrlZ, CtrlZ, CtrlZ},
         {},
         0,
         true},
        {"nothing to undo does nothing",
         {Toggle, Key(TKey::Digit3), CtrlZ, CtrlZ, CtrlZ},
         {},
         0,
         true},
        {"arrow buttons are undone as well",
         {Toggle,
          {S::ClickLeft, TKey::Other, 1},
          {S::ClickRight, TKey::Other, 4},
          Key(TKey::Digit5),
          CtrlZ,
          CtrlZ},
         {0, 0, 1},
         1,
         true},
        {"a held key counts once",
         {Toggle, Down(TKey::Digit2), Held(TKey::Digit2), Held(TKey::Digit2), Held(TKey::Digit2)},
         {0, 0, 1},
         1,
         true},
        {"repeats without the mark count once, too",
         {Toggle, Down(TKey::Digit2), Down(TKey::Digit2), Down(TKey::Digit2)},
         {0, 0, 1},
         1,
         true},
        {"marked repeats, releases included, count once",
         {Toggle,
          Down(TKey::Digit2),
          {S::RepeatRelease, TKey::Digit2},
          Held(TKey::Digit2),
          {S::RepeatRelease, TKey::Digit2},
          Held(TKey::Digit2),
          Down(TKey::Digit2)},
         {0, 0, 1},
         1,
         true},
        {"a release lets the key count again",
         {Toggle, Down(TKey::Digit2), Down(TKey::Digit2), Up(TKey::Digit2), Down(TKey::Digit2),
          Down(TKey::Digit2)},
         {0, 0, 2},
         2,
         true},
        {"each key is down on its own",
         {Toggle, Down(TKey::Digit2), Down(TKey::W), Down(TKey::Digit2), Up(TKey::Digit2),
          Down(TKey::W), Down(TKey::Digit2)},
         {0, 0, 2, 1},
         3,
         true},
        {"a key held when the count starts counts at its next press",
         {Down(TKey::Digit2), Toggle, Down(TKey::Digit2), Up(TKey::Digit2), Down(TKey::Digit2)},
         {0, 0, 1},
         1,
         true},
        {"the loss of the focus releases every key",
         {Toggle, Down(TKey::Digit2), Down(TKey::Q), LoseFocus, Down(TKey::Digit2), Down(TKey::Q),
          Down(TKey::Q)},
         {0, 2, 2},
         4,
         true},
        {"a held Ctrl+Z undoes once",
         {Toggle,
          Key(TKey::Digit2),
          Key(TKey::Digit2),
          {S::HoldCtrlZ},
          Held(TKey::Z),
          {S::HoldCtrlZ}},
         {0, 0, 1},
         1,
         true},
        {"a stop ends the history", {Toggle, Key(TKey::Digit1), Toggle, CtrlZ}, {1}, 0, false},
        {"a new start ends the history",
         {Toggle, Key(TKey::Digit1), Toggle, Toggle, CtrlZ},
         {},
         0,
         true},
        {"an apply ends the history",
         {Toggle, Key(TKey::Digit1), {S::Apply}, CtrlZ, Key(TKey::Q), CtrlZ, CtrlZ},
         {5, 6},
         0,
         true},
    };
    // Each case gets a new logic, so neither keys left down nor an undo history pass from one case
    // to the next.
    for (const KeyCountCase& c : cases) {
        TCountRecord item;
        item.Counts = Loaded;
        CountingWindowLogic logic(item, view);
        bool consumed = false;
        for (const KeyStep& step : c.Steps) {
            // Z is given Ctrl here, so that a repeated Z is a repeat of Ctrl+Z and not of the
            // plain key, which has no command.
            TCountKey repeat{step.Key, step.Key == TKey::Z};
            repeat.AutoRepeat = true;
            switch (step.What) {
            case S::Tap:
                consumed = logic.KeyDown({step.Key});
                logic.KeyUp({step.Key});
                break;
            case S::Press:
                consumed = logic.KeyDown({step.Key});
                break;
            case S::Release:
                logic.KeyUp({step.Key});
                break;
            case S::Repeat:
                consumed = logic.KeyDown(repeat);
                break;
            case S::RepeatRelease:
                // A release with the mark is part of the repeat and must not free the key;
                // otherwise the next repeat would count a second vehicle.
                logic.KeyUp(repeat);
                break;
            case S::LoseFocus:
                // The window gets no release for a key let go while another window has the
                // keyboard, so without this call that key would stay down and its next press would
                // be lost.
                logic.KeysLost();
                break;
            case S::PressCtrlZ:
                consumed = logic.KeyDown({TKey::Z, true});
                logic.KeyUp({TKey::Z, true});
                break;
            case S::HoldCtrlZ:
                // No release follows, so the second HoldCtrlZ meets a key that is still down and
                // must not undo again.
                consumed = logic.KeyDown({TKey::Z, true});
                break;
            case S::ClickLeft:
                logic.Add(step.VehicleClass, TArrow::Left);
                break;
            case S::ClickRight:
                logic.Add(step.VehicleClass, TArrow::Right);
                break;
            case S::TurnArrow:
                logic.TurnDirection();
                break;
            case S::StartOrStop:
                logic.StartStop();
                break;
            case S::Apply:
                logic.SetData(view.Fields, {"Motorrad\t5\t6"});
                break;
            }
        }
        EXPECT_EQ(item.Counts, c.Expected) << c.What;
        EXPECT_EQ(logic.UndoDepth(), c.UndoDepth) << c.What;
        EXPECT_EQ(consumed, c.LastConsumed) << c.What;
        // The memo and the total must follow undos as well as counts, since both are rebuilt from
        // the record.
        EXPECT_EQ(view.Memo, item.BuildText()) << c.What;
        EXPECT_EQ(view.Total, std::to_string(item.Total())) << c.What;
    }
}

// A counter at its limit stays there and leaves nothing to undo, so an undo never takes away a
// vehicle that was not counted.
TEST_F(CountingLogic, ACounterAtItsLimitLeavesNothingToUndo) {
    CountingWindowLogic logic(record, view);
    logic.StartStop();
    // Applied during the count, because a start clears the counters; this is the way to bring one
    // to the largest int32_t without counting up to it.
    logic.SetData(view.Fields, {"PKW\t2147483647\t0"});
    logic.KeyDown({TKey::Digit2});
    EXPECT_EQ(record.Counts[2], 2147483647);
    // Had the refused press left an entry in the history, undoing it would lower the counter to
    // 2147483646.
    EXPECT_EQ(logic.UndoDepth(), 0u);
    logic.KeyDown({TKey::W});
    // Takes back the press of W, entry 3, and must not touch the full counter beside it.
    logic.Undo();
    EXPECT_EQ(record.Counts, (Counts{0, 0, 2147483647, 0}));
}

// The arrow buttons' tooltips name the key that counts as the button does: the button that
// points the way of the route has the key with the route.
TEST_F(CountingLogic, ArrowToolTipsFollowTheDirection) {
    CountingWindowLogic logic(record, view);
    // Each string has one key per vehicle class, in class order. withArrow is the button that
    // currently points along the route; the other button must name the opposite key.
    const auto expectKeys = [&](const char* withRoute, const char* against, TArrow withArrow) {
        for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
            const std::string& with =
                withArrow == TArrow::Left ? view.ToolTips.Left[k] : view.ToolTips.Right[k];
            const std::string& other =
                withArrow == TArrow::Left ? view.ToolTips.Right[k] : view.ToolTips.Left[k];
            EXPECT_EQ(with, std::string("Mit der Route zählen (Taste ") + withRoute[k] + ")");
            EXPECT_EQ(other, std::string("Gegen die Route zählen (Taste ") + against[k] + ")");
            // The text asked for directly must be the one sent with the state, so the two ways
            // cannot drift apart.
            EXPECT_EQ(logic.ArrowToolTip(static_cast<int32_t>(k), withArrow), with);
        }
    };
    expectKeys("12345", "QWERT", TArrow::Left);
    logic.TurnDirection();
    expectKeys("12345", "QWERT", TArrow::Right);
    logic.TurnDirection();
    expectKeys("12345", "QWERT", TArrow::Left);
}

// A new start over a count that holds data asks first; No or a closed dialog changes nothing.
TEST_F(CountingLogic, ANewStartOverCountedDataAsksFirst) {
    struct Case {
        const char* What;
        Counts Counters;
        int32_t Duration;
        int StartStops; // before the start asked about
        std::vector<TAnswer> Answers;
        bool Asked;
        bool Started;
    };
    const Counts one = {0, 0, 0, 0, 0, 0, 0, 1};
    // A negative counter can come from a stored or typed text; a test for values above zero would
    // discard it without a question.
    const Counts negative = {-1};
    const Case cases[] = {
        {"an empty record", {}, 0, 0, {}, false, true},
        {"a counter, Yes", one, 0, 0, {TAnswer::Yes}, true, true},
        {"a counter, No", one, 0, 0, {TAnswer::No}, true, false},
        {"a counter, closed", one, 0, 0, {TAnswer::Closed}, true, false},
        {"a negative counter, No", negative, 0, 0, {TAnswer::No}, true, false},
        {"a duration, No", {}, 1, 0, {TAnswer::No}, true, false},
        {"a duration, Yes", {}, 1, 0, {TAnswer::Yes}, true, true},
        // A stop leaves the time counted, so the start after it asks.
        {"after a stop, No", {}, 0, 2, {TAnswer::No}, true, false},
    };
    for (const Case& c : cases) {
        clock.Time = Start;
        dialogs.Questions.clear();
        // Answers are used in order, one for each question, and are refilled here so that none is
        // left over from the case before.
        dialogs.Answers.assign(c.Answers.begin(), c.Answers.end());
        TCountRecord item;
        item.Counts = c.Counters;
        item.Duration = c.Duration;
        item.StartTime = 40000.25;
        item.SetTitle("2009.07.06 06:00");
        CountingWindowLogic logic(item, view);
        logic.Open();
        for (int i = 0; i < c.StartStops; ++i) {
            logic.StartStop();
            // Lets a second pass between start and stop, so the stopped record holds a duration
            // though no vehicle was counted. The set-up's own start meets an empty record, asks
            // nothing and leaves the scripted answer for the start under test.
            clock.Time += 1.0 / SecondsPerDay;
        }
        dialogs.Questions.clear();
        const Counts counters = item.Counts;
        const int32_t duration = item.Duration;
        const std::string title = item.Title();
        // The state just before the start in question; a refused start must leave all of it as it
        // is, without even an update of the window.
        const int updates = view.Updates;
        // A whole day later, so the title of a start that goes through, 2015.06.29, differs from
        // the stored title and from that of the set-up's start.
        clock.Time = Start + 1.0;
        logic.StartStop();
        // An assertion that ends the test, as the checks below read the first question and must
        // not do so from an empty list.
        ASSERT_EQ(dialogs.Questions.size(), c.Asked ? 1u : 0u) << c.What;
        if (c.Asked) {
            EXPECT_EQ(dialogs.Questions[0].Caption, "Neue Zählung") << c.What;
            EXPECT_EQ(dialogs.Questions[0].Message,
                      "Die Zählung enthält bereits gezählte Fahrzeuge. Sollen sie verworfen und "
                      "eine neue Zählung gestartet werden?")
                << c.What;
            EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesNo) << c.What;
        }
        EXPECT_EQ(logic.Counting(), c.Started) << c.What;
        if (c.Started) {
            EXPECT_EQ(item.Counts, Counts{}) << c.What;
            EXPECT_EQ(item.Title(), "2015.06.29 14:05") << c.What;
            EXPECT_EQ(view.Caption, "2015.06.29 14:05") << c.What;
            EXPECT_EQ(view.StartStopCaption, "Messung Stoppen") << c.What;
        } else {
            EXPECT_EQ(item.Counts, counters) << c.What;
            EXPECT_EQ(item.Duration, duration) << c.What;
            EXPECT_EQ(item.Title(), title) << c.What;
            EXPECT_EQ(view.Updates, updates) << c.What;
        }
    }
    // A stop never asks.
    dialogs.Questions.clear();
    CountingWindowLogic logic(record, view);
    dialogs.Answers = {TAnswer::Yes};
    logic.StartStop();
    logic.Add(0, TArrow::Left);
    logic.StartStop();
    // The one question belongs to the start over the loaded record. The stop has a counted vehicle
    // to lose as well, but it keeps the data and has no reason to ask.
    EXPECT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_FALSE(logic.Counting());
}

// Lines of the memo that the count text would pass over are asked about one by one: Ignore
// goes on (the line is passed over), Abort or a closed dialog ends the apply with nothing
// changed.
TEST_F(CountingLogic, AnApplyAsksAboutEveryLineThatWouldBePassedOver) {
    // Two of the five lines are faulty: one has no number and one names an unknown class. The
    // empty line is passed over without a question, and "LKW\t1" is accepted with its missing
    // second number taken as 0.
    const TLineList memo = {"PKW\t3\t4", "Motorrad\tabc\t1", "", "Fahrrad\t2\t2", "LKW\t1"};
    // Line numbers in the question count from 1 and include empty lines, so the Fahrrad line is
    // number 4.
    const std::string second =
        "Die Zeile 2(\"Motorrad\tabc\t1\") ist keine gültige Zählzeile. Soll diese Zeile "
        "übergangen werden?";
    const std::string fourth =
        "Die Zeile 4(\"Fahrrad\t2\t2\") ist keine gültige Zählzeile. Soll diese Zeile übergangen "
        "werden?";
    struct Case {
        const char* What;
        std::vector<TAnswer> Answers;
        std::vector<std::string> Questions;
        bool Applied;
    };
    // The cases that stop at the second question matter most: the first line was already accepted
    // for passing over, and still nothing may have changed. All questions must therefore be
    // answered before the first value is written.
    const Case cases[] = {
        {"ignore both", {TAnswer::Ignore, TAnswer::Ignore}, {second, fourth}, true},
        {"abort at the first", {TAnswer::Abort}, {second}, false},
        {"closed at the first", {TAnswer::Closed}, {second}, false},
        {"abort at the second", {TAnswer::Ignore, TAnswer::Abort}, {second, fourth}, false},
        {"closed at the second", {TAnswer::Ignore, TAnswer::Closed}, {second, fourth}, false},
        // Without a user the reading stops, as with a faulty log line.
        {"no answer", {}, {second}, false},
    };
    for (const Case& c : cases) {
        dialogs.Questions.clear();
        dialogs.Answers.assign(c.Answers.begin(), c.Answers.end());
        TCountRecord item;
        CountingWindowLogic logic(item, view);
        logic.Open();
        logic.StartStop();
        // Gives the record a count of its own, so that an apply broken off can be told from one
        // that cleared the counters. Start and stop share one clock value, which leaves the
        // duration at 0.
        logic.Add(0, TArrow::Left);
        logic.StartStop();
        const Counts counted = item.Counts;
        logic.DurationChange();
        logic.MemoChange();
        TCountTimeFields fields = view.Fields;
        // A valid new duration goes with the faulty text. It may take effect only together with
        // the memo, so an abort has to leave 0 and not 30.
        fields.DurationText = "30";
        logic.SetData(fields, memo);
        ASSERT_EQ(dialogs.Questions.size(), c.Questions.size()) << c.What;
        for (std::size_t i = 0; i < c.Questions.size(); ++i) {
            EXPECT_EQ(dialogs.Questions[i].Caption, "Ungültige Zeile") << c.What;
            EXPECT_EQ(dialogs.Questions[i].Message, c.Questions[i]) << c.What;
            EXPECT_EQ(dialogs.Questions[i].Buttons, TButtons::AbortIgnore) << c.What;
        }
        if (c.Applied) {
            // PKW gives 3 and 4, LKW gives 1 and 0, and the lines passed over add nothing.
            EXPECT_EQ(item.Counts, (Counts{0, 0, 3, 4, 0, 0, 0, 0, 1, 0})) << c.What;
            EXPECT_EQ(item.Duration, 30) << c.What;
            EXPECT_EQ(logic.PendingWork(), "") << c.What;
        } else {
            EXPECT_EQ(item.Counts, counted) << c.What;
            EXPECT_EQ(item.Duration, 0) << c.What;
            EXPECT_EQ(view.Total, "1") << c.What;
            EXPECT_EQ(logic.UndoDepth(), 0u) << c.What;
            // The edits are still marked, so the window would still name the text as not applied
            // and the user can correct it.
            EXPECT_NE(logic.PendingWork(), "") << c.What;
        }
    }
}

// A negative duration typed in is refused with a message before anything changes; the edits
// stay to be corrected.
TEST_F(CountingLogic, ANegativeDurationIsRefused) {
    struct Case {
        const char* Duration;
        bool Refused;
        int32_t Expected;
    };
    // The limit lies between -1 and 0: "-0" reads as 0 and is accepted. A leading blank or plus
    // sign is allowed, and the smallest int32_t must be refused like any other negative value.
    const Case cases[] = {
        {"-5", true, 77}, {" -1", true, 77}, {"-2147483648", true, 77},
        {"0", false, 0},  {"-0", false, 0},  {"+12", false, 12},
    };
    for (const Case& c : cases) {
        dialogs.Messages.clear();
        TCountRecord item;
        item.Counts = Loaded;
        item.Duration = 77;
        item.StartTime = 40000.25;
        item.SetTitle("2009.07.06 06:00");
        CountingWindowLogic logic(item, view);
        logic.Open();
        // All three edits are marked, so the date and the memo would be applied too if the
        // duration did not hold up the whole apply.
        logic.DateChange();
        logic.DurationChange();
        logic.MemoChange();
        logic.SetData({2015, 6, 28, 14, 5, c.Duration}, {"PKW\t3\t4"});
        EXPECT_EQ(item.Duration, c.Expected) << c.Duration;
        if (c.Refused) {
            EXPECT_EQ(dialogs.Messages,
                      std::vector<std::string>{"Die Dauer darf nicht negativ sein."})
                << c.Duration;
            EXPECT_EQ(item.Counts, Loaded) << c.Duration;
            EXPECT_EQ(item.StartTime, 40000.25) << c.Duration;
            EXPECT_EQ(item.Title(), "2009.07.06 06:00") << c.Duration;
            EXPECT_EQ(view.Caption, "2009.07.06 06:00") << c.Duration;
            EXPECT_TRUE(logic.TimeChanged()) << c.Duration;
            // Both marks must survive the refusal; otherwise a later apply with a corrected
            // duration would skip the date the user typed.
            EXPECT_TRUE(logic.MemoChanged()) << c.Duration;
        } else {
            EXPECT_TRUE(dialogs.Messages.empty()) << c.Duration;
            EXPECT_EQ(item.Counts, (Counts{0, 0, 3, 4})) << c.Duration;
            // Accepted, the same call carries out all the edits: the date sets the title, and the
            // memo replaces the counters.
            EXPECT_EQ(item.Title(), "2015.06.28 14:05") << c.Duration;
        }
    }
}

} // namespace
