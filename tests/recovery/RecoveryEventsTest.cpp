/*
 * Tests that a record rebuilt from journalled recovery events equals the record the user's actions
 * produced. Two tests share one pattern: a stored record is loaded twice, scripted steps drive the
 * window logic on the live copy under a fixed clock, and the change seen after each step becomes
 * an event. Those events then pass through their text line and are applied, in order, to the
 * second copy, which must match the live one. Two further tests look at the line alone: extreme
 * values must survive it, and damaged or implausible lines must be refused.
 */
#include "recovery/RecoveryEvents.h"

#include "ScriptedServices.h"

#include "count/CountingWindowLogic.h"
#include "foundation/DateTime.h"
#include "measurement/MeasurementWindowLogic.h"
#include "numerics/Polynom.h"
#include "routes/Route.h"
#include "xml/XmlTree.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using TKind = TRecoveryEvent::TKind;

const double T0 = EncodeDateTime(2024, 5, 17, 6, 30, 12, 250);
const TRecordPlace Place{2, 3};

// Times are day fractions, so seconds are divided by the length of a day. Negative values reach
// back: Later(-7200) is 04:30:12.250 on the same day.
double Later(double seconds) {
    return T0 + seconds / SecondsPerDay;
}

// Every event goes through its journal line and back, as a restore reads it.
TRecoveryEvent ThroughLine(const TRecoveryEvent& event, uint64_t sequence) {
    // An unreadable line only marks the test as failed here; value_or then supplies a default
    // event, so the caller never dereferences an empty optional.
    uint64_t read = 0;
    const std::optional<TRecoveryEvent> back = ReadEventLine(EventLine(sequence, event), read);
    EXPECT_TRUE(back.has_value());
    EXPECT_EQ(read, sequence);
    return back.value_or(TRecoveryEvent{});
}

class CountView : public ICountingView {
public:
    void Show(const TCountingWindowState&) override {}
};

// One step of the user in the counting window, at a time in seconds after T0.
struct TCountStep {
    // Seconds must not decrease from step to step, as the clock is simply set to each value in
    // turn.
    double Seconds;
    std::function<void(CountingWindowLogic&)> Act;
    // The step applies the window's fields.
    bool Applies = false;
};

TEST(RecoveryEvents, CountEventsReproduceTheCountingWindow) {
    ScriptedDialogs dialogs;
    FixedClock clock(T0);
    // The record held a count before: the new start asks, and Yes discards it.
    TCountRecord before;
    before.ParseText({"PKW\t7\t8"});
    before.ApplyStart(Later(-7200));
    before.ApplyDuration("300");
    // Saved before any step runs, so the live and the restored record both start from the same XML
    // and differ only by what the events carry.
    const std::unique_ptr<XML::TElement> stored = before.SaveToXML();
    TCountRecord live;
    live.LoadFromXML(*stored);
    dialogs.Answers = {TAnswer::Yes, TAnswer::Yes};

    // Sends press and release as a pair with the same key data, so no key stays held when the next
    // step begins.
    const auto key = [](TKey code, bool ctrl = false) {
        return [code, ctrl](CountingWindowLogic& logic) {
            TCountKey pressed;
            pressed.Key = code;
            pressed.Ctrl = ctrl;
            logic.KeyDown(pressed);
            logic.KeyUp(pressed);
        };
    };
    const std::vector<TCountStep> steps = {
        {0, [](CountingWindowLogic& logic) { logic.StartStop(); }},
        {1.5, [](CountingWindowLogic& logic) { logic.Add(1, TArrow::Left); }},
        {2.999, [](CountingWindowLogic& logic) { logic.Add(4, TArrow::Right); }},
        {3, key(TKey::Q)},
        {3.2, key(TKey::Z, true)},
        {4, [](CountingWindowLogic& logic) { logic.TurnDirection(); }},
        {61, [](CountingWindowLogic& logic) { logic.Add(0, TArrow::Left); }},
        {62, key(TKey::Digit5)},
        {63, [](CountingWindowLogic& logic) { logic.Undo(); }},
        {64, [](CountingWindowLogic& logic) { logic.Undo(); }},
        {65, [](CountingWindowLogic& logic) { logic.Undo(); }},
        // Totals and a start typed while the count runs, then applied.
        {100,
         [](CountingWindowLogic& logic) {
             TCountTimeFields fields;
             fields.Year = 2024;
             fields.Month = 5;
             fields.Day = 17;
             fields.Hour = 6;
             fields.Minute = 29;
             fields.DurationText = "-5";
             logic.DateChange();
             logic.MemoChange();
             logic.SetData(fields, {"Motorrad\t1\t2", "LKW\t-3\t9"});
         },
         true},
        {3599.7, key(TKey::Digit2)},
        {3600.2, [](CountingWindowLogic& logic) { logic.StartStop(); }},
        // A second count over the first, asked about and started.
        {3700, [](CountingWindowLogic& logic) { logic.StartStop(); }},
        {3701, key(TKey::W)},
    };

    // What the window's hooks would journal: each change of the record as its event.
    CountView view;
    // The logic works on live by reference; the loop below reads the effects of each step straight
    // from that record.
    CountingWindowLogic logic(live, view);
    std::vector<TRecoveryEvent> events;
    for (const TCountStep& step : steps) {
        clock.Time = Later(step.Seconds);
        const bool counting = logic.Counting();
        // A copy, since the step changes the live counts and the comparison needs the values from
        // before.
        const auto counts = live.Counts;
        step.Act(logic);
        // The order of these checks matters. Applying fields, or starting over an old count, can
        // change many counts at once; each must become one event of its own and skip the
        // comparison below, which would otherwise report the differences as single vehicles or
        // take-backs.
        if (step.Applies) {
            events.push_back(CountAppliedEvent(Place, live));
            continue;
        }
        if (logic.Counting() && !counting) {
            events.push_back(CountStartEvent(Place, live));
            continue;
        }
        if (!logic.Counting() && counting) {
            events.push_back(CountStopEvent(Place, live, clock.Time));
            continue;
        }
        // Counts holds two entries per vehicle class, the even one first. Entry 9, for example,
        // gives class 9 / 2 = 4 and, being odd, false for the flag.
        for (std::size_t entry = 0; entry < counts.size(); ++entry) {
            if (live.Counts[entry] > counts[entry])
                events.push_back(VehicleEvent(Place, live, static_cast<int32_t>(entry / 2),
                                              entry % 2 == 0, clock.Time));
            if (live.Counts[entry] < counts[entry])
                events.push_back(TakeBackEvent(Place, live, entry));
        }
    }
    // Sixteen steps, fifteen events: turning the direction is the step that changes no count.
    // Being an ASSERT, a wrong number ends the test before the replay.
    ASSERT_EQ(events.size(), 15u);

    TCountRecord restored;
    restored.LoadFromXML(*stored);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const TRecoveryEvent event = ThroughLine(events[i], i + 1);
        EXPECT_EQ(event.Title, events[i].Title);
        EXPECT_EQ(event.Place, Place);
        ApplyEvent(event, restored);
    }
    EXPECT_EQ(restored.Title(), live.Title());
    EXPECT_EQ(restored.Total(), live.Total());
    EXPECT_EQ(restored.Moments, live.Moments);
    // Compares the whole record as it would be saved; the checks above help to name the field that
    // differs.
    EXPECT_EQ(XML::Serialize(*restored.SaveToXML()), XML::Serialize(*live.SaveToXML()));
}

