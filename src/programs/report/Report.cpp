#include "programs/report/Report.h"

#include "count/CountIntervals.h"
#include "count/CountRecord.h"
#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "foundation/Services.h"
#include "measurement/Analysis.h"
#include "measurement/CurveTable.h"
#include "measurement/EnergyBreakdown.h"
#include "measurement/FitDiagnostics.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"
#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "routes/Route.h"
#include "xml/XmlNodeCast.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

namespace report {

namespace {

// More rows than this from `curves` is a mistake of the step, not a wish.
constexpr double MaxCurveRows = 1e7;

// A text as one field of a tab-separated line: tabs and line breaks would split it, so they
// become blanks.
std::string Field(std::string_view text) {
    std::string field(text);
    std::replace_if(
        field.begin(), field.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; },
        ' ');
    return field;
}

std::string Number(double value) {
    return PolynomD::IsNaN(value) ? "" : FormatFloat(value);
}

// The measurement and count elements of a route: every child element of its first "MESSUNGEN"
// (resp. "ZAEHLUNGEN"), whatever its name, as the lists take them.
std::vector<const XML::TElement*> Measurements(const XML::TElement& route) {
    return ChildElements(route.FindChild(DocumentLayout::MeasurementListElement, 0));
}
std::vector<const XML::TElement*> CountElements(const XML::TElement& route) {
    return ChildElements(route.FindChild(DocumentLayout::CountListElement, 0));
}

std::string RouteTitle(const XML::TElement& route) {
    return route.GetAttribute(DocumentLayout::TitleAttribute);
}

std::string JoinMessages(const std::vector<std::string>& messages) {
    std::string joined;
    for (const std::string& message : messages) {
        if (!joined.empty())
            joined += " ";
        joined += Field(message);
    }
    return joined;
}

// Loads and analyses one measurement along `route` with the given tolerances; errors pass on,
// the error of a failed analysis as it was raised.
std::shared_ptr<const TAnalysis> LoadAndAnalyse(TMeasurementRecord& record,
                                                const XML::TElement& element, const TRoute& route,
                                                const TOptions& options) {
    record.LoadFromXML(element);
    record.ShapeTolerance = options.ShapeTolerance;
    record.ScaleTolerance = options.ScaleTolerance;
    std::shared_ptr<const TAnalysis> analysis = Analyse(record, route);
    if (analysis->Failed())
        std::rethrow_exception(analysis->ErrorObject);
    return analysis;
}

// The distance the curve covers, from the start of its first part to the end of its last.
std::string DistanceCovered(const TAnalysis& analysis) {
    const auto* curve = analysis.DistanceCurve.get();
    const std::optional<double> distance = curve ? CurveRise(*curve) : std::nullopt;
    return distance ? FormatFloat(*distance) : "";
}

// The figures of one analysed measurement: the fields of its line after its title.
using TFiguresOf = std::function<std::string(const TMeasurementRecord&, const TAnalysis&)>;

// The header, then one line per measurement of every route: the route's number and title, the
// measurement's number, title and vehicle, and its figures. When the route text fails
// validation its messages stand in for the figures of each of its measurements (and fill a line
// of their own when it has none); when loading or analysing a measurement, or taking its
// figures, raises an error, the error's text stands in for its figures.
void MeasurementLines(const TReportDocument& document, const TOptions& options, std::ostream& out,
                      const std::string& header, const TFiguresOf& figuresOf) {
    TRoute loaded;
    out << header << "\n";
    for (std::size_t r = 0; r < document.Routes.size(); ++r) {
        const XML::TElement& route = *document.Routes[r];
        const std::string routeFields = std::to_string(r) + "\t" + Field(RouteTitle(route));
        const std::vector<std::string> routeMessages = LoadRoute(route, loaded);
        const auto measurements = Measurements(route);
        if (!routeMessages.empty() && measurements.empty())
            out << routeFields << "\t\t\t\t" << JoinMessages(routeMessages) << "\n";
        for (std::size_t m = 0; m < measurements.size(); ++m) {
            TMeasurementRecord record;
            std::string figures;
            if (!routeMessages.empty()) {
                try {
                    record.LoadFromXML(*measurements[m]);
                } catch (const std::exception&) {
                    // The route's message stands in for everything of this measurement.
                }
                figures = JoinMessages(routeMessages);
            } else {
                try {
                    figures = figuresOf(record,
                                        *LoadAndAnalyse(record, *measurements[m], loaded, options));
                } catch (const std::exception& error) {
                    figures = Field(error.what());
                }
            }
            out << routeFields << "\t" << m << "\t" << Field(record.Title()) << "\t"
                << Field(record.Vehicle.Name) << "\t" << figures << "\n";
        }
    }
}

// Runs `step`; an error it raises goes on `err` as one line, and the result is false.
template <typename Step> bool ReportedOnError(std::ostream& err, Step step) {
    try {
        step();
    } catch (const std::exception& error) {
        err << OneLine(error.what()) << "\n";
        return false;
    }
    return true;
}

// Loads route `route` and analyses its measurement `measurement` into `record` and `analysis`.
// Throws ReportError for an index that does not exist; returns false with the reason on `err` when
// the route text fails validation or loading or the analysis raises an error.
bool LoadMeasurement(const TReportDocument& document, int32_t route, int32_t measurement,
                     const TOptions& options, TMeasurementRecord& record,
                     std::shared_ptr<const TAnalysis>& analysis, std::ostream& err) {
    if (static_cast<std::size_t>(route) >= document.Routes.size())
        throw ReportError("Route " + std::to_string(route) + " gibt es nicht; die Datei hat " +
                          std::to_string(document.Routes.size()) + " Route(n).");
    const XML::TElement& routeElement = *document.Routes[static_cast<std::size_t>(route)];
    const auto measurements = Measurements(routeElement);
    if (static_cast<std::size_t>(measurement) >= measurements.size())
        throw ReportError("Messung " + std::to_string(measurement) + " gibt es nicht; Route " +
                          std::to_string(route) + " hat " + std::to_string(measurements.size()) +
                          " Messung(en).");

    TRoute loaded;
    const std::vector<std::string> routeMessages = LoadRoute(routeElement, loaded);
    if (!routeMessages.empty()) {
        for (const std::string& message : routeMessages)
            err << OneLine(message) << "\n";
        return false;
    }
    return ReportedOnError(err, [&] {
        analysis = LoadAndAnalyse(record, *measurements[static_cast<std::size_t>(measurement)],
                                  loaded, options);
    });
}

} // namespace

