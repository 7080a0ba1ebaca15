// The measurement window's decisions without a widget: the recording along the route (next
// waypoint, direction, times from the clock, speeds in km/h), the control states, the editing
// handlers, the sliders with their gathered changes, and the view widened point by point. A
// fake view stands where the widget would: the logic shows its state there and reads its fields.
// The route is made by each test: the logic reads no global.
#include "measurement/MeasurementWindowLogic.h"

#include "ScriptedServices.h"
#include "TestFiles.h"
#include "WindowTestData.h"
#include "files/SafeFile.h"
#include "foundation/DateTime.h"
#include "measurement/CurveTable.h"
#include "measurement/EnergyBreakdown.h"
#include "measurement/FitDiagnostics.h"
#include "measurement/VehicleModel.h"
#include "numerics/FloatError.h"
#include "numerics/ParseNumber.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace window_test_data;

bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool SameRanges(const TDiagramRanges& a, const TDiagramRanges& b) {
    return SameBits(a.TimeLow, b.TimeLow) && SameBits(a.TimeHigh, b.TimeHigh) &&
           SameBits(a.LengthLow, b.LengthLow) && SameBits(a.LengthHigh, b.LengthHigh) &&
           SameBits(a.SpeedLow, b.SpeedLow) && SameBits(a.SpeedHigh, b.SpeedHigh) &&
           SameBits(a.PowerMax, b.PowerMax) && SameBits(a.PowerScale, b.PowerScale);
}

// The window as the logic sees it: what it shows is kept in plain fields, the memo, the date
// fields and the speed field hold what the parts of the updates put there (and what a test
// types), and the parts that change the memo, the date fields and the plots are listed in order.
class FakeView : public IMeasurementView {
public:
    FakeView(TMeasurementRecord& record, const TRoute& route) : Logic(record, route, *this) {}

    MeasurementWindowLogic Logic;

    // The state last shown, without the parts of its update.
    TMeasurementWindowState Shown;
    int StatesShown = 0;
    std::string Speed;
    bool SpeedFocused = false;
    bool SpeedSelected = false;
    TLineList Memo;
    TDateFields Date;
    std::optional<TDiagramRanges> View;
    int ViewsShown = 0;
    int Analyses = 0; // the logic redraws the plots after every complete analysis
    std::vector<std::function<void()>> Tasks;
    // A scripted worker: with HoldAnalyses, each analysis waits in Jobs until the test ends it
    // (EndJob); otherwise it runs at once, as the default does.
    struct TJob {
        std::function<TAnalysisFigures()> Run;
        std::function<void(TAnalysisFigures)> Done;
    };
    bool HoldAnalyses = false;
    std::deque<TJob> Jobs;
    std::vector<TMemoSelection> Selections;
    std::vector<std::string> Calls;

    // Runs the tasks asked for so far; those they ask for wait for the next round.
    void RunLaterTasks() {
        std::vector<std::function<void()>> round;
        round.swap(Tasks);
        for (auto& task : round)
            task();
    }

    // The parts of an update in the order the window takes them.
    void ShowState(const TMeasurementWindowState& state) override {
        static_cast<TMeasurementWindowDisplay&>(Shown) = state;
        ++StatesShown;
        if (state.MemoLines) {
            Calls.push_back("SetMemoLines");
            Memo = *state.MemoLines;
        }
        if (state.AppendedMemoLine)
            Memo.push_back(*state.AppendedMemoLine);
        if (state.MemoSelection) {
            Calls.push_back("SelectInMemo");
            Selections.push_back(*state.MemoSelection);
        }
        if (state.DateFields) {
            Calls.push_back("ShowDateFields");
            Date = *state.DateFields;
        }
        if (state.SpeedField.Clear)
            Speed.clear();
        if (state.SpeedField.Focus)
            SpeedFocused = true;
        if (state.SpeedField.SelectAll)
            SpeedSelected = true;
        if (state.ViewRanges) {
            Calls.push_back("ShowView");
            View = *state.ViewRanges;
            ++ViewsShown;
        }
        if (state.RedrawPlots) {
            Calls.push_back("RedrawPlots");
            ++Analyses;
        }
    }
    void RunLater(std::function<void()> task) override { Tasks.push_back(std::move(task)); }
    void RunAnalysis(std::function<TAnalysisFigures()> job,
                     std::function<void(TAnalysisFigures)> done) override {
        if (!HoldAnalyses) {
            done(job());
            return;
        }
        Jobs.push_back({std::move(job), std::move(done)});
    }
    // Runs the oldest waiting job and hands its result back, as the window's event loop does.
    void EndJob() {
        TJob job = std::move(Jobs.front());
        Jobs.pop_front();
        job.Done(job.Run());
    }
};

class RecordingTest : public testing::Test {
protected:
    RecordingTest() { route.Points = TestRoute(); }

    MeasurementWindowLogic& Logic() { return fake.Logic; }
    // The newest analysis of the logic.
    const TAnalysis& Analysis() { return *Logic().Analysis(); }

    void Type(const std::string& text) { window->Speed = text; }
    void ReachAt(double seconds, const std::string& speed = "") {
        clock.Time = Later(seconds);
        Type(speed);
        Logic().ReachPos(window->Speed);
    }
    void EnterAt(double seconds, const std::string& speed) {
        clock.Time = Later(seconds);
        Type(speed);
        Logic().Add(TKey::Enter, window->Speed);
    }
    // "übernehmen" with what the date fields and the memo hold.
    void Apply() { Logic().ApplyChanges(window->Date, window->Memo); }
    // A trip from A to B in 100 s with two speed readings and measured power between.
    static std::vector<TMeasurePoint> ShortTrip() {
        return {{0, 10, NaN32, "A", 0, 100},
                {30, 11, 9000, "", NaN32, NaN32},
                {60, 13, 12000, "", NaN32, NaN32},
                {100, 12, 8000, "B", 1000, 120}};
    }

    ScriptedDialogs dialogs;
    FixedClock clock{T0};
    TRoute route;
    TMeasurementRecord item;
    FakeView fake{item, route};
    FakeView* window = &fake;
};

TControlStates Idle() {
    return {};
}

TControlStates RecordingTowards(const std::string& waypoint) {
    TControlStates states;
    states.StartEnabled = false;
    states.RecordingEnabled = true;
    states.ReverseEnabled = false;
    states.MemoReadOnly = true;
    states.NextWaypoint = waypoint;
    states.DateEnabled = false;
    return states;
}

TControlStates WithApply(TControlStates states) {
    states.ApplyEnabled = true;
    return states;
}

} // namespace

