/*
 * Builds the content of the printed reports as sections of headings, lines, tables and diagrams,
 * from count and measurement records, a route or the figures of a study. RouteSections reads a
 * whole route from its XML element and calls the builders for single measurements, studies and
 * counts; the report functions at the end put sections under a common head made by NewReport.
 * Errors thrown while a record is loaded or analysed become a line of text in the section
 * concerned, so the rest of the report is still built. Diagrams are stored as functions that paint
 * later, and therefore hold their data by shared pointers.
 */
#include "report/ReportContent.h"

#include "count/CountIntervals.h"
#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "foundation/Services.h"
#include "measurement/Analysis.h"
#include "measurement/Diagrams.h"
#include "measurement/EnergyBreakdown.h"
#include "measurement/FitDiagnostics.h"
#include "measurement/VehicleModel.h"
#include "numerics/NumberText.h"
#include "numerics/Polynom.h"
#include "report/ReportDiagrams.h"
#include "study/Study.h"
#include "study/StudyDiagrams.h"
#include "study/StudySettings.h"
#include "study/StudyTable.h"
#include "xml/XmlNodeCast.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Pads with a leading zero, so 7 gives "07"; a number of three or more digits is not cut to two.
// snprintf keeps within the eight bytes whatever the value.
std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string DirectionText(bool reverse) {
    return reverse ? "umgekehrte Richtung" : "in Richtung der Route";
}

// "14.05.2024 08:12" for a date-time in the calendar, "" otherwise.
std::string DateAndTimeText(double dateTime) {
    // A date-time of exactly 0 counts as not set and gives an empty text here, whatever InCalendar
    // says of it; ReportDateText has no such test of its own.
    if (dateTime == 0 || !InCalendar(dateTime))
        return "";
    const TDateParts parts = DecodeDateTime(dateTime);
    return ReportDateText(dateTime) + " " + TwoDigits(parts.Hour) + ":" + TwoDigits(parts.Minute);
}

// NaN stands for a figure that does not exist, and becomes an empty cell instead of a printed
// "nan".
std::string Number(double value) {
    return PolynomD::IsNaN(value) ? "" : FormatFloat(value);
}

// A measurement's work as the window's label shows it and, in brackets, in J as the report
// program prints it: "12,5MJ (12500000 J)".
std::string WorkText(float joules) {
    return WorkLabelText(joules) + " (" + FormatFloat(joules) + " J)";
}

// Loads the route text as choosing the route does; the refusal or the error's text, or "".
std::string LoadRouteText(const XML::TElement& routeElement, TRoute& into) {
    // A route without a text element is loaded from an empty list of lines, so LoadText decides
    // what that means and no null pointer is followed.
    const XML::TElement* text = routeElement.FindChild(DocumentLayout::RouteTextElement, 0);
    try {
        const TRouteTextResult result = into.LoadText(text ? text->TextContent(true) : TLineList{});
        // A refusal comes back as a result that tests false, an error as an exception. Both end as
        // text, so the caller only has to test whether the returned string is empty.
        if (!result)
            return result.Fault;
    } catch (const std::exception& error) {
        return ErrorDialogText(error.what());
    }
    return "";
}

