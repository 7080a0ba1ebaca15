/*
 * Turns the moments of a count into rows per interval, traffic figures and the German texts that
 * present them. IntervalTable drives the work: CountIntervals fills the rows and works out the
 * time covered, and PeakHours takes that time to find the peak hours and their factors. The
 * results become texts at fixed positions in Figures and PeakFigures, and the functions that build
 * lines read them back through the two index enums, so the order of filling and the enums must
 * change together. An empty value text means that a figure does not exist. Nothing is kept between
 * calls.
 */
#include "count/CountIntervals.h"

#include "foundation/DateTime.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int64_t SecondsOfDay = 86400;
constexpr double SecondsPerHour = 3600.0;

// The quotient rounded down and up, for a divisor greater than 0.
int64_t FloorDiv(int64_t dividend, int64_t divisor) {
    // Integer division truncates towards zero, which is one too high for a negative dividend with
    // a remainder: -7 / 5 gives -1 with remainder -2, so the floor is -2. Moments before the
    // count's start need this to land in the interval that holds them.
    const int64_t quotient = dividend / divisor;
    return dividend % divisor != 0 && dividend < 0 ? quotient - 1 : quotient;
}
int64_t CeilDiv(int64_t dividend, int64_t divisor) {
    // The ceiling is the negated floor of the negated dividend: for 7 and 5, FloorDiv(-7, 5) is
    // -2, so the result is 2.
    return -FloorDiv(-dividend, divisor);
}

bool IsEntry(int32_t entry) {
    // Entries are used as array indexes, so each loop over the moments tests them here before it
    // touches a counter.
    return entry >= 0 && entry < TCountRecord::EntryCount;
}

double Percent(int64_t part, int64_t whole) {
    // The whole must not be 0; CountIntervals calls this only when Total is greater than 0.
    return static_cast<double>(part) * 100.0 / static_cast<double>(whole);
}

// The busiest four consecutive 15-minute intervals that lie within [begin, end].
std::optional<TPeakHour> PeakHour(std::span<const TCountMoment> moments, int64_t begin,
                                  int64_t end) {
    // Quarters that the count covers only in part are left out at both ends. With begin -100 and
    // end 4000, first is 0 and the last full quarter ends at 3600, so lastStart is 4 - 4 = 0 and
    // exactly one hour remains.
    const int64_t first = CeilDiv(begin, PeakIntervalSeconds);
    const int64_t lastStart = FloorDiv(end, PeakIntervalSeconds) - PeakIntervalsPerHour;
    if (lastStart < first)
        return std::nullopt;
    const int64_t quarters = lastStart + PeakIntervalsPerHour - first;
    // Bounds the allocation below when a moment lies far from the start.
    if (quarters > MaxIntervalRows)
        return std::nullopt;
    std::vector<int64_t> vehicles(static_cast<std::size_t>(quarters), 0);
    for (const TCountMoment& moment : moments) {
        // The index counts from the first full quarter, so a moment in a partial quarter at either
        // end falls outside the range and is skipped.
        const int64_t quarter = FloorDiv(moment.Second, PeakIntervalSeconds) - first;
        if (IsEntry(moment.Entry) && quarter >= 0 && quarter < quarters)
            ++vehicles[static_cast<std::size_t>(quarter)];
    }
    TPeakHour peak;
    int64_t hour = 0;
    for (int64_t q = 0; q < quarters; ++q) {
        // A running sum: once the quarter four places back is subtracted, it holds the quarters q
        // - 3 to q. The first three rounds only fill it.
        hour += vehicles[static_cast<std::size_t>(q)];
        if (q >= PeakIntervalsPerHour)
            hour -= vehicles[static_cast<std::size_t>(q - PeakIntervalsPerHour)];
        if (q < PeakIntervalsPerHour - 1)
            continue;
        // The window ends with quarter q, so it starts three quarters earlier: with first 0 and q
        // 5 the start is 2 * 900 = 1800 s.
        const int64_t start = (first + q - (PeakIntervalsPerHour - 1)) * PeakIntervalSeconds;
        // The first full window is taken even with no vehicles, so a long enough count has a peak
        // hour. After that only a greater sum replaces it, which keeps the earliest of equals.
        if (q == PeakIntervalsPerHour - 1 || hour > peak.Vehicles)
            peak = {start, hour};
    }
    return peak;
}