TEST_F(RecordingTest, ControlStatesFollowTheEvents) {
    struct Step {
        const char* Event;
        std::function<void()> Do;
        TControlStates Expected;
    };
    const std::vector<Step> steps = {
        {"memo edited while idle", [&] { Logic().MessungChanged(); }, WithApply(Idle())},
        {"start", [&] { Logic().Start(); }, RecordingTowards("A")},
        {"memo changed while recording", [&] { Logic().MessungChanged(); }, RecordingTowards("A")},
        {"waypoint A", [&] { ReachAt(0); }, RecordingTowards("B")},
        {"date edited while recording", [&] { Logic().DateChanged(); }, RecordingTowards("B")},
        {"speed with Enter", [&] { EnterAt(10, "40"); }, RecordingTowards("B")},
        {"waypoint B", [&] { ReachAt(60); }, RecordingTowards("C")},
        {"stop", [&] { Logic().Stopp(); }, Idle()},
        {"date edited", [&] { Logic().DateChanged(); }, WithApply(Idle())},
        {"start again", [&] { Logic().Start(); }, RecordingTowards("A")},
        {"A", [&] { ReachAt(0); }, RecordingTowards("B")},
        {"B", [&] { ReachAt(50); }, RecordingTowards("C")},
        {"C", [&] { ReachAt(100); }, RecordingTowards("D")},
        {"D, the last, ends it", [&] { ReachAt(150); }, Idle()},
        {"memo edited", [&] { Logic().MessungChanged(); }, WithApply(Idle())},
        {"opened again: nothing to apply", [&] { Logic().Open(); }, Idle()},
    };
    EXPECT_EQ(window->Shown.Controls, Idle());
    for (const Step& step : steps) {
        step.Do();
        EXPECT_EQ(Logic().States(), step.Expected) << step.Event;
        EXPECT_EQ(window->Shown.Controls, step.Expected) << step.Event;
    }
}

// Waypoints come in the chosen direction; unnamed points are skipped, and the reversed
// direction counts distances from the route's last point.
TEST_F(RecordingTest, WaypointsInTheChosenDirection) {
    struct Reached {
        int32_t NextIndexBefore;
        std::string Label;
        std::string Name;
        float Distance;
        float Altitude;
    };
    struct Case {
        bool Reversed;
        std::vector<Reached> Waypoints;
    };
    const std::vector<Case> cases = {
        {false,
         {{0, "A", "A", 0, 100},
          {2, "B", "B", 1000, 120},
          {3, "C", "C", 2000, 130},
          {5, "D", "D", 2500, 125}}},
        {true,
         {{0, "D", "D", 0, 125},
          {2, "C", "C", 500, 130},
          {3, "B", "B", 1500, 120},
          {5, "A", "A", 2500, 100}}},
    };
    for (const Case& c : cases) {
        window->Logic.ReverseChange(c.Reversed);
        EXPECT_EQ(item.Reverse, c.Reversed);
        Logic().Start();
        double seconds = 0;
        for (const Reached& expected : c.Waypoints) {
            ASSERT_TRUE(Logic().Recording());
            EXPECT_EQ(Logic().NextIndex(), expected.NextIndexBefore);
            EXPECT_EQ(Logic().States().NextWaypoint, expected.Label);
            ReachAt(seconds);
            seconds += 60;
            const TMeasurePoint& point = item.Points.back();
            EXPECT_EQ(point.Name, expected.Name);
            EXPECT_EQ(point.Distance, expected.Distance);
            EXPECT_EQ(point.Altitude, expected.Altitude);
            EXPECT_TRUE(PolynomF::IsNaN(point.Power));
        }
        EXPECT_FALSE(Logic().Recording()) << "the last named point ends the recording";
        EXPECT_EQ(Logic().NextIndex(), 6);
        EXPECT_EQ(item.Points.size(), c.Waypoints.size());
    }
}

// The first target is point 0 of the chosen direction whatever its name: reversed, an
// unnamed last point of the route is reached first, at distance 0.
TEST_F(RecordingTest, AnUnnamedFirstPointIsStillTheFirstTarget) {
    route.Points = {{"A", 0, 100}, {"B", 800, 110}, {"", 1000, 115}};
    Logic().ReverseChange(true);
    Logic().Start();
    EXPECT_EQ(Logic().States().NextWaypoint, "");
    ReachAt(0);
    ASSERT_EQ(item.Points.size(), 1u);
    EXPECT_EQ(item.Points[0].Name, "");
    EXPECT_EQ(item.Points[0].Distance, 0.0f);
    EXPECT_EQ(item.Points[0].Altitude, 115.0f);
    EXPECT_EQ(Logic().States().NextWaypoint, "B");
}

TEST_F(RecordingTest, StartOnARouteWithoutPointsOnlyTellsWhy) {
    route.Points.clear();
    item.Points = {{1, 2, NaN32, "", NaN32, NaN32}};
    Logic().Start();
    EXPECT_EQ(dialogs.Messages,
              std::vector<std::string>{
                  "Messung kann nicht gestartet werden, da keine Route definiert wurde!"});
    EXPECT_EQ(Logic().States(), Idle());
    EXPECT_EQ(item.Points.size(), 1u);
}

TEST_F(RecordingTest, StartEmptiesTheLogAndTheMemoButKeepsTheAnalysis) {
    item.StartTime = T0 - 3;
    item.Points = {{0, 10, NaN32, "A", 0, 100}, {100, 10, NaN32, "B", 1000, 120}};
    Logic().Analyse();
    const std::shared_ptr<const TAnalysis> analysis = Logic().Analysis();
    window->Memo = item.BuildText();
    Logic().Start();
    EXPECT_TRUE(item.Points.empty());
    EXPECT_TRUE(window->Memo.empty());
    EXPECT_EQ(item.StartTime, 0.0);
    EXPECT_EQ(Logic().NextIndex(), 0);
    EXPECT_EQ(Logic().Analysis(), analysis);
    EXPECT_NE(Analysis().DistanceCurve, nullptr);
    EXPECT_NE(Analysis().EffectivePower, nullptr);
}

// The first waypoint fixes the start and has time 0; later points count the seconds since.
TEST_F(RecordingTest, TimesCountFromTheFirstWaypoint) {
    Logic().Start();
    EnterAt(-5, "30");
    EXPECT_TRUE(item.Points.empty()) << "Enter before the first waypoint records nothing";
    EXPECT_EQ(window->Speed, "30");
    ReachAt(0);
    EXPECT_EQ(item.StartTime, T0);
    EnterAt(30, "50");
    ReachAt(90);
    ASSERT_EQ(item.Points.size(), 3u);
    EXPECT_EQ(item.Points[0].Time, 0.0f);
    EXPECT_EQ(item.Points[1].Time, 30.0f);
    EXPECT_EQ(item.Points[2].Time, 90.0f);
    EXPECT_TRUE(SameBits(item.Points[1].Time, NarrowToSingle((Later(30) - T0) * SecondsPerDay)));
    EXPECT_EQ(item.StartTime, T0);
}

