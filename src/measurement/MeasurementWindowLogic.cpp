/*
 * Turns the actions of the measurement window into changes of the record and of a display state,
 * which ShowState hands to the view. A recording runs from Start through ReachPos and Add to
 * Stopp, with TimeNow supplying the times. Analysis is asynchronous: Analyse starts a run or marks
 * one as waiting, the view runs AnalyseFigures, and AnalysisDone either starts again or passes the
 * result to ShowFigures. The plot ranges are kept as a running fit, and fitCurrent_ tells whether
 * that fit may be extended by one point or must be rebuilt.
 */
#include "measurement/MeasurementWindowLogic.h"

#include "foundation/DateTime.h"
#include "foundation/Services.h"
#include "measurement/CurveTable.h"
#include "measurement/EnergyBreakdown.h"
#include "measurement/FitDiagnostics.h"
#include "measurement/VehicleModel.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/ParseNumber.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace {

using D = Checked<double>;

// The speed typed into speedEdit, in km/h, or the NaN marker when the text is no number.
double TypedSpeed(const std::string& speedText) {
    return ParseNumber(speedText, PolynomD::NaN());
}

} // namespace

// From km/h to the m/s of the log, so 36 becomes 10. The NaN marker is passed on before the
// checked multiplication, and a result beyond the 32-bit range raises an error.
float SpeedFromKilometresPerHour(double speed) {
    if (PolynomD::IsNaN(speed))
        return PolynomF::NaN();
    return NarrowToSingle((D(speed) * KilometresPerHour).Value());
}

MeasurementWindowLogic::MeasurementWindowLogic(TMeasurementRecord& record, const TRoute& route,
                                               IMeasurementView& view)
    : record_(record), route_(route), view_(view) {
    // Fills the state without calling the view from the constructor.
    state_.Caption = record_.Title();
}

int32_t MeasurementWindowLogic::RoutePointCount() const {
    return static_cast<int32_t>(route_.Points.size());
}

// The index counts in the direction of travel and must lie in [0, RoutePointCount()). The
// direction comes from the tick, which Open and ReverseChange keep equal to record_.Reverse.
TRoutePoint MeasurementWindowLogic::ChosenPoint(int32_t index) const {
    return state_.Controls.ReverseTicked ? route_.ReversedPoint(index)
                                         : route_.Points[static_cast<std::size_t>(index)];
}

void MeasurementWindowLogic::ShowState() {
    state_.Vehicle = "Fahrzeug: " + record_.Vehicle.Name;
    view_.ShowState(state_);
    // From here on the one-shot parts are cleared, after the view has had them. Otherwise the next
    // call would write the memo again, append the same line twice or clear a speed being typed.
    // Caption, controls and figures persist.
    state_.MemoLines.reset();
    state_.AppendedMemoLine.reset();
    state_.MemoSelection.reset();
    state_.DateFields.reset();
    state_.SpeedField = {};
    state_.ViewRanges.reset();
    state_.RedrawPlots = false;
}

void MeasurementWindowLogic::TakeTitle() {
    // Makes the next WidenViewRect rebuild the fit, so the second point of a recording is fitted
    // from the whole log too.
    fitCurrent_ = false;
    const bool dated = record_.UpdateTitle();
    state_.Caption = record_.Title();
    if (dated) {
        state_.DateFields =
            TDateFields{record_.Year, record_.Month, record_.Day, record_.Hour, record_.Minute};
        // The date fields now get the record's own date, so no typed date is left for ApplyChanges
        // to take. Without a dated start both the fields and this flag stay as they are.
        dateEdited_ = false;
    }
}

void MeasurementWindowLogic::ShowTitle() {
    TakeTitle();
    ShowState();
}

void MeasurementWindowLogic::SetApplyEnabled(bool enabled) {
    fitCurrent_ = false;
    state_.Controls.ApplyEnabled = enabled;
    ShowState();
}

void MeasurementWindowLogic::Open() {
    fitCurrent_ = false;
    state_.MemoLines = record_.BuildText();
    state_.Controls.ReverseTicked = record_.Reverse;
    state_.Controls.ApplyEnabled = false;
    ShowTitle();
    Analyse();
    // Fits with what is there now; if the analysis is still pending, FitViewRect notes it and
    // ShowFigures fits again.
    AdjustViewRect();
}

