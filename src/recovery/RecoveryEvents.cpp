/*
 * Describes changes to counts and measurements as events, writes each event as one line of text
 * and replays it on a record. The functions named after an event copy what it needs out of the
 * record; EventLine turns that into tab-separated fields and seals them with a checksum.
 * ReadEventLine goes the opposite way and gives nothing unless seal, field count and fields are
 * all valid, and ApplyEvent then changes the record. Replay builds on the state that earlier
 * events left, so events have to be applied in the order in which they arose. The word table,
 * ArgumentCount, EventLine and ReadEventLine describe the same format and have to change together.
 */
#include "recovery/RecoveryEvents.h"

#include <array>
#include <bit>
#include <charconv>
#include <vector>

namespace {

using TKind = TRecoveryEvent::TKind;

// The word of each kind in a journal line, in the order of TKind.
constexpr std::array<const char*, 8> KindWords = {
    "ZAEHLUNG-START", "FAHRZEUG",      "RUECKNAHME", "ZAEHLUNG-STOPP",
    "ZAEHLUNG-TEXT",  "MESSUNG-START", "PUNKT",      "MESSUNG-STOPP"};
// The index of a word is the value of its kind, both in writing and in reading, so a new kind
// needs its word at the same place. This check notices a differing length, not a differing order.
static_assert(KindWords.size() == static_cast<std::size_t>(TKind::RecordingStop) + 1,
              "one word per kind of event");

// Writes the bit pattern as eight hex digits, highest first, so reading gives back exactly the
// same float without decimal rounding. 1.0f has the bits 0x3f800000 and becomes "3f800000": the
// first digit comes from a shift by 28, the last from a shift by 0.
std::string FloatBits(float value) {
    constexpr char Digits[] = "0123456789abcdef";
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    std::string text(8, '0');
    for (int i = 0; i < 8; ++i)
        text[static_cast<std::size_t>(i)] = Digits[(bits >> (28 - 4 * i)) & 0xF];
    return text;
}

// Accepts a number only when it fills the whole text: empty text, blanks, trailing characters and
// values too large for TNumber give nullopt. For unsigned types a minus sign is rejected as well.
template <class TNumber> std::optional<TNumber> ParseWhole(std::string_view text, int base = 10) {
    TNumber value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The length is tested first because ParseWhole would also take fewer digits; FloatBits writes
// exactly eight, leading zeros included.
std::optional<float> ParseFloatBits(std::string_view text) {
    if (text.size() != 8)
        return std::nullopt;
    const std::optional<uint32_t> bits = ParseWhole<uint32_t>(text, 16);
    if (!bits)
        return std::nullopt;
    return std::bit_cast<float>(*bits);
}

// Only the two texts that EventLine writes count as a flag; anything else makes the line
// unreadable instead of passing as false.
std::optional<bool> ParseFlag(std::string_view text) {
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return std::nullopt;
}

// The number of fields after the common ones (sequence, kind, route, record, title).
std::size_t ArgumentCount(TKind kind) {
    // ReadEventLine compares the field count with 5 plus this number before it touches an
    // argument, which keeps its indexing within the fields. A field added in EventLine therefore
    // has to be counted here.
    switch (kind) {
    case TKind::CountStart:
    case TKind::CountStop:
        return 1; // now
    case TKind::Vehicle:
        return 3; // class, with the route, now
    case TKind::TakeBack:
        return 1; // entry
    case TKind::CountApplied:
        return 2 + TCountRecord::EntryCount; // start, duration, counters
    case TKind::RecordingStart:
        return 1; // reverse
    case TKind::Point:
        return 7; // start, time, speed, power, distance, altitude, name
    case TKind::RecordingStop:
        return 0;
    }
    return 0;
}

// Fills the part that all kinds share. The title is the record's at the moment of the call, and
// the fields a kind does not use keep their defaults.
TRecoveryEvent Event(TKind kind, TRecordPlace place, const TRecordItem& record) {
    TRecoveryEvent event;
    event.Kind = kind;
    event.Place = place;
    event.Title = record.Title();
    return event;
}

} // namespace

// Separates the kinds that the count overload of ApplyEvent handles from those of a measurement; a
// new count kind has to be added here too.
bool TRecoveryEvent::OfCount() const {
    return Kind == TKind::CountStart || Kind == TKind::Vehicle || Kind == TKind::TakeBack ||
           Kind == TKind::CountStop || Kind == TKind::CountApplied;
}

// CountApplied, Vehicle, TakeBack and Point neither start nor stop anything, so Starts and Stops
// are both false for them.
bool TRecoveryEvent::Starts() const {
    return Kind == TKind::CountStart || Kind == TKind::RecordingStart;
}

bool TRecoveryEvent::Stops() const {
    return Kind == TKind::CountStop || Kind == TKind::RecordingStop;
}

// Takes the moment from the record's StartTime, so the record has to be started before this call.
TRecoveryEvent CountStartEvent(TRecordPlace place, const TCountRecord& record) {
    TRecoveryEvent event = Event(TKind::CountStart, place, record);
    event.Now = record.StartTime;
    return event;
}

TRecoveryEvent VehicleEvent(TRecordPlace place, const TCountRecord& record, int32_t vehicleClass,
                            bool withRoute, double now) {
    TRecoveryEvent event = Event(TKind::Vehicle, place, record);
    event.VehicleClass = vehicleClass;
    event.WithRoute = withRoute;
    event.Now = now;
    return event;
}

// The entry is the index of a counter; ReadEventLine later accepts it only from 0 to EntryCount -
// 1.
TRecoveryEvent TakeBackEvent(TRecordPlace place, const TCountRecord& record, std::size_t entry) {
    TRecoveryEvent event = Event(TKind::TakeBack, place, record);
    event.Entry = static_cast<int32_t>(entry);
    return event;
}

TRecoveryEvent CountStopEvent(TRecordPlace place, const TCountRecord& record, double now) {
    TRecoveryEvent event = Event(TKind::CountStop, place, record);
    event.Now = now;
    return event;
}

// Carries the complete counters, start and duration rather than a difference, so replay overwrites
// whatever the record held before.
TRecoveryEvent CountAppliedEvent(TRecordPlace place, const TCountRecord& record) {
    TRecoveryEvent event = Event(TKind::CountApplied, place, record);
    event.Counts = record.Counts;
    event.StartTime = record.StartTime;
    event.Duration = record.Duration;
    return event;
}

TRecoveryEvent RecordingStartEvent(TRecordPlace place, const TMeasurementRecord& record) {
    TRecoveryEvent event = Event(TKind::RecordingStart, place, record);
    event.Reverse = record.Reverse;
    return event;
}

// Describes the last point of the record, so it has to be called after the point was appended.
// Without points the event keeps a default point. The start time travels with each point because
// replaying the recording's start sets it to 0.
TRecoveryEvent PointEvent(TRecordPlace place, const TMeasurementRecord& record) {
    TRecoveryEvent event = Event(TKind::Point, place, record);
    event.StartTime = record.StartTime;
    if (!record.Points.empty())
        event.Point = record.Points.back();
    return event;
}

TRecoveryEvent RecordingStopEvent(TRecordPlace place, const TMeasurementRecord& record) {
    return Event(TKind::RecordingStop, place, record);
}

// Replays through the record's own counting methods with the stored moments instead of the current
// time. Kinds that belong to a measurement change nothing here.
void ApplyEvent(const TRecoveryEvent& event, TCountRecord& record) {
    switch (event.Kind) {
    case TKind::CountStart:
        record.StartCount(event.Now);
        break;
    case TKind::Vehicle:
        record.CountVehicleAt(event.VehicleClass, event.WithRoute, event.Now);
        break;
    case TKind::TakeBack:
        record.TakeBackVehicle(static_cast<std::size_t>(event.Entry));
        break;
    case TKind::CountStop:
        record.StopCount(event.Now);
        break;
    case TKind::CountApplied:
        // The moments stay, as the apply leaves them.
        record.Counts = event.Counts;
        record.StartTime = event.StartTime;
        record.Duration = event.Duration;
        record.SetTitle(event.Title);
        break;
    default:
        break;
    }
}

// Starting discards earlier points, so a replayed recording begins empty. RecordingStop and the
// kinds of a count fall to the default and leave the record as it is.
void ApplyEvent(const TRecoveryEvent& event, TMeasurementRecord& record) {
    switch (event.Kind) {
    case TKind::RecordingStart:
        record.Points.clear();
        record.StartTime = 0;
        record.Reverse = event.Reverse;
        break;
    case TKind::Point: {
        // The window's logic dates the record (its title) with the first point only.
        const bool first = record.Points.empty();
        // Whether the point is the first has to be known before push_back, and the start time has
        // to be set before UpdateTitle dates the record by it.
        record.StartTime = event.StartTime;
        record.Points.push_back(event.Point);
        if (first)
            record.UpdateTitle();
        break;
    }
    default:
        break;
    }
}

// Builds sequence, kind, route, record and title, then the arguments of the kind, and seals the
// whole. A recording's stop with sequence 7 on route 0, record 2, titled "Nord", has the fields 7,
// MESSUNG-STOPP, 0, 2 and Nord, followed by the checksum. Title and point name are escaped because
// a raw tab would shift the fields after it and a raw line break would split the line.
std::string EventLine(uint64_t sequence, const TRecoveryEvent& event) {
    using namespace RecoveryText;
    std::string line = std::to_string(sequence);
    const auto field = [&line](std::string_view text) {
        line += '\t';
        line += text;
    };
    field(KindWords[static_cast<std::size_t>(event.Kind)]);
    field(std::to_string(event.Place.Route));
    field(std::to_string(event.Place.Record));
    field(Escape(event.Title));
    switch (event.Kind) {
    case TKind::CountStart:
    case TKind::CountStop:
        field(DoubleBits(event.Now));
        break;
    case TKind::Vehicle:
        field(std::to_string(event.VehicleClass));
        field(event.WithRoute ? "1" : "0");
        field(DoubleBits(event.Now));
        break;
    case TKind::TakeBack:
        field(std::to_string(event.Entry));
        break;
    case TKind::CountApplied:
        field(DoubleBits(event.StartTime));
        field(std::to_string(event.Duration));
        for (const int32_t count : event.Counts)
            field(std::to_string(count));
        break;
    case TKind::RecordingStart:
        field(event.Reverse ? "1" : "0");
        break;
    case TKind::Point:
        field(DoubleBits(event.StartTime));
        // The order of these five values is the order in which ReadEventLine assigns them back by
        // index.
        for (const float value : {event.Point.Time, event.Point.Speed, event.Point.Power,
                                  event.Point.Distance, event.Point.Altitude})
            field(FloatBits(value));
        field(Escape(event.Point.Name));
        break;
    case TKind::RecordingStop:
        break;
    }
    return Sealed(line);
}

// Checks from the outside in: seal, number of fields, common fields, then the arguments of the
// kind. The first failure returns nullopt and leaves `sequence` untouched, since it is assigned
// only at the very end.
std::optional<TRecoveryEvent> ReadEventLine(std::string_view line, uint64_t& sequence) {
    using namespace RecoveryText;
    const std::optional<std::string_view> payload = Unsealed(line);
    if (!payload)
        return std::nullopt;
    // The fields are views into `line`, so nothing of them may outlive it; the title and the name
    // are copied by Unescape.
    const std::vector<std::string_view> fields = SplitTabs(*payload);
    if (fields.size() < 5)
        return std::nullopt;
    TRecoveryEvent event;
    std::size_t kind = 0;
    while (kind < KindWords.size() && fields[1] != KindWords[kind])
        ++kind;
    if (kind == KindWords.size())
        return std::nullopt;
    event.Kind = static_cast<TKind>(kind);
    // An exact match is required: a Vehicle line has 5 + 3 = 8 fields, and one with 7 or 9 is
    // refused.
    if (fields.size() != 5 + ArgumentCount(event.Kind))
        return std::nullopt;
    const std::optional<uint64_t> number = ParseWhole<uint64_t>(fields[0]);
    const std::optional<std::size_t> route = ParseWhole<std::size_t>(fields[2]);
    const std::optional<std::size_t> index = ParseWhole<std::size_t>(fields[3]);
    std::optional<std::string> title = Unescape(fields[4]);
    if (!number || !route || !index || !title)
        return std::nullopt;
    event.Place = {*route, *index};
    event.Title = std::move(*title);
    // For RecordingStop this points just past the last field and is not read.
    const std::string_view* arguments = fields.data() + 5;
    switch (event.Kind) {
    case TKind::CountStart:
    case TKind::CountStop: {
        const std::optional<double> now = ParseDoubleBits(arguments[0]);
        if (!now)
            return std::nullopt;
        event.Now = *now;
        break;
    }
    case TKind::Vehicle: {
        const std::optional<int32_t> vehicleClass = ParseWhole<int32_t>(arguments[0]);
        const std::optional<bool> withRoute = ParseFlag(arguments[1]);
        const std::optional<double> now = ParseDoubleBits(arguments[2]);
        // The class is limited to 0 to ClassCount - 1 here, before replay hands it to
        // CountVehicleAt.
        if (!vehicleClass || *vehicleClass < 0 || *vehicleClass >= TCountRecord::ClassCount ||
            !withRoute || !now)
            return std::nullopt;
        event.VehicleClass = *vehicleClass;
        event.WithRoute = *withRoute;
        event.Now = *now;
        break;
    }
    case TKind::TakeBack: {
        const std::optional<int32_t> entry = ParseWhole<int32_t>(arguments[0]);
        if (!entry || *entry < 0 || *entry >= TCountRecord::EntryCount)
            return std::nullopt;
        event.Entry = *entry;
        break;
    }
    case TKind::CountApplied: {
        const std::optional<double> start = ParseDoubleBits(arguments[0]);
        const std::optional<int32_t> duration = ParseWhole<int32_t>(arguments[1]);
        if (!start || !duration)
            return std::nullopt;
        // The counters follow start and duration, hence the offset of 2: counter 0 is argument 2,
        // counter 3 is argument 5.
        for (std::size_t entry = 0; entry < event.Counts.size(); ++entry) {
            const std::optional<int32_t> count = ParseWhole<int32_t>(arguments[2 + entry]);
            if (!count)
                return std::nullopt;
            event.Counts[entry] = *count;
        }
        event.StartTime = *start;
        event.Duration = *duration;
        break;
    }
    case TKind::RecordingStart: {
        const std::optional<bool> reverse = ParseFlag(arguments[0]);
        if (!reverse)
            return std::nullopt;
        event.Reverse = *reverse;
        break;
    }
    case TKind::Point: {
        const std::optional<double> start = ParseDoubleBits(arguments[0]);
        std::array<float, 5> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::optional<float> value = ParseFloatBits(arguments[1 + i]);
            if (!value)
                return std::nullopt;
            values[i] = *value;
        }
        std::optional<std::string> name = Unescape(arguments[6]);
        if (!start || !name)
            return std::nullopt;
        event.StartTime = *start;
        event.Point.Time = values[0];
        event.Point.Speed = values[1];
        event.Point.Power = values[2];
        event.Point.Distance = values[3];
        event.Point.Altitude = values[4];
        event.Point.Name = std::move(*name);
        break;
    }
    case TKind::RecordingStop:
        break;
    }
    sequence = *number;
    return event;
}

