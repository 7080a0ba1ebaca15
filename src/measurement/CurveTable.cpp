/*
 * Samples the curves of a finished analysis at even time steps and turns the rows into text lines
 * for a file. CurveRows fixes the times, weaves the log's waypoints in between and reads the rows
 * through one TCurveReader; CurveTableLines then puts HeaderLine on top and passes each row to
 * RowLine. These two build their columns separately and must keep the same order. The log is
 * needed beside the analysis for its time range and its waypoints.
 */
#include "measurement/CurveTable.h"

#include "files/SafeFile.h"
#include "numerics/CheckedFloat.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace {

constexpr const char* ByteOrderMark = "\xEF\xBB\xBF";

// The curves of an analysis read at increasing times, each through a cursor of its own, so
// that a walk along the table finds each piece at the first probe and leaves the curves
// untouched.
class TCurveReader {
public:
    explicit TCurveReader(const TAnalysis& analysis) : analysis_(analysis) {}

    // Times should not fall from call to call, or the cursors lose their use. A curve that was not
    // built gives the marker, which ends as an empty cell.
    TCurveRow Row(double t) {
        TCurveRow row;
        row.Time = t;
        row.Distance = CurveAt(analysis_.DistanceCurve.get(), t, cursors_[0]);
        row.Speed = CurveAt(analysis_.SpeedCurve.get(), t, cursors_[1]);
        row.Acceleration = CurveAt(analysis_.AccelerationCurve.get(), t, cursors_[2]);
        row.Altitude = CurveAt(analysis_.AltitudeCurve.get(), t, cursors_[3]);
        row.MeasuredPower = CurveAt(analysis_.PowerCurve.get(), t, cursors_[4]);
        row.Power = PowerSharesAt(analysis_, t);
        return row;
    }

private:
    const TAnalysis& analysis_;
    uint32_t cursors_[5] = {};
};

struct TWaypointTime {
    double Time;
    // Points into the log, which must stay unchanged while the list is in use.
    const std::string* Name;
};

// The log's waypoints (points with a distance) in time order; of equal times the log's order.
std::vector<TWaypointTime> WaypointTimes(const std::vector<TMeasurePoint>& points) {
    std::vector<TWaypointTime> waypoints;
    for (const TMeasurePoint& point : points)
        if (!PolynomF::IsNaN(point.Distance))
            waypoints.push_back({static_cast<double>(point.Time), &point.Name});
    std::stable_sort(waypoints.begin(), waypoints.end(),
                     [](const TWaypointTime& a, const TWaypointTime& b) {
                         return Checked<double>(a.Time) < b.Time;
                     });
    return waypoints;
}

std::string Number(double value) {
    return PolynomD::IsNaN(value) ? "" : FormatFloat(value);
}

// A text as one cell of a tab-separated line: tabs and line breaks would split it, so they
// become blanks.
std::string TabCell(std::string_view text) {
    std::string cell(text);
    std::replace_if(
        cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return cell;
}

std::string HeaderLine(const TCurveTableLayout& layout) {
    const char s = layout.Separator;
    std::string line = std::string("t/s") + s + "l/m" + s + "v/(m/s)" + s + "a/(m/s²)" + s + "h/m" +
                       s + "Pmess/W" + s + "Prech/W";
    if (layout.Causes)
        for (std::size_t cause = 0; cause < CauseCount; ++cause)
            line += s + std::string("P") + CauseName(static_cast<TCause>(cause)) + "/W";
    if (layout.Waypoints)
        line += s + std::string("Wegpunkt");
    return line;
}

std::string RowLine(const TCurveRow& row, const TCurveTableLayout& layout) {
    const char s = layout.Separator;
    std::string line = CurveTimeText(row.Time);
    for (const double value : {row.Distance, row.Speed, row.Acceleration, row.Altitude,
                               row.MeasuredPower, row.Power.Total}) {
        line += s;
        line += Number(value);
    }
    if (layout.Causes) {
        for (const double value : row.Power.Cause) {
            line += s;
            line += Number(value);
        }
    }
    // The separator is written for ordinary rows too, so that they have as many cells as the
    // header.
    if (layout.Waypoints) {
        line += s;
        if (row.IsWaypoint)
            line += s == '\t' ? TabCell(row.Waypoint) : CsvCell(row.Waypoint);
    }
    return line;
}

} // namespace

