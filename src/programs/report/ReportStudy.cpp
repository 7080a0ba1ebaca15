#include "programs/report/ReportStudy.h"

#include "foundation/DocumentLayout.h"
#include "foundation/Services.h"
#include "routes/Route.h"
#include "study/Study.h"
#include "study/StudySettings.h"
#include "study/StudyTable.h"

#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace report {

namespace {

// The messages that loading the route text shows, collected while it loads.
class RouteMessages : public IDialogs {
public:
    RouteMessages() : previous_(&Dialogs()) { SetDialogs(this); }
    ~RouteMessages() override { SetDialogs(previous_); }
    RouteMessages(const RouteMessages&) = delete;
    RouteMessages& operator=(const RouteMessages&) = delete;

    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    TAnswer Ask(const std::string& caption, const std::string& message, TButtons buttons) override {
        Messages.push_back(caption + ": " + message);
        return AnswerWithoutUser(buttons);
    }
    bool ReportError(const std::string& text) override {
        Messages.push_back(ErrorDialogText(text));
        return true;
    }
    bool ChooseOpenFile(std::string&) override { return false; }
    bool ChooseSaveFile(std::string&) override { return false; }

    std::vector<std::string> Messages;

private:
    IDialogs* previous_;
};

// Loads the route text as choosing the route does; the messages when it is not taken over.
std::vector<std::string> LoadStudyRoute(const XML::TElement& route, TRoute& into) {
    RouteMessages collector;
    const XML::TElement* text = route.FindChild(DocumentLayout::RouteTextElement, 0);
    bool taken = false;
    try {
        taken = into.LoadText(text ? text->TextContent(true) : TLineList{});
    } catch (const std::exception& error) {
        collector.Messages.push_back(ErrorDialogText(error.what()));
    }
    if (!taken && collector.Messages.empty())
        collector.Messages.push_back("Der Routentext wurde nicht übernommen.");
    return collector.Messages;
}

} // namespace

bool Study(const TReportDocument& document, int32_t route, const TOptions& options,
           std::ostream& out, std::ostream& err) {
    if (static_cast<std::size_t>(route) >= document.Routes.size())
        throw ReportError("Route " + std::to_string(route) + " gibt es nicht; die Datei hat " +
                          std::to_string(document.Routes.size()) + " Route(n).");
    const XML::TElement& element = *document.Routes[static_cast<std::size_t>(route)];
    TRoute loaded;
    const std::vector<std::string> messages = LoadStudyRoute(element, loaded);
    if (!messages.empty()) {
        for (const std::string& message : messages)
            err << OneLine(message) << "\n";
        return false;
    }

    TStudyFigures figures;
    try {
        TStudySettings settings = StudySettingsOfRoute(element);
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