// Speeds typed in km/h, as "Erreiche Messpunkt" and Enter take them.
TEST_F(RecordingTest, SpeedTexts) {
    struct Case {
        std::string Text;
        float Speed; // NaN32: none
    };
    const std::vector<Case> cases = {
        {"50", NarrowToSingle(50 * 0.2777777777777777)},
        {"12,5", NarrowToSingle(12.5 * 0.2777777777777777)},
        {"-20", NarrowToSingle(-20 * 0.2777777777777777)},
        {"0", 0.0f},
        {"", NaN32},
        {" ", NaN32},
        {"3.5", NaN32},
        {"schnell", NaN32},
    };
    EXPECT_NEAR(cases[0].Speed, 13.89f, 0.005f);
    for (const Case& c : cases) {
        Logic().Start();
        ReachAt(0, c.Text);
        ASSERT_EQ(item.Points.size(), 1u) << c.Text;
        EXPECT_TRUE(SameBits(item.Points[0].Speed, c.Speed)) << c.Text;
        EXPECT_EQ(window->Speed, "") << c.Text;
        EXPECT_TRUE(window->SpeedFocused);

        window->SpeedSelected = false;
        EnterAt(10, c.Text);
        if (PolynomF::IsNaN(c.Speed)) {
            EXPECT_EQ(item.Points.size(), 1u) << c.Text;
            EXPECT_TRUE(window->SpeedSelected) << c.Text;
            EXPECT_EQ(window->Speed, c.Text) << "kept for retyping";
        } else {
            ASSERT_EQ(item.Points.size(), 2u) << c.Text;
            const TMeasurePoint& point = item.Points[1];
            EXPECT_TRUE(SameBits(point.Speed, c.Speed)) << c.Text;
            EXPECT_EQ(point.Time, 10.0f);
            EXPECT_EQ(point.Name, "");
            EXPECT_TRUE(PolynomF::IsNaN(point.Power));
            EXPECT_TRUE(PolynomF::IsNaN(point.Distance));
            EXPECT_TRUE(PolynomF::IsNaN(point.Altitude));
            EXPECT_FALSE(window->SpeedSelected);
            EXPECT_EQ(window->Speed, "");
        }
        Logic().Stopp();
    }
}

TEST_F(RecordingTest, OnlyEnterRecordsASpeed) {
    Logic().Start();
    ReachAt(0);
    for (const TKey key : {TKey::Other, TKey::F2, TKey::KeypadPlus, TKey::Left, TKey::Up,
                           TKey::Right, TKey::Down, TKey::Digit1, TKey::Q, TKey::Z}) {
        Type("50");
        Logic().Add(key, window->Speed);
    }
    EXPECT_EQ(item.Points.size(), 1u);
    EXPECT_EQ(window->Speed, "50");
}

// F2 and the keypad's "+" are "Erreiche Messpunkt" while a recording runs, with the speed
// typed so far; they are consumed then, and left to the field otherwise.
TEST_F(RecordingTest, F2AndKeypadPlusReachTheNextWaypointWhileRecording) {
    struct Case {
        const char* What;
        TKey Key;
        bool Recording;
        bool Consumed;
    };
    const Case cases[] = {
        {"F2 while recording", TKey::F2, true, true},
        {"keypad + while recording", TKey::KeypadPlus, true, true},
        {"F2 while idle", TKey::F2, false, false},
        {"keypad + while idle", TKey::KeypadPlus, false, false},
        {"Enter while recording", TKey::Enter, true, false},
        {"an arrow key while recording", TKey::Right, true, false},
        {"a letter while recording", TKey::Q, true, false},
        {"any other key (F3 among them)", TKey::Other, true, false},
    };
    for (const Case& c : cases) {
        item.Points.clear();
        if (c.Recording)
            Logic().Start();
        clock.Time = T0;
        Type("50");
        EXPECT_EQ(Logic().ReachPosKey(c.Key, window->Speed), c.Consumed) << c.What;
        if (c.Consumed) {
            // Exactly what the button does: waypoint A with the speed typed, the field emptied.
            ASSERT_EQ(item.Points.size(), 1u) << c.What;
            EXPECT_EQ(item.Points[0].Name, "A") << c.What;
            EXPECT_TRUE(SameBits(item.Points[0].Speed, NarrowToSingle(50 * 0.2777777777777777)))
                << c.What;
            EXPECT_EQ(window->Speed, "") << c.What;
            EXPECT_EQ(Logic().States().NextWaypoint, "B") << c.What;
        } else {
            EXPECT_TRUE(item.Points.empty()) << c.What;
            EXPECT_EQ(window->Speed, "50") << c.What;
        }
        if (Logic().Recording())
            Logic().Stopp();
    }
}

// A whole trip recorded with F2 alone: the last waypoint ends the recording as the button does.
TEST_F(RecordingTest, F2AloneRecordsAWholeTrip) {
    Logic().Start();
    for (const double seconds : {0.0, 60.0, 120.0, 180.0}) {
        clock.Time = Later(seconds);
        EXPECT_TRUE(Logic().ReachPosKey(TKey::F2, window->Speed));
    }
    EXPECT_FALSE(Logic().Recording());
    ASSERT_EQ(item.Points.size(), 4u);
    EXPECT_EQ(item.Points[3].Name, "D");
    EXPECT_EQ(item.Points[3].Time, 180.0f);
    EXPECT_FALSE(Logic().ReachPosKey(TKey::F2, window->Speed))
        << "after the end F2 is an ordinary key again";
    EXPECT_EQ(item.Points.size(), 4u);
}

// A comma after the exponent mark is a conversion error: the action ends with it and nothing is
// recorded.
TEST_F(RecordingTest, AConversionErrorRecordsNothing) {
    Logic().Start();
    Type("1E,5");
    EXPECT_THROW(Logic().ReachPos(window->Speed), ConversionError);
    EXPECT_TRUE(item.Points.empty());
    EXPECT_EQ(item.StartTime, 0.0);
    ReachAt(0);
    Type("1E,5");
    EXPECT_THROW(Logic().Add(TKey::Enter, window->Speed), ConversionError);
    EXPECT_EQ(item.Points.size(), 1u);
}

// Each point goes into the log and, as its log line, into the memo; the first one titles the
// trip and fills the date fields.
TEST_F(RecordingTest, AddPointAppendsTheLogLineAndTheFirstTitlesTheTrip) {
    item.SetTitle("alt");
    Logic().Start();
    EXPECT_EQ(window->Shown.Caption, "");
    window->Calls.clear();
    ReachAt(0, "36");
    EXPECT_EQ(window->Memo, TLineList{"0\t10\t\tA\t0\t100"});
    EXPECT_EQ(item.Title(), "2024.05.14 08:12");
    EXPECT_EQ(window->Shown.Caption, "2024.05.14 08:12");
    EXPECT_EQ(window->Date.Year, 2024);
    EXPECT_EQ(window->Date.Month, 5);
    EXPECT_EQ(window->Date.Day, 14);
    EXPECT_EQ(window->Date.Hour, 8);
    EXPECT_EQ(window->Date.Minute, 12);
    EnterAt(12.5, "72");
    EXPECT_EQ(window->Memo, (TLineList{"0\t10\t\tA\t0\t100", "12,5\t20\t\t\t\t"}));
    EXPECT_EQ(window->Memo, item.BuildText());
    EXPECT_EQ(window->Analyses, 0) << "recording does not analyse";
    // Each point appends its line; the memo is not set anew.
    EXPECT_EQ(window->Calls, (std::vector<std::string>{"ShowDateFields", "ShowView", "ShowView"}));
}

