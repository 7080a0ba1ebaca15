#pragma once

// verkehrsmessung-report: reads a document as the desktop program reads it, without a window and
// without writing anything, and prints what it finds. Every command writes to the streams it is
// given, so the program is tested without a process.

#include "programs/report/ReportDocument.h"
#include "programs/report/ReportOptions.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class TRoute;

namespace report {

// Loads a route element's text into `into` as choosing the route does. Returns the messages the
// program would show: the refusal of a text that fails validation, or the error dialog's text
// of an error that ends the load; none when the text is taken over.
std::vector<std::string> LoadRoute(const XML::TElement& route, TRoute& into);

// The commands. Each loads the routes it reads into a route of its own and prints, where the
// program would show a message while loading, that message: the refusal of a route text that
// fails validation, or the text of the error that ended the load.
void Summary(const TReportDocument& document, const TOptions& options, std::ostream& out);
// Throws ReportError for an index that does not exist; returns false (with the reason on `err`)
// when the route text fails validation or the analysis raises an error. The CSV (options.Csv)
// goes out byte for byte as the window's export writes its file: the UTF-8 byte order mark
// first and CR LF after every line, so that `curves --csv > Datei.csv` gives the same file.
bool Curves(const TReportDocument& document, int32_t route, int32_t measurement,
            const TOptions& options, std::ostream& out, std::ostream& err);
// One line per measurement, like Summary: its computed work Wrech split by cause, in J and in
// per cent of Wrech. The route's messages or the error of the analysis stand in for the figures.
void Breakdown(const TReportDocument& document, const TOptions& options, std::ostream& out);
// How well the distance fit of one measurement meets its waypoints: a line per waypoint (name,
// time, the distance from the route, the distance curve there and the difference), then, after
// an empty line, the largest difference, the number of speed readings on the speed curve and the
// root mean square of their differences from it. Throws and returns as Curves does.
bool Fit(const TReportDocument& document, int32_t route, int32_t measurement,
         const TOptions& options, std::ostream& out, std::ostream& err);
// One line per count with its totals; with options.IntervalMinutes, the interval table of each
// count (IntervalTable) under a line naming it, the counts parted by empty lines. With
// options.Csv the same lines go out as the CSV of `curves --csv` (byte order mark, semicolons,
// CR LF).
void Counts(const TReportDocument& document, const TOptions& options, std::ostream& out);
// The totals, tab-separated.
inline void Counts(const TReportDocument& document, std::ostream& out) {
    Counts(document, TOptions{}, out);
}
// Writes every message, one per line; returns how many there were.
std::size_t Check(const TReportDocument& document, std::ostream& out);

} // namespace report