namespace RecoveryText {

// Gives one field more than there are tabs, and empty fields count. An empty title therefore keeps
// its place, and an empty line gives a single empty field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', begin);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(begin));
            return fields;
        }
        fields.push_back(line.substr(begin, tab - begin));
        begin = tab + 1;
    }
}

// Replaces tab, carriage return, line feed and backslash by two visible characters each, so the
// result fits in one field of one line. The backslash has to be escaped as well; otherwise a title
// containing a typed backslash and "t" would come back as a tab.
std::string Escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain += text[i];
            continue;
        }
        // The increment moves on to the character after the backslash. A backslash at the very end
        // has none, and Escape does not produce such text, so it is refused like an unknown
        // letter.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            plain += '\\';
            break;
        case 't':
            plain += '\t';
            break;
        case 'r':
            plain += '\r';
            break;
        case 'n':
            plain += '\n';
            break;
        default:
            return std::nullopt;
        }
    }
    return plain;
}

namespace {

// The 32-bit FNV-1a hash; the multiplication wraps modulo 2^32 by design. A change to it makes
// lines sealed earlier unreadable.
uint32_t Checksum(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 umlauts, from being sign-extended where
        // char is signed, so the sum is the same on every platform.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Pads to eight digits, so 255 becomes "000000ff"; Unsealed relies on this fixed width to find the
// seal.
std::string Hex32(uint32_t value) {
    constexpr char Digits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 0; i < 8; ++i)
        text[static_cast<std::size_t>(i)] = Digits[(value >> (28 - 4 * i)) & 0xF];
    return text;
}

} // namespace