// A figure rounded to a tenth in the number text of the system; empty for none.
std::string TenthText(const std::optional<double>& value) {
    // An absent value gives the empty text that ValueText shows as a dash. A value of 18.24
    // becomes 182.4, then 182, then 18.2.
    if (!value)
        return {};
    // A share that rounds to zero reads 0, not -0.
    return FormatFloat(std::round(*value * 10.0) / 10.0 + 0.0);
}

std::string TwoDigits(int64_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
    return text;
}

} // namespace

bool IsIntervalChoice(int32_t minutes) {
    return std::find(IntervalMinuteChoices.begin(), IntervalMinuteChoices.end(), minutes) !=
           IntervalMinuteChoices.end();
}

TCountIntervals CountIntervals(std::span<const TCountMoment> moments, int64_t end, int32_t length) {
    TCountIntervals result;
    result.Length = length;
    // The extremes start at the opposite ends of the range, so without a counted moment they drop
    // out of the min and max below and Begin stays 0.
    int64_t earliest = std::numeric_limits<int64_t>::max();
    int64_t latest = std::numeric_limits<int64_t>::min();
    for (const TCountMoment& moment : moments) {
        if (!IsEntry(moment.Entry))
            continue;
        ++result.Counts[static_cast<std::size_t>(moment.Entry)];
        ++result.Total;
        earliest = std::min<int64_t>(earliest, moment.Second);
        latest = std::max<int64_t>(latest, moment.Second);
    }
    // Begin is at most 0 and End is never below Begin, even for a negative `end`, so the time
    // covered cannot be negative.
    result.Begin = std::min<int64_t>(0, earliest);
    result.End = std::max({end, latest, result.Begin});

    const int64_t firstRow = FloorDiv(result.Begin, length);
    int64_t endRow = CeilDiv(result.End, length);
    // A moment exactly on a border belongs to the interval that starts there. With length 900 and
    // a latest moment at 1800, the ceiling gives rows 0 and 1 only, while the moment needs row 2,
    // so endRow becomes 3. Without a moment, `latest` is still its starting value and must not be
    // used.
    if (result.Total > 0)
        endRow = std::max(endRow, FloorDiv(latest, length) + 1);
    // Only the rows are dropped here; Counts and Total are already complete, and the flow and the
    // shares are still worked out below.
    if (endRow - firstRow > MaxIntervalRows) {
        result.TooManyRows = true;
    } else {
        result.Rows.resize(static_cast<std::size_t>(endRow - firstRow));
        for (std::size_t i = 0; i < result.Rows.size(); ++i)
            result.Rows[i].Start = (firstRow + static_cast<int64_t>(i)) * length;
        for (const TCountMoment& moment : moments) {
            if (!IsEntry(moment.Entry))
                continue;
            // The index is always within Rows, because firstRow is taken at or before the earliest
            // moment and endRow lies past the row of the latest.
            TIntervalRow& row =
                result.Rows[static_cast<std::size_t>(FloorDiv(moment.Second, length) - firstRow)];
            ++row.Counts[static_cast<std::size_t>(moment.Entry)];
            ++row.Total;
        }
    }

    // A rate taken over less than one interval says little (a vehicle in the first seconds
    // would read thousands per hour), so the flow waits until the count covers a whole
    // 15-minute interval, the interval of the figures, whatever the length of the table.
    if (result.End - result.Begin >= PeakIntervalSeconds)
        result.Flow = static_cast<double>(result.Total) * SecondsPerHour /
                      static_cast<double>(result.End - result.Begin);
    result.PeakHour = PeakHour(moments, result.Begin, result.End);
    if (result.Total > 0) {
        if (result.PeakHour)
            result.PeakShare = Percent(result.PeakHour->Vehicles, result.Total);
        // The lorries are class 4 (LKW), the vans and buses class 3 (Transporter).
        result.TruckShare = Percent(result.Counts[8] + result.Counts[9], result.Total);
        // An entry is twice the class, plus 1 against the route, so class 3 has the counters 6 and
        // 7 and class 4 has 8 and 9.
        result.VanShare = Percent(result.Counts[6] + result.Counts[7], result.Total);
    }
    return result;
}

