#include "count/CountRecord.h"

#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "foundation/TabFields.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "numerics/ParseNumber.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <type_traits>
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

// Whether the `Length` bytes at `at` are the first `Length` bytes of `key` after lower-casing
// A to Z. Every byte of a key is a lower-case letter, and a byte ORed with 0x20 equals a
// lower-case letter exactly when it is that letter in either case, so one OR and one comparison
// test a byte; the bytes are compared in words of eight, four, two and one.
template <std::size_t Length> bool CaselessEquals(const char* at, const char* key) {
    if constexpr (Length == 0) {
        return true;
    } else {
        constexpr std::size_t Chunk = Length >= 8 ? 8 : Length >= 4 ? 4 : Length >= 2 ? 2 : 1;
        using TWord = std::conditional_t<
            Chunk == 8, uint64_t,
            std::conditional_t<Chunk == 4, uint32_t,
                               std::conditional_t<Chunk == 2, uint16_t, uint8_t>>>;
        TWord text;
        TWord expected;
        std::memcpy(&text, at, Chunk);
        std::memcpy(&expected, key, Chunk);
        constexpr auto Case = static_cast<TWord>(0x2020202020202020);
        return static_cast<TWord>(text | Case) == expected &&
               CaselessEquals<Length - Chunk>(at + Chunk, key + Chunk);
    }
}

// Whether the field at `at` is the word `key` (lower-cased): the key's bytes, then a tab, or
// also the end of the line when `mayEndLine`.
template <std::size_t Length>
bool FieldIs(const char* at, const char* end, const char (&key)[Length + 1], bool mayEndLine) {
    const auto rest = static_cast<std::size_t>(end - at);
    if (rest < Length || !CaselessEquals<Length>(at, key))
        return false;
    return rest == Length ? mayEndLine : at[Length] == '\t';
}

// The words of a moment line, spelt out for the comparisons of ReadMomentLine; they are the
// class keys and the direction words of TCountRecord.
constexpr char MotorradKey[] = "motorrad";
constexpr char PkwKey[] = "pkw";
constexpr char JeepKey[] = "jeep";
constexpr char TransporterKey[] = "transporter";
constexpr char LkwKey[] = "lkw";
constexpr char WithRouteKey[] = "mit";
constexpr char AgainstRouteKey[] = "gegen";
static_assert(std::string_view(TCountRecord::ClassKeys[0]) == MotorradKey &&
              std::string_view(TCountRecord::ClassKeys[1]) == PkwKey &&
              std::string_view(TCountRecord::ClassKeys[2]) == JeepKey &&
              std::string_view(TCountRecord::ClassKeys[3]) == TransporterKey &&
              std::string_view(TCountRecord::ClassKeys[4]) == LkwKey);
static_assert(std::string_view(TCountRecord::WithRouteWord) == WithRouteKey &&
              std::string_view(TCountRecord::AgainstRouteWord) == AgainstRouteKey);

// Reads the class word at `at`, which a tab must end, and moves `at` past that tab; -1 when it
// names no class. The first letter tells which key it can be.
template <std::size_t Length>
int ClassField(const char*& at, const char* end, const char (&key)[Length + 1], int vehicleClass) {
    if (!FieldIs<Length>(at, end, key, false))
        return -1;
    at += Length + 1;
    return vehicleClass;
}

int ReadClassField(const char*& at, const char* end) {
    if (at == end)
        return -1;
    switch (static_cast<unsigned char>(*at) | 0x20) {
    case 'm':
        return ClassField<8>(at, end, MotorradKey, 0);
    case 'p':
        return ClassField<3>(at, end, PkwKey, 1);
    case 'j':
        return ClassField<4>(at, end, JeepKey, 2);
    case 't':
        return ClassField<11>(at, end, TransporterKey, 3);
    case 'l':
        return ClassField<3>(at, end, LkwKey, 4);
    default:
        return -1;
    }
}

// The seconds of a field with more than 18 digits (leading zeros) as ParseInt32 reads it, or a
// value beyond the 32-bit range when it reads none. Out of line: such fields are rare.
[[gnu::noinline]] int64_t LongSeconds(std::string_view field) {
    int32_t value = 0;
    return ParseInt32(field, value) ? int64_t{value} : int64_t{MaxCount} + 1;
}