// The checksum covers the payload alone, not the tab in front of it.
std::string Sealed(std::string_view payload) {
    std::string line(payload);
    line += '\t';
    line += Hex32(Checksum(payload));
    return line;
}

// Finds the seal by counting from the end, so tabs in the payload do not matter. In a line of 30
// characters the tab has to be at index 21 and the payload is the 21 characters before it. A line
// cut short or altered normally fails one of the two tests. The result is a view into `line` and
// is valid only as long as that text.
std::optional<std::string_view> Unsealed(std::string_view line) {
    constexpr std::size_t SealLength = 9; // a tab and eight hex digits
    if (line.size() < SealLength || line[line.size() - SealLength] != '\t')
        return std::nullopt;
    const std::string_view payload = line.substr(0, line.size() - SealLength);
    if (line.substr(line.size() - 8) != Hex32(Checksum(payload)))
        return std::nullopt;
    return payload;
}

// Like FloatBits with sixteen digits: 1.0 becomes "3ff0000000000000". Times thus return from the
// text bit for bit.
std::string DoubleBits(double value) {
    constexpr char Digits[] = "0123456789abcdef";
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    std::string text(16, '0');
    for (int i = 0; i < 16; ++i)
        text[static_cast<std::size_t>(i)] = Digits[(bits >> (60 - 4 * i)) & 0xF];
    return text;
}

// Needs all sixteen digits, so a shortened field is refused rather than read as a different
// number.
std::optional<double> ParseDoubleBits(std::string_view text) {
    if (text.size() != 16)
        return std::nullopt;
    const std::optional<uint64_t> bits = ParseWhole<uint64_t>(text, 16);
    if (!bits)
        return std::nullopt;
    return std::bit_cast<double>(*bits);
}

} // namespace RecoveryText