class MeasurementView : public IMeasurementView {
public:
    void ShowState(const TMeasurementWindowState&) override {}
    // Runs the task at once, so work the logic postpones is finished before the loop looks at the
    // record.
    void RunLater(std::function<void()> task) override { task(); }
};

struct TMeasurementStep {
    double Seconds;
    std::string Speed;
    std::function<void(MeasurementWindowLogic&, const std::string&)> Act;
};

TEST(RecoveryEvents, MeasurementEventsReproduceTheMeasurementWindow) {
    ScriptedDialogs dialogs;
    FixedClock clock(T0);
    TRoute route;
    // Named and unnamed points are mixed, and one name contains a tab, the character that also
    // separates the fields of an event line, so the name has to be escaped to come back whole.
    route.Points = {{"A", 0, 100},    {"", 500, 110},  {"B\tzwei", 1000, 120},
                    {"C", 2000, 130}, {"", 2300, 128}, {"D", 2500, 125}};
    TMeasurementRecord before;
    before.StartTime = Later(-86400);
    before.ParseText({"0\t\t\tA\t0\t100", "100\t10\t\tB\t1000\t120"});
    const std::unique_ptr<XML::TElement> stored = before.SaveToXML();
    TMeasurementRecord live;
    live.LoadFromXML(*stored);
    dialogs.Answers = {TAnswer::Yes, TAnswer::Yes};

    const auto reach = [](MeasurementWindowLogic& logic, const std::string& speed) {
        logic.ReachPos(speed);
    };
    const auto enter = [](MeasurementWindowLogic& logic, const std::string& speed) {
        logic.Add(TKey::Enter, speed);
    };
    const std::vector<TMeasurementStep> steps = {
        {0, "",
         [](MeasurementWindowLogic& logic, const std::string&) { logic.ReverseChange(true); }},
        {0, "", [](MeasurementWindowLogic& logic, const std::string&) { logic.Start(); }},
        {0.5, "31,5", reach},
        {3.25, "40", enter},
        {7.1, "abc", enter},
        {9.9, "", enter},
        {12, "44,4", enter},
        {40.123, "", reach},
        {70, "12",
         [](MeasurementWindowLogic& logic, const std::string& speed) {
             logic.ReachPosKey(TKey::F2, speed);
         }},
        {71, "13", enter},
        {100, "", reach},
        // Started again and cancelled after the first waypoint.
        {200, "",
         [](MeasurementWindowLogic& logic, const std::string&) { logic.ReverseChange(false); }},
        {200, "", [](MeasurementWindowLogic& logic, const std::string&) { logic.Start(); }},
        {200.5, "20", reach},
        {210, "", [](MeasurementWindowLogic& logic, const std::string&) { logic.Stopp(); }},
    };

    MeasurementView view;
    MeasurementWindowLogic logic(live, route, view);
    logic.Show();
    std::vector<TRecoveryEvent> events;
    for (const TMeasurementStep& step : steps) {
        // The clock moves before the step, so whatever the logic stamps during it carries the
        // step's own time.
        clock.Time = Later(step.Seconds);
        const bool recording = logic.Recording();
        const std::size_t points = live.Points.size();
        step.Act(logic, step.Speed);
        // Unlike the count loop, these checks don't exclude each other: one step may add a point
        // and also end the recording. The order start, point, stop is then the order of the
        // replay.
        if (logic.Recording() && !recording)
            events.push_back(RecordingStartEvent(Place, live));
        // Exactly one more point than before. A start that empties the old list, or input that
        // adds nothing, gives no point event.
        if (live.Points.size() == points + 1)
            events.push_back(PointEvent(Place, live));
        if (!logic.Recording() && recording)
            events.push_back(RecordingStopEvent(Place, live));
    }
    ASSERT_EQ(events.size(), 12u);

    TMeasurementRecord restored;
    restored.LoadFromXML(*stored);
    for (std::size_t i = 0; i < events.size(); ++i)
        ApplyEvent(ThroughLine(events[i], 100 + i), restored);
    EXPECT_EQ(restored.Title(), live.Title());
    EXPECT_EQ(restored.StartTime, live.StartTime);
    EXPECT_EQ(restored.Reverse, live.Reverse);
    EXPECT_EQ(restored.BuildText(), live.BuildText());
    EXPECT_EQ(restored.Hour, live.Hour);
    EXPECT_EQ(restored.Millisecond, live.Millisecond);
    EXPECT_EQ(XML::Serialize(*restored.SaveToXML()), XML::Serialize(*live.SaveToXML()));
}