// A table turned about its diagonal: the statistics have a few segments and many figures, which
// read best as a column per segment and a row per figure.
TRows Transposed(const TRows& rows) {
    // The longest row sets the number of turned rows, because the input rows may differ in length.
    // Cells a shorter row lacks stay empty: {a, b, c} and {d} become {a, d}, {b, ""} and {c, ""}.
    // Without input rows the result is empty too.
    std::size_t columns = 0;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    TRows turned(columns, std::vector<std::string>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            turned[c][r] = rows[r][c];
    return turned;
}

// Adds the work, its causes and the fit to a section already begun. The analysis must be present
// and not failed, which MeasurementSection checks before the call. The two calculations have
// separate try blocks, so an error in the first leaves its message under its own heading and the
// second still runs.
void AddMeasurementFigures(TReportSection& section, const TMeasurementRecord& record,
                           const std::shared_ptr<const TAnalysis>& analysis) {
    section.Blocks.push_back(TReportBlock::Heading("Arbeit"));
    section.Blocks.push_back(TReportBlock::Line("Wmess: " + WorkText(analysis->Wmess)));
    section.Blocks.push_back(TReportBlock::Line("Wrech: " + WorkText(analysis->Wrech)));

    section.Blocks.push_back(TReportBlock::Heading("Berechnete Arbeit nach Ursache"));
    try {
        // The rows are gathered locally and become a block only when complete; an error on the way
        // leaves the heading and the message, never half a table.
        const TEnergyBreakdown breakdown = EnergyBreakdown(*analysis, record.Points);
        TRows rows = {{"Ursache", "Arbeit/J", "Anteil an Wrech"}};
        // The loop relies on the values of TCause running from 0 to CauseCount - 1 without gaps; a
        // new cause has to keep to that.
        for (std::size_t cause = 0; cause < CauseCount; ++cause) {
            const auto c = static_cast<TCause>(cause);
            rows.push_back({CauseName(c), FormatFloat(breakdown.Joules(c)),
                            PercentText(breakdown.Percent(c))});
        }
        section.Blocks.push_back(TReportBlock::Table(std::move(rows)));
    } catch (const std::exception& error) {
        section.Blocks.push_back(TReportBlock::Line(ErrorDialogText(error.what())));
    }

    section.Blocks.push_back(TReportBlock::Heading("Anpassung an die Wegpunkte"));
    try {
        const TFitDiagnostics fit = FitDiagnostics(*analysis, record.Points);
        TRows rows = {{"Wegpunkt", "t/s", "l Route/m", "l Kurve/m", "Abweichung/m"}};
        // The curve distance and the difference go through Number since they can be NaN for a
        // waypoint; time and route distance are printed as they are.
        for (const TWaypointFit& waypoint : fit.Waypoints)
            rows.push_back({waypoint.Name, FormatFloat(waypoint.Time),
                            FormatFloat(waypoint.RouteDistance), Number(waypoint.CurveDistance),
                            Number(waypoint.Difference)});
        section.Blocks.push_back(TReportBlock::Table(std::move(rows)));
        section.Blocks.push_back(
            TReportBlock::Line("Größte Abweichung: " + DeviationText(fit.MaxDifference)));
        section.Blocks.push_back(
            TReportBlock::Line("Geschwindigkeitswerte: " + std::to_string(fit.SpeedReadings) +
                               ", Effektivwert der Abweichung: " + Number(fit.SpeedRms) + " m/s"));
    } catch (const std::exception& error) {
        section.Blocks.push_back(TReportBlock::Line(ErrorDialogText(error.what())));
    }
}

} // namespace

// Gives day and month two digits and the year as it is, such as "05.03.2024". The calendar test
// comes before decoding, so a date-time outside it gives an empty text.
std::string ReportDateText(double dateTime) {
    if (!InCalendar(dateTime))
        return "";
    const TDateParts parts = DecodeDateTime(dateTime);
    return TwoDigits(parts.Day) + "." + TwoDigits(parts.Month) + "." + std::to_string(parts.Year);
}

// Fills the head shared by the reports and leaves the sections to the caller. The print date comes
// from the program's Clock() service, not straight from the system.
TReport NewReport(const std::string& fileName, const std::string& route) {
    TReport report;
    const std::size_t slash = fileName.find_last_of('/');
    // Only the part after the last slash is shown: "/home/x/a.xml" gives "a.xml", and a name
    // without a slash stays whole.
    report.FileName = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    report.Route = route;
    report.PrintDate = ReportDateText(Clock().Now());
    return report;
}