namespace {

// The second of the day at the date-time `start`; 0 outside the calendar.
int64_t SecondOfDay(double start) {
    if (!InCalendar(start))
        return 0;
    const TDateParts parts = DecodeDateTime(start);
    // A start at 07:15:30 gives 25200 + 900 + 30 = 26130.
    return int64_t{parts.Hour} * 3600 + int64_t{parts.Minute} * 60 + parts.Second;
}

constexpr int64_t Noon = SecondsOfDay / 2;

} // namespace

// Sums each window of four quarters anew instead of keeping a running sum as PeakHour does, since
// the busiest quarter cannot be found by subtracting the one that drops out. Windows are tried
// from the earliest on, and each competes for the whole count and for one half of the day.
TPeakHours PeakHours(std::span<const TCountMoment> moments, int64_t begin, int64_t end,
                     double startTime) {
    TPeakHours result;
    // The quarters as PeakHour takes them: from the first that starts within the count to the
    // last that ends within it.
    const int64_t first = CeilDiv(begin, PeakIntervalSeconds);
    const int64_t quarters = FloorDiv(end, PeakIntervalSeconds) - first;
    // With fewer than four full quarters, or too many to allocate, all three peaks stay empty.
    if (quarters < PeakIntervalsPerHour || quarters > MaxIntervalRows)
        return result;
    std::vector<int64_t> vehicles(static_cast<std::size_t>(quarters), 0);
    for (const TCountMoment& moment : moments) {
        const int64_t quarter = FloorDiv(moment.Second, PeakIntervalSeconds) - first;
        if (IsEntry(moment.Entry) && quarter >= 0 && quarter < quarters)
            ++vehicles[static_cast<std::size_t>(quarter)];
    }
    const int64_t startOfDay = SecondOfDay(startTime);
    const auto keepBusier = [](std::optional<TPeakHourFactor>& best, const TPeakHourFactor& hour) {
        // Takes the first hour whatever its sum and later only a busier one, the same rule as in
        // PeakHour, so both choose the same hour.
        if (!best || hour.Hour.Vehicles > best->Hour.Vehicles)
            best = hour;
    };
    for (int64_t q = 0; q + PeakIntervalsPerHour <= quarters; ++q) {
        TPeakHourFactor hour;
        hour.Hour.Start = (first + q) * PeakIntervalSeconds;
        for (int64_t k = q; k < q + PeakIntervalsPerHour; ++k) {
            const int64_t quarter = vehicles[static_cast<std::size_t>(k)];
            hour.Hour.Vehicles += quarter;
            hour.BusiestQuarter = std::max(hour.BusiestQuarter, quarter);
        }
        // An hour without vehicles has no factor, as the division would be by 0. Quarters of 10,
        // 20, 30 and 40 vehicles give 100 / (4 * 40) = 0.625.
        if (hour.BusiestQuarter > 0)
            hour.Factor = static_cast<double>(hour.Hour.Vehicles) /
                          (static_cast<double>(PeakIntervalsPerHour) *
                           static_cast<double>(hour.BusiestQuarter));
        keepBusier(result.Whole, hour);
        // Only the start of the hour decides the half of the day. A count begun at 23:00 has an
        // hour starting 5400 s later at (82800 + 5400) % 86400 = 1800, that is 00:30, which is a
        // morning hour; one starting at 11:45 is still a morning hour too.
        int64_t clock = (startOfDay + hour.Hour.Start) % SecondsOfDay;
        // The remainder keeps the sign of the dividend, so an hour before the midnight that opens
        // the start's day comes out negative and is moved up by a day.
        if (clock < 0)
            clock += SecondsOfDay;
        keepBusier(clock < Noon ? result.Morning : result.Afternoon, hour);
    }
    return result;
}

