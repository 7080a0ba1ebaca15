// What the reports of the example's routes and records hold: the sections in their order, the
// figures as the windows and the report program write them, the date of printing from the
// clock, and the messages that stand in for what cannot be shown.

#include "report/ReportContent.h"

#include "ScriptedServices.h"
#include "count/CountIntervals.h"
#include "document/DocumentTree.h"
#include "files/SafeFile.h"
#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "measurement/Analysis.h"
#include "measurement/EnergyBreakdown.h"
#include "numerics/NumberText.h"
#include "plot/RecordingCanvas.h"
#include "study/Study.h"
#include "study/StudyDiagrams.h"
#include "study/StudySettings.h"
#include "study/StudyTable.h"
#include "xml/XmlNodeCast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each call parses the file afresh, so no test sees another's changes. Tests address routes by
// position, and a route moved in the example file would break them.
TDocumentTree Example() {
    return ReadDocumentBytes(ReadFileBytes(VM_EXAMPLES_DIR "/Beispiel.xml"));
}

// Gives the records inside one of a route's lists. Nodes that are not elements, such as text, are
// skipped, so an index counts records only. The route must have the list, and the pointers belong
// to the tree, which has to outlive them.
std::vector<const XML::TElement*> Children(const XML::TElement& route, const char* list) {
    std::vector<const XML::TElement*> elements;
    for (const auto& node : route.FindChild(list, 0)->children)
        if (const XML::TElement* element = AsElement(node.get()))
            elements.push_back(element);
    return elements;
}

// Every text of a section's headings and lines, and every cell of its tables.
std::vector<std::string> Texts(const TReportSection& section) {
    std::vector<std::string> texts;
    for (const TReportBlock& block : section.Blocks) {
        if (!block.Text.empty())
            texts.push_back(block.Text);
        // Cells are taken even when empty, unlike the text of a block, and lie row after row
        // behind it.
        for (const auto& row : block.Rows)
            texts.insert(texts.end(), row.begin(), row.end());
    }
    return texts;
}

// The whole text has to be equal, not a part of it: "12" is found only where a line or cell is
// exactly that, not inside "120".
bool Holds(const TReportSection& section, const std::string& text) {
    const std::vector<std::string> texts = Texts(section);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::size_t Diagrams(const TReportSection& section) {
    return static_cast<std::size_t>(
        std::count_if(section.Blocks.begin(), section.Blocks.end(), [](const TReportBlock& b) {
            return b.Kind == TReportBlock::TKind::Diagram;
        }));
}

} // namespace

TEST(ReportContentTest, TheDateOfPrintingComesFromTheClock) {
    // The fixed clock has to exist before the report is made, because NewReport is given no date
    // and can take it only from there.
    FixedClock clock(EncodeDateTime(2027, 1, 3, 9, 41, 0, 0));
    const TReport report = NewReport("/home/anna/Messungen/Beispiel.xml", "Hügelrunde");
    EXPECT_EQ(report.PrintDate, "03.01.2027");
    // Only the last part of the path is printed, without the folders.
    EXPECT_EQ(report.FileName, "Beispiel.xml");
    EXPECT_EQ(report.Route, "Hügelrunde");
    // This date is passed in, so the fixed clock must have no influence, and a minute before
    // midnight still belongs to the old day.
    EXPECT_EQ(ReportDateText(EncodeDateTime(1999, 12, 31, 23, 59, 0, 0)), "31.12.1999");
}

