#pragma once

// What the measurement window decides, without any widget: the live recording along the route
// (the next waypoint, the chosen direction, the recorded points with their times from the clock
// and their speeds typed in km/h), the analysis of the log and the figures shown from it, the
// states of the window's controls, the editing handlers (direction, date, memo, apply), the two
// sliders and the figures of each analysis, which runs away from the window's thread. The window
// (measurement/gui) forwards its controls' events here, with the texts of the fields a command
// reads, and shows the state this class hands it through IMeasurementView, one per update; the
// data lives in the record, the state of the conversation here.

#include "foundation/DateTime.h"
#include "foundation/Keys.h"
#include "measurement/Analysis.h"
#include "measurement/Diagrams.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"
#include "routes/Route.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The states of the window's controls.
struct TControlStates {
    bool StartEnabled = true;      // startButton "Neue Messung Starten"; exportButton as well
    bool RecordingEnabled = false; // stopButton, reachWaypointButton and speedEdit
    bool ReverseEnabled = true;    // reverseCheck
    bool ReverseTicked = false;    // reverseCheck
    bool MemoReadOnly = false;     // logMemo
    bool ApplyEnabled = false;     // applyButton "übernehmen"
    std::string NextWaypoint;      // nextWaypointLabel
    // dateEdit, hourEdit and minuteEdit. They rest while a recording runs: its times count
    // from the start its first waypoint fixed, and a start moved in between would put the
    // later points before it.
    bool DateEnabled = true;
    friend bool operator==(const TControlStates&, const TControlStates&) = default;
};

// A selection in the memo: `Length` bytes of line `Line` (counted from 0) from byte `Start` of
// that line. The offsets are bytes of the UTF-8 line; the widget converts them into the units
// its text widget counts in.
struct TMemoSelection {
    std::size_t Line = 0;
    std::size_t Start = 0;
    std::size_t Length = 0;
    friend bool operator==(const TMemoSelection&, const TMemoSelection&) = default;
};

// What an update does to speedEdit beyond enabling it: emptying it, giving it the keyboard focus
// (in this order), or selecting its whole text for retyping.
struct TSpeedFieldAction {
    bool Clear = false;
    bool Focus = false;
    bool SelectAll = false;
    friend bool operator==(const TSpeedFieldAction&, const TSpeedFieldAction&) = default;
};

// What the window shows with every update: the controls' states, the caption, the figures and
// the table.
struct TMeasurementWindowDisplay {
    TControlStates Controls;
    std::string Caption;
    // Beside "Fahrzeug…": the vehicle the figures are computed with ("Fahrzeug: NAME").
    std::string Vehicle;
    // workMeasuredLabel and workComputedLabel: the work figures of the last complete analysis.
    std::string WorkMeasured;
    std::string WorkComputed;
    // deviationLabel: the largest waypoint difference of the last analysis.
    std::string Deviation;
    // The table of the computed work by cause: the work and the share of each cause, and
    // whether they are those of the last analysis (otherwise they are shown greyed).
    std::array<std::string, CauseCount> CauseWork;
    std::array<std::string, CauseCount> CauseShare;
    std::array<bool, CauseCount> CauseCurrent{true, true, true, true, true};
    // The error of a failed analysis, shown in place of the table (analysisErrorLabel); empty:
    // the table is shown.
    std::string AnalysisError;
    friend bool operator==(const TMeasurementWindowDisplay&,
                           const TMeasurementWindowDisplay&) = default;
};

// What the window shows, as one update: the display, and the parts present only in the update
// that changes them. Otherwise the memo, the date fields, the speed field and the plots keep what
// they show, above all what the user typed.
struct TMeasurementWindowState : TMeasurementWindowDisplay {
    // The memo's lines anew (no edit of the user's).
    std::optional<TLineList> MemoLines;
    // One line appended to the memo without rebuilding the rest, and kept in sight.
    std::optional<std::string> AppendedMemoLine;
    // Selected in the memo, which gets the keyboard focus.
    std::optional<TMemoSelection> MemoSelection;
    // The date, hour and minute fields showing a date (no edit of the user's).
    std::optional<TDateFields> DateFields;
    TSpeedFieldAction SpeedField;
    // Both plots set to the ranges (times across, lengths up on the distance plot, speeds up
    // on the speed plot, PowerScale as the Scale of the speed plot's power axis) and redrawn.
    std::optional<TDiagramRanges> ViewRanges;
    // Both plots painted anew: the curves of the analysis changed.
    bool RedrawPlots = false;
    friend bool operator==(const TMeasurementWindowState&,
                           const TMeasurementWindowState&) = default;
};

