#include "count/CountRecord.h"

#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "foundation/TabFields.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "numerics/ParseNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

namespace {

constexpr int32_t MaxCount = std::numeric_limits<int32_t>::max();
constexpr int32_t MinCount = std::numeric_limits<int32_t>::min();

// A count line has three fields: the class word and the two counters; later ones are ignored.
constexpr std::size_t CountFieldCount = 3;

// Lower case of the letters A to Z only; every other byte (UTF-8 included) stays.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The class of a class word, compared after lower-casing; false when it names none.
bool ClassOfWord(std::string_view word, std::size_t& vehicleClass) {
    const std::string key = LowerAscii(word);
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        if (key == TCountRecord::ClassKeys[k]) {
            vehicleClass = k;
            return true;
        }
    }
    return false;
}

// A counter field: absent gives 0; present, it must be a signed 32-bit whole number.
bool CountField(std::span<const std::string_view> fields, std::size_t index, int32_t& value) {
    value = 0;
    return index >= fields.size() || ParseInt32(fields[index], value);
}

// One non-empty line of a count text: its class and its two counters, or false when the line
// is passed over.
bool ReadCountLine(std::string_view line, std::size_t& vehicleClass, int32_t& withRoute,
                   int32_t& againstRoute) {
    // Every tab ends a field, so a trailing tab gives an empty last field, which is no number.
    std::array<std::string_view, CountFieldCount> fieldStore;
    const std::span<const std::string_view> fields(
        fieldStore.data(), SplitTabFields(line, TTrailingTab::StartsEmptyField, fieldStore));
    if (!CountField(fields, 1, withRoute) || !CountField(fields, 2, againstRoute))
        return false;
    return ClassOfWord(fields[0], vehicleClass);
}

// One line of a moment text, or false when the line is passed over.
bool ReadMomentLine(std::string_view line, TCountMoment& moment) {
    std::array<std::string_view, 3> fields;
    if (SplitTabFields(line, TTrailingTab::StartsEmptyField, fields) < fields.size())
        return false;
    int32_t second = 0;
    std::size_t vehicleClass = 0;
    if (!ParseInt32(fields[0], second) || !ClassOfWord(fields[1], vehicleClass))
        return false;
    const std::string direction = LowerAscii(fields[2]);
    if (direction != TCountRecord::WithRouteWord && direction != TCountRecord::AgainstRouteWord)
        return false;
    moment.Second = second;
    moment.Entry =
        static_cast<int32_t>(2 * vehicleClass + (direction == TCountRecord::WithRouteWord ? 0 : 1));
    return true;
}

} // namespace

bool ParseInt32(std::string_view text, int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    // The magnitude is gathered in 64 bits and checked after each digit, so no digit string,
    // however long, can overflow.
    const int64_t limit = negative ? -int64_t{MinCount} : int64_t{MaxCount};
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

int64_t TCountRecord::Total() const {
    int64_t total = 0;
    for (const int32_t count : Counts)
        total += count;
    return total;
}

TLineList TCountRecord::BuildText() const {
    TLineList lines;
    for (std::size_t k = 0; k < ClassCount; ++k)
        lines.push_back(std::string(ClassWords[k]) + "\t" + std::to_string(Counts[2 * k]) + "\t" +
                        std::to_string(Counts[2 * k + 1]));
    return lines;
}

void TCountRecord::ParseText(const TLineList& lines) {
    std::array<int32_t, EntryCount> counts{};
    for (const std::string& line : lines) {
        std::size_t k = 0;
        int32_t withRoute = 0;
        int32_t againstRoute = 0;
        if (line.empty() || !ReadCountLine(line, k, withRoute, againstRoute))
            continue;
        counts[2 * k] = withRoute;
        counts[2 * k + 1] = againstRoute;
    }
    Counts = counts;
}

bool TCountRecord::HoldsData() const {
    return Duration != 0 ||
           std::any_of(Counts.begin(), Counts.end(), [](int32_t count) { return count != 0; }) ||
           (Moments && !Moments->empty());
}

bool TCountRecord::MomentsMatchCounts() const {
    if (!Moments)
        return false;
    std::array<int64_t, EntryCount> counted{};
    for (const TCountMoment& moment : *Moments) {
        if (moment.Entry < 0 || moment.Entry >= EntryCount)
            return false;
        ++counted[static_cast<std::size_t>(moment.Entry)];
    }
    return std::equal(counted.begin(), counted.end(), Counts.begin());
}

TLineList TCountRecord::BuildMomentText() const {
    TLineList lines;
    if (!Moments)
        return lines;
    lines.reserve(Moments->size());
    for (const TCountMoment& moment : *Moments) {
        const auto entry = static_cast<std::size_t>(moment.Entry);
        lines.push_back(std::to_string(moment.Second) + "\t" + ClassWords[entry / 2] + "\t" +
                        (entry % 2 == 0 ? WithRouteWord : AgainstRouteWord));
    }
    return lines;
}

std::vector<TCountMoment> TCountRecord::ParseMomentText(const TLineList& lines) {
    std::vector<TCountMoment> moments;
    moments.reserve(lines.size());
    for (const std::string& line : lines) {
        TCountMoment moment;
        if (ReadMomentLine(line, moment))
            moments.push_back(moment);
    }
    return moments;
}

std::vector<TInvalidMomentLine> InvalidMomentLines(const TLineList& lines) {
    std::vector<TInvalidMomentLine> invalid;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TCountMoment moment;
        if (!ReadMomentLine(lines[i], moment))
            invalid.push_back({i, lines[i]});
    }
    return invalid;
}