// Loads a route's text into `into` as choosing the route does. Returns the messages the
// program would show: the refusal of a text that fails validation, or the error dialog's text
// of an error that ends the load. When the text is not taken over the route has no waypoints,
// so nothing of the route read before reaches the analysis.
std::vector<std::string> LoadRoute(const XML::TElement& route, TRoute& into) {
    const XML::TElement* text = route.FindChild(DocumentLayout::RouteTextElement, 0);
    try {
        const TRouteTextResult result = into.LoadText(text ? text->TextContent(true) : TLineList{});
        if (!result)
            return {result.Fault};
    } catch (const std::exception& error) {
        return {ErrorDialogText(error.what())};
    }
    return {};
}

void Summary(const TReportDocument& document, const TOptions& options, std::ostream& out) {
    MeasurementLines(document, options, out,
                     "Route\tRoutentitel\tMessung\tMesstitel\tFahrzeug\tPunkte\tDauer/s\tStrecke/m"
                     "\tWmess/J\tWrech/J\tWmess\tWrech",
                     [](const TMeasurementRecord& record, const TAnalysis& analysis) {
                         const std::optional<TLogTimeRange> range = LogTimeRange(record.Points);
                         return std::to_string(record.Points.size()) + "\t" +
                                (range ? FormatFloat(range->Last - range->First) : "") + "\t" +
                                DistanceCovered(analysis) + "\t" + FormatFloat(analysis.Wmess) +
                                "\t" + FormatFloat(analysis.Wrech) + "\t" +
                                WorkLabelText(analysis.Wmess) + "\t" +
                                WorkLabelText(analysis.Wrech);
                     });
}

void Breakdown(const TReportDocument& document, const TOptions& options, std::ostream& out) {
    std::string header = "Route\tRoutentitel\tMessung\tMesstitel\tFahrzeug\tWrech/J";
    for (const char* unit : {"/J", "/%"})
        for (std::size_t cause = 0; cause < CauseCount; ++cause)
            header += std::string("\t") + CauseName(static_cast<TCause>(cause)) + unit;
    MeasurementLines(document, options, out, header,
                     [](const TMeasurementRecord& record, const TAnalysis& analysis) {
                         const TEnergyBreakdown breakdown =
                             EnergyBreakdown(analysis, record.Points);
                         std::string figures = FormatFloat(analysis.Wrech);
                         for (std::size_t cause = 0; cause < CauseCount; ++cause)
                             figures +=
                                 "\t" + FormatFloat(breakdown.Joules(static_cast<TCause>(cause)));
                         for (std::size_t cause = 0; cause < CauseCount; ++cause) {
                             const double percent = breakdown.Percent(static_cast<TCause>(cause));
                             figures += "\t";
                             if (!PolynomD::IsNaN(percent))
                                 figures += FormatFloat(NarrowToSingle(percent));
                         }
                         return figures;
                     });
}