// Describes the record and its vehicle first, which needs no analysis, so these blocks are there
// even if the analysis fails. The failure has two forms: an exception ends the section with its
// message, while an analysis that reports Failed() gives a message in place of the figures and
// still gets its diagrams.
TReportSection MeasurementSection(const TMeasurementRecord& record, const TRoute& route) {
    TReportSection section;
    section.Shows = "Messung " + record.Title();
    section.Blocks.push_back(TReportBlock::Heading("Messung " + record.Title()));
    section.Blocks.push_back(TReportBlock::Line("Datum: " + DateAndTimeText(record.StartTime)));
    section.Blocks.push_back(TReportBlock::Line(
        std::string("Richtung: ") +
        (record.Reverse ? "umgekehrt (vom Ende der Route zum Anfang)" : "in Richtung der Route")));
    section.Blocks.push_back(
        TReportBlock::Line("Messpunkte: " + std::to_string(record.Points.size())));

    section.Blocks.push_back(TReportBlock::Heading("Fahrzeug " + record.Vehicle.Name));
    const TVehicleTexts vehicle = VehicleTexts(record.Vehicle);
    TRows figures = {{"Kenngröße", "Wert"}};
    // The index serves both as the TVehicleFigure value for the label and as the place in
    // vehicle.Figures, so both must keep the same order.
    for (std::size_t f = 0; f < VehicleFigureCount; ++f)
        figures.push_back({VehicleFigureLabel(static_cast<TVehicleFigure>(f)), vehicle.Figures[f]});
    section.Blocks.push_back(TReportBlock::Table(std::move(figures)));

    // Declared outside the try block because the figures and both paint functions below use it.
    std::shared_ptr<const TAnalysis> analysis;
    try {
        analysis = Analyse(record, route);
    } catch (const std::exception& error) {
        section.Blocks.push_back(TReportBlock::Line(ErrorDialogText(error.what())));
        // Without an analysis object there is nothing to hand to the diagrams, so the section ends
        // here.
        return section;
    }
    if (analysis->Failed()) {
        section.Blocks.push_back(TReportBlock::Heading("Auswertung"));
        section.Blocks.push_back(TReportBlock::Line(ErrorDialogText(analysis->Error)));
    } else {
        AddMeasurementFigures(section, record, analysis);
    }

    // The diagrams own what they paint: the log and the analysis are shared with them.
    auto log = std::make_shared<const std::vector<TMeasurePoint>>(record.Points);
    section.Blocks.push_back(TReportBlock::Heading("Strecke und Höhe über der Zeit"));
    section.Blocks.push_back(
        TReportBlock::Diagram([log, analysis](ICanvas& canvas, int32_t width, int32_t height) {
            // The painter gets a copy of the points, not the record's own: RouteSections reads
            // each record into a variable that lives for one turn of its loop, while the section
            // goes on into the report.
            PaintMeasurementDiagram(canvas, width, height, TDiagram::GraphW, *log, analysis);
        }));
    section.Blocks.push_back(TReportBlock::Heading("Geschwindigkeit und Leistung über der Zeit"));
    section.Blocks.push_back(
        TReportBlock::Diagram([log, analysis](ICanvas& canvas, int32_t width, int32_t height) {
            PaintMeasurementDiagram(canvas, width, height, TDiagram::GraphV, *log, analysis);
        }));
    return section;
}