TEST(ReportContentTest, ARouteHoldsItsWaypointsThenEveryMeasurementStudyAndCount) {
    FixedClock clock(EncodeDateTime(2027, 1, 3, 9, 41, 0, 0));
    const TDocumentTree tree = Example();
    const TReport report = RouteReport("Beispiel.xml", *tree.Routes[0]);
    EXPECT_EQ(report.Route, "Hügelrunde Waldweg");
    std::vector<std::string> shows;
    for (const TReportSection& section : report.Sections) {
        shows.push_back(section.Shows);
        EXPECT_EQ(section.Route, "Hügelrunde Waldweg");
    }
    // The comparison fixes both the number and the order: one overview, three measurements, one
    // study per direction and two counts make eight sections. The overview's line on 3
    // measurements and 2 counts has to agree with that.
    EXPECT_EQ(shows, (std::vector<std::string>{
                         "Übersicht", "Messung 2024.05.14 08:12", "Messung 2024.05.14 09:40",
                         "Messung 2024.05.14 10:05", "Studie, in Richtung der Route",
                         "Studie, umgekehrte Richtung", "Zählung 2024.05.14 07:30",
                         "Zählung 2024.05.15 16:45"}));
    const TReportSection& waypoints = report.Sections[0];
    for (const char* name : {"Parkplatz", "Mühle", "Kreuzung Eiche", "Dorfplatz"})
        EXPECT_TRUE(Holds(waypoints, name)) << name;
    EXPECT_TRUE(Holds(waypoints, "5400"));
    EXPECT_TRUE(Holds(waypoints, "Messungen: 3, Zählungen: 2"));
    // The overview of the records: each measurement with its date, direction, points and
    // vehicle, each count with its start, duration and vehicles.
    std::vector<std::vector<std::string>> overview;
    // The rows of all tables in the section are pooled, so the two rows looked for may stand in
    // whichever table the section puts them. Comparing whole rows also fixes the order of the
    // columns.
    for (const TReportBlock& block : waypoints.Blocks)
        if (block.Kind == TReportBlock::TKind::Table)
            overview.insert(overview.end(), block.Rows.begin(), block.Rows.end());
    // The third measurement, which runs against the route's direction. The title has the year
    // first, while the date beside it is written with the day first.
    const std::vector<std::string> third = {"2024.05.14 10:05", "14.05.2024 10:05",
                                            "umgekehrte Richtung", "42", "Standard"};
    // The second count: 1800 is its duration in seconds and 661 its vehicles.
    const std::vector<std::string> second = {"2024.05.15 16:45", "15.05.2024 16:45", "1800", "661"};
    EXPECT_NE(std::find(overview.begin(), overview.end(), third), overview.end());
    EXPECT_NE(std::find(overview.begin(), overview.end(), second), overview.end());

    // A report of all routes names each page's route.
    const TReport all = RoutesReport(
        "Beispiel.xml", {tree.Routes[0].get(), tree.Routes[1].get(), tree.Routes[2].get()});
    // The report as a whole has no single route to name, so a collective name stands there and
    // each section keeps its own. The last section belongs to the last route passed in.
    EXPECT_EQ(all.Route, "alle Routen");
    EXPECT_EQ(all.Sections.back().Route, "Cerkniško jezero (GPX)");
}

TEST(ReportContentTest, AMeasurementShowsItsFiguresAsTheWindowAndTheReportProgramDo) {
    const TDocumentTree tree = Example();
    const XML::TElement& routeElement = *tree.Routes[0];
    TRoute route;
    const XML::TElement* text = routeElement.FindChild(DocumentLayout::RouteTextElement, 0);
    // Without waypoints there is nothing to analyse against, so the test stops here if the text is
    // refused.
    ASSERT_TRUE(route.LoadText(text->TextContent(true)));
    TMeasurementRecord record;
    // Index 2 is the measurement of 10:05, the one driven against the route, which the line on the
    // direction below depends on.
    record.LoadFromXML(*Children(routeElement, DocumentLayout::MeasurementListElement)[2]);
    // The expected figures come from the same analysis the program uses, not from numbers typed in
    // here. The test therefore checks that the report shows them, not that the analysis is right.
    const std::shared_ptr<const TAnalysis> analysis = Analyse(record, route);
    ASSERT_FALSE(analysis->Failed());

    const TReportSection section = MeasurementSection(record, route);
    EXPECT_EQ(section.Shows, "Messung " + record.Title());
    EXPECT_TRUE(Holds(section, "Datum: 14.05.2024 10:05"));
    EXPECT_TRUE(Holds(section, "Richtung: umgekehrt (vom Ende der Route zum Anfang)"));
    EXPECT_TRUE(Holds(section, "Fahrzeug Standard"));
    EXPECT_TRUE(Holds(section, "Masse (kg)"));
    EXPECT_TRUE(Holds(section, "1400"));
    // The work stands twice in one line, first as the label text and then in joules as a plain
    // number, so both ways of writing it must come from the same value.
    EXPECT_TRUE(Holds(section, "Wmess: " + WorkLabelText(analysis->Wmess) + " (" +
                                   FormatFloat(analysis->Wmess) + " J)"));
    EXPECT_TRUE(Holds(section, "Wrech: " + WorkLabelText(analysis->Wrech) + " (" +
                                   FormatFloat(analysis->Wrech) + " J)"));
    // The breakdown takes the analysis together with the measured points. Climbing is checked as a
    // sample, by its name and by its percentage.
    const TEnergyBreakdown breakdown = EnergyBreakdown(*analysis, record.Points);
    EXPECT_TRUE(Holds(section, CauseName(TCause::Climbing)));
    EXPECT_TRUE(Holds(section, PercentText(breakdown.Percent(TCause::Climbing))));
    EXPECT_TRUE(Holds(section, "Abweichung/m"));
    EXPECT_EQ(Diagrams(section), 2u);

    // Both diagrams paint axes and curves into their box.
    for (const TReportBlock& block : section.Blocks) {
        if (block.Kind != TReportBlock::TKind::Diagram)
            continue;
        // The canvas keeps a list of what is drawn instead of showing it, so the painting can be
        // checked without a window. The test asks only for over a hundred line strokes and some
        // text, not for exact positions.
        RecordingCanvas canvas;
        block.Paint(canvas, 600, 300);
        EXPECT_GT(canvas.Of(TDrawn::LineTo).size(), 100u);
        EXPECT_FALSE(canvas.Of(TDrawn::TextOut).empty());
    }
}

