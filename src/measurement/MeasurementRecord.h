#pragma once

// One trip recorded along the current route: its start, its log of measurement points, the
// log text, the stored "MESSUNG" element and the analysis results. This is the record of the
// measurement list without any window; the list row shows its title, and the measurement window
// (created through the window service) reaches it through IMeasurementWindow.

#include "foundation/RecordList.h"
#include "numerics/Polynom.h"
#include "xml/XmlTree.h"

#include <cstdint>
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

// The log line of one point: six fields separated by tabs (time, speed, power, name, distance,
// altitude); a number field that is the NaN marker stays empty. BuildText is these lines.
std::string LogLine(const TMeasurePoint& point);

// The measurement window as the record sees it.
class IMeasurementWindow {
public:
    virtual ~IMeasurementWindow() = default;
    // Shows the window without blocking; a window already shown comes to the front.
    virtual void Show() = 0;
    // The memo's own text, and replacing it.
    virtual const TLineList& MemoLines() const = 0;
    virtual void SetMemoLines(const TLineList& lines) = 0;
    // Selects `length` bytes of line `line` (counted from 0) of the memo text from byte
    // `start` of that line, and gives the memo the focus. The offsets are bytes of the UTF-8
    // line; the window converts them into the units its text widget counts in.
    virtual void SelectInMemo(std::size_t line, std::size_t start, std::size_t length) = 0;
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
    // An analysis ended: after a complete run (following the work labels and the redraw), or
    // when an error ended it, just before that error travels on; the record's AnalysisError
    // then holds its text. Windows that show figures beyond the work labels update them here.
    virtual void AnalysisEnded() {}
};

class MeasurementRecord : public TRecordItem {
public:
    class TEffectivePower; // VehicleModel.h

    MeasurementRecord();
    ~MeasurementRecord() override;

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
    // The text of the error that ended the last Analyse, empty after a complete run. Figures
    // derived from the analysis (curve tables, the energy by cause, the fit at the waypoints)
    // raise it again instead of reading curves that a failed run left incomplete.
    std::string AnalysisError;

    // Log text and stored element.
    TLineList BuildText() const;
    void ParseText(const TLineList& lines);
    // The title and the window's date fields from StartTime. A StartTime outside the calendar
    // (a hand-edited or damaged file) has no date: the title then stays as it is and the date
    // fields are left alone, while the log and the figures stay usable.
    void UpdateTitle();
    void ApplyDateParts();
    std::unique_ptr<XML::TElement> SaveToXML() const override;
    void LoadFromXML(const XML::TElement& element) override;
    // Creates the window through the window service if there is none, shows it and fills it.
    void Open() override;

    // The speed and power analysis (Analysis.cpp).
    void Analyse();
    void ClearAnalysis();
    // Raises the error of the last analysis if it failed, and an error when the curves of an
    // analysis are not there (the log was replaced without a window, or nothing was analysed).
    void RequireAnalysis() const;

private:
    void AnalyseLog();

    // The "start" text as it was read, written back unchanged as long as StartTime is the
    // value read from it and lies outside the calendar (so a damaged start is not rewritten).
    std::string storedStart_;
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

// The time range over which the analysis takes the computed work: the log's earliest and latest
// time, bounded by the 1e14 and -1e14 that the search starts from. An empty log gives the range
// reversed (1e14 .. -1e14): there is no trip, and no work.
TLogTimeRange WorkTimeRange(const std::vector<TMeasurePoint>& points);

// Steps of the trapezoid integral of the computed work.
constexpr int32_t WorkIntegrationSteps = 100000;

// How far a curve rises over its whole range: its last part at its end minus its first part at
// its start, as the analysis takes the measured work from the antiderivative of the power and
// the report the distance covered from the distance curve. None for a curve without parts; a
// difference beyond the 64-bit range raises "Floating point overflow".
std::optional<double> CurveRise(const PolynomD::TPolySpline& curve);

// A curve of the analysis at t, read through `cursor` (EvaluateFrom); a curve the analysis did
// not make reads as the 64-bit marker.
inline double CurveAt(const PolynomD::TPolySpline* curve, double t, uint32_t& cursor) {
    return curve ? curve->EvaluateFrom(t, cursor) : PolynomD::NaN();
}