void MeasurementWindowLogic::Show() {
    if (shown_)
        return;
    // Set before Open, so a further Show does not open again even if Open raises an error.
    shown_ = true;
    Open();
}

// A phrase to be built into a sentence, empty when nothing is pending. A running recording takes
// precedence over text not yet applied.
std::string MeasurementWindowLogic::PendingWork() const {
    const std::string title = "der Messung \"" + record_.Title() + "\"";
    if (Recording())
        return "die Aufzeichnung " + title;
    if (state_.Controls.ApplyEnabled)
        return "der nicht übernommene Text " + title;
    return {};
}

void MeasurementWindowLogic::EndPendingWork() {
    if (Recording())
        Stopp();
}

void MeasurementWindowLogic::Start() {
    if (RoutePointCount() == 0) {
        Dialogs().ShowMessage(NoRouteMessage);
        return;
    }
    if (!record_.Points.empty()) {
        const std::size_t count = record_.Points.size();
        const std::string question =
            count == 1 ? "Die Messung enthält bereits 1 Messpunkt. Soll er verworfen und eine "
                         "neue Messung gestartet werden?"
                       : "Die Messung enthält bereits " + std::to_string(count) +
                             " Messpunkte. Sollen sie verworfen und eine neue Messung gestartet "
                             "werden?";
        if (!Consents(Dialogs().Ask(NewStartCaption, question, TButtons::YesNo), TAnswer::No))
            return;
    }
    fitCurrent_ = false;
    state_.MemoLines = TLineList{};
    record_.Points.clear();
    // Zero tells TimeNow that the clock has not started, so time runs from the first point reached
    // and not from this call.
    record_.StartTime = 0;
    nextIndex_ = 0;
    TControlStates& controls = state_.Controls;
    controls.StartEnabled = false;
    controls.RecordingEnabled = true;
    controls.NextWaypoint = ChosenPoint(0).Name;
    controls.MemoReadOnly = true;
    controls.ApplyEnabled = false;
    controls.ReverseEnabled = false;
    controls.DateEnabled = false;
    state_.SpeedField.Focus = true;
    ShowState();
    if (observer_)
        observer_->RecordingStarted(record_);
}

// The first call after Start sets StartTime and returns 0, so call it just when a point is about
// to be added.
float MeasurementWindowLogic::TimeNow() {
    const double now = Clock().Now();
    if (D(record_.StartTime) == 0.0) {
        record_.StartTime = now;
        return 0;
    }
    // Subtracted in double and narrowed last: near 45000 days a 32-bit float has steps of 1/256
    // day, about 337 s, which would swamp the seconds between points.
    return NarrowToSingle(((D(now) - record_.StartTime) * SecondsPerDay).Value());
}

void MeasurementWindowLogic::ReachPos(const std::string& speedText) {
    if (nextIndex_ >= RoutePointCount())
        return;
    // Converted before TimeNow, so a speed too large for 32 bits raises its error before the clock
    // is started or a point added.
    const float speed = SpeedFromKilometresPerHour(TypedSpeed(speedText));
    const float time = TimeNow();
    const TRoutePoint waypoint = ChosenPoint(nextIndex_);
    TMeasurePoint point;
    point.Time = time;
    point.Speed = speed;
    point.Name = waypoint.Name;
    point.Distance = waypoint.Distance;
    point.Altitude = waypoint.Altitude;
    AddPoint(point, {.Clear = true, .Focus = true});

    // Unnamed route points only shape the altitude profile; they are not waited for.
    const int32_t count = RoutePointCount();
    ++nextIndex_;
    // With the names A, "", "", B, reaching A moves nextIndex_ from 0 to 3. Unnamed points at the
    // end carry it to count, which ends the recording below.
    while (nextIndex_ < count && ChosenPoint(nextIndex_).Name.empty())
        ++nextIndex_;
    if (nextIndex_ >= count) {
        Stopp();
        return;
    }
    state_.Controls.NextWaypoint = ChosenPoint(nextIndex_).Name;
    ShowState();
}

// Returns true when the key was used to reach a waypoint.
bool MeasurementWindowLogic::ReachPosKey(TKey key, const std::string& speedText) {
    if ((key != TKey::F2 && key != TKey::KeypadPlus) || !Recording())
        return false;
    ReachPos(speedText);
    return true;
}

