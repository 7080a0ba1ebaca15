#include "count/CountingWindowLogic.h"

#include "app/DateTime.h"
#include "app/Services.h"

#include <string>

TCountingWindowLogic::TCountingWindowLogic(CountRecord& item, ICountingView& view)
    : Item(item), view_(view) {
    view_.ShowStartStopCaption(FirstStartCaption);
    view_.SetMemoReadOnly(false);
    view_.ShowDirectionArrow(LeftArrow);
    view_.ShowCaption(Item.Title().empty() ? std::string(UntitledCaption) : Item.Title());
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

void TCountingWindowLogic::Add(int32_t vehicleClass, TArrow arrow) {
    if (!Counting)
        return;
    const bool withRoute = (arrow == TArrow::Right) == Direction;
    Item.CountVehicle(vehicleClass, withRoute);
    ShowCounts();
}

void TCountingWindowLogic::TurnDirection() {
    Direction = !Direction;
    view_.ShowDirectionArrow(Direction ? RightArrow : LeftArrow);
}

void TCountingWindowLogic::TimeChange() {
    TimeChanged = true;
}

void TCountingWindowLogic::SetData(const TCountTimeFields& fields, const TLineList& memoLines) {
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
