#pragma once

// One traffic count beside the chosen route: ten counters (five vehicle classes, each in both
// directions), its start and duration, the moment of every vehicle counted in the window, the
// count text and the stored "ZAEHLUNG" element. This is the record of the count list, plain
// data: the list row shows its title, and the counting window (CountingWindowLogic) works on it.

#include "foundation/RecordList.h"
#include "xml/XmlTree.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads a signed 32-bit decimal whole number: optional leading blanks, an optional sign, at
// least one digit and nothing after them. Returns false (value untouched) for anything else,
// an empty text and a number beyond the 32-bit range included.
bool ParseInt32(std::string_view text, int32_t& value);

// One vehicle counted in the counting window: the whole seconds from the count's start to the
// click or key (the fraction dropped, as the duration takes it) and the counter it raised.
struct TCountMoment {
    int32_t Second = 0;
    // Entry 2k: class k with the route; 2k + 1: against it (the index into TCountRecord::Counts).
    int32_t Entry = 0;
    friend bool operator==(const TCountMoment&, const TCountMoment&) = default;
};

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
    // The direction words of a moment line.
    static constexpr const char* WithRouteWord = "mit";
    static constexpr const char* AgainstRouteWord = "gegen";

    // Entry 2k counts class k travelling with the route, entry 2k + 1 against it.
    std::array<int32_t, EntryCount> Counts{};
    double StartTime = 0; // date-time; 0 = not set
    int32_t Duration = 0; // s
    // The moment of every vehicle counted in the window since the start, in the order counted.
    // No value for a count that has none: its totals were typed by hand or come from a file
    // written before moments were stored; such a count is saved exactly as before. A count
    // started in the window has moments (none at first). Typing the totals by hand leaves the
    // moments as they are (MomentsMatchCounts tells whether they still describe the count).
    std::optional<std::vector<TCountMoment>> Moments;

    // The title is the start in the form "YYYY.MM.DD hh:nn", set by the window or read.

    // The sum of the ten counters. It is wider than a counter so that it is the true sum even
    // when the counters together pass the 32-bit range.
    int64_t Total() const;

    // The count text: one line per class, the class word, a tab, the counter with the route, a
    // tab, the counter against it.
    TLineList BuildText() const;
    // Replaces every counter by the numbers of a count text; lines it does not understand are
    // passed over silently (InvalidCountLines names them).
    void ParseText(const TLineList& lines);
    // Whether the record holds anything counted that a new start would discard: a counter or
    // the duration other than 0, or a moment.
    bool HoldsData() const;
    // Whether the record has moments and they account for every counter, entry by entry, so
    // that a table of them describes the whole count. Totals typed by hand that differ from
    // what was counted make it false.
    bool MomentsMatchCounts() const;

    // The moment text: one line per moment, the seconds, a tab, the class word, a tab,
    // WithRouteWord or AgainstRouteWord ("754\tPKW\tgegen"). A line begins with a number, so
    // the count text passes it over.
    TLineList BuildMomentText() const;
    // The moments of a moment text; lines it does not understand are passed over
    // (InvalidMomentLines names them).
    static std::vector<TCountMoment> ParseMomentText(const TLineList& lines);

    // The record as a new "ZAEHLUNG" element: the count text, then, when the record has moments,
    // a "ZEITPUNKTE" element with the moment text. The window of a running count stores the time
    // counted so far before the document stores the record (IRecordWindow::BeforeWriteBack).
    std::unique_ptr<XML::TElement> SaveToXML() const override;
    // Fills the record from an element. An element of another name only clears the counters and
    // the moments. A "duration" that is no signed 32-bit whole number raises ConversionError
    // (invalid integer) after title and StartTime are set and with every counter 0 and no
    // moments. The counters come from the text of the whole element, as ever; the moments from
    // its first "ZEITPUNKTE" child, when it has one.
    void LoadFromXML(const XML::TElement& element) override;

    // The record's side of the window's operations.
    // A new count from `now`: StartTime, the title from it, Duration 0, every counter 0, and
    // moments, none yet.
    void StartCount(double now);
    // The whole seconds from StartTime to `now`, the fraction dropped, limited to the signed
    // 32-bit range so that it reads back. An overflow raises FloatError.
    int32_t SecondsSince(double now) const;
    // The time counted up to `now`: Duration becomes SecondsSince(now). Nothing else changes, so
    // a running count may store its time so far and go on.
    void CountUntil(double now);
    // Ends the running count at `now`, as CountUntil.
    void StopCount(double now) { CountUntil(now); }
    // Counts one vehicle of class k with or against the route. A counter stays at 2147483647
    // once it has reached it, since the count text takes signed 32-bit numbers only.
    void CountVehicle(int32_t vehicleClass, bool withRoute);
    // Counts one vehicle at `now` as CountVehicle does, and when the counter rose and the record
    // has moments, appends its moment (SecondsSince(now), taken before anything changes).
    // Returns whether the counter rose.
    bool CountVehicleAt(int32_t vehicleClass, bool withRoute, double now);
    // Takes back the vehicle of entry `entry` counted last: its counter falls by one (never
    // below 0) and the last moment goes when it is of that entry.
    void TakeBackVehicle(std::size_t entry);
    // The time fields, each on its own, for a window that applies only the fields edited:
    // StartTime and the title from it; the duration text, which raises ConversionError (invalid
    // integer) when it is no signed 32-bit whole number.
    void ApplyStart(double startTime);
    void ApplyDuration(std::string_view durationText);
};

// A non-empty line of a count text that ParseText passes over: its first field names no class
// (compared after lower-casing A to Z, blanks included), or its second or third field is
// present but no signed 32-bit whole number (an empty field after a trailing tab included).
// An empty line is no fault; a line with the class word alone, or with one counter, reads as 0
// for what it leaves out; a later line of a class replaces an earlier one.
struct TInvalidCountLine {
    std::size_t Index = 0; // counted from 0 over all lines of the text, empty ones included
    std::string Line;
    // The question of the counting window: "Die Zeile 2("LKW\tx\t1") ist keine gültige
    // Zählzeile. Soll diese Zeile übergangen werden?", the line numbered from 1.
    std::string Question;
};

// Every line of a count text that ParseText passes over, in order.
std::vector<TInvalidCountLine> InvalidCountLines(const TLineList& lines);

// A line of a moment text that ParseMomentText passes over: it lacks one of its three fields,
// its seconds are no signed 32-bit whole number, its class word names no class or its direction
// word is neither "mit" nor "gegen" (both compared after lower-casing A to Z). Fields after the
// third are ignored.
struct TInvalidMomentLine {
    std::size_t Index = 0; // counted from 0 over the lines given
    std::string Line;
};

// Every line of a moment text that ParseMomentText passes over, in order; empty lines included.
std::vector<TInvalidMomentLine> InvalidMomentLines(const TLineList& lines);
