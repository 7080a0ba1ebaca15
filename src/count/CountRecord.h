#pragma once

// One traffic count beside the chosen route: ten counters (five vehicle classes, each in both
// directions), its start and duration, the count text and the stored "ZAEHLUNG" element. This
// is the record of the count list without any window; the list row shows its title, and the
// counting window (created through the window service) reaches it through ICountWindow.

#include "foundation/RecordList.h"
#include "xml/XmlTree.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The counting window as the record sees it.
class ICountWindow {
public:
    virtual ~ICountWindow() = default;
    // Whether a count is running in the window.
    virtual bool Counting() const = 0;
    // Starts a count, or stops the running one (the window's start/stop button).
    virtual void StartStop() = 0;
    // The memo's own text, and replacing it.
    virtual const TLineList& MemoLines() const = 0;
    virtual void SetMemoLines(const TLineList& lines) = 0;
    // Fills the date, hour, minute and duration fields from the record.
    virtual void ShowTimeFields() = 0;
    // Shows the window without blocking; a window already shown comes to the front.
    virtual void Show() = 0;
};

// Reads a signed 32-bit decimal whole number: optional leading blanks, an optional sign, at
// least one digit and nothing after them. Returns false (value untouched) for anything else,
// an empty text and a number beyond the 32-bit range included.
bool ParseInt32(std::string_view text, int32_t& value);

class CountRecord : public TRecordItem {
public:
    static constexpr int32_t ClassCount = 5;
    static constexpr int32_t EntryCount = 2 * ClassCount;
    // The word of each vehicle class in the count text, in class order.
    static constexpr std::array<const char*, ClassCount> ClassWords = {"Motorrad", "PKW", "Jeep",
                                                                       "Transporter", "LKW"};
    // The key of each class that a count text line is matched against (after lower-casing).
    static constexpr std::array<const char*, ClassCount> ClassKeys = {"motorrad", "pkw", "jeep",
                                                                      "transporter", "lkw"};

    CountRecord() = default;
    // Destroys the window first.
    ~CountRecord() override;

    // Entry 2k counts class k travelling with the route, entry 2k + 1 against it.
    std::array<int32_t, EntryCount> Counts{};
    double StartTime = 0; // date-time; 0 = not set
    int32_t Duration = 0; // s
    std::unique_ptr<ICountWindow> Window;

    // The title is the start in the form "YYYY.MM.DD hh:nn", set by the window or read.

    // The sum of the ten counters. It is wider than a counter so that it is the true sum even
    // when the counters together pass the 32-bit range.
    int64_t Total() const;

    // The count text: one line per class, the class word, a tab, the counter with the route, a
    // tab, the counter against it.
    TLineList BuildText() const;
    // Replaces every counter by the numbers of a count text; lines it does not understand are
    // passed over silently. A text other than the window's own memo text is shown in the memo.
    void ParseText(const TLineList& lines);

    // The record as a new "ZAEHLUNG" element owned by the caller. A running count in the window
    // is stopped first, so Duration holds the time counted.
    std::unique_ptr<XML::TElement> SaveToXML() const override;
    // Fills the record from an element. An element of another name only clears the counters. A
    // "duration" that is no signed 32-bit whole number raises ConversionError (invalid
    // integer) after title and StartTime are set and with every counter 0.
    void LoadFromXML(const XML::TElement& element) override;

    // Creates the window once through the window service, shows it and fills its time fields;
    // without a window layer it does nothing.
    void Open() override;

    // The record's side of the window's operations.
    // A new count from `now`: StartTime, the title from it, Duration 0, every counter 0.
    void StartCount(double now);
    // Ends the running count at `now`: Duration becomes the whole seconds since StartTime, the
    // fraction dropped, limited to the signed 32-bit range so that it reads back.
    void StopCount(double now);
    // Counts one vehicle of class k with or against the route. A counter stays at 2147483647
    // once it has reached it, since the count text takes signed 32-bit numbers only.
    void CountVehicle(int32_t vehicleClass, bool withRoute);
    // Applies the time fields: StartTime, then the title from it, then the duration text, which
    // raises ConversionError (invalid integer) when it is no signed 32-bit whole number.
    void ApplyTimeFields(double startTime, std::string_view durationText);
};
