// verkehrsmessung-report study: the statistics, the runs and their CSV on a small document with
// six runs in the route's direction and one against it (tests/data/study/Studie.xml: its
// settings leave run 2 out and give every segment a reference speed of 50 km/h; run 1 stands
// 25 s before the traffic light, run 3 stands twice and creeps around the threshold, run 5 ends
// before the last waypoint, run 6 records no waypoint), compared with golden files; and the
// faults of a call.
//
// When an output is meant to change, write the new golden file with the program itself
// (verkehrsmessung-report study tests/data/study/Studie.xml 0 ... > golden file) and review the
// difference with git before committing it.
#include "programs/report/ReportStudy.h"

#include "TestFiles.h"
#include "programs/report/ReportCommands.h"

#include "ReportRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string StudyDocument = std::string(VM_TEST_DATA_DIR) + "/study/Studie.xml";
const std::string GoldenDir = std::string(VM_PROGRAMS_TEST_DIR) + "/golden";

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

const char* const LeftOutRuns = "Messung 2 (2025.03.04 08:05) ausgelassen: Von Hand ausgelassen.\n"
                                "Messung 6 (2025.03.04 09:45) ausgelassen: Das Protokoll enthält "
                                "keinen Durchgang an einem Wegpunkt.\n";

TEST(ReportStudy, OutputsMatchTheirGoldenFiles) {
    struct Case {
        std::vector<std::string> Options;
        const char* Golden;
        std::string Err;
    };
    const std::vector<Case> cases = {
        {{}, "Studie.study.txt", LeftOutRuns},
        {{"--runs"}, "Studie.study-runs.txt", LeftOutRuns},
        {{"--csv"}, "Studie.study.csv", LeftOutRuns},
        {{"--runs", "--csv"}, "Studie.study-runs.csv", LeftOutRuns},
        {{"--reverse"}, "Studie.study-reverse.txt", ""},
        {{"--stop", "10", "--error=1,5"}, "Studie.study-stop10.txt", LeftOutRuns},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"study", StudyDocument, "0"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        const RunResult result = RunReport(arguments);
        EXPECT_EQ(result.Status, report::ExitOk) << c.Golden;
        EXPECT_EQ(result.Err, c.Err) << c.Golden;
        ExpectMatchesGolden(result.Out, GoldenDir + "/" + c.Golden);
    }
}

// The columns that tools may rely on, the whole route last, the number of runs needed after it.
TEST(ReportStudy, TheColumnsTheToolsRelyOn) {
    const RunResult statistics = RunReport({"study", StudyDocument, "0"});
    std::vector<std::string> lines = Split(statistics.Out, '\n');
    ASSERT_GE(lines.size(), 4u);
    lines.pop_back(); // after the last line break
    const std::vector<std::string> header = Split(lines.front(), '\t');
    for (const char* name : {"Abschnitt", "von", "bis", "Länge/m", "Fahrten", "Reisezeit/s Mittel",
                             "Reisezeit/s Median", "Reisezeit/s P85", "Reisezeit/s P95",
                             "Reisezeit/s Std", "Pufferindex", "v/(km/h) Mittel",
                             "Haltezeit/s Mittel", "Halte Mittel", "Verlustzeit/s Mittel"})
        EXPECT_NE(std::find(header.begin(), header.end(), name), header.end()) << name;
    EXPECT_EQ(Split(lines[lines.size() - 2], '\t').front(), "Gesamt");
    EXPECT_EQ(Split(lines.back(), '\t').front(), "Benötigte Fahrten");
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(Split(lines[i], '\t').size(), header.size()) << lines[i];

    const RunResult runs = RunReport({"study", StudyDocument, "0", "--runs"});
    const std::vector<std::string> runHeader = Split(Split(runs.Out, '\n').front(), '\t');
    for (const char* name : {"Messung", "Abschnitt", "von", "bis", "Reisezeit/s", "v/(km/h)",
                             "Haltezeit/s", "Halte", "Verlustzeit/s"})
        EXPECT_NE(std::find(runHeader.begin(), runHeader.end(), name), runHeader.end()) << name;
}

// The CSV holds the cells of the tab-separated table, as curves --csv does.
TEST(ReportStudy, TheCsvIsTheTableForSpreadsheets) {
    for (const char* runs : {"", "--runs"}) {
        std::vector<std::string> arguments = {"study", StudyDocument, "0"};
        if (*runs)
            arguments.push_back(runs);
        const std::string table = RunReport(arguments).Out;
        arguments.push_back("--csv");
        std::string csv = RunReport(arguments).Out;
        ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
        csv = csv.substr(3);
        std::string expected;
        for (const std::string& line : Split(table, '\n')) {
            if (line.empty())
                continue;
            std::string converted = line;
            for (char& c : converted)
                if (c == '\t')
                    c = ';';
            expected += converted + "\r\n";
        }
        EXPECT_EQ(csv, expected) << runs;
    }
}

TEST(ReportStudy, FaultsOfTheCallAndOfTheRoute) {
    struct Case {
        std::vector<std::string> Arguments;
        int Status;
        const char* Err;
    };
    const std::vector<Case> cases = {
        {{"study", StudyDocument, "0", "--stop", "0"},
         report::ExitUsage,
         "Der Wert von --stop muss eine positive Zahl (km/h) sein: \"0\""},
        {{"study", StudyDocument, "0", "--error", "abc"},
         report::ExitUsage,
         "Ungültiger Wert für --error: \"abc\""},
        {{"study", StudyDocument, "0", "--shape", "0,2"},
         report::ExitUsage,
         "Unbekannte Option für study: --shape"},
        {{"study", StudyDocument, "3"}, report::ExitUsage, "Route 3 gibt es nicht"},
        {{"study", StudyDocument}, report::ExitUsage, "Falsche Zahl von Argumenten"},
    };
    for (const Case& c : cases) {
        const RunResult result = RunReport(c.Arguments);
        EXPECT_EQ(result.Status, c.Status) << c.Err;
        EXPECT_EQ(result.Out, "") << c.Err;
        EXPECT_NE(result.Err.find(c.Err), std::string::npos) << result.Err;
    }
}

TEST(ReportStudy, ARouteWithOneWaypointHasNoSegment) {
    const report::TReportDocument document(
        TLineList{"<ROUTEDATA title=\"R\">", " <ROUTE>", "  A\t0\t100", "  \t500\t120", " </ROUTE>",
                  " <MESSUNGEN>", "  <MESSUNG title=\"M\" start=\"45000,5\" reverse=\"false\">",
                  "   0\t10\t\tA\t0\t100", "   50\t10\t\t\t\t", "  </MESSUNG>", " </MESSUNGEN>",
                  "</ROUTEDATA>"});
    std::ostringstream out, err;
    EXPECT_FALSE(report::Study(document, 0, {}, out, err));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Die Route hat weniger als zwei Wegpunkte; ohne Abschnitt gibt es "
                         "nichts zu vergleichen.\n");
}

} // namespace