std::string IntervalClockText(double start, int64_t offset) {
    int64_t secondOfDay = 0;
    bool withSeconds = false;
    if (InCalendar(start)) {
        const TDateParts parts = DecodeDateTime(start);
        secondOfDay = int64_t{parts.Hour} * 3600 + int64_t{parts.Minute} * 60 + parts.Second;
        // The start alone decides whether seconds are shown, so all times of one table have the
        // same form. Offsets from the table are whole minutes and cannot add seconds of their own.
        withSeconds = parts.Second != 0;
    }
    // From 23:50, an offset of 900 gives 86700 % 86400 = 300, shown as 00:05. From 00:05, an
    // offset of -900 gives -600, which the next step turns into 85800, shown as 23:50.
    int64_t time = (secondOfDay + offset) % SecondsOfDay;
    if (time < 0)
        time += SecondsOfDay;
    std::string text = TwoDigits(time / 3600) + ":" + TwoDigits(time / 60 % 60);
    if (withSeconds)
        text += ":" + TwoDigits(time % 60);
    return text;
}

std::string FigureCaption(const TIntervalFigure& figure) {
    if (figure.Unit.empty())
        return figure.Label;
    // The parentheses keep a slash inside the unit apart from the slash that separates label and
    // unit.
    if (figure.Unit.find('/') != std::string::npos)
        return figure.Label + "/(" + figure.Unit + ")";
    return figure.Label + "/" + figure.Unit;
}

namespace {

// The figures of IntervalTable, in their order.
enum TFigureIndex : std::size_t { Flow, PeakStart, PeakVehicles, PeakShare, TruckShare, VanShare };

// A figure's value and unit, or "–" when it has no value.
std::string ValueText(const TIntervalFigure& figure) {
    if (figure.Value.empty())
        return "–";
    return figure.Unit.empty() ? figure.Value : figure.Value + " " + figure.Unit;
}

} // namespace

namespace {

// The peak figures of IntervalTable, in their order: the factor of the whole count's peak hour,
// then start, vehicles and factor of the morning's and of the afternoon's.
enum TPeakFigureIndex : std::size_t {
    WholeFactor,
    // Start, vehicles and factor of each half of the day must stay adjacent and in this order,
    // because PeakLine reads the latter two at offsets 1 and 2 from the start.
    MorningStart,
    MorningVehicles,
    MorningFactor,
    AfternoonStart,
    AfternoonVehicles,
    AfternoonFactor,
    // The number of peak figures, 1 + 3 + 3 = 7; the readers compare the list's size with it
    // before they index.
    PeakFigureCount
};

// A peak hour factor with two decimals, "0,83", "1,00"; empty for none. Written from whole
// hundredths, so no locale of the C library can change its decimal comma.
std::string FactorText(const std::optional<TPeakHourFactor>& peak) {
    if (!peak || !peak->Factor)
        return {};
    // A factor of 0.8333 becomes 83 hundredths and reads "0,83"; a factor of 1 becomes 100 and
    // reads "1,00".
    const auto hundredths = static_cast<int64_t>(std::llround(*peak->Factor * 100.0));
    return std::to_string(hundredths / 100) + "," + TwoDigits(hundredths % 100);
}

// The figures of a morning's or an afternoon's peak hour, named `name`.
void AppendPeakFigures(std::vector<TIntervalFigure>& figures, const std::string& name,
                       const std::optional<TPeakHourFactor>& peak, double startTime) {
    // The three figures are appended in the order of TPeakFigureIndex; the label with "ab" holds
    // the start.
    figures.push_back(
        {name + " ab", "", peak ? IntervalClockText(startTime, peak->Hour.Start) : ""});
    figures.push_back({name, "Fz/h", peak ? std::to_string(peak->Hour.Vehicles) : ""});
    figures.push_back({"Spitzenstundenfaktor der " + name, "", FactorText(peak)});
}

// The line of a morning's or an afternoon's peak hour; `missing` says why there is none.
std::string PeakLine(const std::vector<TIntervalFigure>& f, std::size_t start,
                     const std::string& name, const std::string& missing) {
    if (f[start].Value.empty())
        return name + ": – (" + missing + ")";
    std::string line = name + " ab " + f[start].Value + ": " + ValueText(f[start + 1]);
    // An hour without vehicles still has a start and a count of 0 but no factor, so its line ends
    // after the flow.
    if (!f[start + 2].Value.empty())
        line += ", PHF " + f[start + 2].Value;
    return line;
}

} // namespace