// What one analysis gives the window: the result itself, the work figures, the largest
// waypoint difference and the work by cause, or the error that stands in their place. Computed
// together with the analysis, away from the window's thread; the window only shows it.
struct TAnalysisFigures {
    std::shared_ptr<const TAnalysis> Analysis;
    // Of a complete run only; a failed run leaves them empty.
    std::string WorkMeasured;
    std::string WorkComputed;
    std::string Deviation;
    std::array<std::string, CauseCount> CauseWork;
    std::array<std::string, CauseCount> CauseShare;
    // The error of a failed run as the window shows it; empty after a complete one.
    std::string Error;
};

// Everything an analysis of the window reads, copied when it is asked for: the user may go on
// editing the record while it runs.
struct TAnalysisInputs {
    std::vector<TMeasurePoint> Log;
    std::vector<TRoutePoint> RoutePoints;
    double ShapeTolerance = 0;
    double ScaleTolerance = 0;
    TVehicleModel Vehicle;
};

// Analyses the inputs and computes every figure the window shows of the result. Reads nothing
// but its inputs and never throws: an error of the analysis or of a figure is in the result.
TAnalysisFigures AnalyseFigures(const TAnalysisInputs& inputs);

// The window as the logic drives it: one state per update, and the two things that only the
// widget has, its event loop and its worker thread.
class IMeasurementView {
public:
    virtual ~IMeasurementView() = default;
    // Shows the state: every control takes what the state says, and the parts present in it
    // change the memo, the date fields, the speed field and the plots.
    virtual void ShowState(const TMeasurementWindowState& state) = 0;
    // Runs `task` once the events waiting now have been handled.
    virtual void RunLater(std::function<void()> task) = 0;
    // Runs `job` and hands its result to `done`. The window runs the job on its worker thread
    // and `done` later on its own thread, from its event loop; until then it keeps answering.
    // `job` reads nothing but what it holds, and `done` is never called once the window is
    // gone. This default runs both at once, on the caller's thread.
    virtual void RunAnalysis(std::function<TAnalysisFigures()> job,
                             std::function<void(TAnalysisFigures)> done) {
        done(job());
    }
};

// The factor from km/h to m/s, held in 64 bits.
constexpr double KilometresPerHour = 0.2777777777777777;

// A speed typed in km/h in m/s, narrowed to 32 bits; the NaN marker stays the marker.
float SpeedFromKilometresPerHour(double speed);

// Hears each change of a running recording as the logic makes it, once the record holds it:
// the document keeps its recovery record with them. Called on the window's thread; never
// throws.
class IRecordingObserver {
public:
    virtual ~IRecordingObserver() = default;
    // Start emptied the log (StartTime 0) for a recording in the record's direction.
    virtual void RecordingStarted(const TMeasurementRecord& record) = 0;
    // A point (a waypoint passed or a speed typed) was appended to the log: its last point.
    virtual void PointRecorded(const TMeasurementRecord& record) = 0;
    // The recording ended (Stopp, or the last waypoint).
    virtual void RecordingStopped(const TMeasurementRecord& record) = 0;
};

class MeasurementWindowLogic {
public:
    // The message of Start on a route without points.
    static constexpr const char* NoRouteMessage =
        "Messung kann nicht gestartet werden, da keine Route definiert wurde!";
    // The caption and message end of the question about a log line without a valid time.
    static constexpr const char* InvalidLineCaption = "Ungültiger Messpunkt";
    // The caption of the question before a new start discards the points of the log.
    static constexpr const char* NewStartCaption = "Neue Messung";

    MeasurementWindowLogic(TMeasurementRecord& record, const TRoute& route, IMeasurementView& view);
    MeasurementWindowLogic(const MeasurementWindowLogic&) = delete;
    MeasurementWindowLogic& operator=(const MeasurementWindowLogic&) = delete;

