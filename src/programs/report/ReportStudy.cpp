/*
 * Loads one route of the document, analyses its runs in the chosen direction and prints the
 * resulting figures as table lines. The settings stored in the route come first and the command
 * line's thresholds replace them before the figures are computed. Everything that can make the
 * command return false happens before the first line goes to `out`.
 */
#include "programs/report/ReportStudy.h"

#include "programs/report/Report.h"

#include "routes/Route.h"
#include "study/Study.h"
#include "study/StudySettings.h"
#include "study/StudyTable.h"

#include <ostream>
#include <string>
#include <vector>

namespace report {

bool Study(const TReportDocument& document, int32_t route, const TOptions& options,
           std::ostream& out, std::ostream& err) {
    // A negative number becomes a huge std::size_t in the cast and so fails this test too.
    if (static_cast<std::size_t>(route) >= document.Routes.size())
        throw ReportError("Route " + std::to_string(route) + " gibt es nicht; die Datei hat " +
                          std::to_string(document.Routes.size()) + " Route(n).");
    const XML::TElement& element = *document.Routes[static_cast<std::size_t>(route)];
    TRoute loaded;
    const std::vector<std::string> messages = LoadRoute(element, loaded);
    if (!messages.empty()) {
        for (const std::string& message : messages)
            err << OneLine(message) << "\n";
        return false;
    }

    TStudyFigures figures;
    try {
        TStudySettings settings = StudySettingsOfRoute(element);
        // 0 is the default of both options and means not given, so the route's own setting stays.
        if (options.StopThreshold > 0)
            settings.SetStopThreshold(options.StopThreshold);
        if (options.ErrorMargin > 0)
            settings.SetErrorMargin(options.ErrorMargin);
        const TStudyAnalyses analyses =
            AnalyseStudy(StudyRunsOfRoute(element), loaded, options.Reverse);
        figures = StudyFigures(analyses, settings);
    } catch (const StudyError& error) {
        err << OneLine(error.what()) << "\n";
        return false;
    }

    // A run left out is only a warning; the table still follows and the result stays true.
    for (const TRunFigures& run : figures.Runs)
        if (!run.Included)
            err << "Messung " << run.Index << " (" << OneLine(run.Title)
                << ") ausgelassen: " << OneLine(run.Fault) << "\n";
    std::vector<TStudyCells> rows =
        options.Runs ? StudyRunRows(figures) : StudyStatisticsRows(figures);
    if (!options.Runs)
        rows.push_back(RunsNeededRow(figures));
    const char* lineEnd = options.Csv ? "\r\n" : "\n";
    for (const std::string& line : StudyTableLines(rows, options.Csv))
        out << line << lineEnd;
    return true;
}

} // namespace report
