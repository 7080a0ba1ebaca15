#include "count/CountingWindowLogic.h"

#include "foundation/DateTime.h"
#include "foundation/Services.h"

#include <algorithm>
#include <iterator>
#include <string>

TCountingWindowLogic::TCountingWindowLogic(CountRecord& item, ICountingView& view)
    : Item(item), view_(view) {
    view_.ShowStartStopCaption(FirstStartCaption);
    view_.SetMemoReadOnly(false);
    view_.ShowDirectionArrow(LeftArrow);
    view_.ShowCaption(Item.Title().empty() ? std::string(UntitledCaption) : Item.Title());
    ShowToolTips();
    ShowCounts();
    TimeChanged = false;
}

void TCountingWindowLogic::ShowCounts() {
    view_.ShowMemoLines(Item.BuildText());
    view_.ShowTotal(std::to_string(Item.Total()));
}

void TCountingWindowLogic::ShowTimeFields() {
    TCountTimeFields fields;
    // A start outside the calendar has no date, and DecodeDateTime would raise; the fields
    // then keep the date-time 0 of the default TCountTimeFields.
    if (InCalendar(Item.StartTime)) {
        const TDateParts parts = DecodeDateTime(Item.StartTime);
        if (parts.Year >= FirstFieldYear && parts.Year <= LastFieldYear) {
            fields.Year = parts.Year;
            fields.Month = parts.Month;
            fields.Day = parts.Day;
            fields.Hour = parts.Hour;
            fields.Minute = parts.Minute;
        }
    }
    fields.DurationText = std::to_string(Item.Duration);
    view_.FillTimeFields(fields);
    TimeChanged = true;
}

void TCountingWindowLogic::StartStop() {
    counted_.clear();
    if (Counting) {
        Counting = false;
        view_.ShowStartStopCaption(StartAgainCaption);
        Item.StopCount(Clock().Now());
        view_.SetMemoReadOnly(false);
    } else {
        Counting = true;
        view_.ShowStartStopCaption(StopCaption);
        Item.StartCount(Clock().Now());
        view_.SetMemoReadOnly(true);
    }
    ShowCounts();
    ShowTimeFields();
}

bool TCountingWindowLogic::CountsWithRoute(TArrow arrow) const {
    return (arrow == TArrow::Right) == Direction;
}

void TCountingWindowLogic::Add(int32_t vehicleClass, TArrow arrow) {
    if (!Counting)
        return;
    Count(vehicleClass, CountsWithRoute(arrow));
}

void TCountingWindowLogic::Count(int32_t vehicleClass, bool withRoute) {
    const auto entry = static_cast<std::size_t>(2 * vehicleClass + (withRoute ? 0 : 1));
    const int32_t before = entry < Item.Counts.size() ? Item.Counts[entry] : 0;
    Item.CountVehicle(vehicleClass, withRoute);
    if (Item.Counts[entry] != before)
        counted_.push_back(entry);
    ShowCounts();
}

void TCountingWindowLogic::TurnDirection() {
    Direction = !Direction;
    view_.ShowDirectionArrow(Direction ? RightArrow : LeftArrow);
    ShowToolTips();
}

TKeyCommand TCountingWindowLogic::CommandOfKey(const TCountKey& key) {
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

bool TCountingWindowLogic::KeyDown(const TCountKey& key) {
    const TKeyCommand command = CommandOfKey(key);
    if (!Counting || command.Kind == TKeyCommand::TKind::None)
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

void TCountingWindowLogic::Undo() {
    if (counted_.empty())
        return;
    const std::size_t entry = counted_.back();
    counted_.pop_back();
    // Only this window raises the counters during a count, and an apply ends the history, so
    // the counter holds the vehicle; the check keeps it from going below zero all the same.
    if (Item.Counts[entry] > 0)
        --Item.Counts[entry];
    ShowCounts();
}

std::string TCountingWindowLogic::ArrowToolTip(int32_t vehicleClass, TArrow arrow) const {
    const auto k = static_cast<std::size_t>(vehicleClass);
    if (CountsWithRoute(arrow))
        return std::string("Mit der Route zählen (Taste ") + WithRouteKeys[k] + ")";
    return std::string("Gegen die Route zählen (Taste ") + AgainstRouteKeys[k] + ")";
}

void TCountingWindowLogic::ShowToolTips() {
    TArrowToolTips toolTips;
    for (int32_t k = 0; k < CountRecord::ClassCount; ++k) {
        toolTips.Left[static_cast<std::size_t>(k)] = ArrowToolTip(k, TArrow::Left);
        toolTips.Right[static_cast<std::size_t>(k)] = ArrowToolTip(k, TArrow::Right);
    }
    view_.ShowArrowToolTips(toolTips);
}

void TCountingWindowLogic::TimeChange() {
    TimeChanged = true;
}

void TCountingWindowLogic::SetData(const TCountTimeFields& fields, const TLineList& memoLines) {
    // The counters become what the memo says: earlier vehicles are no longer theirs to undo.
    counted_.clear();
    if (TimeChanged) {
        TimeChanged = false;
        const double startTime =
            EncodeDateTime(fields.Year, fields.Month, fields.Day, fields.Hour, fields.Minute, 0, 0);
        Item.ApplyTimeFields(startTime, fields.DurationText);
        view_.ShowCaption(Item.Title());
    }
    // The memo's own list: the record then does not copy it back into the memo.
    Item.ParseText(memoLines);
    view_.ShowTotal(std::to_string(Item.Total()));
}
