#include "measurement/MeasurementWindowLogic.h"

#include "foundation/DateTime.h"
#include "foundation/Services.h"
#include "measurement/VehicleModel.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/ParseNumber.h"

namespace {

using D = Checked<double>;

// The speed typed into Edit1, in km/h, or the NaN marker when the text is no number.
double TypedSpeed(const IMeasurementControls& controls) {
    return ParseNumber(controls.SpeedText(), PolynomD::NaN());
}

} // namespace

float SpeedFromKilometresPerHour(double speed) {
    if (PolynomD::IsNaN(speed))
        return PolynomF::NaN();
    return NarrowToSingle((D(speed) * KilometresPerHour).Value());
}

MeasurementWindowLogic::MeasurementWindowLogic(MeasurementRecord& item,
                                               IMeasurementControls& controls)
    : Item(item), controls_(controls) {}

int32_t MeasurementWindowLogic::RoutePointCount() const {
    return CurrentRoute ? static_cast<int32_t>(CurrentRoute->Points.size()) : 0;
}

TRoutePoint MeasurementWindowLogic::ChosenPoint(int32_t index) const {
    return states_.ReverseTicked ? CurrentRoute->ReversedPoint(index)
                                 : CurrentRoute->Points[static_cast<std::size_t>(index)];
}

void MeasurementWindowLogic::ShowStates() {
    controls_.ShowControls(states_);
}

void MeasurementWindowLogic::Start() {
    if (RoutePointCount() == 0) {
        Dialogs().ShowMessage(NoRouteMessage);
        return;
    }
    fitCurrent_ = false;
    controls_.SetMemoLines({});
    Item.Points.clear();
    Item.StartTime = 0;
    NextIndex = 0;
    states_.StartEnabled = false;
    states_.RecordingEnabled = true;
    states_.NextWaypoint = ChosenPoint(0).Name;
    states_.MemoReadOnly = true;
    states_.ApplyEnabled = false;
    states_.ReverseEnabled = false;
    ShowStates();
}

float MeasurementWindowLogic::TimeNow() {
    const double now = Clock().Now();
    if (D(Item.StartTime) == 0.0) {
        Item.StartTime = now;
        return 0;
    }
    return NarrowToSingle(((D(now) - Item.StartTime) * SecondsPerDay).Value());
}

void MeasurementWindowLogic::ReachPos() {
    if (NextIndex >= RoutePointCount())
        return;
    const float speed = SpeedFromKilometresPerHour(TypedSpeed(controls_));
    const float time = TimeNow();
    const TRoutePoint waypoint = ChosenPoint(NextIndex);
    TMeasurePoint point;
    point.Time = time;
    point.Speed = speed;
    point.Name = waypoint.Name;
    point.Distance = waypoint.Distance;
    point.Altitude = waypoint.Altitude;
    AddPoint(point);
    controls_.ClearSpeedText();
    controls_.FocusSpeedText();

    // Unnamed route points only shape the altitude profile; they are not waited for.
    const int32_t count = RoutePointCount();
    ++NextIndex;
    while (NextIndex < count && ChosenPoint(NextIndex).Name.empty())
        ++NextIndex;
    if (NextIndex >= count) {
        Stopp();
        return;
    }
    states_.NextWaypoint = ChosenPoint(NextIndex).Name;
    ShowStates();
}

bool MeasurementWindowLogic::ReachPosKey(int32_t key) {
    if ((key != KeyF2 && key != KeyKeypadPlus) || !Recording())
        return false;
    ReachPos();
    return true;
}

void MeasurementWindowLogic::Add(int32_t key) {
    if (key != KeyEnter || Item.Points.empty())
        return;
    const double typed = TypedSpeed(controls_);
    if (PolynomD::IsNaN(typed)) {
        controls_.SelectSpeedText();
        return;
    }
    TMeasurePoint point;
    point.Speed = SpeedFromKilometresPerHour(typed);
    point.Time = TimeNow();
    AddPoint(point);
    controls_.ClearSpeedText();
}

