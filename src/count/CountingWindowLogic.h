#pragma once

// What the counting window decides, without any widget: the start and stop of a count, the
// vehicles clicked, the direction of the route on the screen, the time fields and the apply
// button. The window (count/gui) forwards the user's events here and shows what the logic tells
// it through ICountingView; all data lives in the count record.

#include "count/CountRecord.h"

#include <cstdint>
#include <string>

// The contents of the date, hour, minute and duration fields.
struct TCountTimeFields {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    std::string DurationText = "0";
};

// Which way a clicked arrow button points.
enum class TArrow { Left, Right };

// What the counting window shows. Every call replaces what the control showed before.
class ICountingView {
public:
    virtual ~ICountingView() = default;
    // The caption of the start/stop button (Button1).
    virtual void ShowStartStopCaption(const std::string& caption) = 0;
    // Whether the memo takes typing.
    virtual void SetMemoReadOnly(bool readOnly) = 0;
    virtual void ShowMemoLines(const TLineList& lines) = 0;
    // The total of the counters (LabelGes).
    virtual void ShowTotal(const std::string& total) = 0;
    // The arrow on the direction button (ButRichtung).
    virtual void ShowDirectionArrow(const std::string& arrow) = 0;
    // The window's caption.
    virtual void ShowCaption(const std::string& caption) = 0;
    virtual void FillTimeFields(const TCountTimeFields& fields) = 0;
};

class TCountingWindowLogic {
public:
    static constexpr const char* FirstStartCaption = "Neue Zählung starten";
    static constexpr const char* StopCaption = "Messung Stoppen";
    static constexpr const char* StartAgainCaption = "Neue Messung Starten";
    static constexpr const char* LeftArrow = "←";
    static constexpr const char* RightArrow = "→";
    // The window's caption while the record has no title yet.
    static constexpr const char* UntitledCaption = "Verkehrszählung";
    // The date field shows the years 100 to 9999 only.
    static constexpr int FirstFieldYear = 100;
    static constexpr int LastFieldYear = 9999;

    // Shows the record's count text and total, the first start caption, the left arrow and
    // the record's title as caption (UntitledCaption while it has none). Nothing runs, the
    // direction is to the left and no time field counts as changed.
    TCountingWindowLogic(CountRecord& item, ICountingView& view);
    TCountingWindowLogic(const TCountingWindowLogic&) = delete;
    TCountingWindowLogic& operator=(const TCountingWindowLogic&) = delete;

    CountRecord& Item;
    // The direction of the route on the screen: false to the left, true to the right.
    bool Direction = false;
    // A count is running; it is nothing but the record's StartTime, no timer runs.
    bool Counting = false;
    // A time field changed since the last apply.
    bool TimeChanged = false;

    // The fields of the record's StartTime (date, hour and minute of the time of day) and
    // Duration. A start the date field cannot show (outside the calendar, as in a damaged
    // file, or before the year 100) shows as the date-time 0, 30.12.1899 00:00, the start of
    // a count that never ran. Filling the fields is a change of them like a user's.
    void ShowTimeFields();
    // Starts a count at Clock().Now() or stops the running one there.
    void StartStop();
    // One vehicle of class `vehicleClass` passed, clicked on the arrow that points `arrow`: it
    // travels with the route when the arrow points the way Direction says. Nothing happens
    // while no count runs.
    void Add(int32_t vehicleClass, TArrow arrow);
    // Turns the direction of the route on the screen; the counts stay as they are.
    void TurnDirection();
    // A time field changed.
    void TimeChange();
    // Applies the window: when a time field changed, the start from the date, hour and minute
    // fields (seconds 0), the title from it, the duration text (ConversionError when it is no
    // signed 32-bit whole number: StartTime and the title are set then, TimeChanged is false
    // and nothing else has changed) and the caption; then the counters from the memo lines,
    // also while counting.
    void SetData(const TCountTimeFields& fields, const TLineList& memoLines);

private:
    void ShowCounts();

    ICountingView& view_;
};
