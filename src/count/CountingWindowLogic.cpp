#include "count/CountingWindowLogic.h"

#include "foundation/DateTime.h"
#include "foundation/Services.h"
#include "numerics/ParseNumber.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

CountingWindowLogic::CountingWindowLogic(TCountRecord& record, ICountingView& view)
    : record_(record), view_(view),
      caption_(record.Title().empty() ? std::string(UntitledCaption) : record.Title()) {
    ShowCounts();
}

void CountingWindowLogic::Update(std::optional<TLineList> memoLines,
                                 std::optional<TCountTimeFields> timeFields) {
    TCountingWindowState state;
    state.StartStopCaption = startStopCaption_;
    state.MemoReadOnly = counting_;
    state.Total = std::to_string(record_.Total());
    state.DirectionArrow = direction_ ? RightArrow : LeftArrow;
    state.Caption = caption_;
    state.ToolTips = ToolTips();
    state.Intervals = Intervals();
    state.MemoLines = std::move(memoLines);
    state.TimeFields = std::move(timeFields);
    view_.Show(state);
}

bool CountingWindowLogic::NeverStarted() const {
    return !counting_ && !record_.Moments && !record_.HoldsData() && record_.StartTime == 0;
}

TIntervalState CountingWindowLogic::Intervals() const {
    TIntervalState state;
    state.Minutes = intervalMinutes_;
    // Nothing to tabulate and nothing typed by hand to tell about.
    if (NeverStarted())
        return state;
    const int64_t end = counting_ ? record_.SecondsSince(Clock().Now()) : record_.Duration;
    TIntervalTable table = IntervalTable(record_, end, intervalMinutes_);
    state.FigureLines = WindowFigureLines(table);
    state.Note = std::move(table.Note);
    state.Header = std::move(table.Header);
    // "PKW mit" over two lines keeps the columns narrow.
    for (std::string& title : state.Header) {
        const std::size_t space = title.rfind(' ');
        if (space != std::string::npos)
            title[space] = '\n';
    }
    state.Rows = std::move(table.Rows);
    return state;
}

void CountingWindowLogic::ChooseIntervals(int32_t minutes) {
    if (!IsIntervalChoice(minutes) || minutes == intervalMinutes_)
        return;
    intervalMinutes_ = minutes;
    Update();
}

void CountingWindowLogic::ShowCounts() {
    Update(record_.BuildText());
}

void CountingWindowLogic::Open() {
    if (opened_)
        return;
    opened_ = true;
    ShowTimeFields();
}

void CountingWindowLogic::BeforeWriteBack() {
    if (counting_)
        record_.CountUntil(Clock().Now());
}

std::string CountingWindowLogic::PendingWork() const {
    const std::string title = "\"" + record_.Title() + "\"";
    if (counting_)
        return "die Zählung " + title;
    if (memoChanged_ || TimeChanged())
        return "der nicht übernommene Text der Zählung " + title;
    return {};
}

void CountingWindowLogic::EndPendingWork() {
    if (counting_)
        StartStop();
}

TCountTimeFields CountingWindowLogic::TimeFieldsOfRecord() const {
    TCountTimeFields fields;
    fields.StartEmpty = NeverStarted();
    // A start outside the calendar has no date, and DecodeDateTime would raise; the fields
    // then keep the date-time 0 of the default TCountTimeFields.
    if (InCalendar(record_.StartTime)) {
        const TDateParts parts = DecodeDateTime(record_.StartTime);
        if (parts.Year >= FirstFieldYear && parts.Year <= LastFieldYear) {
            fields.Year = parts.Year;
            fields.Month = parts.Month;
            fields.Day = parts.Day;
            fields.Hour = parts.Hour;
            fields.Minute = parts.Minute;
        }
    }
    fields.DurationText = std::to_string(record_.Duration);
    return fields;
}

void CountingWindowLogic::ShowTimeFields() {
    Update(std::nullopt, TimeFieldsOfRecord());
    // The fields show the record now: no edit of the user's is left in them.
    startChanged_ = false;
    durationChanged_ = false;
}

void CountingWindowLogic::StartStop() {
    if (!counting_ && record_.HoldsData() &&
        !Consents(Dialogs().Ask(NewCountCaption, NewCountQuestion, TButtons::YesNo), TAnswer::No))
        return;
    counted_.clear();
    const double now = Clock().Now();
    if (counting_) {
        counting_ = false;
        startStopCaption_ = StartAgainCaption;
        record_.StopCount(now);
    } else {
        counting_ = true;
        startStopCaption_ = StopCaption;
        record_.StartCount(now);
        caption_ = record_.Title();
    }
    // The counts and the time fields in one update; they show the record, not an edit.
    Update(record_.BuildText(), TimeFieldsOfRecord());
    startChanged_ = false;
    durationChanged_ = false;
    memoChanged_ = false;
    if (observer_) {
        if (counting_)
            observer_->CountStarted(record_);
        else
            observer_->CountStopped(record_, now);
    }
}

bool CountingWindowLogic::CountsWithRoute(TArrow arrow) const {
    return (arrow == TArrow::Right) == direction_;
}

void CountingWindowLogic::Add(int32_t vehicleClass, TArrow arrow) {
    if (!counting_)
        return;
    Count(vehicleClass, CountsWithRoute(arrow));
}

void CountingWindowLogic::Count(int32_t vehicleClass, bool withRoute) {
    const double now = Clock().Now();
    const bool counted = record_.CountVehicleAt(vehicleClass, withRoute, now);
    if (counted)
        counted_.push_back(static_cast<std::size_t>(2 * vehicleClass + (withRoute ? 0 : 1)));
    ShowCounts();
    if (counted && observer_)
        observer_->VehicleCounted(record_, vehicleClass, withRoute, now);
}