// Gives the totals by class, then the interval table, then a diagram if the record has the moments
// of its vehicles. Unlike MeasurementSection it catches nothing, so an exception from the interval
// functions reaches the caller.
TReportSection CountSection(const TCountRecord& record) {
    TReportSection section;
    section.Shows = "Zählung " + record.Title();
    section.Blocks.push_back(TReportBlock::Heading("Zählung " + record.Title()));
    section.Blocks.push_back(TReportBlock::Line("Beginn: " + DateAndTimeText(record.StartTime)));
    section.Blocks.push_back(
        TReportBlock::Line("Dauer: " + std::to_string(record.Duration) + " s"));

    section.Blocks.push_back(TReportBlock::Heading("Fahrzeuge nach Klasse und Richtung"));
    TRows totals = {
        {"Klasse", TCountRecord::WithRouteWord, TCountRecord::AgainstRouteWord, "Summe"}};
    // The column sums are kept in 64 bits, as adding several 32-bit counts could pass the range of
    // one.
    std::array<int64_t, 2> directions{};
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        // Counts holds two entries per class, with the route first and against it second: class 0
        // uses entries 0 and 1, class 1 entries 2 and 3.
        const int32_t with = record.Counts[2 * k];
        const int32_t against = record.Counts[2 * k + 1];
        directions[0] += with;
        directions[1] += against;
        // One operand is widened before the addition. Two counts of 1500000000 would make
        // 3000000000, beyond the 2147483647 an int32_t can hold.
        totals.push_back({TCountRecord::ClassWords[k], std::to_string(with),
                          std::to_string(against),
                          std::to_string(static_cast<int64_t>(with) + against)});
    }
    // The two direction sums are those added up above, while the grand total is taken from
    // record.Total().
    totals.push_back({"Summe", std::to_string(directions[0]), std::to_string(directions[1]),
                      std::to_string(record.Total())});
    section.Blocks.push_back(TReportBlock::Table(std::move(totals)));

    section.Blocks.push_back(TReportBlock::Heading(
        "Intervalle von " + std::to_string(DefaultIntervalMinutes) + " Minuten"));
    const TIntervalTable table = IntervalTable(record, record.Duration, DefaultIntervalMinutes);
    if (!table.Note.empty())
        section.Blocks.push_back(TReportBlock::Line(table.Note));
    for (const std::string& line : IntervalFigureLines(table))
        section.Blocks.push_back(TReportBlock::Line(line));
    // An empty header means there is no table to show; the note and the figure lines above then
    // stand alone.
    if (!table.Header.empty()) {
        TRows rows = {table.Header};
        rows.insert(rows.end(), table.Rows.begin(), table.Rows.end());
        section.Blocks.push_back(TReportBlock::Line(""));
        section.Blocks.push_back(TReportBlock::Table(std::move(rows)));
    }
    // The diagram needs the single moments, not just the totals, so a record without them ends
    // with the table.
    if (record.Moments && !record.Moments->empty()) {
        // The interval length is passed in seconds here, hence the factor 60, whereas
        // IntervalTable above takes minutes.
        auto intervals = std::make_shared<const TCountIntervals>(
            CountIntervals(*record.Moments, record.Duration, DefaultIntervalMinutes * 60));
        // The heading is added only together with its diagram, so no heading stands over nothing
        // when there are no intervals.
        if (!intervals->Rows.empty()) {
            section.Blocks.push_back(TReportBlock::Heading("Fahrzeuge je Intervall"));
            section.Blocks.push_back(
                TReportBlock::Diagram([intervals](ICanvas& canvas, int32_t width, int32_t height) {
                    PaintCountDiagram(canvas, width, height, *intervals);
                }));
        }
    }
    return section;
}

namespace {

// Begins both the normal study section and the one StudySections makes for an error, so the two
// carry the same title and heading.
TReportSection StudyBegin(bool reverse) {
    TReportSection section;
    section.Shows = "Studie, " + DirectionText(reverse);
    section.Blocks.push_back(
        TReportBlock::Heading("Studie der Fahrten, " + DirectionText(reverse)));
    return section;
}

} // namespace

