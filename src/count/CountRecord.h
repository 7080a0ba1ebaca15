#pragma once

// One traffic count beside the chosen route: ten counters (five vehicle classes, each in both
// directions), its start and duration, the count text and the stored "ZAEHLUNG" element. This
// is the record of the count list, plain data: the list row shows its title, and the counting
// window (CountingWindowLogic) works on it.

#include "foundation/RecordList.h"
#include "xml/XmlTree.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Reads a signed 32-bit decimal whole number: optional leading blanks, an optional sign, at
// least one digit and nothing after them. Returns false (value untouched) for anything else,
// an empty text and a number beyond the 32-bit range included.
bool ParseInt32(std::string_view text, int32_t& value);

class TCountRecord : public TRecordItem {
public:
    static constexpr int32_t ClassCount = 5;
    static constexpr int32_t EntryCount = 2 * ClassCount;
    // The word of each vehicle class in the count text, in class order.
    static constexpr std::array<const char*, ClassCount> ClassWords = {"Motorrad", "PKW", "Jeep",
                                                                       "Transporter", "LKW"};
    // The key of each class that a count text line is matched against (after lower-casing).
    static constexpr std::array<const char*, ClassCount> ClassKeys = {"motorrad", "pkw", "jeep",
                                                                      "transporter", "lkw"};

    // Entry 2k counts class k travelling with the route, entry 2k + 1 against it.
    std::array<int32_t, EntryCount> Counts{};
    double StartTime = 0; // date-time; 0 = not set
    int32_t Duration = 0; // s

    // The title is the start in the form "YYYY.MM.DD hh:nn", set by the window or read.

    // The sum of the ten counters. It is wider than a counter so that it is the true sum even
    // when the counters together pass the 32-bit range.
    int64_t Total() const;

    // The count text: one line per class, the class word, a tab, the counter with the route, a
    // tab, the counter against it.
    TLineList BuildText() const;
    // Replaces every counter by the numbers of a count text; lines it does not understand are
    // passed over silently.
    void ParseText(const TLineList& lines);

    // The record as a new "ZAEHLUNG" element. A running count is stopped by its window before
    // the document stores the record (IRecordWindow::BeforeWriteBack), so Duration holds the
    // time counted.
    std::unique_ptr<XML::TElement> SaveToXML() const override;
    // Fills the record from an element. An element of another name only clears the counters. A
    // "duration" that is no signed 32-bit whole number raises ConversionError (invalid
    // integer) after title and StartTime are set and with every counter 0.
    void LoadFromXML(const XML::TElement& element) override;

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