// One line of a moment text, or false when the line is passed over. It reads as its three
// tab-separated fields would (SplitTabFields with every tab ending a field; fields after the
// third ignored): the seconds as ParseInt32 reads them, a class word and a direction word after
// lower-casing. The line is read once from its start to the end of the third field.
bool ReadMomentLine(std::string_view line, TCountMoment& moment) {
    const char* at = line.data();
    const char* const end = at + line.size();
    // The seconds: blanks, a sign, at least one digit, up to the first tab, which must exist.
    // A line of the moments opens with a digit: blanks and a sign are looked for only when the
    // first byte is none.
    bool negative = false;
    if (at != end && static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0' > 9) {
        while (at != end && *at == ' ')
            ++at;
        if (at != end && (*at == '+' || *at == '-')) {
            negative = *at == '-';
            ++at;
        }
    }
    const char* const digits = at;
    // A line that holds three fields with their words has at least eight bytes after the
    // start of the digits: a digit, a tab, three letters, a tab and three letters.
    if (end - digits < 8)
        return false;
    // The digits up to eight at a time (SWAR): a byte is a digit when its high nibble is 3 and
    // its low nibble plus 6 stays below 16; the first byte that is none ends the run.
    uint64_t word;
    std::memcpy(&word, digits, 8);
    const uint64_t notDigit = (((word & 0xF0F0F0F0F0F0F0F0) ^ 0x3030303030303030) |
                               (((word & 0x0F0F0F0F0F0F0F0F) + 0x0606060606060606))) &
                              0xF0F0F0F0F0F0F0F0;
    uint64_t magnitude = 0;
    if (notDigit != 0) {
        const auto count = static_cast<unsigned>(std::countr_zero(notDigit)) / 8;
        at = digits + count;
        if (count == 0 || *at != '\t')
            return false;
        // The digits moved to the top bytes (the bytes below become leading zeros), then
        // combined pairwise: 8 digits -> 4 of two -> 2 of four -> 1 of eight.
        uint64_t value = (word & 0x0F0F0F0F0F0F0F0F) << (8 * (8 - count));
        value = (value * 10) + (value >> 8);
        value = (((value & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
                 (((value >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
                32;
        magnitude = value;
    } else {
        // Eight digits or more: one at a time.
        for (at = digits;; ++at) {
            if (at == end)
                return false;
            const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0';
            if (digit > 9)
                break;
            magnitude = magnitude * 10 + digit;
        }
        if (*at != '\t')
            return false;
    }
    // Up to 18 digits cannot overflow the magnitude; longer runs (leading zeros) are left to
    // ParseInt32, which checks after each digit.
    const int64_t limit = negative ? -int64_t{MinCount} : int64_t{MaxCount};
    int64_t second = 0;
    if (at - digits <= 18) {
        if (magnitude > static_cast<uint64_t>(limit))
            return false;
        second = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    } else {
        second =
            LongSeconds(std::string_view(line.data(), static_cast<std::size_t>(at - line.data())));
        if (second > MaxCount)
            return false;
    }
    // The class word, which a second tab must end, and the direction word, up to a third tab or
    // the end.
    ++at;
    const int vehicleClass = ReadClassField(at, end);
    if (vehicleClass < 0 || at == end)
        return false;
    bool withRoute = false;
    switch (static_cast<unsigned char>(*at) | 0x20) {
    case 'm':
        if (!FieldIs<3>(at, end, WithRouteKey, true))
            return false;
        withRoute = true;
        break;
    case 'g':
        if (!FieldIs<5>(at, end, AgainstRouteKey, true))
            return false;
        break;
    default:
        return false;
    }
    moment.Second = static_cast<int32_t>(second);
    moment.Entry = 2 * vehicleClass + (withRoute ? 0 : 1);
    return true;
}

// Whether the line, trimmed as TextContent(true) trims, can be a count line at all: its first
// field must be a class word, whose first byte is a letter. Moment lines, which open with their
// seconds, are so passed over by one look at their first byte.
bool MayBeCountLine(std::string_view line) {
    const auto first = static_cast<unsigned>(static_cast<unsigned char>(line.front()) | 0x20);
    return first - 'a' <= 'z' - 'a';
}

// Calls `visit(line, inMarked)` with each line of the text nodes of the element's subtree in
// document order, trimmed and without the lines left empty: the lines of TextContent(true), as
// views into the tree, none copied. `inMarked` tells whether the line lies in the subtree of
// `marked`, an element of the subtree (or null). Depth-first with an explicit stack, as
// TextContent walks.
template <class TVisit>
void ForEachTrimmedLine(const XML::TElement& element, const XML::TElement* marked, TVisit&& visit) {
    std::vector<std::pair<const XML::TElement*, std::size_t>> stack;
    stack.emplace_back(&element, 0);
    std::size_t markedLevel = &element == marked ? 1 : 0; // the stack size inside `marked`
    while (!stack.empty()) {
        auto& [current, next] = stack.back();
        if (next == current->children.size()) {
            if (stack.size() == markedLevel)
                markedLevel = 0;
            stack.pop_back();
            continue;
        }
        const XML::TNode* child = current->children[next++].get();
        if (child->kind == XML::ELEMENT_NODE) {
            stack.emplace_back(static_cast<const XML::TElement*>(child), 0);
            if (child == marked)
                markedLevel = stack.size();
            continue;
        }
        if (child->kind != XML::TEXT_NODE)
            continue;
        const bool inMarked = markedLevel != 0;
        const XML::TTextLines& lines = static_cast<const XML::TText*>(child)->lines;
        const std::size_t count = lines.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view line = TrimmedLine(lines[i]);
            if (!line.empty())
                visit(line, inMarked);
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
    // One walk over the element's lines reads both: a count line opens with a letter, which
    // no moment line does.
    TCountTextReader countText;
    const XML::TElement* momentsElement = element.FindChild(DocumentLayout::MomentsElement, 0);
    // Room for a moment on every line of the moments, written through a cursor and cut to the
    // moments read at the end.
    std::vector<TCountMoment> moments(momentsElement ? CountTextLines(*momentsElement) : 0);
    TCountMoment* next = moments.data();
    ForEachTrimmedLine(element, momentsElement,
                       [&countText, &next](std::string_view line, bool inMoments) {
                           if (MayBeCountLine(line))
                               countText(line);
                           else if (inMoments && ReadMomentLine(line, *next))
                               ++next;
                       });
    Counts = countText.Counts;
    if (momentsElement) {
        moments.resize(static_cast<std::size_t>(next - moments.data()));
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
