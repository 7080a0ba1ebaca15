/*
 * Turns the arguments after the option into a saved PDF in one chain: open the document, choose
 * the routes, compose the report, save it. The routes travel as bare pointers taken from the
 * document's list, so the document stays owned here until saving is done. Failures along the chain
 * arrive as exceptions and end as one line on the error stream.
 */
#include "programs/PdfReport.h"

#include "foundation/DocumentLayout.h"
#include "programs/report/ReportDocument.h"
#include "programs/report/ReportOptions.h"
#include "report/ReportContent.h"
#include "report/gui/ReportPrinter.h"

#include <exception>
#include <memory>
#include <ostream>

namespace {

constexpr int PdfFailed = 2;

// The routes to report: all, or the one whose name is `which`, or else whose number it is.
std::vector<const XML::TElement*> ChosenRoutes(const report::TReportDocument& document,
                                               const std::string* which) {
    if (which == nullptr)
        return document.Routes;
    // Titles go before numbers: a route titled "2" wins over the one at index 2. Of equal titles
    // the first is taken.
    for (const XML::TElement* route : document.Routes)
        if (route->GetAttribute(DocumentLayout::TitleAttribute) == *which)
            return {route};
    int32_t index = 0;
    try {
        index = report::IndexArgument("der Route", *which);
    } catch (const report::ReportError&) {
        throw report::ReportError("Eine Route \"" + *which + "\" gibt es nicht.");
    }
    // With 3 routes, 0 to 2 pass and 3 is refused; a negative index would turn huge in the cast
    // and be refused too.
    if (static_cast<std::size_t>(index) >= document.Routes.size())
        throw report::ReportError("Route " + std::to_string(index) +
                                  " gibt es nicht; die Datei hat " +
                                  std::to_string(document.Routes.size()) + " Route(n).");
    return {document.Routes[static_cast<std::size_t>(index)]};
}

} // namespace

int WritePdfReport(const std::vector<std::string>& arguments, std::ostream& err) {
    if (arguments.size() < 2 || arguments.size() > 3) {
        err << "Aufruf: verkehrsmessung --pdf AUSGABE.pdf DOKUMENT [ROUTE]\n";
        return PdfFailed;
    }
    const std::string& output = arguments[0];
    const std::string& path = arguments[1];
    try {
        const std::unique_ptr<report::TReportDocument> document =
            report::OpenWithWarnings(path, err);
        const std::vector<const XML::TElement*> routes =
            ChosenRoutes(*document, arguments.size() == 3 ? &arguments[2] : nullptr);
        // Composing finishes before saving starts, so an error in it leaves the output file
        // untouched.
        SaveReportPdf(ComposeForPrinting(RoutesReport(path, routes)), output);
    } catch (const std::exception& error) {
        err << report::OneLine(error.what()) << "\n";
        return PdfFailed;
    }
    return 0;
}
