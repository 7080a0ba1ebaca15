#pragma once

// `study`: the study of a route in one direction (study/Study.h) as tab-separated tables or CSV.

#include "programs/report/ReportDocument.h"
#include "programs/report/ReportOptions.h"

#include <cstdint>
#include <iosfwd>

namespace report {

// The statistics of route `route` in the direction of options.Reverse, a row per segment and the
// whole route ("Gesamt") last, then the line "Benötigte Fahrten"; with options.Runs instead a row
// per included run and segment. Runs that do not enter the statistics are named on `err`, one
// line each with the reason. The study's settings stored in the route are used, with the stop
// threshold and the error margin of the options where they are given (> 0). With options.Csv
// the lines go out as the CSV of `curves --csv` (byte order mark, semicolons, CR LF). Throws
// ReportError for a route that does not exist; returns false, with the reason on `err` and
// nothing on `out`, when the route text fails validation or the route has fewer than two
// waypoints.
bool Study(const TReportDocument& document, int32_t route, const TOptions& options,
           std::ostream& out, std::ostream& err);

} // namespace report