// Traces and waypoints are taken by value so that they can be moved into the shared data of the
// diagrams; a caller that no longer needs them should move them in.
TReportSection StudySection(const TStudyFigures& figures, const TStudySettings& settings,
                            bool reverse, std::vector<TStudyTrace> traces,
                            std::vector<TStudyWaypoint> waypoints) {
    TReportSection section = StudyBegin(reverse);
    section.Blocks.push_back(TReportBlock::Heading("Einstellungen"));
    section.Blocks.push_back(
        TReportBlock::Line("Haltegrenze: " + FormatFloat(settings.StopThreshold) + " km/h"));
    section.Blocks.push_back(TReportBlock::Line("Fehlergrenze E der benötigten Fahrten: ±" +
                                                FormatFloat(settings.ErrorMargin) + " km/h"));
    // Joined into one line, with a comma before each entry but the first, such as "A – B: 50 km/h,
    // B – C: 30 km/h". If the text stays empty, "keine" is printed.
    std::string references;
    for (const TReferenceSpeed& speed : settings.ReferenceSpeeds)
        references += (references.empty() ? "" : ", ") + speed.From + " – " + speed.To + ": " +
                      FormatFloat(speed.Speed) + " km/h";
    section.Blocks.push_back(TReportBlock::Line("Referenzgeschwindigkeiten: " +
                                                (references.empty() ? "keine" : references)));
    // Runs left out of the statistics are named with the reason, so the reader can tell why fewer
    // runs count than were measured.
    for (const TRunFigures& run : figures.Runs)
        if (!run.Included)
            section.Blocks.push_back(TReportBlock::Line("Messung " + std::to_string(run.Index) +
                                                        " (" + run.Title +
                                                        ") ausgelassen: " + run.Fault));

    section.Blocks.push_back(TReportBlock::Heading("Statistik je Abschnitt und der Route"));
    section.Blocks.push_back(TReportBlock::Table(Transposed(StudyStatisticsRows(figures))));
    section.Blocks.push_back(TReportBlock::Line(figures.RunsNeeded.Text));
    if (!figures.RunsNeeded.Verdict.empty())
        section.Blocks.push_back(TReportBlock::Line(figures.RunsNeeded.Verdict));

    section.Blocks.push_back(TReportBlock::Heading("Fahrten"));
    section.Blocks.push_back(TReportBlock::Table(StudyRunRows(figures), 2));

    // The diagrams draw the runs in the statistics, as the window does; they own what they
    // paint: the traces and the waypoints are shared with them.
    auto shown = std::make_shared<std::vector<TStudyTrace>>();
    // trace.Run is an index into figures.Runs, and the range is tested before it is used. With
    // three runs of which Runs[1] is not included, the traces of runs 0 and 2 are kept, and one
    // naming run 3 is dropped as well.
    for (TStudyTrace& trace : traces)
        if (trace.Run < figures.Runs.size() && figures.Runs[trace.Run].Included)
            shown->push_back(std::move(trace));
    auto points = std::make_shared<const std::vector<TStudyWaypoint>>(std::move(waypoints));
    // Both diagrams share the same traces and waypoints and differ only in heading and kind.
    for (const auto& [heading, diagram] :
         {std::pair{"Geschwindigkeit über dem Weg", TStudyDiagram::SpeedOverDistance},
          std::pair{"Weg-Zeit-Diagramm", TStudyDiagram::TimeSpace}}) {
        section.Blocks.push_back(TReportBlock::Heading(heading));
        // The kind is captured as "diagram = diagram" because a structured binding cannot be
        // captured by its plain name before C++20.
        section.Blocks.push_back(TReportBlock::Diagram(
            [shown, points, diagram = diagram](ICanvas& canvas, int32_t width, int32_t height) {
                // The painter wants pointers, so a list is made at each painting. They point into
                // the shared vector, which the function keeps alive and which is not changed after
                // it was filled above.
                std::vector<const TStudyTrace*> drawn;
                for (const TStudyTrace& trace : *shown)
                    drawn.push_back(&trace);
                PaintStudyReportDiagram(canvas, width, height, diagram, drawn, *points);
            }));
    }
    return section;
}