    const TMeasurementRecord& Record() const { return record_; }
    // The observer of the recording's changes (not owned); none (nullptr) by default.
    void SetObserver(IRecordingObserver* observer) { observer_ = observer; }
    const TRoute& Route() const { return route_; }
    // Index, in the chosen direction, of the route point to be reached next while recording.
    int32_t NextIndex() const { return nextIndex_; }
    // The date, hour or minute field was edited since the window last showed the record's.
    bool DateEdited() const { return dateEdited_; }

    // What the window shows; the parts of a single update are never held.
    const TMeasurementWindowState& State() const { return state_; }
    const TControlStates& States() const { return state_.Controls; }
    bool Recording() const { return !state_.Controls.StartEnabled; }
    // The newest analysis (none before the first), which the plots draw.
    const std::shared_ptr<const TAnalysis>& Analysis() const { return analysis_; }

    // Route point `index` of the route in the chosen direction: ReversedPoint while the
    // direction box is ticked, Points otherwise. The route's number of points.
    TRoutePoint ChosenPoint(int32_t index) const;
    int32_t RoutePointCount() const;

    // Fills the window from the record: the memo, the direction, the title and the date, nothing
    // to apply; then analyses the log and fits the view. The fields are filled before the
    // analysis, so an error of the analysis, which travels on once the window shows it, leaves
    // them showing the record.
    void Open();
    // The window was shown ("..." of its row): the first time it is filled from the record
    // (Open); a window shown before keeps everything, above all what the user typed and has
    // not applied.
    void Show();

    // What would end or be lost if the window closed now, as the subject of a German sentence:
    // the running recording, else the memo text or the date typed but not applied; empty when
    // nothing would.
    std::string PendingWork() const;
    // The user agreed to lose the pending work: a running recording ends as "Messung
    // Abbrechen" ends it (Stopp: its points stay, the log is analysed).
    void EndPendingWork();

    // "Neue Messung Starten": empties the log and the memo, gives the speed field the focus and
    // waits for the first waypoint. A log holding points is discarded only after the question
    // NewStartCaption is answered with Yes.
    void Start();
    // "Erreiche Messpunkt": records the waypoint NextIndex with the speed typed in
    // (`speedText`, the text of speedEdit, in km/h), if any, empties the speed field and gives
    // it the focus, and moves on to the next named waypoint; the last one ends the recording.
    void ReachPos(const std::string& speedText);
    // Key down in speedEdit, whose text is `speedText`: Enter, the one key handled here, records
    // the speed typed in between waypoints, once the first waypoint is recorded, and empties the
    // field; a text that is no number is selected for retyping instead. The key is never
    // consumed.
    void Add(TKey key, const std::string& speedText);
    // Key down in speedEdit, before Add: while a recording runs, F2 and the keypad's "+" are
    // "Erreiche Messpunkt" (ReachPos, with the speed typed so far) and are consumed, so that a
    // traveller records with one hand on the keys and the "+" is not typed into the field.
    // Returns whether the key was consumed; every other key, and every key while no recording
    // runs, is left to Add and the field.
    bool ReachPosKey(TKey key, const std::string& speedText);
    // Appends one recorded point to the log and the memo and widens the view to it.
    void AddPoint(const TMeasurePoint& point) { AddPoint(point, {}); }
    // "Messung Abbrechen" or the last waypoint: the recording ends (its points stay) and the log
    // is analysed.
    void Stopp();

    // reverseCheck changed by the user.
    void ReverseChange(bool ticked);
    // The date, hour or minute field changed by the user; passed over while a recording runs.
    void DateChanged();
    // The memo text changed by the user.
    void MessungChanged();
    // "übernehmen" with the date, hour and minute fields holding `date` and the memo `lines`
    // (its own lines: they must stay as they are while the apply runs): the edited date (if
    // any) goes into the record; then the memo's lines, after the question "Ungültiger
    // Messpunkt" (Abort or Ignore, with the time field selected) for each line without a valid
    // time. Abort leaves the log as it was. An error of reading a line is raised at that line,
    // before any later line is asked about. Does nothing while a recording runs.
    void ApplyChanges(const TDateFields& date, const TLineList& lines);
    // Either slider moved: the two tolerances are the positions over the maxima, and the log is
    // analysed again. Changes that come while earlier ones are still being handled are
    // gathered: the first change is analysed at once, and of the changes that arrive before
    // the events waiting then are handled only the last is analysed, once. The figures shown
    // are always those of the last position.
    void KompensateChanged(int32_t position1, int32_t maximum1, int32_t position2,
                           int32_t maximum2);

