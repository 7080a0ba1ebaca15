#pragma once

// What the measurement window decides, without any widget: the live recording along the current
// route (the next waypoint, the chosen direction, the recorded points with their times from the
// clock and their speeds typed in km/h), the states of the window's controls, the editing
// handlers (direction, date, memo, apply) and the two sliders. The window (measurement/gui)
// forwards its controls' events here and shows what this class tells it through
// IMeasurementControls.

#include "measurement/Diagrams.h"
#include "measurement/MeasurementRecord.h"
#include "routes/Route.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The states of the window's controls.
struct TControlStates {
    bool StartEnabled = true;      // Button1 "Neue Messung Starten"
    bool RecordingEnabled = false; // Button2, Button3 and Edit1
    bool ReverseEnabled = true;    // CheckBox1
    bool ReverseTicked = false;    // CheckBox1
    bool MemoReadOnly = false;     // Memo1
    bool ApplyEnabled = false;     // Button5 "übernehmen"
    std::string NextWaypoint;      // LabelMesspunkt
    friend bool operator==(const TControlStates&, const TControlStates&) = default;
};

// The date field and the hour and minute fields.
struct TDateFields {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
};

// The controls of the window as the logic drives them.
class IMeasurementControls {
public:
    virtual ~IMeasurementControls() = default;
    // Shows the states: enabled states, read-only state, check mark and the next waypoint.
    virtual void ShowControls(const TControlStates& states) = 0;
    // Edit1: its text, emptying it, giving it the keyboard focus, selecting its whole text.
    virtual std::string SpeedText() const = 0;
    virtual void ClearSpeedText() = 0;
    virtual void FocusSpeedText() = 0;
    virtual void SelectSpeedText() = 0;
    // The memo: its own lines (the same object for the memo's life, as the record expects),
    // replacing them, and appending one line without rebuilding the rest.
    virtual const TLineList& MemoLines() const = 0;
    virtual void SetMemoLines(const TLineList& lines) = 0;
    virtual void AppendMemoLine(const std::string& line) = 0;
    virtual TDateFields DateFields() const = 0;
    // Sets both plots to the ranges (times across, lengths up on GraphW, speeds up on GraphV),
    // takes their PowerScale as the Scale of GraphV's power axis, and redraws both.
    virtual void ShowView(const TDiagramRanges& ranges) = 0;
    // Runs `task` once the events waiting now have been handled.
    virtual void RunLater(std::function<void()> task) = 0;
};

// The key code of Enter, the one key Add handles.
constexpr int32_t KeyEnter = 13;
// The key codes of F2 and of the numeric keypad's "+": in the speed field they reach the next
// waypoint, so that a traveller records with one hand on the keys.
constexpr int32_t KeyF2 = 113;
constexpr int32_t KeyKeypadPlus = 107;

// The factor from km/h to m/s, held in 64 bits.
constexpr double KilometresPerHour = 0.2777777777777777;

// A speed typed in km/h in m/s, narrowed to 32 bits; the NaN marker stays the marker.
float SpeedFromKilometresPerHour(double speed);

class MeasurementWindowLogic {
public:
    // The message of Start on a route without points.
    static constexpr const char* NoRouteMessage =
        "Messung kann nicht gestartet werden, da keine Route definiert wurde!";

    MeasurementWindowLogic(MeasurementRecord& item, IMeasurementControls& controls);
    MeasurementWindowLogic(const MeasurementWindowLogic&) = delete;
    MeasurementWindowLogic& operator=(const MeasurementWindowLogic&) = delete;

    MeasurementRecord& Item;
    // Index, in the chosen direction, of the route point to be reached next while recording.
    int32_t NextIndex = 0;
    // The date, hour or minute field was edited since the record last wrote them.
    bool DateChangedFlag = false;

    const TControlStates& States() const { return states_; }
    bool Recording() const { return !states_.StartEnabled; }

    // Route point `index` of CurrentRoute in the chosen direction: ReversedPoint while the
    // direction box is ticked, Points otherwise. The route's number of points (0 without a
    // route).
    TRoutePoint ChosenPoint(int32_t index) const;
    int32_t RoutePointCount() const;

    // "Neue Messung Starten": empties the log and the memo and waits for the first waypoint.
    void Start();
    // "Erreiche Messpunkt": records the waypoint NextIndex with the speed typed in, if any, and
    // moves on to the next named waypoint; the last one ends the recording.
    void ReachPos();
    // Key down in Edit1: Enter records the speed typed in between waypoints, once the first
    // waypoint is recorded. The key is never consumed.
    void Add(int32_t key);
    // Key down in Edit1, before Add: while a recording runs, F2 and the keypad's "+" are
    // "Erreiche Messpunkt" (ReachPos, with the speed typed so far) and are consumed, so that
    // the "+" is not typed into the field. Returns whether the key was consumed; every other
    // key, and every key while no recording runs, is left to Add and the field.
    bool ReachPosKey(int32_t key);
    // Appends one recorded point to the log and the memo and widens the view to it.
    void AddPoint(const TMeasurePoint& point);
    // "Messung Abbrechen" or the last waypoint: the recording ends (its points stay) and the log
    // is analysed.
    void Stopp();

    // CheckBox1 changed by the user.
    void ReverseChange(bool ticked);
    // The date, hour or minute field changed by the user.
    void DateChanged();
    // The memo text changed by the user.
    void MessungChanged();
    // "übernehmen": the edited date (if any) and the memo's lines go into the record.
    void ApplyChanges();
    // Either slider moved: the two tolerances are the positions over the maxima, and the log is
    // analysed again. Changes that come while earlier ones are still being handled are
    // gathered: the first change is analysed at once, and of the changes that arrive before
    // the events waiting then are handled only the last is analysed, once. The figures shown
    // are always those of the last position.
    void KompensateChanged(int32_t position1, int32_t maximum1, int32_t position2,
                           int32_t maximum2);

    // Fits the view of both plots to the whole log.
    void AdjustViewRect();

    // What the record asks of its window.
    void SetApplyEnabled(bool enabled);
    void SetReverseChecked(bool checked);
    // The record wrote the date fields: they show its start again.
    void DateFieldsShown() { DateChangedFlag = false; }
    // The record called its window: its log or its analysis may have changed since the view
    // was last fitted, so the next recorded point fits the view to the whole log again.
    void RecordCalled() { fitCurrent_ = false; }

private:
    void ShowStates();
    // The time of a point recorded now: 0 for the first, which sets StartTime; otherwise the
    // seconds since StartTime, narrowed to 32 bits.
    float TimeNow();
    // Widens the view by the point just appended, or fits it to the whole log when the log or
    // the analysis changed otherwise since the last fit.
    void WidenViewRect();
    void AnalyseForSliders();
    void SettleSliders();

    IMeasurementControls& controls_;
    TControlStates states_;

    // The view fitted so far: the points taken in and the computed power they were taken with.
    TDiagramFit fit_;
    std::size_t fittedPoints_ = 0;
    PolynomD::IFunction* fittedPower_ = nullptr;
    bool fitCurrent_ = false;

    // Slider changes: a settling run is waiting, and a change came in since the last analysis.
    bool sliderSettling_ = false;
    bool sliderChangePending_ = false;
};