// Gives at most two sections, the runs along the route first and those against it second. A route
// without points gives none, and neither does a direction nobody measured.
std::vector<TReportSection> StudySections(const XML::TElement& routeElement, const TRoute& route) {
    std::vector<TReportSection> sections;
    const std::vector<TStudyRun> runs = StudyRunsOfRoute(routeElement);
    if (route.Points.empty())
        return sections;
    for (const bool reverse : {false, true}) {
        bool any = false;
        for (const TStudyRun& run : runs)
            any = any || run.Reverse == reverse;
        if (!any)
            continue;
        // Each direction has its own try block, so an error in one leaves the other's section
        // intact. The section is built completely before it is added; on an error a fresh one with
        // the message takes its place.
        try {
            const TStudySettings settings = StudySettingsOfRoute(routeElement);
            const TStudyAnalyses analyses = AnalyseStudy(runs, route, reverse);
            sections.push_back(StudySection(StudyFigures(analyses, settings), settings, reverse,
                                            StudyTraces(analyses), StudyWaypoints(analyses)));
        } catch (const std::exception& error) {
            TReportSection section = StudyBegin(reverse);
            section.Blocks.push_back(TReportBlock::Line(ErrorDialogText(error.what())));
            sections.push_back(std::move(section));
        }
    }
    return sections;
}

// The sections come in a fixed order: overview, measurements, studies, counts. The overview is
// added first but completed last, since its tables list what the loops read.
std::vector<TReportSection> RouteSections(const XML::TElement& routeElement) {
    std::vector<TReportSection> sections;
    TRoute route;
    // A fault in the route text does not end the report. It replaces the waypoint table and leaves
    // out the studies, while measurements and counts are still reported.
    const std::string fault = LoadRouteText(routeElement, route);

    TReportSection waypoints;
    waypoints.Shows = "Übersicht";
    waypoints.Blocks.push_back(TReportBlock::Heading(
        "Route " + routeElement.GetAttribute(DocumentLayout::TitleAttribute)));
    if (!fault.empty()) {
        waypoints.Blocks.push_back(TReportBlock::Line(fault));
    } else {
        TRows rows = {{"Wegpunkt", "Strecke/m", "Höhe/m"}};
        // Points without a name shape the route but are no waypoints for the reader, so the table
        // skips them.
        for (const TRoutePoint& point : route.Points)
            if (!point.Name.empty())
                rows.push_back(
                    {point.Name, FormatFloat(point.Distance), FormatFloat(point.Altitude)});
        waypoints.Blocks.push_back(TReportBlock::Heading("Wegpunkte"));
        waypoints.Blocks.push_back(TReportBlock::Table(std::move(rows)));
    }
    const auto measurements =
        ChildElements(routeElement.FindChild(DocumentLayout::MeasurementListElement, 0));
    const auto counts = ChildElements(routeElement.FindChild(DocumentLayout::CountListElement, 0));
    waypoints.Blocks.push_back(TReportBlock::Line(""));
    // These numbers count the elements in the document, so a record that cannot be loaded below is
    // included.
    waypoints.Blocks.push_back(
        TReportBlock::Line("Messungen: " + std::to_string(measurements.size()) +
                           ", Zählungen: " + std::to_string(counts.size())));
    sections.push_back(std::move(waypoints));
    // The overview on the first page, filled as the records are read.
    TRows measurementRows = {{"Messung", "Datum", "Richtung", "Messpunkte", "Fahrzeug"}};
    TRows countRows = {{"Zählung", "Beginn", "Dauer/s", "Fahrzeuge"}};

    // The record is declared outside the try block so that the catch block can still ask it for a
    // title after a failed load.
    for (const XML::TElement* element : measurements) {
        TMeasurementRecord record;
        try {
            record.LoadFromXML(*element);
        } catch (const std::exception& error) {
            TReportSection section;
            section.Shows = "Messung " + record.Title();
            section.Blocks.push_back(TReportBlock::Heading("Messung " + record.Title()));
            section.Blocks.push_back(TReportBlock::Line(ErrorDialogText(error.what())));
            sections.push_back(std::move(section));
            // This row has two cells instead of five: the title and, in the date column, the
            // error.
            measurementRows.push_back({record.Title(), ErrorDialogText(error.what())});
            continue;
        }
        sections.push_back(MeasurementSection(record, route));
        measurementRows.push_back({record.Title(), DateAndTimeText(record.StartTime),
                                   DirectionText(record.Reverse),
                                   std::to_string(record.Points.size()), record.Vehicle.Name});
    }
    if (fault.empty())
        for (TReportSection& section : StudySections(routeElement, route))
            sections.push_back(std::move(section));
    // Works as the loop over the measurements does: an unreadable count gets a section and an
    // overview row with its error, and the next one is read.
    for (const XML::TElement* element : counts) {
        TCountRecord record;
        try {
            record.LoadFromXML(*element);
        } catch (const std::exception& error) {
            TReportSection section;
            section.Shows = "Zählung " + record.Title();
            section.Blocks.push_back(TReportBlock::Heading("Zählung " + record.Title()));
            section.Blocks.push_back(TReportBlock::Line(ErrorDialogText(error.what())));
            sections.push_back(std::move(section));
            countRows.push_back({record.Title(), ErrorDialogText(error.what())});
            continue;
        }
        sections.push_back(CountSection(record));
        countRows.push_back({record.Title(), DateAndTimeText(record.StartTime),
                             std::to_string(record.Duration), std::to_string(record.Total())});
    }
    // The reference is taken only now, after the last section was added. Adding to the vector can
    // move its elements, which would leave an earlier reference dangling.
    std::vector<TReportBlock>& overview = sections.front().Blocks;
    // The header row is always there, so a size above 1 means at least one record was listed;
    // otherwise heading and table are left out.
    if (measurementRows.size() > 1) {
        overview.push_back(TReportBlock::Heading("Messungen"));
        overview.push_back(TReportBlock::Table(std::move(measurementRows)));
    }
    if (countRows.size() > 1) {
        overview.push_back(TReportBlock::Heading("Zählungen"));
        overview.push_back(TReportBlock::Table(std::move(countRows)));
    }
    const std::string title = routeElement.GetAttribute(DocumentLayout::TitleAttribute);
    // Set on each section because RoutesReport mixes sections of several routes under the head
    // "alle Routen", where only this field tells them apart.
    for (TReportSection& section : sections)
        section.Route = title;
    return sections;
}

