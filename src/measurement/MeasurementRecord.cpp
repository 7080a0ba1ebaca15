#include "measurement/MeasurementRecord.h"

#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "foundation/TabFields.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "numerics/ParseNumber.h"

#include <bit>
#include <cmath>
#include <exception>
#include <span>
#include <string_view>

namespace {

constexpr char Tab = '\t';
constexpr std::size_t FieldCount = 6;

// A 32-bit log field: the number of the text, or the marker when there is none. A number
// beyond the 32-bit range raises "Floating point overflow" instead of storing an infinity.
float NumberField(std::string_view text) {
    return NarrowToSingle(ParseNumber(text, PolynomD::NaN()));
}

void AppendNumberField(std::string& line, float value) {
    line += Tab;
    if (!PolynomF::IsNaN(value))
        line += FormatFloat(value);
}

// The time of a log line from its first field; the default -1 marks a field that is empty or no
// number, which like a negative time makes the line invalid.
float LogTime(std::string_view timeField) {
    return NarrowToSingle(ParseNumber(timeField, -1));
}

// Splits a log line into at most six fields; later fields are ignored. A trailing tab adds no
// field, which changes nothing since an absent field keeps its default like an empty one.
std::size_t SplitLogLine(std::string_view line, std::span<std::string_view, FieldCount> fields) {
    return SplitTabFields(line, TTrailingTab::EndsLastField, fields);
}

// What is wrong with a line without a valid time, in the words of the window's question.
std::string InvalidTimeFault(std::size_t index, std::string_view line) {
    std::string fault = "Die Zeile " + std::to_string(index) + "(\"";
    fault += line;
    fault += "\") hat keinen gültigen Zeitstempel";
    return fault;
}

TInvalidLogLine DescribeInvalidLine(std::size_t index, const std::string& line,
                                    std::size_t timeFieldLength) {
    TInvalidLogLine invalid{index, line, InvalidTimeFault(index, line), "", timeFieldLength};
    invalid.Question = invalid.Fault + ". Soll diese Zeile übergangen werden?";
    return invalid;
}

// The point of one non-empty log line. `firstFieldEnd` receives the byte offset at which the
// first field ends (the first tab, or the end of the line).
TMeasurePoint ParseLine(std::string_view line, std::size_t& firstFieldEnd) {
    std::string_view fields[FieldCount];
    const std::size_t count = SplitLogLine(line, fields);
    firstFieldEnd = fields[0].size();

    TMeasurePoint point;
    point.Time = LogTime(fields[0]);
    if (count > 1)
        point.Speed = NumberField(fields[1]);
    if (count > 2)
        point.Power = NumberField(fields[2]);
    if (count > 3)
        point.Name.assign(fields[3]);
    if (count > 4)
        point.Distance = NumberField(fields[4]);
    if (count > 5)
        point.Altitude = NumberField(fields[5]);
    return point;
}

// The element of a vehicle: its name and every figure, each as the shortest number text of its
// width.
std::unique_ptr<XML::TElement> VehicleElement(const TVehicleModel& vehicle) {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = DocumentLayout::VehicleElement;
    element->SetAttribute(DocumentLayout::NameAttribute, vehicle.Name);
    const TVehicleTexts texts = VehicleTexts(vehicle);
    for (std::size_t figure = 0; figure < VehicleFigureCount; ++figure)
        element->SetAttribute(DocumentLayout::VehicleFigureAttributes[figure],
                              texts.Figures[figure]);
    return element;
}

// The vehicle of its element as it was stored, without judging it: a figure that is missing or
// no number is the default vehicle's, a number beyond its width raises its error (as a log
// field does), and a missing or empty name is the default's.
TVehicleModel VehicleOfElement(const XML::TElement& element) {
    TVehicleModel vehicle;
    const std::string name = element.GetAttribute(DocumentLayout::NameAttribute);
    if (!name.empty())
        vehicle.Name = name;
    float* const singles[VehicleFigureCount] = {&vehicle.Mass,
                                                &vehicle.FrontalArea,
                                                &vehicle.DragCoefficient,
                                                &vehicle.RollingBase,
                                                &vehicle.RollingScale,
                                                &vehicle.RollingOffset,
                                                nullptr,
                                                nullptr,
                                                &vehicle.BaseDraw};
    double* const doubles[VehicleFigureCount] = {nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 &vehicle.LowEfficiency,
                                                 &vehicle.HighEfficiency,
                                                 nullptr};
    for (std::size_t figure = 0; figure < VehicleFigureCount; ++figure) {
        const std::string text =
            element.GetAttribute(DocumentLayout::VehicleFigureAttributes[figure]);
        if (singles[figure])
            *singles[figure] =
                NarrowToSingle(ParseNumber(text, static_cast<double>(*singles[figure])));
        else
            *doubles[figure] = ParseNumber(text, *doubles[figure]);
    }
    return vehicle;
}

} // namespace