// "Messung Abbrechen" keeps the points, writes the log into the memo and analyses it.
TEST_F(RecordingTest, StoppKeepsThePointsAndAnalyses) {
    Logic().Start();
    ReachAt(0, "36");
    EnterAt(20, "40");
    EnterAt(40, "50");
    ReachAt(100, "50");
    Type("60");
    window->Memo = {"anything"};
    Logic().Stopp();
    EXPECT_EQ(item.Points.size(), 4u);
    EXPECT_EQ(window->Memo, item.BuildText());
    EXPECT_EQ(window->Speed, "");
    EXPECT_EQ(Logic().States().NextWaypoint, "");
    EXPECT_EQ(window->Analyses, 1);
    EXPECT_NE(Analysis().DistanceCurve, nullptr);
    EXPECT_EQ(window->Shown.WorkMeasured, WorkLabelText(Analysis().Wmess));
    EXPECT_EQ(window->Shown.WorkComputed, WorkLabelText(Analysis().Wrech));
}

// The direction box only sets the record's direction; nothing is analysed.
TEST_F(RecordingTest, ReverseChangeSetsTheDirectionOnly) {
    Logic().ReverseChange(true);
    EXPECT_TRUE(item.Reverse);
    EXPECT_TRUE(Logic().States().ReverseTicked);
    Logic().ReverseChange(false);
    EXPECT_FALSE(item.Reverse);
    EXPECT_EQ(window->Analyses, 0);
    // Opening the window shows the record's direction.
    item.Reverse = true;
    Logic().Open();
    EXPECT_TRUE(window->Shown.Controls.ReverseTicked);
}

// "übernehmen": an edited date re-dates the trip (the times stay), then the memo's lines are
// parsed, fitted, analysed, and the button goes off.
TEST_F(RecordingTest, ApplyChangesRedatesAndParsesTheMemo) {
    item.StartTime = T0;
    window->Memo = {"0\t10\t\tA\t0\t100", "100\t10\t\tB\t1000\t120"};
    Logic().MessungChanged();
    EXPECT_TRUE(window->Shown.Controls.ApplyEnabled);
    Apply();
    EXPECT_EQ(item.StartTime, T0) << "no date edited";
    EXPECT_EQ(item.Points.size(), 2u);
    EXPECT_EQ(window->Analyses, 1);
    EXPECT_FALSE(window->Shown.Controls.ApplyEnabled);
    EXPECT_EQ(window->Shown.Caption, "2024.05.14 08:12");

    window->Date = {2025, 1, 31, 17, 45};
    Logic().DateChanged();
    EXPECT_TRUE(Logic().DateEdited());
    Apply();
    EXPECT_FALSE(Logic().DateEdited());
    EXPECT_EQ(item.StartTime, EncodeDateTime(2025, 1, 31, 17, 45, 0, 0));
    EXPECT_EQ(item.Title(), "2025.01.31 17:45");
    EXPECT_EQ(window->Shown.Caption, "2025.01.31 17:45");
    EXPECT_EQ(item.Points[1].Time, 100.0f);
    EXPECT_EQ(window->Analyses, 2);
}

// An applied log whose analysis fails is applied all the same: the record holds its points
// under the title they give, as the record reads back from its element, and nothing is left to
// apply.
TEST_F(RecordingTest, AnAppliedLogWhoseAnalysisFailsIsTitledAndApplied) {
    item.StartTime = T0;
    // Two speed readings at one time: the analysis fails.
    window->Memo = {"0\t10\t\tA\t0\t100", "30\t11", "30\t12", "100\t10\t\tB\t1000\t120"};
    Logic().MessungChanged();
    EXPECT_THROW(Apply(), FloatError);
    EXPECT_EQ(item.Points.size(), 4u);
    EXPECT_EQ(item.Title(), "2024.05.14 08:12");
    EXPECT_EQ(window->Shown.Caption, item.Title());
    EXPECT_FALSE(window->Shown.Controls.ApplyEnabled);
    EXPECT_EQ(Logic().PendingWork(), "");
    TMeasurementRecord reread;
    reread.LoadFromXML(*item.SaveToXML());
    EXPECT_EQ(reread.Title(), item.Title());
}

// The window writing the record's date into the fields clears the flag: an edit it overwrote
// is not applied.
TEST_F(RecordingTest, DateFieldsShownFromTheRecordClearTheFlag) {
    item.StartTime = T0;
    window->Date = {2025, 1, 31, 17, 45};
    Logic().DateChanged();
    Logic().Open(); // the log is still empty: the fields stay as they are
    EXPECT_TRUE(Logic().DateEdited());
    window->Memo = {"0\t10\t\tA\t0\t100"};
    Apply(); // applies the date, then the memo's point retitles
    EXPECT_EQ(item.Title(), "2025.01.31 17:45");
    window->Date = {2026, 2, 1, 1, 2};
    Logic().DateChanged();
    Logic().Open();
    EXPECT_FALSE(Logic().DateEdited());
    EXPECT_EQ(window->Date.Year, 2025);
}

TEST_F(RecordingTest, SlidersSetTheTolerancesAndAnalyseWithoutFittingTheView) {
    item.Points = {{0, 10, NaN32, "A", 0, 100}, {100, 12, NaN32, "B", 1000, 120}};
    Logic().AdjustViewRect();
    const int views = window->ViewsShown;
    Logic().KompensateChanged(37, 100, 100, 100);
    EXPECT_EQ(item.ShapeTolerance, 0.37);
    EXPECT_EQ(item.ScaleTolerance, 1.0);
    EXPECT_EQ(window->Analyses, 1);
    EXPECT_EQ(window->ViewsShown, views);
}

// A burst of slider changes: the first is analysed at once, those that arrive before the
// waiting events are handled only leave their position, and the last one is analysed once.
// The result is that of one analysis at the last position.
TEST_F(RecordingTest, SliderChangesArrivingMeanwhileAreAnalysedOnceAtTheLastPosition) {
    item.Points = ShortTrip();
    for (int position = 11; position <= 40; ++position)
        Logic().KompensateChanged(position, 100, 25, 100);
    EXPECT_EQ(window->Analyses, 1);
    window->RunLaterTasks();
    EXPECT_EQ(window->Analyses, 2);
    window->RunLaterTasks();
    EXPECT_EQ(window->Analyses, 2) << "nothing more came in";
    EXPECT_TRUE(window->Tasks.empty());

    const std::shared_ptr<const TAnalysis> reference =
        Analyse(item.Points, PointsInDirection(route, false), 0.4, 0.25, DefaultVehicle);
    EXPECT_EQ(item.ShapeTolerance, 0.4);
    EXPECT_TRUE(SameBits(Analysis().Wrech, reference->Wrech));
    EXPECT_TRUE(SameBits(Analysis().Wmess, reference->Wmess));
    for (double t = 0; t <= 100; t += 7.5) {
        EXPECT_TRUE(
            SameBits(Analysis().DistanceCurve->Evaluate(t), reference->DistanceCurve->Evaluate(t)));
        EXPECT_TRUE(SameBits(Analysis().EffectivePower->Evaluate(t),
                             reference->EffectivePower->Evaluate(t)));
    }

    // Once settled, the next change is analysed at once again.
    Logic().KompensateChanged(41, 100, 25, 100);
    EXPECT_EQ(window->Analyses, 3);
}

