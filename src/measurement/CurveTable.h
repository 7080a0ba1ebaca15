#pragma once

// The analysed curves of a measurement as a table: a row per sampling time and one at each
// waypoint, printed by the report program and exported by the measurement window. The CSV is made
// for spreadsheets with German settings, which open it without an import dialog: semicolons, the
// decimal comma, a UTF-8 byte order mark (for Excel's umlauts) and CR LF.

#include "measurement/Analysis.h"
#include "measurement/VehicleModel.h"

#include <string>
#include <string_view>
#include <vector>

struct TCurveRow {
    double Time = 0; // s since the start
    double Distance = 0;
    double Speed = 0;
    double Acceleration = 0;
    double Altitude = 0;
    double MeasuredPower = 0;
    TCauseShares Power; // the computed power (Total) split by cause
    bool IsWaypoint = false;
    std::string Waypoint; // the waypoint's name in a waypoint row
};

// The rows of an analysis of `log` (RequireAnalysis raises the error of a failed analysis); every
// value missing there is the marker. Sampling rows lie at first + k * step for k = 0, 1, ... up
// to the last log time, which is always a row. With `waypointRows`, every log point that
// carries a distance (a waypoint) adds a row at its time, in time order among the others; a
// sampling row at exactly that time gives way to it, since it would only repeat its values.
// Raises what evaluating the curves raises.
std::vector<TCurveRow> CurveRows(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log,
                                 double step, bool waypointRows);

// How a table of rows is written.
struct TCurveTableLayout {
    char Separator = '\t';
    bool Causes = false;        // the five columns of the computed power by cause
    bool Waypoints = false;     // the waypoint rows and, last, the column of their names
    bool ByteOrderMark = false; // the UTF-8 byte order mark before the first line
};

// The layout of the CSV for spreadsheets: semicolons, the causes, the waypoints and the mark.
constexpr TCurveTableLayout CsvLayout = {';', true, true, true};

// The table as lines without line ends: a header of titles with units ("t/s", "l/m", "v/(m/s)",
// "a/(m/s²)", "h/m", "Pmess/W", "Prech/W", then "PBeschleunigung/W", "PSteigung/W",
// "PRollwiderstand/W", "PLuftwiderstand/W", "PGrundlast/W" with the causes, then "Wegpunkt" with
// the waypoints), then one line per row. Built completely before it is returned, so an error
// leaves no half table.
TLineList CurveTableLines(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log,
                          double step, const TCurveTableLayout& layout);

// The text of a row's time: a time that is a 32-bit value (a log time) reads best in its
// 32-bit form.
std::string CurveTimeText(double time);

// A text as one CSV cell: a text holding a semicolon, a double quote or a line break is put in
// double quotes, a double quote inside doubled; any other text stands as it is. (A line break
// inside the quotes is part of the cell, so that line of the table spans two lines of the file,
// as CSV allows.)
std::string CsvCell(std::string_view text);

// The sampling step of the window's export, in s.
constexpr double ExportStep = 1;

// The CSV that "Exportieren…" of the measurement window writes: the table of the analysis with
// ExportStep in CsvLayout. An analysis that failed raises its error here, so the window raises
// it before it asks for a file.
TLineList CurveExportLines(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log);

// Writes the lines of an export into the file with the safe save of the document: a failure
// raises an error that names the file and the reason and leaves an existing file as it was.
// Asks nothing: the window chose the file and asked before replacing one.
void WriteCurveTable(const std::string& fileName, const TLineList& lines);