TEST(ReportContentTest, ACountShowsItsTotalsIntervalsPeakHourAndDiagram) {
    const TDocumentTree tree = Example();
    TCountRecord record;
    // The second count of the second route, chosen because it has the moment of each vehicle. The
    // intervals, the peak hour and the diagram cannot be formed without them.
    record.LoadFromXML(*Children(*tree.Routes[1], DocumentLayout::CountListElement)[1]);
    ASSERT_TRUE(record.Moments.has_value());

    const TReportSection section = CountSection(record);
    EXPECT_EQ(section.Shows, "Zählung 2024.05.17 06:30");
    EXPECT_TRUE(Holds(section, "Beginn: 17.05.2024 06:30"));
    EXPECT_TRUE(Holds(section, "Dauer: 7200 s"));
    EXPECT_TRUE(Holds(section, "PKW"));
    EXPECT_TRUE(Holds(section, std::to_string(record.Total())));
    // The table is worked out here with the default interval, so the lines and the interval names
    // looked for below follow that default if it changes.
    const TIntervalTable table = IntervalTable(record, record.Duration, DefaultIntervalMinutes);
    for (const std::string& line : IntervalFigureLines(table))
        EXPECT_TRUE(Holds(section, line)) << line;
    // Written out in full to fix the wording and the decimal comma. The figures hang together with
    // the total: 488 of 745 vehicles are 65,5 %, while 488 of 744 would already round to 65,6.
    EXPECT_TRUE(Holds(section, "Spitzenstunde ab 07:00: 488 Fz/h, 65,5 % der Zählung"));
    // The first cell of a row names its interval, so each interval must appear in the section,
    // whatever its numbers.
    for (const auto& row : table.Rows)
        EXPECT_TRUE(Holds(section, row.front())) << row.front();
    ASSERT_EQ(Diagrams(section), 1u);

    // Stacked bars by class: a filled rectangle per class and interval that has vehicles.
    const auto diagram =
        std::find_if(section.Blocks.begin(), section.Blocks.end(),
                     [](const TReportBlock& b) { return b.Kind == TReportBlock::TKind::Diagram; });
    RecordingCanvas canvas;
    diagram->Paint(canvas, 600, 300);
    const std::vector<TDrawn> fills = canvas.Of(TDrawn::FillRect);
    // Only fills in the colour of one class are counted, so the bars of other classes and other
    // filled areas do not help the test to pass.
    std::size_t bars = 0;
    for (const TDrawn& fill : fills)
        bars += fill.Fill == TColor::Rgb(86, 180, 233) ? 1 : 0; // PKW
    EXPECT_GE(bars, 8u); // 8 intervals with cars, and the legend's square
}

TEST(ReportContentTest, ACountWithoutMomentsHasTheNoteAndNoDiagram) {
    TCountRecord record;
    // Only totals and a duration are set, as in a count that was not made vehicle by vehicle. The
    // report must still show the totals and put the note where the intervals and the diagram would
    // be.
    record.Counts[2] = 12;
    record.Duration = 600;
    const TReportSection section = CountSection(record);
    EXPECT_TRUE(Holds(section, NoMomentsNote));
    EXPECT_TRUE(Holds(section, "12"));
    EXPECT_EQ(Diagrams(section), 0u);
}