bool Curves(const TReportDocument& document, int32_t route, int32_t measurement,
            const TOptions& options, std::ostream& out, std::ostream& err) {
    TMeasurementRecord record;
    std::shared_ptr<const TAnalysis> analysis;
    if (!LoadMeasurement(document, route, measurement, options, record, analysis, err))
        return false;
    if (const std::optional<TLogTimeRange> range = LogTimeRange(record.Points)) {
        const double first = static_cast<double>(range->First);
        const double last = static_cast<double>(range->Last);
        if ((last - first) / options.Step > MaxCurveRows)
            throw ReportError("Die Schrittweite " + FormatFloat(options.Step) +
                              " s ergibt zu viele Zeilen.");
    }

    const TCurveTableLayout layout =
        options.Csv ? CsvLayout : TCurveTableLayout{'\t', options.Causes, false, false};
    // The whole table is built before any of it is written, so an error leaves no half table.
    TLineList lines;
    if (!ReportedOnError(
            err, [&] { lines = CurveTableLines(*analysis, record.Points, options.Step, layout); }))
        return false;
    const char* lineEnd = options.Csv ? "\r\n" : "\n";
    for (const std::string& line : lines)
        out << line << lineEnd;
    return true;
}

bool Fit(const TReportDocument& document, int32_t route, int32_t measurement,
         const TOptions& options, std::ostream& out, std::ostream& err) {
    TMeasurementRecord record;
    std::shared_ptr<const TAnalysis> analysis;
    if (!LoadMeasurement(document, route, measurement, options, record, analysis, err))
        return false;
    TFitDiagnostics fit;
    if (!ReportedOnError(err, [&] { fit = FitDiagnostics(*analysis, record.Points); }))
        return false;
    out << "Wegpunkt\tt/s\tl Route/m\tl Kurve/m\tAbweichung/m\n";
    for (const TWaypointFit& waypoint : fit.Waypoints)
        out << Field(waypoint.Name) << "\t" << FormatFloat(waypoint.Time) << "\t"
            << FormatFloat(waypoint.RouteDistance) << "\t" << Number(waypoint.CurveDistance) << "\t"
            << Number(waypoint.Difference) << "\n";
    out << "\n"
        << "max. Abweichung/m\t" << Number(fit.MaxDifference) << "\n"
        << "Geschwindigkeitswerte\t" << fit.SpeedReadings << "\n"
        << "Effektivwert der Geschwindigkeitsabweichung/(m/s)\t" << Number(fit.SpeedRms) << "\n";
    return true;
}