    // Asks for an analysis of the record's log along the route as it is now (RunAnalysis of
    // the view). While it runs, the table of the work by cause is greyed; when it ends, the
    // window shows its result: the work figures and the redrawn plots after a complete run, the
    // largest waypoint difference and the work by cause, or the error in their place; the
    // error of a failed run then travels on unchanged. One analysis runs at a time: a request
    // while one runs waits, a later one replaces it, and the result of a run that a waiting
    // request has overtaken is dropped unseen, so the window only ever shows the figures of
    // the newest request.
    void Analyse();
    // Whether an analysis has been asked for whose result the window does not show yet.
    bool AnalysisPending() const { return analysisRunning_ || analysisWaiting_; }

    // Fits the view of both plots to the whole log ("Sichtbereich anpassen"). While an
    // analysis is pending, the fit is taken again with its result.
    void AdjustViewRect();

    // "Fahrzeug…" chose `vehicle` for the record: it goes into the record (which is saved with
    // it) and the log is analysed with it. A vehicle that makes no sense (VehicleFault) raises
    // its message and leaves the record as it was.
    void SetVehicle(const TVehicleModel& vehicle);

    // "Exportieren…": the curves as CSV (CurveExportLines) into a file the user chooses
    // (ChooseFileToWrite, from the name chosen last), written by WriteCurveTable.
    void ExportCurves();

private:
    // Hands the view the state, with the parts of this update, and forgets those parts.
    void ShowState();
    // AddPoint, whose update also does `speedField` to the speed field. When the view cannot be
    // widened (its error travels on), the update still appends the memo's line and leaves the
    // speed field alone.
    void AddPoint(const TMeasurePoint& point, TSpeedFieldAction speedField);
    // The title and, for a dated start, the date fields from the record, for the next update.
    void TakeTitle();
    // The title and the date fields from the record, shown.
    void ShowTitle();
    void SetApplyEnabled(bool enabled);
    // The time of a point recorded now: 0 for the first, which sets StartTime; otherwise the
    // seconds since StartTime, narrowed to 32 bits.
    float TimeNow();
    // Fits the view to the whole log, for the next update.
    void FitViewRect();
    // Widens the view by the point just appended, or fits it to the whole log when the log or
    // the analysis changed otherwise since the last fit; for the next update.
    void WidenViewRect();
    void AnalyseForSliders();
    void SettleSliders();
    // Starts the run of an analysis of the record as it is now.
    void StartAnalysis();
    // A run ended: shows its figures, or drops them for the waiting request.
    void AnalysisDone(TAnalysisFigures figures);
    void ShowFigures(TAnalysisFigures figures);
    // The newest analysis; raises RequireAnalysis's error without one.
    const TAnalysis& Analysed() const;

    TMeasurementRecord& record_;
    const TRoute& route_;
    IMeasurementView& view_;
    TMeasurementWindowState state_;
    int32_t nextIndex_ = 0;
    bool dateEdited_ = false;
    std::shared_ptr<const TAnalysis> analysis_;

    // The view fitted so far: the points taken in and the computed power they were taken with.
    // The fit is current only while nothing but recorded points changed the log or the
    // analysis since; every other change starts the next fit afresh.
    TDiagramFit fit_;
    std::size_t fittedPoints_ = 0;
    PolynomD::IFunction* fittedPower_ = nullptr;
    bool fitCurrent_ = false;

    // Slider changes: a settling run is waiting, and a change came in since the last analysis.
    bool sliderSettling_ = false;
    bool sliderChangePending_ = false;

    // An analysis runs; another one was asked for since it started; the view was fitted while
    // one was pending.
    bool analysisRunning_ = false;
    bool analysisWaiting_ = false;
    bool fitAwaitsAnalysis_ = false;
    // The file of the last export, where the next one starts.
    std::string exportFileName_;
    // Show has filled the window from the record.
    bool shown_ = false;
    IRecordingObserver* observer_ = nullptr;
};