TEST(ReportContentTest, AStudyPerDirectionWithItsSettingsStatisticsAndRuns) {
    const TDocumentTree tree = Example();
    const XML::TElement& routeElement = *tree.Routes[0];
    TRoute route;
    ASSERT_TRUE(route.LoadText(
        routeElement.FindChild(DocumentLayout::RouteTextElement, 0)->TextContent(true)));
    // Both directions come from one call, the route's own first and the reverse second; the order
    // is part of what is checked.
    const std::vector<TReportSection> sections = StudySections(routeElement, route);
    ASSERT_EQ(sections.size(), 2u);
    const TReportSection& forward = sections[0];
    EXPECT_EQ(forward.Shows, "Studie, in Richtung der Route");
    EXPECT_EQ(sections[1].Shows, "Studie, umgekehrte Richtung");
    EXPECT_TRUE(Holds(forward, "Haltegrenze: 5 km/h"));
    EXPECT_TRUE(Holds(forward, "Fehlergrenze E der benötigten Fahrten: ±2 km/h"));
    EXPECT_TRUE(Holds(forward, "Referenzgeschwindigkeiten: keine"));
    // The statistics as the report program prints them, a column per segment and "Gesamt";
    // the runs as its table of runs.
    const TStudySettings settings = StudySettingsOfRoute(routeElement);
    // The last argument of AnalyseStudy picks the direction: false takes the runs along the route,
    // which matches the first section.
    const TStudyFigures figures =
        StudyFigures(AnalyseStudy(StudyRunsOfRoute(routeElement), route, false), settings);
    const std::vector<TStudyCells> statistics = StudyStatisticsRows(figures);
    std::vector<const TReportBlock*> tables;
    for (const TReportBlock& block : forward.Blocks)
        if (block.Kind == TReportBlock::TKind::Table)
            tables.push_back(&block);
    // The first table holds the statistics and the second the runs. The number is asserted because
    // both are accessed by index below.
    ASSERT_EQ(tables.size(), 2u);
    // The report turns the statistics on their side: what is a row in the source is a column here.
    // The cell at row 0, place 2 of the statistics stands in table row 2, column 0, so the table
    // has as many rows as a source row has cells.
    ASSERT_EQ(tables[0]->Rows.size(), statistics.front().size());
    for (std::size_t r = 0; r < statistics.size(); ++r)
        for (std::size_t c = 0; c < statistics[r].size(); ++c)
            EXPECT_EQ(tables[0]->Rows[c].at(r), statistics[r][c]);
    // After turning, the first table row holds the headings of the columns, and the total comes
    // after all segments.
    EXPECT_EQ(tables[0]->Rows[0].back(), "Gesamt");
    EXPECT_EQ(tables[1]->Rows, StudyRunRows(figures));
    EXPECT_TRUE(Holds(forward, figures.RunsNeeded.Text));
    EXPECT_EQ(Diagrams(forward), 2u);
    EXPECT_EQ(Diagrams(sections[1]), 2u);
    // Only the beginning is compared, since the text that follows it depends on the figures.
    bool runsNeeded = false;
    for (const std::string& text : Texts(forward))
        runsNeeded = runsNeeded || text.rfind("Benötigte Fahrten", 0) == 0;
    EXPECT_TRUE(runsNeeded);
}