// Adds a speed reading between waypoints. It needs a point in the log, since the first one, from
// ReachPos, sets time zero. Distance, altitude and power keep the marker and the name stays empty.
void MeasurementWindowLogic::Add(TKey key, const std::string& speedText) {
    if (key != TKey::Enter || record_.Points.empty())
        return;
    const double typed = TypedSpeed(speedText);
    if (PolynomD::IsNaN(typed)) {
        // Text that is no number is selected for retyping; no point is added and the clock is not
        // read.
        state_.SpeedField.SelectAll = true;
        ShowState();
        return;
    }
    TMeasurePoint point;
    point.Speed = SpeedFromKilometresPerHour(typed);
    point.Time = TimeNow();
    AddPoint(point, {.Clear = true});
}

void MeasurementWindowLogic::AddPoint(const TMeasurePoint& point, TSpeedFieldAction speedField) {
    const bool first = record_.Points.empty();
    record_.Points.push_back(point);
    state_.AppendedMemoLine = LogLine(point);
    try {
        WidenViewRect();
    } catch (...) {
        // The point is already in the record, so the view and the observer still learn of it
        // before the error travels on; only the ranges are withheld.
        state_.ViewRanges.reset();
        ShowState();
        if (observer_)
            observer_->PointRecorded(record_);
        throw;
    }
    // The title can be dated only now: UpdateTitle needs a log that is not empty, and TimeNow has
    // just set StartTime.
    if (first)
        TakeTitle();
    state_.SpeedField = speedField;
    ShowState();
    if (observer_)
        observer_->PointRecorded(record_);
}

void MeasurementWindowLogic::Stopp() {
    fitCurrent_ = false;
    TControlStates& controls = state_.Controls;
    controls.StartEnabled = true;
    controls.ReverseEnabled = true;
    controls.RecordingEnabled = false;
    controls.DateEnabled = true;
    controls.NextWaypoint.clear();
    state_.SpeedField.Clear = true;
    // Replaces the lines appended one by one with the text of the whole record.
    state_.MemoLines = record_.BuildText();
    controls.MemoReadOnly = false;
    ShowState();
    if (observer_)
        observer_->RecordingStopped(record_);
    // Comes last, so the controls are released and the observer informed whatever the analysis
    // does.
    Analyse();
}

void MeasurementWindowLogic::ReverseChange(bool ticked) {
    state_.Controls.ReverseTicked = ticked;
    record_.Reverse = ticked;
    ShowState();
}

void MeasurementWindowLogic::DateChanged() {
    if (Recording())
        return;
    // Kept apart from ApplyEnabled, so that applying a mere text edit does not encode StartTime
    // anew.
    dateEdited_ = true;
    state_.Controls.ApplyEnabled = true;
    ShowState();
}

void MeasurementWindowLogic::MessungChanged() {
    // StartEnabled is false from Start to Stopp, so lines appended by the recording do not count
    // as an edit.
    if (!state_.Controls.StartEnabled)
        return;
    state_.Controls.ApplyEnabled = true;
    ShowState();
}

void MeasurementWindowLogic::ApplyChanges(const TDateFields& date, const TLineList& lines) {
    if (Recording())
        return;
    fitCurrent_ = false;
    if (dateEdited_) {
        dateEdited_ = false;
        record_.Year = static_cast<uint16_t>(date.Year);
        record_.Month = static_cast<uint16_t>(date.Month);
        record_.Day = static_cast<uint16_t>(date.Day);
        record_.Hour = static_cast<uint16_t>(date.Hour);
        record_.Minute = static_cast<uint16_t>(date.Minute);
        record_.ApplyDateParts();
        state_.Caption = record_.Title();
        ShowState();
    }

    // The memo's lines, read in order: a line that cannot be read raises its error before any
    // later line is asked about, so the lines up to each questioned one are read first.
    std::size_t read = 0;
    for (const TInvalidLogLine& invalid : InvalidLogLines(lines)) {
        ParseLogLines(lines, read, invalid.Index + 1);
        read = invalid.Index + 1;
        state_.MemoSelection = TMemoSelection{invalid.Index, 0, invalid.TimeFieldLength};
        ShowState();
        const TAnswer answer =
            Dialogs().Ask(InvalidLineCaption, invalid.Question, TButtons::AbortIgnore);
        // The old points stay and the text remains to be applied, but an edited date has already
        // been taken over above.
        if (answer != TAnswer::Ignore)
            return;
    }
    // Parsed in full before the assignment, so an error in a later line leaves the old log in
    // place.
    record_.Points = ParseLogLines(lines, 0, lines.size());
    // The text is applied: the title follows the log and nothing is left to apply, also when
    // the analysis of the new log fails and its error travels on.
    SetApplyEnabled(false);
    ShowTitle();
    // The old power curve belongs to the old log, so the new points are fitted without one.
    analysis_.reset();
    AdjustViewRect();
    Analyse();
}

