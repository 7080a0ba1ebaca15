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
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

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

// A word of a moment line, lower-cased (A to Z only) while it is read: its first 16 bytes
// packed into two words in line order, and its length. Two words are equal exactly when their
// lengths and packed bytes are, as long as the length is at most 16.
struct TPackedWord {
    uint64_t Low = 0;
    uint64_t High = 0;
    std::size_t Length = 0;
    friend bool operator==(const TPackedWord&, const TPackedWord&) = default;
};

constexpr TPackedWord PackedKey(std::string_view key) {
    TPackedWord word;
    for (const char c : key) {
        const uint64_t byte = static_cast<unsigned char>(c);
        if (word.Length < 8)
            word.Low |= byte << (8 * word.Length);
        else
            word.High |= byte << (8 * (word.Length - 8));
        ++word.Length;
    }
    return word;
}

constexpr std::array<TPackedWord, TCountRecord::ClassCount> PackedClassKeys = [] {
    std::array<TPackedWord, TCountRecord::ClassCount> keys{};
    for (std::size_t k = 0; k < keys.size(); ++k)
        keys[k] = PackedKey(TCountRecord::ClassKeys[k]);
    return keys;
}();
constexpr TPackedWord PackedWithRoute = PackedKey(TCountRecord::WithRouteWord);
constexpr TPackedWord PackedAgainstRoute = PackedKey(TCountRecord::AgainstRouteWord);

// Reads a field from `at` up to the next tab or the end, lower-casing it into `word` (bytes
// past the 16th only count). Returns where the field ends.
const char* ReadPackedWord(const char* at, const char* end, TPackedWord& word) {
    const char* const start = at;
    for (; at != end && *at != '\t'; ++at) {
        const auto offset = static_cast<std::size_t>(at - start);
        if (offset >= 16)
            continue;
        uint64_t byte = static_cast<unsigned char>(*at);
        if (byte - 'A' <= 'Z' - 'A')
            byte += 'a' - 'A';
        if (offset < 8)
            word.Low |= byte << (8 * offset);
        else
            word.High |= byte << (8 * (offset - 8));
    }
    word.Length = static_cast<std::size_t>(at - start);
    return at;
}

// One line of a moment text, or false when the line is passed over. It reads as its three
// tab-separated fields would (SplitTabFields with every tab ending a field; fields after the
// third ignored): the seconds as ParseInt32 reads them, a class word and a direction word after
// lower-casing. The line is read once from its start to the end of the third field, each byte
// looked at once.
bool ReadMomentLine(std::string_view line, TCountMoment& moment) {
    const char* at = line.data();
    const char* const end = at + line.size();
    // The seconds: blanks, a sign, at least one digit, up to the first tab, which must exist.
    while (at != end && *at == ' ')
        ++at;
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    const char* const digits = at;
    const int64_t limit = negative ? -int64_t{MinCount} : int64_t{MaxCount};
    int64_t magnitude = 0;
    for (; at != end && *at != '\t'; ++at) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0';
        if (digit > 9)
            return false;
        magnitude = magnitude * 10 + digit;
        if (magnitude > limit)
            return false;
    }
    if (at == digits || at == end)
        return false;
    // The class word, which a second tab must end.
    TPackedWord classWord;
    at = ReadPackedWord(at + 1, end, classWord);
    if (at == end)
        return false;
    std::size_t vehicleClass = 0;
    while (vehicleClass < PackedClassKeys.size() && !(PackedClassKeys[vehicleClass] == classWord))
        ++vehicleClass;
    if (vehicleClass == PackedClassKeys.size())
        return false;
    // The direction word, up to a third tab or the end.
    TPackedWord direction;
    ReadPackedWord(at + 1, end, direction);
    const bool withRoute = direction == PackedWithRoute;
    if (!withRoute && !(direction == PackedAgainstRoute))
        return false;
    moment.Second = static_cast<int32_t>(negative ? -magnitude : magnitude);
    moment.Entry = static_cast<int32_t>(2 * vehicleClass + (withRoute ? 0 : 1));
    return true;
}