namespace {

using TCells = std::vector<std::string>;

// The lines of the totals: a header, then one line per count.
std::vector<TCells> CountTotalLines(const TReportDocument& document) {
    std::vector<TCells> lines;
    TCells header = {"Route", "Routentitel", "Zählung", "Titel", "Start", "Dauer/s"};
    for (const char* word : TCountRecord::ClassWords) {
        header.push_back(std::string(word) + " mit");
        header.push_back(std::string(word) + " gegen");
    }
    header.push_back("Summe");
    lines.push_back(std::move(header));
    for (std::size_t r = 0; r < document.Routes.size(); ++r) {
        const XML::TElement& route = *document.Routes[r];
        const auto counts = CountElements(route);
        for (std::size_t c = 0; c < counts.size(); ++c) {
            TCountRecord record;
            TCells line = {std::to_string(r), Field(RouteTitle(route)), std::to_string(c)};
            try {
                record.LoadFromXML(*counts[c]);
            } catch (const std::exception& error) {
                line.push_back(Field(record.Title()));
                line.push_back(Field(error.what()));
                lines.push_back(std::move(line));
                continue;
            }
            line.push_back(Field(record.Title()));
            line.push_back(record.StartTime != 0 ? DateTimeTitle(record.StartTime) : "");
            line.push_back(std::to_string(record.Duration));
            for (const int32_t count : record.Counts)
                line.push_back(std::to_string(count));
            line.push_back(std::to_string(record.Total()));
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// The interval tables of every count, each under a line that names it, parted by empty lines.
std::vector<TCells> CountIntervalLines(const TReportDocument& document, int32_t minutes) {
    std::vector<TCells> lines;
    for (std::size_t r = 0; r < document.Routes.size(); ++r) {
        const XML::TElement& route = *document.Routes[r];
        const auto counts = CountElements(route);
        for (std::size_t c = 0; c < counts.size(); ++c) {
            if (!lines.empty())
                lines.emplace_back();
            TCountRecord record;
            std::optional<std::string> error;
            try {
                record.LoadFromXML(*counts[c]);
            } catch (const std::exception& e) {
                error = e.what();
            }
            lines.push_back({"Route " + std::to_string(r) + " (" + Field(RouteTitle(route)) +
                             "), Zählung " + std::to_string(c) + " (" + Field(record.Title()) +
                             ")"});
            if (error) {
                lines.push_back({Field(*error)});
                continue;
            }
            const TIntervalTable table = IntervalTable(record, record.Duration, minutes);
            if (!table.Note.empty())
                lines.push_back({table.Note});
            if (!table.Header.empty())
                lines.push_back(table.Header);
            lines.insert(lines.end(), table.Rows.begin(), table.Rows.end());
            if (!table.Figures.empty())
                lines.emplace_back();
            for (const TIntervalFigure& figure : FiguresWithPeakHours(table))
                lines.push_back({FigureCaption(figure), figure.Value});
        }
    }
    return lines;
}

} // namespace

void Counts(const TReportDocument& document, const TOptions& options, std::ostream& out) {
    const std::vector<TCells> lines = options.IntervalMinutes > 0
                                          ? CountIntervalLines(document, options.IntervalMinutes)
                                          : CountTotalLines(document);
    // The CSV as `curves --csv` writes it (CurveTable.h).
    if (options.Csv)
        out << "\xEF\xBB\xBF";
    for (const TCells& cells : lines) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out << (options.Csv ? ';' : '\t');
            out << (options.Csv ? CsvCell(cells[i]) : cells[i]);
        }
        out << (options.Csv ? "\r\n" : "\n");
    }
}

std::size_t Check(const TReportDocument& document, std::ostream& out) {
    TRoute loaded;
    std::size_t found = 0;
    auto report = [&](const std::string& where, const std::string& message) {
        out << where << OneLine(message) << "\n";
        ++found;
    };
    for (const std::string& message : document.SyntaxMessages)
        report("", message);

    for (std::size_t r = 0; r < document.Routes.size(); ++r) {
        const XML::TElement& route = *document.Routes[r];
        const std::string routeWhere =
            "Route " + std::to_string(r) + " (" + OneLine(RouteTitle(route)) + ")";
        for (const std::string& message : LoadRoute(route, loaded))
            report(routeWhere + ": ", message);

        const auto measurements = Measurements(route);
        for (std::size_t m = 0; m < measurements.size(); ++m) {
            const XML::TElement& element = *measurements[m];
            TMeasurementRecord record;
            std::optional<std::string> error;
            try {
                record.LoadFromXML(element);
            } catch (const std::exception& e) {
                error = ErrorDialogText(e.what());
            }
            const std::string where = routeWhere + ", Messung " + std::to_string(m) + " (" +
                                      OneLine(record.Title()) + "): ";
            if (error)
                report(where, *error);
            if (element.name.str() != DocumentLayout::MeasurementElement)
                continue;
            // Lines without a valid time are passed over when the log is loaded (without a
            // window, silently); name each of them as the window would. A time that cannot be
            // converted is named by the load error above.
            for (const TInvalidLogLine& invalid : InvalidLogLines(element.TextContent(true)))
                report(where, invalid.Fault + " und wird übergangen.");
        }

        const auto counts = CountElements(route);
        for (std::size_t c = 0; c < counts.size(); ++c) {
            TCountRecord record;
            std::optional<std::string> error;
            try {
                record.LoadFromXML(*counts[c]);
            } catch (const std::exception& e) {
                error = ErrorDialogText(e.what());
            }
            const std::string where = routeWhere + ", Zählung " + std::to_string(c) + " (" +
                                      OneLine(record.Title()) + "): ";
            if (error)
                report(where, *error);
            // The counting window refuses a negative duration; one stored all the same is named.
            else if (record.Duration < 0)
                report(where, "Die Dauer " + std::to_string(record.Duration) + " s ist negativ.");
            // Moment lines that cannot be read are passed over when the count is loaded (a count
            // that fails to load keeps its element as it was).
            const XML::TElement* moments =
                error || counts[c]->name.str() != DocumentLayout::CountElement
                    ? nullptr
                    : counts[c]->FindChild(DocumentLayout::MomentsElement, 0);
            if (moments == nullptr)
                continue;
            for (const TInvalidMomentLine& invalid : InvalidMomentLines(moments->TextContent(true)))
                report(where, "Die Zeile " + std::to_string(invalid.Index + 1) + "(\"" +
                                  OneLine(invalid.Line) +
                                  "\") der Zeitpunkte ist kein gültiger Zeitpunkt und wird "
                                  "übergangen.");
        }
    }
    return found;
}

} // namespace report