// An analysis that fails (two speed readings at one time) ends the slider's action with its
// error; the sliders do not stay stuck in gathering.
TEST_F(RecordingTest, AFailedAnalysisDoesNotStopTheSliders) {
    item.Points = {{0, 10, NaN32, "A", 0, 100},
                   {5, 10, NaN32, "", NaN32, NaN32},
                   {5, 11, NaN32, "", NaN32, NaN32},
                   {100, 12, NaN32, "B", 1000, 120}};
    EXPECT_ANY_THROW(Logic().KompensateChanged(20, 100, 10, 100));
    Logic().KompensateChanged(30, 100, 10, 100);
    EXPECT_ANY_THROW(window->RunLaterTasks()) << "the gathered change fails again";
    item.Points.erase(item.Points.begin() + 2);
    window->RunLaterTasks();
    EXPECT_EQ(window->Analyses, 0);
    Logic().KompensateChanged(40, 100, 10, 100);
    EXPECT_EQ(window->Analyses, 1);
    EXPECT_EQ(item.ShapeTolerance, 0.4);
}

// The view widened point by point is always exactly the fit over the whole log, with the
// computed power of the analysis before the recording, and after anything else happened.
TEST_F(RecordingTest, WideningPointByPointGivesTheRangesOfAWholeFit) {
    item.Points = ShortTrip();
    Logic().Analyse();
    Logic().Start();
    ASSERT_NE(Analysis().EffectivePower, nullptr);

    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-50.0f, 3000.0f);
    // Mostly inside the analysed 100 s, where the computed power is known and raises the
    // power maximum more than the small powers of the log do.
    std::uniform_real_distribution<float> step(0.05f, 0.4f);
    std::uniform_int_distribution<int> field(0, 3);
    float time = -2;
    for (int i = 0; i < 300; ++i) {
        TMeasurePoint point;
        time += step(random);
        point.Time = time;
        if (field(random) != 0)
            point.Speed = value(random) / 50.0f;
        if (field(random) == 0)
            point.Distance = value(random);
        if (field(random) == 0)
            point.Power = value(random) * 2.0f;
        if (i == 150)
            Logic().AdjustViewRect(); // "Sichtbereich anpassen" in between
        if (i == 200)
            Logic().KompensateChanged(50, 100, 50, 100);
        Logic().AddPoint(point);
        ASSERT_TRUE(window->View.has_value());
        const TDiagramRanges whole =
            FitDiagramRanges(item.Points, Logic().Analysis()->EffectivePower.get());
        ASSERT_TRUE(SameRanges(*window->View, whole)) << "after point " << i;
    }
}

TEST(SpeedConversion, KilometresPerHourInThirtyTwoBits) {
    EXPECT_TRUE(SameBits(SpeedFromKilometresPerHour(50), NarrowToSingle(50 * 0.2777777777777777)));
    EXPECT_TRUE(SameBits(SpeedFromKilometresPerHour(PolynomD::NaN()), PolynomF::NaN()));
    EXPECT_THROW(SpeedFromKilometresPerHour(1e300), FloatError);
}

// Showing the window the first time: the memo gets the log, the title and the date are shown,
// nothing is left to apply and the direction box shows the record's; then the log is analysed
// and the view fitted. Shown again, the window keeps the memo the user edited and has not
// applied; Open fills it from the record again.
TEST_F(RecordingTest, OpenFillsTheWindowFromTheRecord) {
    item.ParseText({"0\t\t\tA\t0\t250", "7,25\t12,5"});
    item.StartTime = T0;
    item.Reverse = true;
    Logic().MessungChanged();
    Logic().Show();
    EXPECT_EQ(window->Calls, (std::vector<std::string>{"SetMemoLines", "ShowDateFields",
                                                       "RedrawPlots", "ShowView"}));
    // The parts of an update are the update's: the state the logic keeps holds none of them.
    EXPECT_EQ(Logic().State(), window->Shown);
    EXPECT_EQ(window->Memo, item.BuildText());
    EXPECT_EQ(window->Shown.Caption, "2024.05.14 08:12");
    EXPECT_EQ(window->Date.Hour, 8);
    EXPECT_EQ(window->Date.Minute, 12);
    EXPECT_FALSE(window->Shown.Controls.ApplyEnabled);
    EXPECT_TRUE(window->Shown.Controls.ReverseTicked);
    EXPECT_EQ(window->Shown.WorkComputed, WorkLabelText(Analysis().Wrech));
    EXPECT_TRUE(
        SameRanges(*window->View, FitDiagramRanges(item.Points, Analysis().EffectivePower.get())));

    window->Memo = {"bearbeitet"};
    Logic().MessungChanged();
    window->Calls.clear();
    Logic().Show();
    EXPECT_TRUE(window->Calls.empty());
    EXPECT_EQ(window->Memo, TLineList{"bearbeitet"});
    EXPECT_TRUE(window->Shown.Controls.ApplyEnabled);
    Logic().Open();
    EXPECT_EQ(window->Memo, item.BuildText());
}

