#pragma once

// One trip recorded along the route: its start, its log of measurement points, the log text and
// the stored "MESSUNG" element. This is the record of the measurement list, plain data; the
// list row shows its title, and the measurement window (measurement/gui) edits it.

#include "foundation/RecordList.h"
#include "measurement/VehicleModel.h"
#include "numerics/Polynom.h"
#include "xml/XmlTree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TMeasurePoint {
    float Time = 0;                   // s since StartTime
    float Speed = PolynomF::NaN();    // m/s, or the marker
    float Power = PolynomF::NaN();    // W, or the marker
    std::string Name;                 // waypoint name; empty between waypoints
    float Distance = PolynomF::NaN(); // m along the route in the direction of travel
    float Altitude = PolynomF::NaN(); // m
};

// The log line of one point: six fields separated by tabs (time, speed, power, name, distance,
// altitude); a number field that is the NaN marker stays empty. BuildText is these lines.
std::string LogLine(const TMeasurePoint& point);

// One trip: its start, its log, the direction of travel, the two tolerances of the distance
// fit, the vehicle it is analysed with, and the title the list row shows. The record holds what is
// stored and typed, turns itself into a "MESSUNG" element and back, and knows nothing of windows or
// of the analysis (Analysis.h), which is a function of the log, the route and the vehicle.
class TMeasurementRecord : public TRecordItem {
public:
    TMeasurementRecord();

    double StartTime = 0;
    std::vector<TMeasurePoint> Points;
    // The parts of StartTime as UpdateTitle last decoded them, and as the window's date fields
    // set them before ApplyDateParts (which keeps the second and millisecond).
    uint16_t Year = 0, Month = 0, Day = 0, DayOfWeek = 0;
    uint16_t Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    double ShapeTolerance = 0.1;
    double ScaleTolerance = 0.1;
    bool Reverse = false;
    // Stored (as the child FAHRZEUG) only when it is not DefaultVehicle.
    TVehicleModel Vehicle = DefaultVehicle;

    // Log text and stored element.
    TLineList BuildText() const;
    // The log from its text: every line without a valid time is passed over silently (the
    // measurement window asks about them before it applies a text); then UpdateTitle.
    void ParseText(const TLineList& lines);
    // The title and the date parts from StartTime. A StartTime outside the calendar (a
    // hand-edited or damaged file), or an empty log, has no date: the title and the parts then
    // stay as they are, while the log and the figures stay usable. Returns whether the start was
    // dated.
    bool UpdateTitle();
    // StartTime from the date parts; the title follows.
    void ApplyDateParts();
    std::unique_ptr<XML::TElement> SaveToXML() const override;
    void LoadFromXML(const XML::TElement& element) override;

private:
    // The "start" text as it was read, written back unchanged as long as StartTime is the
    // value read from it and lies outside the calendar (so a damaged start is not rewritten).
    std::string storedStart_;
};

// The points of lines [first, last) of a log text, read in order: an empty line is skipped, a
// line without a valid time is passed over. A field that cannot be converted raises its error
// at its line, before anything of later lines is read.
std::vector<TMeasurePoint> ParseLogLines(const TLineList& lines, std::size_t first,
                                         std::size_t last);

// A log line without a valid time (its time field is empty, no number or negative), which
// ParseText passes over silently and the measurement window asks about ("Ungültiger Messpunkt")
// before it applies the text.
struct TInvalidLogLine {
    std::size_t Index = 0; // counted from 0 over all lines of the text, empty ones included
    std::string Line;
    // What is wrong, without a full stop: "Die Zeile 2("abc") hat keinen gültigen Zeitstempel".
    std::string Fault;
    // The message of the question: the fault and ". Soll diese Zeile übergangen werden?".
    std::string Question;
    // The bytes of the time field (up to the first tab), which the window selects as it asks.
    std::size_t TimeFieldLength = 0;
};

// Every line of a log text that the measurement window asks about, in order. Each line is
// judged by its time field alone; a time field that raises a conversion error is not listed,
// since loading raises that error instead of asking.
std::vector<TInvalidLogLine> InvalidLogLines(const TLineList& lines);

// The earliest and the latest time of a log, found as the analysis walks it (from the last
// point to the first); none for an empty log. A NaN time raises "Invalid floating point
// operation", as comparing it would.
struct TLogTimeRange {
    float First;
    float Last;
};
std::optional<TLogTimeRange> LogTimeRange(const std::vector<TMeasurePoint>& points);