void CountingWindowLogic::TurnDirection() {
    direction_ = !direction_;
    Update();
}

TKeyCommand CountingWindowLogic::CommandOfKey(const TCountKey& key) {
    TKeyCommand command;
    if (key.Key == UndoKey && key.Ctrl && !key.Alt && !key.Shift && !key.Meta) {
        command.Kind = TKeyCommand::TKind::Undo;
        return command;
    }
    if (key.Ctrl || key.Alt || key.Meta)
        return command;
    for (const auto& [keys, withRoute] :
         {std::pair{&WithRouteKeys, true}, std::pair{&AgainstRouteKeys, false}}) {
        const auto found = std::find(keys->begin(), keys->end(), key.Key);
        if (found != keys->end()) {
            command.Kind = TKeyCommand::TKind::Count;
            command.VehicleClass = static_cast<int32_t>(std::distance(keys->begin(), found));
            command.WithRoute = withRoute;
        }
    }
    return command;
}

bool CountingWindowLogic::KeyDown(const TCountKey& key) {
    // A vehicle is one press, however long the key is held: not every platform marks each
    // repeat of a held key, so a key counts only when it was up before.
    const bool repeated =
        key.AutoRepeat || (key.Key != TKey::Other && !keysDown_.insert(key.Key).second);
    const TKeyCommand command = CommandOfKey(key);
    if (!counting_ || command.Kind == TKeyCommand::TKind::None)
        return false;
    if (repeated)
        return true;
    if (command.Kind == TKeyCommand::TKind::Undo)
        Undo();
    else
        Count(command.VehicleClass, command.WithRoute);
    return true;
}

void CountingWindowLogic::KeyUp(const TCountKey& key) {
    if (!key.AutoRepeat)
        keysDown_.erase(key.Key);
}

void CountingWindowLogic::KeysLost() {
    keysDown_.clear();
}

void CountingWindowLogic::Undo() {
    if (counted_.empty())
        return;
    const std::size_t entry = counted_.back();
    counted_.pop_back();
    // Only this window raises the counters and adds moments during a count, and an apply ends
    // the history, so the counter holds the vehicle and the last moment is its; the record
    // keeps the counter from going below zero all the same.
    record_.TakeBackVehicle(entry);
    ShowCounts();
    if (observer_)
        observer_->VehicleTakenBack(record_, entry);
}

std::string CountingWindowLogic::ArrowToolTip(int32_t vehicleClass, TArrow arrow) const {
    const auto k = static_cast<std::size_t>(vehicleClass);
    if (CountsWithRoute(arrow))
        return std::string("Mit der Route zählen (Taste ") + KeyCharacter(WithRouteKeys[k]) + ")";
    return std::string("Gegen die Route zählen (Taste ") + KeyCharacter(AgainstRouteKeys[k]) + ")";
}

TArrowToolTips CountingWindowLogic::ToolTips() const {
    TArrowToolTips toolTips;
    for (int32_t k = 0; k < TCountRecord::ClassCount; ++k) {
        toolTips.Left[static_cast<std::size_t>(k)] = ArrowToolTip(k, TArrow::Left);
        toolTips.Right[static_cast<std::size_t>(k)] = ArrowToolTip(k, TArrow::Right);
    }
    return toolTips;
}

void CountingWindowLogic::DateChange() {
    startChanged_ = true;
}

void CountingWindowLogic::DurationChange() {
    durationChanged_ = true;
}

void CountingWindowLogic::MemoChange() {
    memoChanged_ = true;
}

void CountingWindowLogic::SetData(const TCountTimeFields& fields, const TLineList& memoLines) {
    // What the user would not want applied, and what cannot be applied, is settled before
    // anything changes: a failed apply leaves the record, the caption and the edits as they were.
    int32_t duration = 0;
    if (durationChanged_ && !ParseInt32(fields.DurationText, duration))
        throw ConversionError::InvalidInteger(fields.DurationText);
    if (durationChanged_ && duration < 0) {
        Dialogs().ShowMessage(NegativeDurationMessage);
        return;
    }
    for (const TInvalidCountLine& invalid : InvalidCountLines(memoLines)) {
        if (Dialogs().Ask(InvalidLineCaption, invalid.Question, TButtons::AbortIgnore) !=
            TAnswer::Ignore)
            return;
    }

    // Applied while the count runs, the fields go on with it; the observer hears of it also
    // when the duration's error ends the apply half-way.
    struct TAppliedWhileCounting {
        const CountingWindowLogic& Logic;
        ~TAppliedWhileCounting() {
            if (Logic.counting_ && Logic.observer_)
                Logic.observer_->CountApplied(Logic.record_);
        }
    } const applied{*this};
    // The counters become what the memo says: earlier vehicles are no longer theirs to undo.
    counted_.clear();
    // Only the fields the user edited are applied: fields the logic filled would cut the
    // seconds off the start.
    if (startChanged_) {
        startChanged_ = false;
        record_.ApplyStart(EncodeDateTime(fields.Year, fields.Month, fields.Day, fields.Hour,
                                          fields.Minute, 0, 0));
        caption_ = record_.Title();
    }
    if (durationChanged_) {
        durationChanged_ = false;
        record_.ApplyDuration(fields.DurationText);
    }
    // The memo keeps the text as typed; only the total and the caption follow.
    record_.ParseText(memoLines);
    memoChanged_ = false;
    Update();
}