// "übernehmen" with lines without a valid time: each is selected (its time field) and asked
// about; Ignore passes over it, and the valid lines become the log.
TEST_F(RecordingTest, ApplyAsksAboutEachBadLineAndIgnoreKeepsTheValidLines) {
    dialogs.Answers = {TAnswer::Ignore, TAnswer::Ignore};
    item.StartTime = T0;
    window->Memo = {"0\t\t\tA\t0\t250", "x\t5", "", "-3", "7,25\t12,5"};

    Apply();

    EXPECT_EQ(item.BuildText(), (TLineList{"0\t\t\tA\t0\t250", "7,25\t12,5\t\t\t\t"}));
    ASSERT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Ungültiger Messpunkt");
    EXPECT_EQ(dialogs.Questions[0].Message,
              "Die Zeile 1(\"x\t5\") hat keinen gültigen Zeitstempel. Soll diese Zeile "
              "übergangen werden?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::AbortIgnore);
    EXPECT_EQ(dialogs.Questions[1].Message,
              "Die Zeile 3(\"-3\") hat keinen gültigen Zeitstempel. Soll diese Zeile "
              "übergangen werden?");
    EXPECT_EQ(window->Memo.size(), 5u) << "the memo's own lines are not set again";
    // The applied log dates the fields before it is analysed, as opening the window does.
    EXPECT_EQ(window->Calls,
              (std::vector<std::string>{"SelectInMemo", "SelectInMemo", "ShowDateFields",
                                        "ShowView", "RedrawPlots"}));
    EXPECT_EQ(window->Selections, (std::vector<TMemoSelection>{{1, 0, 1}, {3, 0, 2}}));
    EXPECT_FALSE(window->Shown.Controls.ApplyEnabled);
    EXPECT_EQ(window->Shown.Caption, "2024.05.14 08:12");
    EXPECT_EQ(window->Date.Hour, 8);
    EXPECT_EQ(window->Date.Minute, 12);
}

// Abort, and a question closed without a button, end the apply with nothing changed: the log,
// the title and the analysis stay.
TEST_F(RecordingTest, ApplyAbortLeavesEverythingAsItWas) {
    for (const bool closed : {false, true}) {
        ScriptedDialogs answers;
        if (!closed)
            answers.Answers = {TAnswer::Abort};
        item.ParseText({"1", "2"});
        item.SetTitle("Alt");
        Logic().Analyse();
        const std::shared_ptr<const TAnalysis> analysis = Logic().Analysis();
        window->Calls.clear();
        window->Memo = {"3", "4", "nein", "5"};
        Logic().MessungChanged();

        Apply();

        EXPECT_EQ(item.BuildText(), (TLineList{"1\t\t\t\t\t", "2\t\t\t\t\t"}));
        EXPECT_EQ(item.Title(), "Alt");
        EXPECT_EQ(Logic().Analysis(), analysis);
        EXPECT_EQ(answers.Questions.size(), 1u);
        EXPECT_EQ(window->Calls, (std::vector<std::string>{"SelectInMemo"}));
        EXPECT_EQ(window->Memo, (TLineList{"3", "4", "nein", "5"}));
        EXPECT_TRUE(window->Shown.Controls.ApplyEnabled);
    }
}

// The selection covers the time field of each bad line in turn, as its line and byte offsets;
// the widget turns them into the units of its text widget.
TEST_F(RecordingTest, ApplySelectsTheTimeFieldOfEachBadLine) {
    struct Case {
        const char* what;
        TLineList lines;
        std::vector<TMemoSelection> expected;
    };
    const Case cases[] = {
        {"second line", {"1", "abc\t2"}, {{1, 0, 3}}},
        {"no tab: the whole line", {"1", "2", "Wörter"}, {{2, 0, 7}}},
        {"empty first field", {"1", "\t5"}, {{1, 0, 0}}},
        {"empty lines count", {"", "", "x"}, {{2, 0, 1}}},
        {"umlaut on an earlier line", {"1\t\t\tBrücke\t5\t6", "x"}, {{1, 0, 1}}},
        {"umlaut in the field", {"1", "Zwölf\tx"}, {{1, 0, 6}}},
        {"each in turn", {"über", "1", "ab\tc"}, {{0, 0, 5}, {2, 0, 2}}},
    };
    for (const Case& c : cases) {
        ScriptedDialogs answers;
        answers.Answers = {TAnswer::Ignore, TAnswer::Ignore};
        window->Selections.clear();
        window->Memo = c.lines;
        Apply();
        EXPECT_EQ(window->Selections, c.expected) << c.what;
    }
}

// The questions are those of InvalidLogLines, in order, up to the line whose conversion error
// ends the apply: a line that cannot be read raises its error before any later line is asked
// about, and a bad line that cannot be read is not asked about at all.
TEST_F(RecordingTest, ApplyAsksInOrderUntilALineCannotBeRead) {
    const TLineList lines = {"0\t\t\tA\t0\t250", "x\t5", "",         "-3",      "\t7",
                             "7,25\t12,5",       "3.5",  "1E2,5\t1", "9\t1E2,5"};
    const std::vector<TInvalidLogLine> invalid = InvalidLogLines(lines);
    struct Case {
        const char* What;
        TLineList Lines;
        std::size_t Questions;
    };
    const Case cases[] = {
        {"every bad line before the error", lines, invalid.size()},
        {"an error before the second bad line", {"x", "1\t1E2,5", "y"}, 1},
        {"a bad line with a field that cannot be read", {"1", "x\t1E2,5", "y"}, 0},
    };
    for (const Case& c : cases) {
        ScriptedDialogs answers;
        answers.Answers.assign(5, TAnswer::Ignore);
        item.Points.clear();
        window->Memo = c.Lines;
        EXPECT_THROW(Apply(), ConversionError) << c.What;
        EXPECT_EQ(answers.Questions.size(), c.Questions) << c.What;
        EXPECT_TRUE(item.Points.empty()) << c.What;
    }
    ScriptedDialogs answers;
    answers.Answers.assign(5, TAnswer::Ignore);
    window->Memo = lines;
    EXPECT_THROW(Apply(), ConversionError);
    ASSERT_EQ(answers.Questions.size(), invalid.size());
    for (std::size_t k = 0; k < invalid.size(); ++k)
        EXPECT_EQ(answers.Questions[k].Message, invalid[k].Question);
}

// After a complete analysis the largest waypoint difference and the table of the work by cause
// show with the work figures; after a failed one the error stands in place of both. A complete
// run brings the figures back.
TEST_F(RecordingTest, TheFiguresFollowEachAnalysis) {
    item.Points = ShortTrip();
    Logic().Analyse();
    EXPECT_EQ(window->Shown.Deviation,
              DeviationText(FitDiagnostics(Analysis(), item.Points).MaxDifference));
    EXPECT_FALSE(Logic().AnalysisPending());
    EXPECT_EQ(window->Shown.AnalysisError, "");
    const TEnergyBreakdown breakdown = EnergyBreakdown(Analysis(), item.Points);
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        const auto c = static_cast<TCause>(cause);
        EXPECT_EQ(window->Shown.CauseWork[cause], WorkLabelText(breakdown.Joules(c))) << cause;
        EXPECT_EQ(window->Shown.CauseShare[cause], PercentText(breakdown.Percent(c))) << cause;
        EXPECT_TRUE(window->Shown.CauseCurrent[cause]) << cause;
    }
    const TMeasurementWindowState complete = window->Shown;

    // Two speed readings at one time: the error travels on, and stands in place of the figures;
    // the work labels keep the figures of the last complete run.
    item.Points.insert(item.Points.begin() + 1, {30, 12, NaN32, "", NaN32, NaN32});
    EXPECT_THROW(Logic().Analyse(), FloatError);
    ASSERT_TRUE(Analysis().Failed());
    EXPECT_EQ(window->Shown.AnalysisError, ErrorDialogText(Analysis().Error));
    EXPECT_EQ(window->Shown.Deviation, "");
    EXPECT_EQ(window->Shown.WorkComputed, complete.WorkComputed);
    EXPECT_EQ(window->Shown.CauseWork, complete.CauseWork);
    EXPECT_EQ(window->Analyses, 1) << "a failed run redraws nothing";
    // An export raises the same error before it asks for a file.
    EXPECT_THROW(Logic().ExportCurves(), std::runtime_error);
    EXPECT_TRUE(dialogs.FileDialogs.empty());

    item.Points.erase(item.Points.begin() + 1);
    Logic().Analyse();
    EXPECT_EQ(window->Shown, complete);
}

