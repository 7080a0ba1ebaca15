#pragma once

// One trip recorded along the current route: its start, its log of measurement points, the
// log text, the stored "MESSUNG" element and the analysis results. This is the record without
// any window; the list item TTempoprobe (Qt layer) holds one and shows its title, and the
// measurement window reaches it through IMeasurementWindow.

#include "numerics/Polynom.h"
#include "xml/xmlUtil.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TVehicleModel;

struct TMeasurePoint {
    float Time = 0;                   // s since StartTime
    float Speed = PolynomF::NaN();    // m/s, or the marker
    float Power = PolynomF::NaN();    // W, or the marker
    std::string Name;                 // waypoint name; empty between waypoints
    float Distance = PolynomF::NaN(); // m along the route in the direction of travel
    float Altitude = PolynomF::NaN(); // m
};

// The measurement window as the record sees it.
class IMeasurementWindow {
public:
    virtual ~IMeasurementWindow() = default;
    // Shows the window without blocking; a window already shown comes to the front.
    virtual void Show() = 0;
    // The memo's own text, and replacing it.
    virtual const TLineList& MemoLines() const = 0;
    virtual void SetMemoLines(const TLineList& lines) = 0;
    // Selects `length` characters of the memo text from `start` (counted from 0 over the whole
    // text, a line break counting as one character) and gives the memo the focus. Both are in
    // UTF-16 code units of the memo text, the unit in which a Qt text widget counts, not in
    // bytes of the UTF-8 lines: a character outside the Basic Multilingual Plane counts two.
    virtual void SelectInMemo(int32_t start, int32_t length) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Shows the date of `startTime` in the date field and hour and minute in their fields, and
    // clears the date-changed flag.
    virtual void ShowDateFields(double startTime, uint16_t hour, uint16_t minute) = 0;
    virtual void SetApplyEnabled(bool enabled) = 0;
    virtual void SetReverseChecked(bool checked) = 0;
    // The texts of LabelWmess and LabelWrech.
    virtual void SetWorkLabels(const std::string& wmess, const std::string& wrech) = 0;
    virtual void RedrawPlots() = 0;
    // Fits the view of both plots to the log.
    virtual void AdjustViewRect() = 0;
};

class MeasurementRecord;
using TMeasurementWindowFactory = std::unique_ptr<IMeasurementWindow> (*)(MeasurementRecord&);

class MeasurementRecord {
public:
    class TEffectivePower; // VehicleModel.h

    MeasurementRecord();
    virtual ~MeasurementRecord();
    MeasurementRecord(const MeasurementRecord&) = delete;
    MeasurementRecord& operator=(const MeasurementRecord&) = delete;

    double StartTime = 0;
    std::vector<TMeasurePoint> Points;
    const TVehicleModel* Model;
    std::unique_ptr<IMeasurementWindow> Window;
    uint16_t Year = 0, Month = 0, Day = 0, DayOfWeek = 0;
    uint16_t Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    double ShapeTolerance = 0.1;
    double ScaleTolerance = 0.1;
    bool Reverse = false;

    // Analysis results: owned curves (none when not built) and the two work figures in J.
    std::unique_ptr<PolynomD::TPolySpline> DistanceCurve;
    std::unique_ptr<PolynomD::TPolySpline> SpeedCurve;
    std::unique_ptr<PolynomD::TPolySpline> AccelerationCurve;
    std::unique_ptr<PolynomD::TPolySpline> AltitudeCurve;
    std::unique_ptr<PolynomD::TPolySpline> PowerCurve;
    std::unique_ptr<TEffectivePower> EffectivePower;
    float Wmess = 0;
    float Wrech = 0;

    // The item's title; OnTitleChanged lets the list item show it.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);
    std::function<void(const std::string&)> OnTitleChanged;

    // Log text and stored element.
    TLineList BuildText() const;
    void ParseText(const TLineList& lines);
    void UpdateTitle();
    void ApplyDateParts();
    XML::TElement* SaveToXML() const; // the caller owns the element
    void LoadFromXML(const XML::TElement& element);
    void Open();

    // The speed and power analysis (Analysis.cpp).
    void Analyse();
    void ClearAnalysis();

    static TMeasurementWindowFactory WindowFactory;

private:
    std::string title_;
};

// A log line without a valid time (its time field is empty, no number or negative), which
// ParseText passes over: silently without a window, after the question "Ungültiger Messpunkt"
// with one.
struct TInvalidLogLine {
    std::size_t Index = 0; // counted from 0 over all lines of the text, empty ones included
    std::string Line;
    // What is wrong, without a full stop: "Die Zeile 2("abc") hat keinen gültigen Zeitstempel".
    std::string Fault;
    // The message of the question: the fault and ". Soll diese Zeile übergangen werden?".
    std::string Question;
};

// Every line of a log text that ParseText would ask about with a window, in order. Each line is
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

// How far a curve rises over its whole range: its last part at its end minus its first part at
// its start, as the analysis takes the measured work from the antiderivative of the power and
// the report the distance covered from the distance curve. None for a curve without parts; a
// difference beyond the 64-bit range raises "Floating point overflow".
std::optional<double> CurveRise(const PolynomD::TPolySpline& curve);