void MeasurementWindowLogic::AddPoint(const TMeasurePoint& point) {
    const bool first = Item.Points.empty();
    Item.Points.push_back(point);
    controls_.AppendMemoLine(LogLine(point));
    WidenViewRect();
    if (first)
        Item.UpdateTitle();
}

void MeasurementWindowLogic::Stopp() {
    fitCurrent_ = false;
    states_.StartEnabled = true;
    states_.ReverseEnabled = true;
    states_.RecordingEnabled = false;
    states_.NextWaypoint.clear();
    controls_.ClearSpeedText();
    controls_.SetMemoLines(Item.BuildText());
    states_.MemoReadOnly = false;
    ShowStates();
    Item.Analyse();
}

void MeasurementWindowLogic::ReverseChange(bool ticked) {
    states_.ReverseTicked = ticked;
    Item.Reverse = ticked;
    ShowStates();
}

void MeasurementWindowLogic::DateChanged() {
    DateChangedFlag = true;
    states_.ApplyEnabled = true;
    ShowStates();
}

void MeasurementWindowLogic::MessungChanged() {
    if (!states_.StartEnabled)
        return;
    states_.ApplyEnabled = true;
    ShowStates();
}

void MeasurementWindowLogic::ApplyChanges() {
    fitCurrent_ = false;
    if (DateChangedFlag) {
        DateChangedFlag = false;
        const TDateFields fields = controls_.DateFields();
        Item.Year = static_cast<uint16_t>(fields.Year);
        Item.Month = static_cast<uint16_t>(fields.Month);
        Item.Day = static_cast<uint16_t>(fields.Day);
        Item.Hour = static_cast<uint16_t>(fields.Hour);
        Item.Minute = static_cast<uint16_t>(fields.Minute);
        Item.ApplyDateParts();
    }
    // The memo's own lines: the record knows them and does not write them back into the memo.
    Item.ParseText(controls_.MemoLines());
}

void MeasurementWindowLogic::KompensateChanged(int32_t position1, int32_t maximum1,
                                               int32_t position2, int32_t maximum2) {
    Item.ShapeTolerance =
        (D(static_cast<double>(position1)) / static_cast<double>(maximum1)).Value();
    Item.ScaleTolerance =
        (D(static_cast<double>(position2)) / static_cast<double>(maximum2)).Value();
    if (sliderSettling_) {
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
    controls_.RunLater([this] { SettleSliders(); });
    fitCurrent_ = false;
    Item.Analyse();
}

void MeasurementWindowLogic::SettleSliders() {
    sliderSettling_ = false;
    if (sliderChangePending_)
        AnalyseForSliders();
}

void MeasurementWindowLogic::AdjustViewRect() {
    fitCurrent_ = false;
    fit_ = TDiagramFit();
    PolynomD::IFunction* power = Item.EffectivePower.get();
    for (const TMeasurePoint& point : Item.Points)
        fit_.Take(point, power);
    fittedPoints_ = Item.Points.size();
    fittedPower_ = power;
    fitCurrent_ = true;
    controls_.ShowView(fit_.Ranges());
}

void MeasurementWindowLogic::WidenViewRect() {
    PolynomD::IFunction* power = Item.EffectivePower.get();
    if (!fitCurrent_ || fittedPoints_ + 1 != Item.Points.size() || fittedPower_ != power) {
        AdjustViewRect();
        return;
    }
    fitCurrent_ = false;
    fit_.Take(Item.Points.back(), power);
    ++fittedPoints_;
    fitCurrent_ = true;
    controls_.ShowView(fit_.Ranges());
}

void MeasurementWindowLogic::SetApplyEnabled(bool enabled) {
    states_.ApplyEnabled = enabled;
    ShowStates();
}

void MeasurementWindowLogic::SetReverseChecked(bool checked) {
    states_.ReverseTicked = checked;
    ShowStates();
}