// The analysis runs on a worker (here a scripted one that the test ends). Meanwhile the window
// answers and greys the table; a run that a later request has overtaken is dropped unseen, even
// when it failed, and the newest request runs next with the record as it is then. The error of
// the newest run is raised once, when its result arrives.
TEST_F(RecordingTest, AnOvertakenAnalysisIsNeverShownAndAnErrorOnce) {
    item.Points = ShortTrip();
    Logic().Analyse();
    const TMeasurementWindowState complete = window->Shown;
    const std::shared_ptr<const TAnalysis> first = Logic().Analysis();
    window->HoldAnalyses = true;

    // A run of a log that fails, overtaken by a slider change once the log is mended.
    item.Points.insert(item.Points.begin() + 1, {30, 12, NaN32, "", NaN32, NaN32});
    Logic().Analyse();
    ASSERT_EQ(window->Jobs.size(), 1u);
    EXPECT_TRUE(Logic().AnalysisPending());
    EXPECT_EQ(window->Shown.CauseCurrent, (std::array<bool, CauseCount>{}));
    item.Points.erase(item.Points.begin() + 1);
    Logic().KompensateChanged(20, 100, 30, 100);
    Logic().KompensateChanged(25, 100, 30, 100);
    window->RunLaterTasks();
    EXPECT_EQ(window->Jobs.size(), 1u) << "one run at a time";

    EXPECT_NO_THROW(window->EndJob());
    EXPECT_EQ(Logic().Analysis(), first) << "the overtaken run is not shown";
    EXPECT_EQ(window->Shown.AnalysisError, "");
    EXPECT_EQ(window->Analyses, 1);
    ASSERT_EQ(window->Jobs.size(), 1u) << "the newest request runs next";

    // The record changes while the newest run works on its copy.
    const std::vector<TMeasurePoint> analysed = item.Points;
    item.Points.push_back({120, 12, NaN32, "", NaN32, NaN32});
    window->HoldAnalyses = false;
    window->EndJob();
    EXPECT_FALSE(Logic().AnalysisPending());
    const std::shared_ptr<const TAnalysis> reference =
        Analyse(analysed, PointsInDirection(route, false), 0.25, 0.3, DefaultVehicle);
    EXPECT_TRUE(SameBits(Analysis().Wrech, reference->Wrech));
    EXPECT_EQ(window->Shown.WorkComputed, WorkLabelText(reference->Wrech));
    EXPECT_EQ(window->Shown.CauseCurrent, complete.CauseCurrent);
    EXPECT_EQ(window->Analyses, 2);

    // A failed newest run: its error reaches the caller of the result once, and only then.
    window->HoldAnalyses = true;
    item.Points.insert(item.Points.begin() + 1, {30, 12, NaN32, "", NaN32, NaN32});
    EXPECT_NO_THROW(Logic().Analyse());
    EXPECT_THROW(window->EndJob(), FloatError);
    EXPECT_EQ(window->Shown.AnalysisError, ErrorDialogText(Analysis().Error));
    EXPECT_TRUE(window->Jobs.empty());
    EXPECT_FALSE(Logic().AnalysisPending());
}

// A save in the middle of a trip stores every point so far: each waypoint and each speed is in
// the record the moment it is recorded, and the recording goes on.
TEST_F(RecordingTest, EveryRecordedPointIsInTheRecordAtOnce) {
    Logic().ReverseChange(true);
    Logic().Start();
    const std::vector<std::function<void()>> steps = {
        [&] { ReachAt(0, "36"); }, [&] { EnterAt(20, "40"); }, [&] { EnterAt(35, "45"); },
        [&] { ReachAt(60, "50"); }, [&] { ReachAt(100); }};
    for (std::size_t k = 0; k < steps.size(); ++k) {
        steps[k]();
        TMeasurementRecord stored;
        stored.LoadFromXML(*item.SaveToXML());
        EXPECT_EQ(stored.BuildText(), window->Memo) << "after step " << k;
        EXPECT_EQ(stored.StartTime, T0) << "after step " << k;
        EXPECT_TRUE(stored.Reverse);
        EXPECT_EQ(stored.Title(), "2024.05.14 08:12");
        EXPECT_TRUE(Logic().Recording()) << "after step " << k;
    }
    EXPECT_EQ(item.Points.size(), steps.size());
}

// While a recording runs the trip cannot be re-dated: the times of the later points count from
// the start the first waypoint fixed, and a start moved in between would make them negative.
TEST_F(RecordingTest, RedatingIsRefusedWhileRecording) {
    Logic().Start();
    ReachAt(0);
    window->Date = {2024, 5, 14, 9, 12};
    Logic().DateChanged();
    EXPECT_FALSE(window->Shown.Controls.ApplyEnabled);
    Apply();
    EXPECT_EQ(item.StartTime, T0);
    ReachAt(60);
    ASSERT_EQ(item.Points.size(), 2u);
    EXPECT_EQ(item.Points[1].Time, 60.0f);
    Logic().Stopp();
    EXPECT_FALSE(window->Shown.Controls.ApplyEnabled) << "nothing was taken in to apply";
    EXPECT_EQ(item.Title(), "2024.05.14 08:12");
}

// A log whose analysis fails (two readings at one time) still opens with every field from the
// record: the direction, the date, the hour and minute, the caption and the memo. A recording
// then runs in the record's direction.
TEST_F(RecordingTest, AFailedAnalysisOnOpeningLeavesEveryFieldFromTheRecord) {
    item.StartTime = T0;
    item.Reverse = true;
    item.Points = {{0, 10, NaN32, "D", 0, 125},
                   {30, 11, NaN32, "", NaN32, NaN32},
                   {30, 12, NaN32, "", NaN32, NaN32},
                   {100, 12, NaN32, "C", 500, 130}};
    item.UpdateTitle();
    Logic().MessungChanged();
    EXPECT_THROW(Logic().Open(), FloatError);
    EXPECT_TRUE(window->Shown.Controls.ReverseTicked);
    EXPECT_EQ(window->Date, (TDateFields{2024, 5, 14, 8, 12}));
    EXPECT_EQ(window->Shown.Caption, "2024.05.14 08:12");
    EXPECT_EQ(window->Memo, item.BuildText());
    EXPECT_FALSE(window->Shown.Controls.ApplyEnabled);

    Logic().Start();
    EXPECT_EQ(Logic().States().NextWaypoint, "D");
    ReachAt(0);
    EXPECT_EQ(item.Points[0].Name, "D");
    EXPECT_TRUE(item.Reverse);
}

// "Neue Messung Starten" on a log with points asks before it discards them; No, or the question
// closed, changes nothing. The caption follows the new start once the first waypoint fixes it.
TEST_F(RecordingTest, StartAsksBeforeDiscardingRecordedPoints) {
    struct Case {
        const char* What;
        std::size_t Points;
        std::optional<TAnswer> Answer; // none: nothing is asked
        bool Starts;
        std::string Question;
    };
    const std::string many = "Die Messung enthält bereits 12 Messpunkte. Sollen sie verworfen und "
                             "eine neue Messung gestartet werden?";
    const std::string one = "Die Messung enthält bereits 1 Messpunkt. Soll er verworfen und eine "
                            "neue Messung gestartet werden?";
    const Case cases[] = {
        {"an empty log", 0, std::nullopt, true, ""},    {"No", 12, TAnswer::No, false, many},
        {"closed", 12, TAnswer::Closed, false, many},   {"Yes", 12, TAnswer::Yes, true, many},
        {"one point, Yes", 1, TAnswer::Yes, true, one},
    };
    for (const Case& c : cases) {
        ScriptedDialogs answers;
        if (c.Answer)
            answers.Answers = {*c.Answer};
        item.Points.clear();
        for (std::size_t k = 0; k < c.Points; ++k)
            item.Points.push_back({static_cast<float>(k), 10, NaN32, "", NaN32, NaN32});
        item.StartTime = T0;
        item.UpdateTitle();
        window->Memo = item.BuildText();

        Logic().Start();

        if (c.Answer) {
            ASSERT_EQ(answers.Questions.size(), 1u) << c.What;
            EXPECT_EQ(answers.Questions[0].Caption, "Neue Messung") << c.What;
            EXPECT_EQ(answers.Questions[0].Message, c.Question) << c.What;
            EXPECT_EQ(answers.Questions[0].Buttons, TButtons::YesNo) << c.What;
        } else {
            EXPECT_TRUE(answers.Questions.empty()) << c.What;
        }
        EXPECT_EQ(Logic().Recording(), c.Starts) << c.What;
        if (!c.Starts) {
            EXPECT_EQ(item.Points.size(), c.Points) << c.What;
            EXPECT_EQ(window->Memo, item.BuildText()) << c.What;
            EXPECT_EQ(window->Shown.Controls, Idle()) << c.What;
            continue;
        }
        EXPECT_TRUE(item.Points.empty()) << c.What;
        ReachAt(3600);
        EXPECT_EQ(item.Title(), "2024.05.14 09:12") << c.What;
        EXPECT_EQ(window->Shown.Caption, "2024.05.14 09:12") << c.What;
        Logic().Stopp();
    }
}