TReport RouteReport(const std::string& fileName, const XML::TElement& routeElement) {
    TReport report = NewReport(fileName, routeElement.GetAttribute(DocumentLayout::TitleAttribute));
    report.Sections = RouteSections(routeElement);
    return report;
}

// A single route gets the same report as RouteReport, with its own title in the head. An empty
// list gives a report with a head and no sections.
TReport RoutesReport(const std::string& fileName,
                     const std::vector<const XML::TElement*>& routeElements) {
    if (routeElements.size() == 1)
        return RouteReport(fileName, *routeElements.front());
    TReport report = NewReport(fileName, "alle Routen");
    // The sections of each route stay together, in the order of the list, and are moved out of the
    // temporary vector instead of copied.
    for (const XML::TElement* element : routeElements)
        for (TReportSection& section : RouteSections(*element))
            report.Sections.push_back(std::move(section));
    return report;
}

// Reports one measurement with a route already loaded. The route's name goes into the report's
// head only; the section's own Route is not set here, nor in the two functions below.
TReport MeasurementReport(const std::string& fileName, const std::string& routeName,
                          const TMeasurementRecord& record, const TRoute& route) {
    TReport report = NewReport(fileName, routeName);
    report.Sections.push_back(MeasurementSection(record, route));
    return report;
}

// Takes figures already calculated, so unlike StudySections it runs no analysis and has no error
// section to fall back on.
TReport StudyReport(const std::string& fileName, const std::string& routeName,
                    const TStudyFigures& figures, const TStudySettings& settings, bool reverse,
                    std::vector<TStudyTrace> traces, std::vector<TStudyWaypoint> waypoints) {
    TReport report = NewReport(fileName, routeName);
    report.Sections.push_back(
        StudySection(figures, settings, reverse, std::move(traces), std::move(waypoints)));
    return report;
}

// Needs no route, only its name for the head, because a count is evaluated from its record alone.
TReport CountReport(const std::string& fileName, const std::string& routeName,
                    const TCountRecord& record) {
    TReport report = NewReport(fileName, routeName);
    report.Sections.push_back(CountSection(record));
    return report;
}