std::string LogLine(const TMeasurePoint& point) {
    std::string line = FormatFloat(point.Time);
    AppendNumberField(line, point.Speed);
    AppendNumberField(line, point.Power);
    line += Tab;
    line += point.Name;
    AppendNumberField(line, point.Distance);
    AppendNumberField(line, point.Altitude);
    return line;
}

TMeasurementRecord::TMeasurementRecord() {
    UpdateTitle();
}

TLineList TMeasurementRecord::BuildText() const {
    TLineList lines;
    lines.reserve(Points.size());
    for (const TMeasurePoint& point : Points)
        lines.push_back(LogLine(point));
    return lines;
}

std::vector<TMeasurePoint> ParseLogLines(const TLineList& lines, std::size_t first,
                                         std::size_t last) {
    std::vector<TMeasurePoint> log;
    log.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        std::size_t firstFieldEnd = 0;
        TMeasurePoint point = ParseLine(line, firstFieldEnd);
        // The time field was empty, no number or negative.
        if (point.Time < 0)
            continue;
        log.push_back(std::move(point));
    }
    return log;
}

void TMeasurementRecord::ParseText(const TLineList& lines) {
    Points = ParseLogLines(lines, 0, lines.size());
    UpdateTitle();
}

bool TMeasurementRecord::UpdateTitle() {
    if (Points.empty() || !InCalendar(StartTime))
        return false;
    const TDateParts parts = DecodeDateTime(StartTime);
    Year = parts.Year;
    Month = parts.Month;
    Day = parts.Day;
    DayOfWeek = parts.DayOfWeek;
    Hour = parts.Hour;
    Minute = parts.Minute;
    Second = parts.Second;
    Millisecond = parts.Millisecond;
    SetTitle(DateTimeTitle(StartTime));
    return true;
}

void TMeasurementRecord::ApplyDateParts() {
    StartTime = EncodeDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond);
    DayOfWeek = DecodeDateTime(StartTime).DayOfWeek;
    SetTitle(DateTimeTitle(StartTime));
}

std::unique_ptr<XML::TElement> TMeasurementRecord::SaveToXML() const {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = DocumentLayout::MeasurementElement;
    element->SetAttribute(DocumentLayout::TitleAttribute, Title());
    const bool damagedStart =
        !InCalendar(StartTime) && !storedStart_.empty() &&
        std::bit_cast<uint64_t>(ParseNumber(storedStart_, 0)) == std::bit_cast<uint64_t>(StartTime);
    element->SetAttribute(DocumentLayout::StartAttribute,
                          damagedStart ? storedStart_ : FormatFloat(StartTime));
    element->SetAttribute(DocumentLayout::ReverseAttribute,
                          Reverse ? DocumentLayout::TrueValue : DocumentLayout::FalseValue);
    if (Vehicle != DefaultVehicle)
        element->AppendChild(VehicleElement(Vehicle));
    element->AppendChild(XML::TText::Create(BuildText()));
    return element;
}

void TMeasurementRecord::LoadFromXML(const XML::TElement& element) {
    Points.clear();
    if (element.name.str() != DocumentLayout::MeasurementElement)
        return;
    SetTitle(element.GetAttribute(DocumentLayout::TitleAttribute));
    storedStart_ = element.GetAttribute(DocumentLayout::StartAttribute);
    StartTime = ParseNumber(storedStart_, 0);
    Reverse = element.GetAttribute(DocumentLayout::ReverseAttribute) == DocumentLayout::TrueValue;
    const XML::TElement* vehicle = element.FindChild(DocumentLayout::VehicleElement, 0);
    Vehicle = vehicle ? VehicleOfElement(*vehicle) : DefaultVehicle;
    ParseText(element.TextContent(true));
}

std::vector<TInvalidLogLine> InvalidLogLines(const TLineList& lines) {
    std::vector<TInvalidLogLine> invalid;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        std::string_view fields[FieldCount];
        SplitLogLine(line, fields);
        float time = 0;
        try {
            time = LogTime(fields[0]);
        } catch (const std::exception&) {
            continue; // loading raises this error instead of asking
        }
        if (time < 0)
            invalid.push_back(DescribeInvalidLine(i, line, fields[0].size()));
    }
    return invalid;
}

std::optional<TLogTimeRange> LogTimeRange(const std::vector<TMeasurePoint>& points) {
    if (points.empty())
        return std::nullopt;
    TLogTimeRange range{points.back().Time, points.back().Time};
    // From the last point to the first, as the analysis walks the log; of equal times (0 and
    // -0) the first met is kept.
    for (auto point = points.rbegin(); point != points.rend(); ++point) {
        // A comparison with a NaN time raises, as every comparison of the system does.
        if (Checked<float>(point->Time) < range.First)
            range.First = point->Time;
        if (Checked<float>(point->Time) > range.Last)
            range.Last = point->Time;
    }
    return range;
}