std::vector<std::string> PeakHourLines(const TIntervalTable& table) {
    const auto& f = table.PeakFigures;
    if (f.size() < PeakFigureCount)
        return {};
    return {f[WholeFactor].Label + ": " + ValueText(f[WholeFactor]),
            PeakLine(f, MorningStart, "Morgenspitze",
                     "keine volle Stunde der Zählung beginnt vor 12:00"),
            PeakLine(f, AfternoonStart, "Nachmittagsspitze",
                     "keine volle Stunde der Zählung beginnt ab 12:00")};
}

std::vector<TIntervalFigure> FiguresWithPeakHours(const TIntervalTable& table) {
    std::vector<TIntervalFigure> figures = table.Figures;
    // The peak figures go in at index 4, behind the peak hour's share, which moves the shares of
    // lorries and vans to the end. A table without figures is returned as it is.
    if (figures.size() > PeakShare)
        figures.insert(figures.begin() + PeakShare + 1, table.PeakFigures.begin(),
                       table.PeakFigures.end());
    return figures;
}

std::vector<std::string> IntervalFigureLines(const TIntervalTable& table) {
    // Fewer than six figures means the table was built without moments, and the fixed positions
    // below would lie outside the list.
    if (table.Figures.size() <= VanShare)
        return {};
    const auto& f = table.Figures;
    std::string peak = "Spitzenstunde: – (die Zählung umfasst keine volle Stunde)";
    if (!f[PeakStart].Value.empty()) {
        peak = "Spitzenstunde ab " + f[PeakStart].Value + ": " + ValueText(f[PeakVehicles]);
        // The share is missing when the count has a full hour but no vehicles.
        if (!f[PeakShare].Value.empty())
            peak += ", " + ValueText(f[PeakShare]) + " der Zählung";
    }
    return {f[Flow].Label + ": " + ValueText(f[Flow]), peak,
            f[TruckShare].Label + ": " + ValueText(f[TruckShare]) + ", " + f[VanShare].Label +
                ": " + ValueText(f[VanShare])};
}

std::vector<std::string> WindowFigureLines(const TIntervalTable& table) {
    std::vector<std::string> lines = IntervalFigureLines(table);
    const auto& f = table.PeakFigures;
    // The order of the tests matters: two lines or more prove that Figures is filled, so PeakStart
    // may be read, and that the insertion point below exists.
    if (lines.size() < 2 || f.size() < PeakFigureCount || table.Figures[PeakStart].Value.empty())
        return lines;
    std::vector<std::string> peaks = {f[WholeFactor].Label + ": " + ValueText(f[WholeFactor])};
    if (!f[MorningStart].Value.empty())
        peaks.push_back(PeakLine(f, MorningStart, "Morgenspitze", ""));
    if (!f[AfternoonStart].Value.empty())
        peaks.push_back(PeakLine(f, AfternoonStart, "Nachmittagsspitze", ""));
    // Index 2 lies between the peak hour's line and the line of the shares, so three lines become
    // four to six.
    lines.insert(lines.begin() + 2, peaks.begin(), peaks.end());
    return lines;
}