// Whether the line, trimmed as TextContent(true) trims, can be a count line at all: its first
// field must be a class word, whose first byte is a letter. Moment lines, which open with their
// seconds, are so passed over by one look at their first byte.
bool MayBeCountLine(std::string_view line) {
    const auto first = static_cast<unsigned>(static_cast<unsigned char>(line.front()) | 0x20);
    return first - 'a' <= 'z' - 'a';
}

// The bytes that TextContent(true) cuts from both ends of a line.
bool IsTrimmed(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

// Calls `visit` with each line of the text nodes of the element's subtree in document order,
// trimmed and without the lines left empty: the lines of TextContent(true), as views into the
// tree, none copied. Depth-first with an explicit stack, as TextContent walks.
template <class TVisit> void ForEachTrimmedLine(const XML::TElement& element, TVisit&& visit) {
    std::vector<std::pair<const XML::TElement*, std::size_t>> stack;
    stack.emplace_back(&element, 0);
    while (!stack.empty()) {
        auto& [current, next] = stack.back();
        if (next == current->children.size()) {
            stack.pop_back();
            continue;
        }
        const XML::TNode* child = current->children[next++].get();
        if (child->kind == XML::ELEMENT_NODE) {
            stack.emplace_back(static_cast<const XML::TElement*>(child), 0);
            continue;
        }
        if (child->kind != XML::TEXT_NODE)
            continue;
        const XML::TTextLines& lines = static_cast<const XML::TText*>(child)->lines;
        const std::size_t count = lines.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view line = lines[i];
            std::size_t begin = 0;
            std::size_t end = line.size();
            while (begin < end && IsTrimmed(line[begin]))
                ++begin;
            while (end > begin && IsTrimmed(line[end - 1]))
                --end;
            if (end > begin)
                visit(line.substr(begin, end - begin));
        }
    }
}

// The number of lines of the text nodes of the element's subtree, to size a result once.
std::size_t CountTextLines(const XML::TElement& element) {
    std::size_t count = 0;
    std::vector<const XML::TElement*> pending{&element};
    while (!pending.empty()) {
        const XML::TElement* current = pending.back();
        pending.pop_back();
        for (const std::unique_ptr<XML::TNode>& child : current->children) {
            if (child->kind == XML::ELEMENT_NODE)
                pending.push_back(static_cast<const XML::TElement*>(child.get()));
            else if (child->kind == XML::TEXT_NODE)
                count += static_cast<const XML::TText*>(child.get())->lines.size();
        }
    }
    return count;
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

namespace {

// Reads count lines into `counts`: a later line of a class overwrites an earlier one.
class TCountTextReader {
public:
    void operator()(std::string_view line) {
        std::size_t k = 0;
        int32_t withRoute = 0;
        int32_t againstRoute = 0;
        if (line.empty() || !MayBeCountLine(line) ||
            !ReadCountLine(line, k, withRoute, againstRoute))
            return;
        Counts[2 * k] = withRoute;
        Counts[2 * k + 1] = againstRoute;
    }

    std::array<int32_t, TCountRecord::EntryCount> Counts{};
};

} // namespace

void TCountRecord::ParseText(const TLineList& lines) {
    TCountTextReader reader;
    for (const std::string& line : lines)
        reader(line);
    Counts = reader.Counts;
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
    // passes them over and the counters are what they were before moments were stored. Both
    // texts are read from the tree's lines as they stand, trimmed as TextContent(true) trims.
    TCountTextReader countText;
    ForEachTrimmedLine(element, countText);
    Counts = countText.Counts;
    if (const XML::TElement* momentsElement =
            element.FindChild(DocumentLayout::MomentsElement, 0)) {
        std::vector<TCountMoment> moments;
        moments.reserve(CountTextLines(*momentsElement));
        ForEachTrimmedLine(*momentsElement, [&moments](std::string_view line) {
            TCountMoment moment;
            if (ReadMomentLine(line, moment))
                moments.push_back(moment);
        });
        Moments = std::move(moments);
    }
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