// The speed field has the keyboard focus from the start of a recording, so the first speed
// typed goes there.
TEST_F(RecordingTest, StartGivesTheSpeedFieldTheFocus) {
    Logic().Start();
    EXPECT_TRUE(window->SpeedFocused);
}

// What closing the window would end or lose: a running recording before anything else, then
// the memo text or the date typed and not applied; nothing once applied or stopped.
TEST_F(RecordingTest, PendingWorkNamesWhatClosingWouldEndOrLose) {
    item.StartTime = T0;
    item.ParseText({"0\t\t\tA\t0\t100", "100\t10\t\tB\t1000\t120"});
    window->Date = {2024, 5, 14, 8, 12};
    const std::string text = "der nicht übernommene Text der Messung \"2024.05.14 08:12\"";
    struct Step {
        const char* Event;
        std::function<void()> Do;
        std::string Expected;
    };
    const std::vector<Step> steps = {
        {"shown", [&] { Logic().Show(); }, ""},
        {"memo edited", [&] { Logic().MessungChanged(); }, text},
        {"applied", [&] { Apply(); }, ""},
        {"minute edited", [&] { Logic().DateChanged(); }, text},
        {"started", [&] { Logic().Start(); }, "die Aufzeichnung der Messung \"2024.05.14 08:12\""},
        {"first waypoint an hour later", [&] { ReachAt(3600); },
         "die Aufzeichnung der Messung \"2024.05.14 09:12\""},
        {"stopped", [&] { Logic().Stopp(); }, ""},
    };
    for (const Step& step : steps) {
        step.Do();
        EXPECT_EQ(Logic().PendingWork(), step.Expected) << step.Event;
    }
}

// Ending the pending work ends a running recording as "Messung Abbrechen" does: the points stay,
// the memo shows them and the log is analysed. Without a recording it changes nothing.
TEST_F(RecordingTest, EndPendingWorkStopsARecordingAsStoppDoes) {
    Logic().Start();
    ReachAt(0, "36");
    EnterAt(30, "40");
    ReachAt(100, "50");
    Logic().EndPendingWork();
    EXPECT_FALSE(Logic().Recording());
    EXPECT_EQ(Logic().States(), Idle());
    EXPECT_EQ(item.Points.size(), 3u);
    EXPECT_EQ(window->Memo, item.BuildText());
    EXPECT_EQ(window->Analyses, 1);

    window->Memo = {"bearbeitet"};
    Logic().MessungChanged();
    Logic().EndPendingWork();
    EXPECT_EQ(window->Memo, TLineList{"bearbeitet"});
    EXPECT_EQ(item.Points.size(), 3u);
    EXPECT_EQ(window->Analyses, 1);
}

// "Fahrzeug…": the vehicle goes into the record and the log is analysed with it, the work label
// following; a vehicle that makes no sense is refused with its message, record and figures as
// they were.
TEST_F(RecordingTest, SetVehicleAnalysesWithTheRecordsVehicle) {
    item.Points = ShortTrip();
    Logic().Analyse();
    const std::string standardWork = window->Shown.WorkComputed;

    TVehicleModel light = DefaultVehicle;
    light.Name = "Leicht";
    light.Mass = 900;
    light.BaseDraw = 4000;
    Logic().SetVehicle(light);
    EXPECT_EQ(item.Vehicle, light);
    EXPECT_EQ(Analysis().Vehicle, light);
    EXPECT_EQ(window->Analyses, 2);
    EXPECT_EQ(window->Shown.WorkComputed, WorkLabelText(Analysis().Wrech));
    EXPECT_NE(window->Shown.WorkComputed, standardWork);
    EXPECT_EQ(window->Shown.CauseCurrent,
              (std::array<bool, CauseCount>{true, true, true, true, true}))
        << "the table follows the new analysis";

    TVehicleModel none = light;
    none.Mass = 0;
    try {
        Logic().SetVehicle(none);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Masse (kg): Der Wert muss größer als 0 sein.");
    }
    EXPECT_EQ(item.Vehicle, light);
    EXPECT_EQ(window->Analyses, 2);
}

// "Exportieren…": the CSV of the newest analysis into the file the save-file dialog names;
// "Überschreiben" before an existing file is replaced ("Nein", and the question closed without
// an answer, keep it); a failed write raises the error that names the file and the reason.
TEST_F(RecordingTest, ExportAsksForTheFileAndBeforeReplacingOne) {
    namespace fs = std::filesystem;
    item.Points = ShortTrip();
    Logic().Analyse();
    const fs::path directory =
        fs::temp_directory_path() /
        ("vm-logic-export-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    const fs::path file = directory / "Messung.csv";
    const std::string expected = JoinLines(CurveExportLines(Analysis(), item.Points));

    // Cancelled: nothing written.
    Logic().ExportCurves();
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"});
    EXPECT_TRUE(fs::is_empty(directory));

    // A new file: no question.
    dialogs.SaveFileAnswers = {file.string()};
    Logic().ExportCurves();
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_EQ(FileBytes(file), expected);

    WriteBytes(file, "alt");
    for (const TAnswer keeping : {TAnswer::No, TAnswer::Closed}) {
        dialogs.SaveFileAnswers = {file.string()};
        dialogs.Answers = {keeping};
        Logic().ExportCurves();
        EXPECT_EQ(FileBytes(file), "alt");
    }
    ASSERT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Überschreiben");
    EXPECT_EQ(dialogs.Questions[0].Message, "Die gewählte Datei existiert bereits. Überschreiben?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesNo);
    dialogs.SaveFileAnswers = {file.string()};
    dialogs.Answers = {TAnswer::Yes};
    Logic().ExportCurves();
    EXPECT_EQ(FileBytes(file), expected);
    EXPECT_EQ(dialogs.Questions.size(), 3u);

    const fs::path missing = directory / "fehlt" / "Messung.csv";
    dialogs.SaveFileAnswers = {missing.string()};
    try {
        Logic().ExportCurves();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Die Datei \"" + missing.string() +
                      "\" kann nicht geschrieben werden: Datei oder Verzeichnis nicht gefunden.");
    }
    EXPECT_EQ(dialogs.FileDialogs.size(), 6u);
    EXPECT_TRUE(dialogs.Messages.empty());
    fs::remove_all(directory);
}