void MeasurementWindowLogic::KompensateChanged(int32_t position1, int32_t maximum1,
                                               int32_t position2, int32_t maximum2) {
    // A slider at 10 of 100 gives 0.1. The maxima must not be 0.
    record_.ShapeTolerance =
        (D(static_cast<double>(position1)) / static_cast<double>(maximum1)).Value();
    record_.ScaleTolerance =
        (D(static_cast<double>(position2)) / static_cast<double>(maximum2)).Value();
    if (sliderSettling_) {
        // The tolerances are already stored, so many moves merge into one later analysis: of 10,
        // 20 and 30 in quick succession, 10 is analysed at once and 30 on settling.
        sliderChangePending_ = true;
        return;
    }
    AnalyseForSliders();
}

void MeasurementWindowLogic::AnalyseForSliders() {
    // The settling run is asked for before the analysis, so that it comes even when the
    // analysis fails.
    sliderSettling_ = true;
    sliderChangePending_ = false;
    // The callback captures this, so the object must still exist when it runs.
    view_.RunLater([this] { SettleSliders(); });
    Analyse();
}

void MeasurementWindowLogic::SettleSliders() {
    sliderSettling_ = false;
    // A further change starts another round; the chain ends with the first settling that finds
    // none.
    if (sliderChangePending_)
        AnalyseForSliders();
}

// Works from its inputs alone and touches no window state, so the view can run it apart from the
// handlers.
TAnalysisFigures AnalyseFigures(const TAnalysisInputs& inputs) {
    TAnalysisFigures figures;
    figures.Analysis = ::Analyse(inputs.Log, inputs.RoutePoints, inputs.ShapeTolerance,
                                 inputs.ScaleTolerance, inputs.Vehicle);
    const TAnalysis& analysis = *figures.Analysis;
    // The figures come from the analysis's own functions; an error there (above all the error
    // of the failed analysis itself, which travels on once the window shows the result) is
    // shown in place of the figures, not raised a second time.
    try {
        RequireAnalysis(&analysis);
        // The two work texts come first, so they survive an error in the fit or in the split by
        // cause, and ShowFigures can still show them.
        figures.WorkMeasured = WorkLabelText(analysis.Wmess);
        figures.WorkComputed = WorkLabelText(analysis.Wrech);
        figures.Deviation = DeviationText(FitDiagnostics(analysis, inputs.Log).MaxDifference);
        const TEnergyBreakdown breakdown = EnergyBreakdown(analysis, inputs.Log);
        for (std::size_t cause = 0; cause < CauseCount; ++cause) {
            // Relies on the causes being numbered from 0 to CauseCount - 1.
            const auto c = static_cast<TCause>(cause);
            figures.CauseWork[cause] = WorkLabelText(breakdown.Joules(c));
            figures.CauseShare[cause] = PercentText(breakdown.Percent(c));
        }
    } catch (const std::exception& failure) {
        figures.Error = ErrorDialogText(failure.what());
    }
    return figures;
}

void MeasurementWindowLogic::Analyse() {
    fitCurrent_ = false;
    if (analysisRunning_) {
        // One run at a time: however many requests arrive meanwhile, a single run follows.
        analysisWaiting_ = true;
        return;
    }
    StartAnalysis();
}

void MeasurementWindowLogic::StartAnalysis() {
    // The record is read when the run starts, not when it was requested, so a waiting request gets
    // the latest log, tolerances and vehicle.
    TAnalysisInputs inputs{record_.Points, PointsInDirection(route_, record_.Reverse),
                           record_.ShapeTolerance, record_.ScaleTolerance, record_.Vehicle};
    // Both flags are set before RunAnalysis, so they are right even if the view finishes at once.
    analysisRunning_ = true;
    analysisWaiting_ = false;
    // The old cause texts stay visible but are marked as out of date until ShowFigures brings new
    // ones.
    state_.CauseCurrent.fill(false);
    ShowState();
    view_.RunAnalysis([inputs = std::move(inputs)] { return AnalyseFigures(inputs); },
                      [this](TAnalysisFigures figures) { AnalysisDone(std::move(figures)); });
}

