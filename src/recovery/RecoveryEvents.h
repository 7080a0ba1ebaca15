#pragma once

// The events of live work that the recovery journal keeps: the start, each vehicle, each undo
// and the stop of a count, and the start, each point (typed speed or waypoint pass) and the stop
// of a recording. An event names its record by its place in the document (the route's index
// among the document's routes, the record's index in that route's MESSUNGEN or ZAEHLUNGEN) and
// carries the record's title as a check. Applying the events of a count or a recording to the
// record as it stood before them gives the record exactly as the window's logic left it.

#include "count/CountRecord.h"
#include "measurement/MeasurementRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a record stands in the document: route `Route` (counted from 0 over the document's
// routes), record `Record` (counted from 0 over the elements of its list).
struct TRecordPlace {
    std::size_t Route = 0;
    std::size_t Record = 0;
    friend bool operator==(const TRecordPlace&, const TRecordPlace&) = default;
};

struct TRecoveryEvent {
    enum class TKind {
        CountStart,     // TCountRecord::StartCount(Now)
        Vehicle,        // TCountRecord::CountVehicleAt(VehicleClass, WithRoute, Now)
        TakeBack,       // TCountRecord::TakeBackVehicle(Entry), Ctrl+Z
        CountStop,      // TCountRecord::StopCount(Now)
        CountApplied,   // the window applied during a count: Counts, StartTime, Duration, Title
        RecordingStart, // the log emptied, StartTime 0, the direction Reverse
        Point,          // Point appended to the log, StartTime as the recording has it then
        RecordingStop,  // the recording ended; the record stays as it is
    };
    TKind Kind = TKind::CountStart;
    TRecordPlace Place;
    // The record's title once the event is taken.
    std::string Title;
    // Count events: the clock's date-time of the start, the vehicle or the stop.
    double Now = 0;
    // Vehicle: the class and the direction.
    int32_t VehicleClass = 0;
    bool WithRoute = false;
    // TakeBack: the counter taken back (2k with the route, 2k + 1 against it).
    int32_t Entry = 0;
    // CountApplied: the counters, the start and the duration as the apply left them.
    std::array<int32_t, TCountRecord::EntryCount> Counts{};
    int32_t Duration = 0;
    // RecordingStart: the direction of travel.
    bool Reverse = false;
    // Point: the record's StartTime with the point taken (the first point sets it) and the point;
    // CountApplied: the count's StartTime.
    double StartTime = 0;
    TMeasurePoint Point;

    // Whether the event belongs to a count (else to a measurement).
    bool OfCount() const;
    // Whether the event starts the work of its record anew (a count or recording start).
    bool Starts() const;
    // Whether the event ends the work of its record (a count or recording stop).
    bool Stops() const;
};

// The events as the window's logic takes them, each built from the record once the logic has
// changed it.
// After TCountRecord::StartCount: the start is the record's StartTime.
TRecoveryEvent CountStartEvent(TRecordPlace place, const TCountRecord& record);
// After CountVehicleAt(vehicleClass, withRoute, now) raised a counter.
TRecoveryEvent VehicleEvent(TRecordPlace place, const TCountRecord& record, int32_t vehicleClass,
                            bool withRoute, double now);
// After TakeBackVehicle(entry).
TRecoveryEvent TakeBackEvent(TRecordPlace place, const TCountRecord& record, std::size_t entry);
// After StopCount(now).
TRecoveryEvent CountStopEvent(TRecordPlace place, const TCountRecord& record, double now);
// After the counting window applied its fields while a count runs (SetData): the typed totals,
// the start and the duration go on with the count.
TRecoveryEvent CountAppliedEvent(TRecordPlace place, const TCountRecord& record);
// After a recording's start emptied the log.
TRecoveryEvent RecordingStartEvent(TRecordPlace place, const TMeasurementRecord& record);
// After a point was appended to the log: the last point of the record.
TRecoveryEvent PointEvent(TRecordPlace place, const TMeasurementRecord& record);
// After the recording stopped.
TRecoveryEvent RecordingStopEvent(TRecordPlace place, const TMeasurementRecord& record);

// Applies a count event to the record as the counting window's logic changed it. An event of
// a measurement changes nothing.
void ApplyEvent(const TRecoveryEvent& event, TCountRecord& record);
// Applies a measurement event to the record as the measurement window's logic changed it. An
// event of a count changes nothing.
void ApplyEvent(const TRecoveryEvent& event, TMeasurementRecord& record);

// One event as a line of the journal, without its line end: the sequence number, the kind and
// the fields, separated by tabs, then a tab and the checksum of everything before it. Numbers
// of the records are stored as the bits of their value, so that they read back exactly; texts
// have their backslashes, tabs, CRs and LFs escaped.
std::string EventLine(uint64_t sequence, const TRecoveryEvent& event);
// The event of a line, or nothing when the line is no complete event (damaged, cut short or of
// another kind). `sequence` receives its sequence number.
std::optional<TRecoveryEvent> ReadEventLine(std::string_view line, uint64_t& sequence);

// The pieces of a journal line, shared with the journal's header.
namespace RecoveryText {
// Backslash, tab, CR and LF as \\, \t, \r and \n.
std::string Escape(std::string_view text);
// Undoes Escape; nothing for a backslash followed by anything else.
std::optional<std::string> Unescape(std::string_view text);
// The line with a tab and its checksum appended (8 hex digits of a 32-bit FNV-1a).
std::string Sealed(std::string_view payload);
// The payload of a sealed line, or nothing when the checksum is missing or does not match.
std::optional<std::string_view> Unsealed(std::string_view line);
// The 64 bits of a double as 16 hex digits, and back.
std::string DoubleBits(double value);
std::optional<double> ParseDoubleBits(std::string_view text);
// The fields of a line at every tab, views into it; a line without a tab is one field.
std::vector<std::string_view> SplitTabs(std::string_view line);
} // namespace RecoveryText
