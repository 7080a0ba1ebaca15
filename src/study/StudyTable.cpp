/*
 * Turns the figures of a study into rows of cell texts and those into lines, tab-separated or as
 * CSV. StudyStatisticsRows and StudyRunRows each start with their header and add rows whose cells
 * follow it purely by position, so a header and the code that fills its rows must change together.
 * Figures computed as double pass through StudyNumber, which leaves the cell of a missing one
 * empty. StudyTableLines does the separating and escaping last, so the cells themselves hold plain
 * text.
 */
#include "study/StudyTable.h"

#include "files/SafeFile.h"
#include "measurement/CurveTable.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr const char* ByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* WholeRoute = "Gesamt";

// Replaces character by character, since a tab or a line break left in a title would shift the
// columns or split the row. A CR LF becomes two blanks.
std::string TabCell(const std::string& text) {
    std::string cell = text;
    std::replace_if(
        cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return cell;
}

// The cells of a sample's figures, in the order of the header's groups.
void AppendSample(TStudyCells& row, const TSampleStatistics& s, bool withBuffer) {
    for (const double value : {s.Mean, s.Median, s.Min, s.Max, s.StdDev, s.P85, s.P95})
        row.push_back(StudyNumber(value));
    // The fraction is shown as a percentage: 0.25 becomes 25. NaN stays NaN and gives an empty
    // cell.
    if (withBuffer)
        row.push_back(StudyNumber(s.BufferIndex * 100));
}

// Yields 24 cells as the header does: 5 that name the segment, 8 for the travel time with its
// buffer index, 7 for the speed and 4 means.
TStudyCells StatisticsRow(const std::string& name, const TSegmentStatistics& s) {
    TStudyCells row = {name, s.From, s.To, StudyNumber(s.Length), std::to_string(s.Runs)};
    AppendSample(row, s.TravelTime, true);
    AppendSample(row, s.Speed, false);
    for (const double value : {s.MeanStoppedTime, s.MeanStops, s.MeanRunningTime, s.MeanDelay})
        row.push_back(StudyNumber(value));
    return row;
}

} // namespace

std::string StudyNumber(double value) {
    if (std::isnan(value))
        return "";
    // The figures are differences, means and quantiles of the logs' 32-bit times: shown with six
    // significant digits, so that 115,04 − 63,16 reads 51,88 and not the 51,879997 of the
    // nearest 32-bit value.
    char rounded[32];
    // to_chars writes no terminating zero, so the end pointer marks the text. It is read back into
    // a number because FormatFloat takes one and writes the final text; neither step depends on
    // the locale.
    const auto end =
        std::to_chars(rounded, rounded + sizeof rounded, value, std::chars_format::general, 6).ptr;
    double shown = value;
    std::from_chars(rounded, end, shown);
    return FormatFloat(static_cast<float>(shown));
}

TStudyCells StudyStatisticsHeader() {
    // The two lists of figures below repeat the order of AppendSample, and the buffer index
    // follows the travel time only, as in StatisticsRow.
    TStudyCells header = {"Abschnitt", "von", "bis", "Länge/m", "Fahrten"};
    for (const char* figure : {"Mittel", "Median", "Min", "Max", "Std", "P85", "P95"})
        header.push_back(std::string("Reisezeit/s ") + figure);
    header.push_back("Pufferindex");
    for (const char* figure : {"Mittel", "Median", "Min", "Max", "Std", "P85", "P95"})
        header.push_back(std::string("v/(km/h) ") + figure);
    for (const char* figure :
         {"Haltezeit/s Mittel", "Halte Mittel", "Fahrzeit/s Mittel", "Verlustzeit/s Mittel"})
        header.push_back(figure);
    return header;
}

TStudyCells StudyRunHeader() {
    return {"Messung",    "Messtitel",     "Abschnitt", "von",         "bis",
            "Länge/m",    "Reisezeit/s",   "v/(km/h)",  "Haltezeit/s", "Halte",
            "Fahrzeit/s", "Verlustzeit/s", "Wmess/J",   "Wrech/J"};
}

std::vector<TStudyCells> StudyStatisticsRows(const TStudyFigures& figures) {
    std::vector<TStudyCells> rows = {StudyStatisticsHeader()};
    // Segments are counted from 0 in the figures and from 1 in the tables.
    for (std::size_t s = 0; s < figures.Statistics.size(); ++s)
        rows.push_back(StatisticsRow(std::to_string(s + 1), figures.Statistics[s]));
    rows.push_back(StatisticsRow(WholeRoute, figures.Whole));
    return rows;
}

std::vector<TStudyCells> StudyRunRows(const TStudyFigures& figures) {
    std::vector<TStudyCells> rows = {StudyRunHeader()};
    for (const TRunFigures& run : figures.Runs) {
        if (!run.Included)
            continue;
        for (const TSegmentFigures& f : run.Segments) {
            // The segment is looked up by its number and not by the position of the pass in the
            // run. Wmess and Wrech belong to the whole run and repeat in each of its rows, so
            // adding up those columns would count a run several times.
            const TStudySegment& segment = figures.Segments[f.Segment];
            rows.push_back(
                {std::to_string(run.Index), run.Title, std::to_string(f.Segment + 1), segment.From,
                 segment.To, StudyNumber(f.Length), StudyNumber(f.TravelTime), StudyNumber(f.Speed),
                 StudyNumber(f.StoppedTime), std::to_string(f.Stops), StudyNumber(f.RunningTime),
                 StudyNumber(f.Delay), FormatFloat(run.Wmess), FormatFloat(run.Wrech)});
        }
    }
    return rows;
}

// Has two cells only, fewer than the rows of the statistics it follows.
TStudyCells RunsNeededRow(const TStudyFigures& figures) {
    const TRunsNeededVerdict& verdict = figures.RunsNeeded;
    return {"Benötigte Fahrten", verdict.Needed ? std::to_string(*verdict.Needed) : verdict.Text};
}

TLineList StudyTableLines(const std::vector<TStudyCells>& rows, bool csv) {
    TLineList lines;
    lines.reserve(rows.size());
    for (const TStudyCells& cells : rows) {
        // No line stored yet means this is the first row, the one place for the byte order mark.
        // Without rows there is no line and no mark.
        std::string line = csv && lines.empty() ? ByteOrderMark : "";
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                line += csv ? ';' : '\t';
            line += csv ? CsvCell(cells[i]) : TabCell(cells[i]);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void WriteStudyTable(const std::string& fileName, const std::vector<TStudyCells>& rows) {
    WriteDocumentLines(fileName, StudyTableLines(rows, true));
}