void MeasurementWindowLogic::AnalysisDone(TAnalysisFigures figures) {
    analysisRunning_ = false;
    // The figures of an overtaken run are dropped, along with any error in them.
    if (analysisWaiting_) {
        // Overtaken: the record has changed since this run started.
        StartAnalysis();
        return;
    }
    ShowFigures(std::move(figures));
}

void MeasurementWindowLogic::ShowFigures(TAnalysisFigures figures) {
    // The new power curve could lie at the address of the old one, which the pointer comparison in
    // WidenViewRect would not notice.
    fitCurrent_ = false;
    analysis_ = std::move(figures.Analysis);
    const bool failed = analysis_->Failed();
    // A failed analysis leaves the former work texts and plots standing. An analysis that
    // succeeded but whose figures raised an error still updates both.
    if (!failed) {
        state_.WorkMeasured = std::move(figures.WorkMeasured);
        state_.WorkComputed = std::move(figures.WorkComputed);
        state_.RedrawPlots = true;
    }
    state_.AnalysisError = std::move(figures.Error);
    if (state_.AnalysisError.empty()) {
        state_.Deviation = std::move(figures.Deviation);
        state_.CauseWork = std::move(figures.CauseWork);
        state_.CauseShare = std::move(figures.CauseShare);
        state_.CauseCurrent.fill(true);
    } else {
        state_.Deviation.clear();
    }
    ShowState();
    // The ranges were fitted while this analysis was pending, so they are fitted again with its
    // power curve.
    if (fitAwaitsAnalysis_)
        AdjustViewRect();
    // Raised last, when the window already shows the outcome.
    if (failed)
        std::rethrow_exception(analysis_->ErrorObject);
}

void MeasurementWindowLogic::SetVehicle(const TVehicleModel& vehicle) {
    // Checked before the record is touched, so a rejected vehicle leaves the old one and its
    // analysis in place.
    const std::string fault = VehicleFault(vehicle);
    if (!fault.empty())
        throw std::runtime_error(fault);
    record_.Vehicle = vehicle;
    Analyse();
}

// The reference holds until ShowFigures or ApplyChanges replaces analysis_.
const TAnalysis& MeasurementWindowLogic::Analysed() const {
    RequireAnalysis(analysis_.get());
    return *analysis_;
}

void MeasurementWindowLogic::ExportCurves() {
    // Built before the file is chosen, so a failed analysis raises its error without asking for a
    // name first.
    const TLineList lines = CurveExportLines(Analysed(), record_.Points);
    std::string chosen = exportFileName_;
    if (!ChooseFileToWrite(chosen))
        return;
    WriteCurveTable(chosen, lines);
    // Remembered only after the write has succeeded.
    exportFileName_ = chosen;
}

void MeasurementWindowLogic::AdjustViewRect() {
    FitViewRect();
    ShowState();
}

void MeasurementWindowLogic::FitViewRect() {
    // Stays false until the loop is through, so an error in Take leaves the fit marked as
    // unusable.
    fitCurrent_ = false;
    fitAwaitsAnalysis_ = AnalysisPending();
    fit_ = TDiagramFit();
    PolynomD::IFunction* power = analysis_ ? analysis_->EffectivePower.get() : nullptr;
    for (const TMeasurePoint& point : record_.Points)
        fit_.Take(point, power);
    fittedPoints_ = record_.Points.size();
    fittedPower_ = power;
    fitCurrent_ = true;
    state_.ViewRanges = fit_.Ranges();
}

void MeasurementWindowLogic::WidenViewRect() {
    PolynomD::IFunction* power = analysis_ ? analysis_->EffectivePower.get() : nullptr;
    // One step is enough only if the fit covers all points but the last and used the same power
    // curve. With 10 fitted points, a log of 11 is extended and one of 12 is fitted afresh.
    if (!fitCurrent_ || fittedPoints_ + 1 != record_.Points.size() || fittedPower_ != power) {
        FitViewRect();
        return;
    }
    fitCurrent_ = false;
    fit_.Take(record_.Points.back(), power);
    ++fittedPoints_;
    fitCurrent_ = true;
    state_.ViewRanges = fit_.Ranges();
}