TIntervalTable IntervalTable(const TCountRecord& record, int64_t end, int32_t minutes) {
    TIntervalTable table;
    if (!record.Moments) {
        table.Note = NoMomentsNote;
        return table;
    }
    // `minutes` must be greater than 0, since the length in seconds is used as a divisor.
    const TCountIntervals intervals = CountIntervals(*record.Moments, end, minutes * 60);
    if (!record.MomentsMatchCounts())
        table.Note = "Die Summen wurden von Hand geändert und passen nicht mehr zu den "
                     "Zeitpunkten. Die Tabelle zeigt nur die Fahrzeuge mit Zeitpunkt (" +
                     std::to_string(intervals.Total) + "), die Summen nennen " +
                     std::to_string(record.Total()) + ".";
    // Both notes can apply at once; the second is then joined to the first with a space.
    if (intervals.TooManyRows)
        table.Note +=
            (table.Note.empty() ? "" : " ") + std::string("Die Zeitpunkte reichen über mehr als ") +
            std::to_string(MaxIntervalRows) + " Intervalle; die Tabelle wird nicht gezeigt.";

    // Without rows the header stays empty as well, but the figures below are still filled.
    if (!intervals.TooManyRows) {
        table.Header.push_back("Beginn");
        for (const char* word : TCountRecord::ClassWords) {
            table.Header.push_back(std::string(word) + " " + TCountRecord::WithRouteWord);
            table.Header.push_back(std::string(word) + " " + TCountRecord::AgainstRouteWord);
        }
        table.Header.push_back("Summe");
        const auto rowTexts = [](std::string first, const auto& counts, int64_t total) {
            std::vector<std::string> row;
            row.reserve(TCountRecord::EntryCount + 2);
            row.push_back(std::move(first));
            for (const int64_t count : counts)
                row.push_back(std::to_string(count));
            row.push_back(std::to_string(total));
            return row;
        };
        table.Rows.reserve(intervals.Rows.size() + 1);
        for (const TIntervalRow& row : intervals.Rows)
            table.Rows.push_back(
                rowTexts(IntervalClockText(record.StartTime, row.Start), row.Counts, row.Total));
        // The sums come from the moments and not from the record's counters, so they agree with
        // the rows above even when the totals were changed by hand.
        table.Rows.push_back(rowTexts("Summe", intervals.Counts, intervals.Total));
    }

    const std::optional<TPeakHour>& peak = intervals.PeakHour;
    table.Figures = {
        {"Verkehrsstärke", "Fz/h", TenthText(intervals.Flow)},
        {"Spitzenstunde ab", "", peak ? IntervalClockText(record.StartTime, peak->Start) : ""},
        {"Spitzenstunde", "Fz/h", peak ? std::to_string(peak->Vehicles) : ""},
        {"Anteil der Spitzenstunde", "%", TenthText(intervals.PeakShare)},
        {"Anteil LKW", "%", TenthText(intervals.TruckShare)},
        {"Anteil Transporter/Bus", "%", TenthText(intervals.VanShare)},
    };
    // Passing the Begin and End found by CountIntervals, and not `end`, makes the whole count's
    // factor belong to the same hour as the peak hour in Figures.
    const TPeakHours peaks =
        PeakHours(*record.Moments, intervals.Begin, intervals.End, record.StartTime);
    // The whole count's factor, then morning, then afternoon: the order of TPeakFigureIndex.
    table.PeakFigures.push_back({"Spitzenstundenfaktor", "", FactorText(peaks.Whole)});
    AppendPeakFigures(table.PeakFigures, "Morgenspitze", peaks.Morning, record.StartTime);
    AppendPeakFigures(table.PeakFigures, "Nachmittagsspitze", peaks.Afternoon, record.StartTime);
    return table;
}