TEST(ReportContentTest, AStudyDrawsTheRunsInItsStatisticsInBothDiagrams) {
    // "Stadtring Nord": six runs in the route's direction, the second left out by hand here.
    const TDocumentTree tree = Example();
    const XML::TElement& routeElement = *tree.Routes[3];
    // The route is picked by position, so its title is checked first. If the example's order
    // changes, the test stops with a clear message instead of failing on numbers.
    ASSERT_EQ(routeElement.GetAttribute(DocumentLayout::TitleAttribute), "Stadtring Nord");
    TRoute route;
    ASSERT_TRUE(route.LoadText(
        routeElement.FindChild(DocumentLayout::RouteTextElement, 0)->TextContent(true)));
    const TStudyAnalyses analyses = AnalyseStudy(StudyRunsOfRoute(routeElement), route, false);
    ASSERT_EQ(analyses.Runs.size(), 6u);
    TStudySettings settings = StudySettingsOfRoute(routeElement);
    // A run is left out by its index and title together, both taken from the run itself. The
    // change is made in the local settings, not in the document.
    settings.SetLeftOut(analyses.Runs[1].Run->Index, analyses.Runs[1].Run->Title, true);
    const TStudyFigures figures = StudyFigures(analyses, settings);
    ASSERT_FALSE(figures.Runs[1].Included);
    const std::vector<TStudyWaypoint> waypoints = StudyWaypoints(analyses);
    ASSERT_EQ(waypoints.size(), 6u);
    // The traces and waypoints are made from all six runs, including the one left out. The section
    // has to drop it by itself, going by the figures.
    const TReportSection section =
        StudySection(figures, settings, false, StudyTraces(analyses), waypoints);
    EXPECT_TRUE(Holds(section, "Geschwindigkeit über dem Weg"));
    EXPECT_TRUE(Holds(section, "Weg-Zeit-Diagramm"));
    ASSERT_EQ(Diagrams(section), 2u);

    for (const TReportBlock& block : section.Blocks) {
        if (block.Kind != TReportBlock::TKind::Diagram)
            continue;
        RecordingCanvas canvas;
        block.Paint(canvas, 687, 300);
        // A line of every run's colour but the one left out, a line per waypoint and its name.
        std::vector<std::size_t> lines(6, 0);
        std::size_t waypointLines = 0;
        for (const TDrawn& drawn : canvas.Of(TDrawn::LineTo)) {
            // A comparison counts as 1 or 0, so each stroke is added to the run whose colour it
            // has. This needs the colours of the six runs and of the waypoint lines to differ from
            // each other.
            for (std::size_t run = 0; run < lines.size(); ++run)
                lines[run] += drawn.Pen == StudyRunColor(run);
            waypointLines += drawn.Pen == WaypointLineColor;
        }
        for (std::size_t run = 0; run < lines.size(); ++run) {
            if (run == 1)
                EXPECT_EQ(lines[run], 0u) << run;
            else
                EXPECT_GT(lines[run], 100u) << run;
        }
        // Exactly one stroke per waypoint, six in each diagram; a second stroke in this colour,
        // for instance from a grid, would fail here.
        EXPECT_EQ(waypointLines, waypoints.size());
        std::vector<std::string> texts;
        for (const TDrawn& drawn : canvas.Of(TDrawn::TextOut))
            texts.push_back(drawn.String);
        for (const TStudyWaypoint& waypoint : waypoints)
            EXPECT_NE(std::find(texts.begin(), texts.end(), waypoint.Name), texts.end())
                << waypoint.Name;
        // The titles drawn as text must match the curves: five runs are named and the second is
        // not. This works because no other run shares the second one's title.
        for (std::size_t run = 0; run < analyses.Runs.size(); ++run)
            EXPECT_EQ(std::find(texts.begin(), texts.end(), analyses.Runs[run].Run->Title) !=
                          texts.end(),
                      run != 1)
                << run;
    }
}

TEST(ReportContentTest, ARouteWhoseTextFailsShowsItsRefusal) {
    // The distance of waypoint A is "x" and not a number, so the route's text cannot be loaded.
    // The lists are present but empty, as in a document without records.
    const TDocumentTree tree = ReadDocumentBytes(
        "<ROUTEDATA title=\"Kaputt\">\r\n <ROUTE>\r\n  A\tx\t1\r\n </ROUTE>\r\n <MESSUNGEN>\r\n"
        " </MESSUNGEN>\r\n <ZAEHLUNGEN>\r\n </ZAEHLUNGEN>\r\n</ROUTEDATA>\r\n");
    const std::vector<TReportSection> sections = RouteSections(*tree.Routes[0]);
    // A single section remains, with no studies, because they need a route that can be read. It
    // still names the route, so the reader knows which one was refused.
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_TRUE(Holds(sections[0], "Route Kaputt"));
    // The end of the message comes from the route's own constant, so the report has to pass the
    // refusal on as the route words it.
    EXPECT_TRUE(
        Holds(sections[0], std::string("Fehler: Der Wegpunkt \"A\"") + TRoute::DistanceError));
}