TEST(RecoveryEvents, LinesKeepEveryValueExactly) {
    TRecoveryEvent event;
    event.Kind = TKind::Point;
    event.Place = {12, 345};
    event.Title = "Tab\there\\ und\r\nZeile";
    event.StartTime = 45426.341666666674;
    // Values that a decimal or careless round trip would lose: negative zero, NaN, a float too
    // small for normal precision and one close to the largest. The name holds a real tab and also
    // a backslash followed by n, which must not come back as a line break.
    event.Point = {-0.0f, PolynomF::NaN(), 1e-40f, "Mühle\t\\n", 3.4e38f, -12.5f};
    uint64_t sequence = 0;
    const std::string line = EventLine(987654321, event);
    // One event has to stay on one line, although the title contains a carriage return and a line
    // feed.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const std::optional<TRecoveryEvent> back = ReadEventLine(line, sequence);
    ASSERT_TRUE(back);
    EXPECT_EQ(sequence, 987654321u);
    EXPECT_EQ(back->Title, event.Title);
    EXPECT_EQ(back->Place, event.Place);
    // Compares bits, so even a difference in the last place of the double fails.
    EXPECT_EQ(std::bit_cast<uint64_t>(back->StartTime), std::bit_cast<uint64_t>(event.StartTime));
    // Compared as text because NaN is unequal to itself; the sign of zero is checked separately,
    // since -0.0 == 0.0 holds.
    EXPECT_EQ(LogLine(back->Point), LogLine(event.Point));
    EXPECT_TRUE(std::signbit(back->Point.Time));
    EXPECT_EQ(back->Point.Name, event.Point.Name);
}

TEST(RecoveryEvents, DamagedLinesAreNoEvents) {
    TRecoveryEvent event;
    event.Kind = TKind::Vehicle;
    event.VehicleClass = 4;
    event.Now = T0;
    const std::string line = EventLine(5, event);
    uint64_t sequence = 0;
    // The intact line must be readable first, otherwise the refusals below would prove nothing.
    ASSERT_TRUE(ReadEventLine(line, sequence));
    // Every shorter piece of the line, and the line with one byte changed, is no event.
    for (std::size_t length = 0; length < line.size(); ++length)
        EXPECT_FALSE(ReadEventLine(line.substr(0, length), sequence)) << length;
    for (std::size_t i = 0; i < line.size(); ++i) {
        std::string changed = line;
        // Flipping the lowest bit always yields a different byte, often a plausible one: the digit
        // 5 becomes 4. Parsing alone would accept that, so the seal has to reveal it.
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(ReadEventLine(changed, sequence)) << i;
    }
    // A sealed line of an unknown kind or with a class out of range.
    EXPECT_FALSE(ReadEventLine(RecoveryText::Sealed("1\tUNBEKANNT\t0\t0\t"), sequence));
    // The seal is valid here, so the refusal must come from checking the value: class 5 is one
    // past class 4, which the intact line above carries.
    EXPECT_FALSE(ReadEventLine(
        RecoveryText::Sealed("1\tFAHRZEUG\t0\t0\t\t5\t1\t" + RecoveryText::DoubleBits(T0)),
        sequence));
}

} // namespace