std::vector<TCurveRow> CurveRows(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log,
                                 double step, bool waypointRows) {
    RequireAnalysis(&analysis);
    // With a step of 0 the time would never pass the end and the sampling loop would not stop.
    if (!(Checked<double>(step) > 0.0))
        throw std::runtime_error("Die Schrittweite muss größer als 0 sein.");
    std::vector<TCurveRow> rows;
    const std::optional<TLogTimeRange> range = LogTimeRange(log);
    if (!range)
        return rows;
    // The time range widened to 64 bits for the sampling.
    const double first = static_cast<double>(range->First);
    const double last = static_cast<double>(range->Last);

    // From 0 to 10 with step 4 the loop gives 0, 4 and 8, and 10 is added after it; with step 5 it
    // reaches 10 itself and nothing is added. A log with a single time gives one entry.
    std::vector<double> times;
    double written = first;
    for (int64_t k = 0;; ++k) {
        // Multiplying anew each time keeps rounding errors from adding up over a long table.
        const double t = first + static_cast<double>(k) * step;
        if (t > last)
            break;
        times.push_back(t);
        written = t;
    }
    // The last log time is always a row.
    if (written < last)
        times.push_back(last);

    const std::vector<TWaypointTime> waypoints =
        waypointRows ? WaypointTimes(log) : std::vector<TWaypointTime>{};
    TCurveReader reader(analysis);
    rows.reserve(times.size() + waypoints.size());
    std::size_t next = 0; // the next waypoint to be placed
    const auto placeWaypointsBefore = [&](double t, bool alsoAt) {
        while (next < waypoints.size() &&
               (waypoints[next].Time < t || (alsoAt && waypoints[next].Time == t))) {
            TCurveRow row = reader.Row(waypoints[next].Time);
            row.IsWaypoint = true;
            row.Waypoint = *waypoints[next].Name;
            rows.push_back(std::move(row));
            ++next;
        }
    };
    for (const double t : times) {
        placeWaypointsBefore(t, false);
        // Waypoint rows stand in for the plain row at the same time. With times 0, 4, 8, 10 and
        // waypoints at 4 and 5 the rows are 0, 4, 5, 8, 10, with 4 only once; two waypoints at 4
        // would give two rows there.
        if (next < waypoints.size() && waypoints[next].Time == t) {
            placeWaypointsBefore(t, true);
            continue;
        }
        rows.push_back(reader.Row(t));
    }
    placeWaypointsBefore(last, true);
    return rows;
}

TLineList CurveTableLines(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log,
                          double step, const TCurveTableLayout& layout) {
    const std::vector<TCurveRow> rows = CurveRows(analysis, log, step, layout.Waypoints);
    TLineList lines;
    lines.reserve(rows.size() + 1);
    // The mark goes in front of the header only, so it stands at the very start of the text.
    // Without rows this is the only line.
    lines.push_back((layout.ByteOrderMark ? ByteOrderMark : "") + HeaderLine(layout));
    for (const TCurveRow& row : rows)
        lines.push_back(RowLine(row, layout));
    return lines;
}

// A time that survives the trip through 32 bits is written from its 32-bit value, as widened log
// times are. 0.5 survives it; a sampled 0.1 does not and is written from all 64 bits.
std::string CurveTimeText(double time) {
    const float time32 = static_cast<float>(time);
    return static_cast<double>(time32) == time ? FormatFloat(time32) : FormatFloat(time);
}

// Quotes go round a text only where needed, and inner quotes are doubled: a;"b" becomes "a;""b""".
// A comma alone needs none.
std::string CsvCell(std::string_view text) {
    if (text.find_first_of(";\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string cell = "\"";
    for (const char c : text) {
        if (c == '"')
            cell += '"';
        cell += c;
    }
    cell += '"';
    return cell;
}

TLineList CurveExportLines(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log) {
    return CurveTableLines(analysis, log, ExportStep, CsvLayout);
}

// The byte order mark, if wanted, is already part of the first line, so the lines are handed on as
// they are.
void WriteCurveTable(const std::string& fileName, const TLineList& lines) {
    WriteDocumentLines(fileName, lines);
}
