#include "count/CountingWindowLogic.h"

#include "foundation/DateTime.h"
#include "foundation/Services.h"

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
    state.MemoLines = std::move(memoLines);
    state.TimeFields = std::move(timeFields);
    view_.Show(state);
}

void CountingWindowLogic::ShowCounts() {
    Update(record_.BuildText());
}

void CountingWindowLogic::Open() {
    ShowTimeFields();
}

void CountingWindowLogic::BeforeWriteBack() {
    if (counting_)
        StartStop();
}

TCountTimeFields CountingWindowLogic::TimeFieldsOfRecord() const {
    TCountTimeFields fields;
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
    timeChanged_ = true;
}

void CountingWindowLogic::StartStop() {
    counted_.clear();
    if (counting_) {
        counting_ = false;
        startStopCaption_ = StartAgainCaption;
        record_.StopCount(Clock().Now());
    } else {
        counting_ = true;
        startStopCaption_ = StopCaption;
        record_.StartCount(Clock().Now());
    }
    // The counts and the time fields in one update; filling the fields marks them changed.
    Update(record_.BuildText(), TimeFieldsOfRecord());
    timeChanged_ = true;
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
    const auto entry = static_cast<std::size_t>(2 * vehicleClass + (withRoute ? 0 : 1));
    const int32_t before = entry < record_.Counts.size() ? record_.Counts[entry] : 0;
    record_.CountVehicle(vehicleClass, withRoute);
    if (record_.Counts[entry] != before)
        counted_.push_back(entry);
    ShowCounts();
}

void CountingWindowLogic::TurnDirection() {
    direction_ = !direction_;
    Update();
}

TKeyCommand CountingWindowLogic::CommandOfKey(const TCountKey& key) {
    TKeyCommand command;
    if (key.Code == UndoKey && key.Ctrl && !key.Alt && !key.Shift && !key.Meta) {
        command.Kind = TKeyCommand::TKind::Undo;
        return command;
    }
    if (key.Ctrl || key.Alt || key.Meta)
        return command;
    for (const auto& [keys, withRoute] :
         {std::pair{&WithRouteKeys, true}, std::pair{&AgainstRouteKeys, false}}) {
        const auto found = std::find(keys->begin(), keys->end(), key.Code);
        if (found != keys->end()) {
            command.Kind = TKeyCommand::TKind::Count;
            command.VehicleClass = static_cast<int32_t>(std::distance(keys->begin(), found));
            command.WithRoute = withRoute;
        }
    }
    return command;
}

bool CountingWindowLogic::KeyDown(const TCountKey& key) {
    const TKeyCommand command = CommandOfKey(key);
    if (!counting_ || command.Kind == TKeyCommand::TKind::None)
        return false;
    // A vehicle is one press, however long the key is held.
    if (key.AutoRepeat)
        return true;
    if (command.Kind == TKeyCommand::TKind::Undo)
        Undo();
    else
        Count(command.VehicleClass, command.WithRoute);
    return true;
}

void CountingWindowLogic::Undo() {
    if (counted_.empty())
        return;
    const std::size_t entry = counted_.back();
    counted_.pop_back();
    // Only this window raises the counters during a count, and an apply ends the history, so
    // the counter holds the vehicle; the check keeps it from going below zero all the same.
    if (record_.Counts[entry] > 0)
        --record_.Counts[entry];
    ShowCounts();
}

std::string CountingWindowLogic::ArrowToolTip(int32_t vehicleClass, TArrow arrow) const {
    const auto k = static_cast<std::size_t>(vehicleClass);
    if (CountsWithRoute(arrow))
        return std::string("Mit der Route zählen (Taste ") + WithRouteKeys[k] + ")";
    return std::string("Gegen die Route zählen (Taste ") + AgainstRouteKeys[k] + ")";
}

TArrowToolTips CountingWindowLogic::ToolTips() const {
    TArrowToolTips toolTips;
    for (int32_t k = 0; k < TCountRecord::ClassCount; ++k) {
        toolTips.Left[static_cast<std::size_t>(k)] = ArrowToolTip(k, TArrow::Left);
        toolTips.Right[static_cast<std::size_t>(k)] = ArrowToolTip(k, TArrow::Right);
    }
    return toolTips;
}

void CountingWindowLogic::TimeChange() {
    timeChanged_ = true;
}

void CountingWindowLogic::SetData(const TCountTimeFields& fields, const TLineList& memoLines) {
    // The counters become what the memo says: earlier vehicles are no longer theirs to undo.
    counted_.clear();
    if (timeChanged_) {
        timeChanged_ = false;
        const double startTime =
            EncodeDateTime(fields.Year, fields.Month, fields.Day, fields.Hour, fields.Minute, 0, 0);
        record_.ApplyTimeFields(startTime, fields.DurationText);
        caption_ = record_.Title();
    }
    // The memo keeps the text as typed; only the total and the caption follow.
    record_.ParseText(memoLines);
    Update();
}