std::vector<TInvalidCountLine> InvalidCountLines(const TLineList& lines) {
    std::vector<TInvalidCountLine> invalid;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::size_t k = 0;
        int32_t withRoute = 0;
        int32_t againstRoute = 0;
        if (line.empty() || ReadCountLine(line, k, withRoute, againstRoute))
            continue;
        invalid.push_back({i, line,
                           "Die Zeile " + std::to_string(i + 1) + "(\"" + line +
                               "\") ist keine gültige Zählzeile. Soll diese Zeile übergangen "
                               "werden?"});
    }
    return invalid;
}

std::unique_ptr<XML::TElement> TCountRecord::SaveToXML() const {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = DocumentLayout::CountElement;
    element->SetAttribute(DocumentLayout::TitleAttribute, Title());
    element->SetAttribute(DocumentLayout::StartAttribute, FormatFloat(StartTime));
    element->SetAttribute(DocumentLayout::DurationAttribute, std::to_string(Duration));
    element->AppendChild(XML::TText::Create(BuildText()));
    if (Moments) {
        // An element without moments has no text node, so it reads back as moments, none yet.
        XML::TElement* moments = element->AppendChild(XML::TElement::Create());
        moments->name = DocumentLayout::MomentsElement;
        if (!Moments->empty())
            moments->AppendChild(XML::TText::Create(BuildMomentText()));
    }
    return element;
}

void TCountRecord::LoadFromXML(const XML::TElement& element) {
    Counts.fill(0);
    Moments.reset();
    if (element.name.str() != DocumentLayout::CountElement)
        return;
    SetTitle(element.GetAttribute(DocumentLayout::TitleAttribute));
    StartTime = ParseNumber(element.GetAttribute(DocumentLayout::StartAttribute), 0);
    const std::string duration = element.GetAttribute(DocumentLayout::DurationAttribute);
    if (!ParseInt32(duration, Duration))
        throw ConversionError::InvalidInteger(duration);
    // The moment lines are part of the element's text; they name no class, so the count text
    // passes them over and the counters are what they were before moments were stored.
    ParseText(element.TextContent(true));
    if (const XML::TElement* moments = element.FindChild(DocumentLayout::MomentsElement, 0))
        Moments = ParseMomentText(moments->TextContent(true));
}

void TCountRecord::StartCount(double now) {
    StartTime = now;
    SetTitle(DateTimeTitle(StartTime));
    Duration = 0;
    Counts.fill(0);
    Moments.emplace();
}

int32_t TCountRecord::SecondsSince(double now) const {
    // The floating-point rule of the system (CheckedFloat.h): an overflow of the arithmetic
    // raises, and a NaN passes through it and fails the first comparison.
    const Checked<double> seconds =
        std::trunc(((Checked<double>(now) - StartTime) * SecondsPerDay).Value());
    if (seconds >= static_cast<double>(MaxCount))
        return MaxCount;
    if (seconds <= static_cast<double>(MinCount))
        return MinCount;
    return static_cast<int32_t>(seconds.Value());
}

void TCountRecord::CountUntil(double now) {
    Duration = SecondsSince(now);
}

void TCountRecord::CountVehicle(int32_t vehicleClass, bool withRoute) {
    if (vehicleClass < 0 || vehicleClass >= ClassCount)
        throw std::out_of_range("TCountRecord::CountVehicle: no such vehicle class");
    int32_t& count = Counts[static_cast<std::size_t>(2 * vehicleClass + (withRoute ? 0 : 1))];
    if (count < MaxCount)
        ++count;
}

bool TCountRecord::CountVehicleAt(int32_t vehicleClass, bool withRoute, double now) {
    if (vehicleClass < 0 || vehicleClass >= ClassCount)
        throw std::out_of_range("TCountRecord::CountVehicle: no such vehicle class");
    // The moment first: an error of the clock's arithmetic leaves the record as it was.
    const int32_t second = Moments ? SecondsSince(now) : 0;
    const int32_t entry = 2 * vehicleClass + (withRoute ? 0 : 1);
    const int32_t before = Counts[static_cast<std::size_t>(entry)];
    CountVehicle(vehicleClass, withRoute);
    if (Counts[static_cast<std::size_t>(entry)] == before)
        return false;
    if (Moments)
        Moments->push_back({second, entry});
    return true;
}

void TCountRecord::TakeBackVehicle(std::size_t entry) {
    if (entry >= Counts.size())
        throw std::out_of_range("TCountRecord::TakeBackVehicle: no such counter");
    if (Counts[entry] > 0)
        --Counts[entry];
    if (Moments && !Moments->empty() && Moments->back().Entry == static_cast<int32_t>(entry))
        Moments->pop_back();
}

void TCountRecord::ApplyStart(double startTime) {
    StartTime = startTime;
    SetTitle(DateTimeTitle(StartTime));
}

void TCountRecord::ApplyDuration(std::string_view durationText) {
    if (!ParseInt32(durationText, Duration))
        throw ConversionError::InvalidInteger(durationText);
}
