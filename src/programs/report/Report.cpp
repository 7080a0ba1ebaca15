#include "programs/report/Report.h"

#include "count/CountRecord.h"
#include "files/SafeFile.h"
#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "foundation/Services.h"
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
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>

namespace report {

namespace {

constexpr const char* ProgramName = "verkehrsmessung-report";
// More rows than this from `curves` is a mistake of the step, not a wish.
constexpr double MaxCurveRows = 1e7;

// The dialogs while a record loads: every message it would show is collected instead, and a
// question (which needs a window and so does not arise here) is answered with consent.
class MessageCollector : public IDialogs {
public:
    MessageCollector() : previous_(&Dialogs()) { SetDialogs(this); }
    ~MessageCollector() override { SetDialogs(previous_); }
    MessageCollector(const MessageCollector&) = delete;
    MessageCollector& operator=(const MessageCollector&) = delete;

    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    TAnswer Ask(const std::string& caption, const std::string& message, TButtons) override {
        Messages.push_back(caption + ": " + message);
        return TAnswer::Closed;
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

// The current route for the length of a command, unless the caller provides one.
class RouteScopeIfNeeded {
public:
    RouteScopeIfNeeded() {
        if (CurrentRoute == nullptr)
            scope_.emplace();
    }

private:
    std::optional<TCurrentRouteScope> scope_;
};

// A text as one field of a tab-separated line: tabs and line breaks would split it, so they
// become blanks.
std::string Field(std::string_view text) {
    std::string field(text);
    std::replace_if(
        field.begin(), field.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; },
        ' ');
    return field;
}

// A text as one line of its own: line breaks become blanks, tabs stay.
std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

std::string Number(double value) {
    return PolynomD::IsNaN(value) ? "" : FormatFloat(value);
}

std::vector<const XML::TElement*> ChildElements(const XML::TElement* parent) {
    std::vector<const XML::TElement*> elements;
    if (parent == nullptr)
        return elements;
    for (const std::unique_ptr<XML::TNode>& node : parent->children)
        if (const XML::TElement* element = AsElement(node.get()))
            elements.push_back(element);
    return elements;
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

// Loads a route's text into CurrentRoute as choosing the route does. Returns the messages it
// showed; when the text is not taken over the route has no waypoints, so nothing of the route
// read before reaches the analysis.
std::vector<std::string> LoadRoute(const XML::TElement& route) {
    MessageCollector collector;
    const XML::TElement* text = route.FindChild(DocumentLayout::RouteTextElement, 0);
    bool taken = false;
    try {
        taken = CurrentRoute->LoadText(text ? text->TextContent(true) : TLineList{});
    } catch (const std::exception& error) {
        collector.Messages.push_back(ErrorDialogText(error.what()));
    }
    if (!taken && collector.Messages.empty())
        collector.Messages.push_back("Der Routentext wurde nicht übernommen.");
    return collector.Messages;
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

// Loads and analyses one measurement with the given tolerances; errors pass on.
void LoadAndAnalyse(MeasurementRecord& record, const XML::TElement& element,
                    const TOptions& options) {
    record.LoadFromXML(element);
    record.ShapeTolerance = options.ShapeTolerance;
    record.ScaleTolerance = options.ScaleTolerance;
    record.Analyse();
}

// The distance the curve covers, from the start of its first part to the end of its last.
std::string DistanceCovered(const MeasurementRecord& record) {
    const auto* curve = record.DistanceCurve.get();
    const std::optional<double> distance = curve ? CurveRise(*curve) : std::nullopt;
    return distance ? FormatFloat(*distance) : "";
}

// Reads the document of a command that reads on after syntax messages, and warns of each.
std::unique_ptr<TReportDocument> OpenWithWarnings(const std::string& path, std::ostream& err) {
    auto document = std::make_unique<TReportDocument>(path);
    for (const std::string& message : document->SyntaxMessages)
        err << "Warnung: " << OneLine(message) << "\n";
    return document;
}

// A command-line number; a decimal point is taken as well as the decimal comma.
double OptionNumber(const std::string& option, const std::string& text) {
    std::string normalized = text;
    std::replace(normalized.begin(), normalized.end(), ',', '.');
    double value = 0;
    const char* end = normalized.data() + normalized.size();
    const auto [stop, error] = std::from_chars(normalized.data(), end, value);
    if (normalized.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        throw ReportError("Ungültiger Wert für " + option + ": \"" + text + "\"");
    return value;
}

int32_t IndexArgument(const std::string& what, const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 0)
        throw ReportError("Ungültige Nummer " + what + ": \"" + text +
                          "\" (erwartet: eine ganze Zahl ab 0)");
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Document

TReportDocument::TReportDocument(const std::string& path) {
    TLineList lines;
    try {
        lines = ReadDocumentLines(path);
    } catch (const std::exception& error) {
        throw ReportError(error.what());
    }
    Read(lines);
}

TReportDocument::TReportDocument(const TLineList& lines) {
    Read(lines);
}

TReportDocument::~TReportDocument() = default;

void TReportDocument::Read(const TLineList& lines) {
    nodes_ = XML::Parse(lines,
                        [this](const std::string& message) { SyntaxMessages.push_back(message); });
    for (const std::unique_ptr<XML::TNode>& node : nodes_)
        if (const XML::TElement* element = AsElement(node.get()))
            Routes.push_back(element);
}

// ---------------------------------------------------------------------------------------------
// Commands

namespace {

// The figures of one analysed measurement: the fields of its line after its title.
using TFiguresOf = std::function<std::string(const MeasurementRecord&)>;

// The header, then one line per measurement of every route: the route's number and title, the
// measurement's number and title, and its figures. When the route text fails validation its
// messages stand in for the figures of each of its measurements (and fill a line of their own
// when it has none); when loading or analysing a measurement, or taking its figures, raises an
// error, the error's text stands in for its figures.
void MeasurementLines(const TReportDocument& document, const TOptions& options, std::ostream& out,
                      const std::string& header, const TFiguresOf& figuresOf) {
    RouteScopeIfNeeded routeScope;
    out << header << "\n";
    for (std::size_t r = 0; r < document.Routes.size(); ++r) {
        const XML::TElement& route = *document.Routes[r];
        const std::string routeFields = std::to_string(r) + "\t" + Field(RouteTitle(route));
        const std::vector<std::string> routeMessages = LoadRoute(route);
        const auto measurements = Measurements(route);
        if (!routeMessages.empty() && measurements.empty())
            out << routeFields << "\t\t\t" << JoinMessages(routeMessages) << "\n";
        for (std::size_t m = 0; m < measurements.size(); ++m) {
            MeasurementRecord record;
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
                    LoadAndAnalyse(record, *measurements[m], options);
                    figures = figuresOf(record);
                } catch (const std::exception& error) {
                    figures = Field(error.what());
                }
            }
            out << routeFields << "\t" << m << "\t" << Field(record.Title()) << "\t" << figures
                << "\n";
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

// Loads route `route` and analyses its measurement `measurement` into `record`. Throws
// ReportError for an index that does not exist; returns false with the reason on `err` when the
// route text fails validation or loading or the analysis raises an error.
bool LoadMeasurement(const TReportDocument& document, int32_t route, int32_t measurement,
                     const TOptions& options, MeasurementRecord& record, std::ostream& err) {
    if (static_cast<std::size_t>(route) >= document.Routes.size())
        throw ReportError("Route " + std::to_string(route) + " gibt es nicht; die Datei hat " +
                          std::to_string(document.Routes.size()) + " Route(n).");
    const XML::TElement& routeElement = *document.Routes[static_cast<std::size_t>(route)];
    const auto measurements = Measurements(routeElement);
    if (static_cast<std::size_t>(measurement) >= measurements.size())
        throw ReportError("Messung " + std::to_string(measurement) + " gibt es nicht; Route " +
                          std::to_string(route) + " hat " + std::to_string(measurements.size()) +
                          " Messung(en).");

    const std::vector<std::string> routeMessages = LoadRoute(routeElement);
    if (!routeMessages.empty()) {
        for (const std::string& message : routeMessages)
            err << OneLine(message) << "\n";
        return false;
    }
    return ReportedOnError(err, [&] {
        LoadAndAnalyse(record, *measurements[static_cast<std::size_t>(measurement)], options);
    });
}

} // namespace

void Summary(const TReportDocument& document, const TOptions& options, std::ostream& out) {
    MeasurementLines(document, options, out,
                     "Route\tRoutentitel\tMessung\tMesstitel\tPunkte\tDauer/s\tStrecke/m\tWmess/J"
                     "\tWrech/J\tWmess\tWrech",
                     [](const MeasurementRecord& record) {
                         const std::optional<TLogTimeRange> range = LogTimeRange(record.Points);
                         return std::to_string(record.Points.size()) + "\t" +
                                (range ? FormatFloat(range->Last - range->First) : "") + "\t" +
                                DistanceCovered(record) + "\t" + FormatFloat(record.Wmess) + "\t" +
                                FormatFloat(record.Wrech) + "\t" + WorkLabelText(record.Wmess) +
                                "\t" + WorkLabelText(record.Wrech);
                     });
}

void Breakdown(const TReportDocument& document, const TOptions& options, std::ostream& out) {
    std::string header = "Route\tRoutentitel\tMessung\tMesstitel\tWrech/J";
    for (const char* unit : {"/J", "/%"})
        for (std::size_t cause = 0; cause < CauseCount; ++cause)
            header += std::string("\t") + CauseName(static_cast<TCause>(cause)) + unit;
    MeasurementLines(document, options, out, header, [](const MeasurementRecord& record) {
        const TEnergyBreakdown breakdown = EnergyBreakdown(record);
        std::string figures = FormatFloat(record.Wrech);
        for (std::size_t cause = 0; cause < CauseCount; ++cause)
            figures += "\t" + FormatFloat(breakdown.Joules(static_cast<TCause>(cause)));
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
    RouteScopeIfNeeded routeScope;
    MeasurementRecord record;
    if (!LoadMeasurement(document, route, measurement, options, record, err))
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
    if (!ReportedOnError(err, [&] { lines = CurveTableLines(record, options.Step, layout); }))
        return false;
    const char* lineEnd = options.Csv ? "\r\n" : "\n";
    for (const std::string& line : lines)
        out << line << lineEnd;
    return true;
}

bool Fit(const TReportDocument& document, int32_t route, int32_t measurement,
         const TOptions& options, std::ostream& out, std::ostream& err) {
    RouteScopeIfNeeded routeScope;
    MeasurementRecord record;
    if (!LoadMeasurement(document, route, measurement, options, record, err))
        return false;
    TFitDiagnostics fit;
    if (!ReportedOnError(err, [&] { fit = FitDiagnostics(record); }))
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

void Counts(const TReportDocument& document, std::ostream& out) {
    out << "Route\tRoutentitel\tZählung\tTitel\tStart\tDauer/s";
    for (const char* word : CountRecord::ClassWords)
        out << "\t" << word << " mit\t" << word << " gegen";
    out << "\tSumme\n";
    for (std::size_t r = 0; r < document.Routes.size(); ++r) {
        const XML::TElement& route = *document.Routes[r];
        const auto counts = CountElements(route);
        for (std::size_t c = 0; c < counts.size(); ++c) {
            CountRecord record;
            out << r << "\t" << Field(RouteTitle(route)) << "\t" << c << "\t";
            try {
                record.LoadFromXML(*counts[c]);
            } catch (const std::exception& error) {
                out << Field(record.Title()) << "\t" << Field(error.what()) << "\n";
                continue;
            }
            out << Field(record.Title()) << "\t"
                << (record.StartTime != 0 ? DateTimeTitle(record.StartTime) : "") << "\t"
                << record.Duration;
            for (const int32_t count : record.Counts)
                out << "\t" << count;
            out << "\t" << record.Total() << "\n";
        }
    }
}

std::size_t Check(const TReportDocument& document, std::ostream& out) {
    RouteScopeIfNeeded routeScope;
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
        for (const std::string& message : LoadRoute(route))
            report(routeWhere + ": ", message);

        const auto measurements = Measurements(route);
        for (std::size_t m = 0; m < measurements.size(); ++m) {
            const XML::TElement& element = *measurements[m];
            MeasurementRecord record;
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
            CountRecord record;
            try {
                record.LoadFromXML(*counts[c]);
            } catch (const std::exception& e) {
                report(routeWhere + ", Zählung " + std::to_string(c) + " (" +
                           OneLine(record.Title()) + "): ",
                       ErrorDialogText(e.what()));
            }
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Command line

std::string HelpText() {
    return R"(Aufruf: verkehrsmessung-report BEFEHL DATEI [ARGUMENTE] [OPTIONEN]

Liest eine Dokumentdatei von Verkehrsmessung so, wie das Programm sie öffnet, und gibt
tabulatorgetrennte Tabellen aus (curves --csv: eine CSV-Datei für Tabellenkalkulationen).
Es öffnet kein Fenster und schreibt nichts in die Datei. Zahlen werden mit Dezimalkomma
ausgegeben.

Befehle:
  summary DATEI [--shape T] [--scale T]
      Eine Zeile je Messung: Routennummer, Routentitel, Messungsnummer, Messungstitel,
      Zahl der Messpunkte, Fahrtdauer in s (späteste minus früheste Zeit), zurückgelegte
      Strecke in m (leer ohne Streckenkurve), Wmess und Wrech in J und die beiden
      Arbeitsanzeigen in MJ, wie das Messfenster sie zeigt. Besteht der Routentext die
      Prüfung nicht, steht seine Meldung an Stelle der Zahlen; ebenso der Fehlertext einer
      Messung, deren Auswertung scheitert.
  curves DATEI ROUTE MESSUNG [--step S] [--shape T] [--scale T] [--causes] [--csv]
      Die ausgewerteten Kurven einer Messung von der ersten bis zur letzten Zeit des
      Protokolls alle S Sekunden (Vorgabe 1): t/s, l/m, v/(m/s), a/(m/s²), h/m, Pmess/W,
      Prech/W. Fehlende Werte bleiben leer. ROUTE und MESSUNG zählen ab 0.
      --causes fügt die errechnete Leistung nach Ursachen an: PBeschleunigung/W,
      PSteigung/W, PRollwiderstand/W, PLuftwiderstand/W, PGrundlast/W; sie ergeben
      zusammen Prech/W.
      --csv gibt dieselbe Datei aus, die "Exportieren…" im Messfenster schreibt: durch
      Semikolon getrennt, mit Dezimalkomma, mit den Spalten nach Ursachen, dazu je
      Wegpunkt eine Zeile zu seiner Zeit mit seinem Namen in der letzten Spalte
      (Wegpunkt); UTF-8 mit Byte-Order-Mark am Anfang und CR LF am Zeilenende, so dass
      LibreOffice Calc und Excel mit deutschen Einstellungen sie ohne Importdialog öffnen:
      verkehrsmessung-report curves DATEI 0 1 --csv > Messung.csv
  breakdown DATEI [--shape T] [--scale T]
      Eine Zeile je Messung wie bei summary: Wrech in J, dann die Arbeit jeder Ursache
      (Beschleunigung, Steigung, Rollwiderstand, Luftwiderstand, Grundlast) in J über die
      Zeit des Protokolls, berechnet wie Wrech (Trapezregel, gleiche Schritte), und ihr
      Anteil an Wrech in %. Bremsen, Gefälle und Verzögern geben negative Anteile der
      Zugleistung, soweit eine Zugkraft bleibt; ohne Zugkraft sind alle Anteile außer der
      Grundlast 0. Scheitert die Auswertung, steht ihr Fehlertext in der Zeile.
  fit DATEI ROUTE MESSUNG [--shape T] [--scale T]
      Wie gut die Streckenkurve die Wegpunkte trifft: je Wegpunkt des Protokolls sein
      Name, seine Zeit, seine Strecke laut Route, der Wert der Streckenkurve zu seiner Zeit
      und die Abweichung (Kurve minus Route) in m; danach, nach einer Leerzeile, die
      größte Abweichung (Betrag) in m, die Zahl der Geschwindigkeitswerte auf der
      Geschwindigkeitskurve und der Effektivwert ihrer Abweichungen von ihr in m/s.
  counts DATEI
      Eine Zeile je Verkehrszählung: Route, Titel, Beginn, Dauer in s, die zehn Zähler
      (je Fahrzeugklasse mit und gegen die Fahrtrichtung der Route) und die Summe.
  check DATEI
      Jede Meldung, die das Programm beim Öffnen der Datei und beim Wählen jeder Route
      zeigen würde (Syntaxfehler, ungültige Routentexte, Fehler beim Laden), und jede
      Protokollzeile ohne gültigen Zeitstempel, die dabei übergangen wird; eine je Zeile.

Optionen:
  --shape T   Formtoleranz der Streckenanpassung, 0 bis 1 (Vorgabe 0,1)
  --scale T   Skalentoleranz der Streckenanpassung, 0 bis 1 (Vorgabe 0,1)
  --step S    Schrittweite von curves in s, größer als 0 (Vorgabe 1)
  --causes    curves: die Spalten der errechneten Leistung nach Ursachen
  --csv       curves: CSV für Tabellenkalkulationen (mit Ursachen und Wegpunkten)
  --help      diese Hilfe
  Werte dürfen mit Dezimalkomma oder -punkt geschrieben werden, auch als --shape=T.

Rückgabewert:
  0  ausgeführt; bei check: keine Meldung
  1  check hat Meldungen gefunden, oder curves oder fit konnte die Messung nicht auswerten
  2  falscher Aufruf, ungültige Nummer oder Option, Datei nicht lesbar
)";
}

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    try {
        if (std::find_if(arguments.begin(), arguments.end(), [](const std::string& a) {
                return a == "--help" || a == "-h";
            }) != arguments.end()) {
            out << HelpText();
            return ExitOk;
        }
        if (arguments.empty())
            throw ReportError("Es fehlt ein Befehl.");

        const std::string& command = arguments[0];
        std::vector<std::string> positional;
        TOptions options;
        const bool toleranceOptions = command == "summary" || command == "curves" ||
                                      command == "breakdown" || command == "fit";
        const bool curvesOptions = command == "curves";
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            std::string argument = arguments[i];
            if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
                positional.push_back(argument);
                continue;
            }
            // The switches of curves take no value.
            if (curvesOptions && (argument == "--causes" || argument == "--csv")) {
                (argument == "--causes" ? options.Causes : options.Csv) = true;
                continue;
            }
            std::string value;
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
                argument.resize(equals);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                throw ReportError("Der Option " + argument + " fehlt ihr Wert.");
            }
            if (toleranceOptions && (argument == "--shape" || argument == "--scale")) {
                const double tolerance = OptionNumber(argument, value);
                if (tolerance < 0 || tolerance > 1)
                    throw ReportError("Der Wert von " + argument +
                                      " muss zwischen 0 und 1 liegen: \"" + value + "\"");
                (argument == "--shape" ? options.ShapeTolerance : options.ScaleTolerance) =
                    tolerance;
            } else if (curvesOptions && argument == "--step") {
                options.Step = OptionNumber(argument, value);
                if (!(options.Step > 0))
                    throw ReportError("Der Wert von --step muss größer als 0 sein: \"" + value +
                                      "\"");
            } else {
                throw ReportError("Unbekannte Option für " + command + ": " + argument);
            }
        }

        auto expect = [&](std::size_t count, const char* usage) {
            if (positional.size() != count)
                throw ReportError(std::string("Falsche Zahl von Argumenten. Aufruf: ") +
                                  ProgramName + " " + usage);
        };
        if (command == "summary") {
            expect(1, "summary DATEI [--shape T] [--scale T]");
            Summary(*OpenWithWarnings(positional[0], err), options, out);
            return ExitOk;
        }
        if (command == "curves") {
            expect(3, "curves DATEI ROUTE MESSUNG [--step S] [--shape T] [--scale T] [--causes] "
                      "[--csv]");
            const int32_t route = IndexArgument("der Route", positional[1]);
            const int32_t measurement = IndexArgument("der Messung", positional[2]);
            const bool analysed = Curves(*OpenWithWarnings(positional[0], err), route, measurement,
                                         options, out, err);
            return analysed ? ExitOk : ExitFindings;
        }
        if (command == "breakdown") {
            expect(1, "breakdown DATEI [--shape T] [--scale T]");
            Breakdown(*OpenWithWarnings(positional[0], err), options, out);
            return ExitOk;
        }
        if (command == "fit") {
            expect(3, "fit DATEI ROUTE MESSUNG [--shape T] [--scale T]");
            const int32_t route = IndexArgument("der Route", positional[1]);
            const int32_t measurement = IndexArgument("der Messung", positional[2]);
            const bool analysed =
                Fit(*OpenWithWarnings(positional[0], err), route, measurement, options, out, err);
            return analysed ? ExitOk : ExitFindings;
        }
        if (command == "counts") {
            expect(1, "counts DATEI");
            Counts(*OpenWithWarnings(positional[0], err), out);
            return ExitOk;
        }
        if (command == "check") {
            expect(1, "check DATEI");
            TReportDocument document(positional[0]);
            return Check(document, out) == 0 ? ExitOk : ExitFindings;
        }
        throw ReportError("Unbekannter Befehl: " + command);
    } catch (const ReportError& error) {
        err << ProgramName << ": " << error.what() << "\n"
            << "Hilfe: " << ProgramName << " --help\n";
        return ExitUsage;
    } catch (const std::exception& error) {
        err << ProgramName << ": Fehler: " << error.what() << "\n";
        return ExitUsage;
    }
}

} // namespace report
