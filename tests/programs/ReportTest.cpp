// verkehrsmessung-report: the commands on the example document (compared with golden files),
// the command line, and hostile documents that must give messages, not crashes.
#include "programs/report/Report.h"

#include "TestFiles.h"
#include "count/CountIntervals.h"
#include "measurement/Analysis.h"
#include "programs/Version.h"
#include "programs/report/ReportCommands.h"

#include "files/SafeFile.h"
#include "measurement/CurveTable.h"
#include "measurement/VehicleModel.h"
#include "routes/Route.h"
#include "xml/XmlNodeCast.h"

#include "ReportRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Example = std::string(VM_EXAMPLES_DIR) + "/Beispiel.xml";
const std::string GoldenDir = std::string(VM_PROGRAMS_TEST_DIR) + "/golden";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// A number field of the report: the decimal comma read as a point.
double Number(std::string text) {
    for (char& c : text)
        if (c == ',')
            c = '.';
    return std::stod(text);
}

// A document file in a fresh temporary directory, removed afterwards.
class TempDocument {
public:
    explicit TempDocument(const std::string& bytes) {
        directory_ =
            std::filesystem::temp_directory_path() /
            ("vm-report-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + std::to_string(counter_++));
        std::filesystem::create_directories(directory_);
        Path = (directory_ / "Dokument.xml").string();
        std::ofstream(Path, std::ios::binary) << bytes;
    }
    ~TempDocument() { std::filesystem::remove_all(directory_); }
    TempDocument(const TempDocument&) = delete;
    TempDocument& operator=(const TempDocument&) = delete;

    std::string Path;

private:
    static inline int counter_ = 0;
    std::filesystem::path directory_;
};

// A document of CR LF lines.
std::string Document(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// One route with the given route text lines, measurement elements and count elements.
std::vector<std::string> RouteDocument(const std::string& title,
                                       const std::vector<std::string>& routeText,
                                       const std::vector<std::string>& measurements,
                                       const std::vector<std::string>& counts = {}) {
    std::vector<std::string> lines = {"<ROUTEDATA title=\"" + title + "\">", " <ROUTE>"};
    for (const std::string& line : routeText)
        lines.push_back("  " + line);
    lines.push_back(" </ROUTE>");
    lines.push_back(" <MESSUNGEN>");
    lines.insert(lines.end(), measurements.begin(), measurements.end());
    lines.push_back(" </MESSUNGEN>");
    lines.push_back(" <ZAEHLUNGEN>");
    lines.insert(lines.end(), counts.begin(), counts.end());
    lines.push_back(" </ZAEHLUNGEN>");
    lines.push_back("</ROUTEDATA>");
    return lines;
}

std::vector<std::string> Measurement(const std::vector<std::string>& log,
                                     const std::string& reverse = "false") {
    std::vector<std::string> lines = {"  <MESSUNG title=\"M\" start=\"45000,5\" reverse=\"" +
                                      reverse + "\">"};
    for (const std::string& line : log)
        lines.push_back("   " + line);
    lines.push_back("  </MESSUNG>");
    return lines;
}

std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A short valid trip: A at 0 m, 10 m/s for 100 s, B at 1000 m.
const std::vector<std::string> ValidRoute = {"A\t0\t100", "\t500\t120", "B\t1000\t110"};
const std::vector<std::string> ValidLog = {"0\t10\t\tA\t0\t100", "25\t10\t30000\t\t\t",
                                           "50\t10\t\t\t\t", "75\t10\t28000\t\t\t",
                                           "100\t10\t\tB\t1000\t110"};

} // namespace

// Golden files: the whole output of summary, counts, curves, breakdown and fit on
// examples/Beispiel.xml, and the text of --help. When a change of an output or of the example is
// intended, regenerate them with VM_REGENERATE_GOLDEN=1 (TestFiles.h) and review the difference.
TEST(ReportExample, SummaryMatchesGoldenFile) {
    const RunResult result = RunReport({"summary", Example});
    EXPECT_EQ(result.Status, report::ExitOk);
    EXPECT_EQ(result.Err, "");
    ExpectMatchesGolden(result.Out, GoldenDir + "/Beispiel.summary.txt");
}

TEST(ReportExample, CountsMatchGoldenFile) {
    const RunResult result = RunReport({"counts", Example});
    EXPECT_EQ(result.Status, report::ExitOk);
    ExpectMatchesGolden(result.Out, GoldenDir + "/Beispiel.counts.txt");
}

TEST(ReportExample, CurvesMatchGoldenFile) {
    const RunResult result = RunReport({"curves", Example, "0", "1", "--step", "15"});
    EXPECT_EQ(result.Status, report::ExitOk);
    ExpectMatchesGolden(result.Out, GoldenDir + "/Beispiel.curves.txt");
}

TEST(ReportExample, NewOutputsMatchTheirGoldenFiles) {
    const struct {
        std::vector<std::string> Arguments;
        const char* Golden;
    } cases[] = {
        {{"breakdown", Example}, "Beispiel.breakdown.txt"},
        {{"fit", Example, "0", "1"}, "Beispiel.fit.txt"},
        {{"curves", Example, "0", "1", "--step", "15", "--causes"}, "Beispiel.curves-causes.txt"},
        {{"curves", Example, "0", "1", "--step", "15", "--csv"}, "Beispiel.curves.csv"},
        {{"counts", Example, "--intervals", "15"}, "Beispiel.counts-intervals.txt"},
        {{"counts", Example, "--intervals", "5", "--csv"}, "Beispiel.counts-intervals.csv"},
    };
    for (const auto& c : cases) {
        const RunResult result = RunReport(c.Arguments);
        EXPECT_EQ(result.Status, report::ExitOk) << c.Golden;
        EXPECT_EQ(result.Err, "") << c.Golden;
        ExpectMatchesGolden(result.Out, GoldenDir + "/" + c.Golden);
    }
}

TEST(ReportExample, FiguresArePlausible) {
    // Independent of the golden file: every trip of the example covers most of its route in a
    // plausible time and draws at least the base load; only measurement 1 has power values;
    // the labels are those of the window.
    const RunResult result = RunReport({"summary", Example});
    const auto lines = Lines(result.Out);
    ASSERT_EQ(lines.size(), 11u);
    const double routeLength[] = {5400, 5400, 5400, 2400, 3900, 3900, 3900, 3900, 3900, 3900};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = Fields(lines[i]);
        ASSERT_EQ(fields.size(), 12u) << lines[i];
        EXPECT_EQ(fields[4], "Standard") << lines[i];
        auto number = [&](std::size_t k) {
            std::string text = fields[k];
            for (char& c : text)
                if (c == ',')
                    c = '.';
            return std::stod(text);
        };
        const double duration = number(6), distance = number(7), wrech = number(9);
        EXPECT_GT(distance, 0.9 * routeLength[i - 1]) << lines[i];
        EXPECT_LT(distance, 1.01 * routeLength[i - 1]) << lines[i];
        EXPECT_GT(distance / duration, 8) << lines[i];
        EXPECT_LT(distance / duration, 25) << lines[i];
        EXPECT_GT(wrech, 11000 * duration * 0.95) << lines[i];
        EXPECT_EQ(fields[10], WorkLabelText(static_cast<float>(number(8)))) << lines[i];
        EXPECT_EQ(fields[11], WorkLabelText(static_cast<float>(wrech))) << lines[i];
        EXPECT_EQ(number(8) != 0, i == 2) << lines[i];
    }
}

TEST(ReportExample, ToleranceOptionsChangeTheFit) {
    const RunResult loose = RunReport({"summary", Example, "--shape", "1", "--scale=0,5"});
    const RunResult plain = RunReport({"summary", Example, "--shape", "0", "--scale", "0.0"});
    const RunResult standard = RunReport({"summary", Example});
    EXPECT_EQ(loose.Status, report::ExitOk);
    EXPECT_EQ(plain.Status, report::ExitOk);
    EXPECT_NE(Fields(Lines(loose.Out)[1])[9], Fields(Lines(standard.Out)[1])[9]);
    EXPECT_NE(Fields(Lines(plain.Out)[1])[9], Fields(Lines(standard.Out)[1])[9]);
}

TEST(ReportExample, CheckFindsNothing) {
    const RunResult result = RunReport({"check", Example});
    EXPECT_EQ(result.Status, report::ExitOk);
    EXPECT_EQ(result.Out, "");
}

TEST(ReportExample, CurvesRunFromTheFirstToTheLastLogTime) {
    const RunResult result = RunReport({"curves", Example, "1", "0", "--step", "60"});
    ASSERT_EQ(result.Status, report::ExitOk) << result.Err;
    const auto lines = Lines(result.Out);
    EXPECT_EQ(lines[0], "t/s\tl/m\tv/(m/s)\ta/(m/s²)\th/m\tPmess/W\tPrech/W");
    // 0, 60, 120, 180 s and the last log time 204,72 s.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(Fields(lines[4])[0], "180");
    EXPECT_EQ(Fields(lines[5])[0], "204,72");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = Fields(lines[i]);
        ASSERT_EQ(fields.size(), 7u);
        EXPECT_EQ(fields[5], "") << "no power values in this measurement";
        EXPECT_NE(fields[6], "") << lines[i];
    }
}

// Independent of the golden file: the computed work of every trip split by cause adds up to the
// Wrech of summary, in J and in per cent; the base draw is 11000 W over the trip.
TEST(ReportExample, BreakdownAddsUpToWrech) {
    const auto summary = Lines(RunReport({"summary", Example}).Out);
    const RunResult result = RunReport({"breakdown", Example});
    ASSERT_EQ(result.Status, report::ExitOk);
    const auto lines = Lines(result.Out);
    ASSERT_EQ(lines.size(), summary.size());
    EXPECT_EQ(lines[0], "Route\tRoutentitel\tMessung\tMesstitel\tFahrzeug\tWrech/J"
                        "\tBeschleunigung/J\tSteigung/J\tRollwiderstand/J\tLuftwiderstand/J"
                        "\tGrundlast/J\tBeschleunigung/%\tSteigung/%\tRollwiderstand/%"
                        "\tLuftwiderstand/%\tGrundlast/%");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = Fields(lines[i]);
        const auto summaryFields = Fields(summary[i]);
        ASSERT_EQ(fields.size(), 16u) << lines[i];
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ(fields[k], summaryFields[k]);
        EXPECT_EQ(fields[5], summaryFields[9]) << "Wrech";
        const double wrech = Number(fields[5]);
        double joules = 0, percent = 0;
        for (std::size_t k = 6; k < 11; ++k)
            joules += Number(fields[k]);
        for (std::size_t k = 11; k < 16; ++k)
            percent += Number(fields[k]);
        EXPECT_NEAR(joules, wrech, 1e-6 * wrech) << lines[i];
        EXPECT_NEAR(percent, 100, 1e-4) << lines[i];
        EXPECT_NEAR(Number(fields[10]), 11000 * Number(summaryFields[6]), 1) << lines[i];
    }
}

// curves --causes: the columns of curves, then the five causes, which add up to Prech.
TEST(ReportExample, CausesFollowTheColumnsOfCurvesAndAddUpToPrech) {
    const auto plain = Lines(RunReport({"curves", Example, "0", "2", "--step", "7"}).Out);
    const RunResult result = RunReport({"curves", Example, "0", "2", "--step", "7", "--causes"});
    ASSERT_EQ(result.Status, report::ExitOk);
    const auto lines = Lines(result.Out);
    ASSERT_EQ(lines.size(), plain.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].substr(0, plain[i].size() + 1), plain[i] + "\t");
        const auto fields = Fields(lines[i]);
        ASSERT_EQ(fields.size(), 12u);
        if (i == 0)
            continue;
        double sum = 0;
        for (std::size_t k = 7; k < 12; ++k)
            sum += Number(fields[k]);
        EXPECT_NEAR(sum, Number(fields[6]), 1e-6) << lines[i];
    }
}

// curves --csv writes the bytes of the window's export: the same table, the byte order mark
// first and CR LF after each line.
TEST(ReportExample, CsvIsTheFileTheWindowExports) {
    const RunResult result = RunReport({"curves", Example, "1", "0", "--csv"});
    ASSERT_EQ(result.Status, report::ExitOk) << result.Err;

    const report::TReportDocument document(Example);
    const XML::TElement& route = *document.Routes[1];
    TRoute loaded;
    loaded.LoadText(route.FindChild("ROUTE", 0)->TextContent(true));
    TMeasurementRecord record;
    record.LoadFromXML(*AsElement(route.FindChild("MESSUNGEN", 0)->children[0]));
    const std::string file =
        JoinLines(CurveTableLines(*Analyse(record, loaded), record.Points, ExportStep, CsvLayout));
    EXPECT_EQ(result.Out, file);
    EXPECT_EQ(result.Out.substr(0, 3), "\xEF\xBB\xBF");
    // The header, one row per second from 0 to 204 s and one at the last log time 204,72 s, and
    // the waypoints at their times; the first and the last waypoint take the places of the rows
    // at 0 s and at 204,72 s.
    const auto waypoints =
        std::count_if(record.Points.begin(), record.Points.end(),
                      [](const TMeasurePoint& p) { return !PolynomF::IsNaN(p.Distance); });
    EXPECT_EQ(std::count(result.Out.begin(), result.Out.end(), '\n'), 1 + 206 + waypoints - 2);
}

// Independent of the golden file: the interval tables of every length agree with the totals of
// `counts` for the count with moments, and the counts without moments say why they have none;
// the CSV holds the same cells.
TEST(ReportExample, IntervalTablesAgreeWithTheTotals) {
    const auto totals = Lines(RunReport({"counts", Example}).Out);
    ASSERT_EQ(totals.size(), 5u);
    const auto timed = Fields(totals[4]);
    for (const char* minutes : {"5", "10", "15", "60"}) {
        const RunResult result = RunReport({"counts", Example, "--intervals", minutes});
        ASSERT_EQ(result.Status, report::ExitOk) << result.Err;
        const auto lines = Lines(result.Out);
        // Three counts without moments: a line naming it, the note, an empty line.
        EXPECT_EQ(lines[0], "Route 0 (Hügelrunde Waldweg), Zählung 0 (2024.05.14 07:30)");
        EXPECT_EQ(lines[1], NoMomentsNote);
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[9], "Route 1 (Ortsdurchfahrt Süd), Zählung 1 (2024.05.17 06:30)");
        EXPECT_EQ(Fields(lines[10])[0], "Beginn");
        // 7200 s in intervals, then the sum, an empty line and six figures with the seven of
        // the peak hours after the fourth.
        const std::size_t rows = 7200 / (60 * std::stoul(minutes));
        ASSERT_EQ(lines.size(), 11 + rows + 1 + 1 + 6 + 7) << minutes;
        EXPECT_EQ(Fields(lines[11])[0], "06:30");
        std::vector<int64_t> sums(11, 0);
        for (std::size_t r = 0; r < rows; ++r) {
            const auto cells = Fields(lines[11 + r]);
            ASSERT_EQ(cells.size(), 12u);
            int64_t rowSum = 0;
            for (std::size_t k = 1; k <= 10; ++k) {
                sums[k - 1] += std::stoll(cells[k]);
                rowSum += std::stoll(cells[k]);
            }
            EXPECT_EQ(std::stoll(cells[11]), rowSum);
            sums[10] += rowSum;
        }
        const auto sumRow = Fields(lines[11 + rows]);
        EXPECT_EQ(sumRow[0], "Summe");
        for (std::size_t k = 0; k < 11; ++k) {
            EXPECT_EQ(sumRow[k + 1], std::to_string(sums[k])) << minutes << " " << k;
            EXPECT_EQ(sumRow[k + 1], timed[6 + k]) << minutes << " " << k;
        }
        EXPECT_EQ(lines[13 + rows], "Verkehrsstärke/(Fz/h)\t372,5");
        EXPECT_EQ(Fields(lines[14 + rows])[0], "Spitzenstunde ab");
        // The peak hours come from quarters whatever the length of the intervals: the count
        // from 06:30 to 08:30 has its morning's peak hour from 07:00 and no afternoon.
        const std::vector<std::string> peakLines(lines.begin() + 17 + rows,
                                                 lines.begin() + 24 + rows);
        EXPECT_EQ(peakLines,
                  (std::vector<std::string>{"Spitzenstundenfaktor\t0,83", "Morgenspitze ab\t07:00",
                                            "Morgenspitze/(Fz/h)\t488",
                                            "Spitzenstundenfaktor der Morgenspitze\t0,83",
                                            "Nachmittagsspitze ab\t", "Nachmittagsspitze/(Fz/h)\t",
                                            "Spitzenstundenfaktor der Nachmittagsspitze\t"}))
            << minutes;
        EXPECT_EQ(Fields(lines[24 + rows])[0], "Anteil LKW/%");

        const RunResult csv = RunReport({"counts", Example, "--intervals", minutes, "--csv"});
        std::string expected = "\xEF\xBB\xBF";
        for (std::string line : lines) {
            std::replace(line.begin(), line.end(), '\t', ';');
            expected += line + "\r\n";
        }
        EXPECT_EQ(csv.Out, expected) << minutes;
    }
    // The totals as CSV: the same cells.
    const std::string csv = RunReport({"counts", Example, "--csv"}).Out;
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(csv.find("\r\n1;Ortsdurchfahrt Süd;1;2024.05.17 06:30;2024.05.17 06:30;7200;6;1;"),
              std::string::npos);
}

TEST(ReportCommandLine, HelpExplainsEveryCommandAndOption) {
    const RunResult result = RunReport({"--help"});
    EXPECT_EQ(result.Status, report::ExitOk);
    for (const char* word :
         {"summary", "curves", "counts", "check", "breakdown", "fit", "--shape", "--scale",
          "--step", "--causes", "--csv", "--version", "ROUTE", "MESSUNG"})
        EXPECT_NE(result.Out.find(word), std::string::npos) << word;
    EXPECT_EQ(RunReport({"curves", "--help"}).Status, report::ExitOk);
}

// --version prints the project's version, alone or beside other arguments, and nothing else.
TEST(ReportCommandLine, VersionPrintsTheProjectVersion) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, {"counts", Example, "--version"}}) {
        const RunResult result = RunReport(arguments);
        EXPECT_EQ(result.Status, report::ExitOk);
        EXPECT_EQ(result.Out, std::string("verkehrsmessung-report ") + VM_VERSION + "\n");
        EXPECT_EQ(result.Err, "");
    }
    EXPECT_EQ(report::VersionLine(), std::string("verkehrsmessung-report ") + VersionNumber);
}

// The whole help, byte for byte.
TEST(ReportCommandLine, HelpMatchesGoldenFile) {
    const RunResult result = RunReport({"--help"});
    EXPECT_EQ(result.Err, "");
    ExpectMatchesGolden(result.Out, GoldenDir + "/help.txt");
}

// The usage lines of the commands as the manual page shows them: the text of each ".BI" line
// of the section BEFEHLE, its arguments joined and the font changes and escapes removed.
std::vector<std::string> ManPageUsageLines(const std::string& page) {
    std::vector<std::string> usages;
    bool inCommands = false;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(".SH "))
            inCommands = line == ".SH BEFEHLE";
        if (!inCommands || !line.starts_with(".BI "))
            continue;
        std::string usage;
        bool quoted = false;
        for (std::size_t i = 4; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"')
                quoted = !quoted;
            else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '-')
                usage += line[++i];
            else if (c == '\\' && i + 2 < line.size() && line[i + 1] == 'f')
                i += 2;
            else if (c != ' ' || quoted)
                usage += c;
        }
        usages.push_back(usage);
    }
    return usages;
}

// The manual page (data/, German) names every command of the table, in its order, with the
// usage line that --help and the message of a wrong call show.
TEST(ReportCommandLine, ManPageAgreesWithTheCommandTable) {
    const std::string page = FileBytes(std::string(VM_DATA_DIR) + "/verkehrsmessung-report.1");
    ASSERT_FALSE(page.empty());
    std::vector<std::string> usages;
    for (const report::TCommand& command : report::Commands())
        usages.push_back(command.Usage);
    EXPECT_EQ(ManPageUsageLines(page), usages);
    const std::string help = RunReport({"--help"}).Out;
    for (const std::string& usage : usages)
        EXPECT_NE(help.find("\n  " + usage + "\n"), std::string::npos) << usage;
}

// A wrong number of arguments is answered with the command's usage line.
TEST(ReportCommandLine, AWrongNumberOfArgumentsShowsTheUsage) {
    const struct {
        std::vector<std::string> Arguments;
        const char* Usage;
    } cases[] = {
        {{"summary"}, "summary DATEI [--shape T] [--scale T]"},
        {{"curves", Example, "0"},
         "curves DATEI ROUTE MESSUNG [--step S] [--shape T] [--scale T] [--causes] [--csv]"},
        {{"fit", Example, "0", "1", "2"}, "fit DATEI ROUTE MESSUNG [--shape T] [--scale T]"},
        {{"check", Example, Example}, "check DATEI"},
    };
    for (const auto& c : cases) {
        const RunResult result = RunReport(c.Arguments);
        EXPECT_EQ(result.Status, report::ExitUsage) << c.Usage;
        EXPECT_EQ(result.Err, std::string("verkehrsmessung-report: Falsche Zahl von Argumenten. "
                                          "Aufruf: verkehrsmessung-report ") +
                                  c.Usage + "\nHilfe: verkehrsmessung-report --help\n");
    }
}

TEST(ReportCommandLine, MistakesGiveAMessageAndStatus2) {
    TempDocument directory(""); // a path that exists
    const std::string missing = Example + ".fehlt";
    const std::string folder = std::filesystem::path(directory.Path).parent_path().string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", Example},
        {"summary"},
        {"summary", Example, Example},
        {"summary", missing},
        {"check", folder},
        {"curves", Example, "0"},
        {"curves", Example, "x", "0"},
        {"curves", Example, "-1", "0"},
        {"curves", Example, "2", "0"},
        {"curves", Example, "0", "3"},
        {"curves", Example, "0", "0", "--step", "0"},
        {"curves", Example, "0", "0", "--step", "1e-9"},
        {"summary", Example, "--shape", "abc"},
        {"summary", Example, "--shape", "1,5"},
        {"summary", Example, "--scale"},
        {"summary", Example, "--step", "2"},
        {"counts", Example, "--shape", "0,2"},
        {"check", Example, "--unbekannt=1"},
        {"breakdown"},
        {"breakdown", Example, "0"},
        {"breakdown", Example, "--step", "2"},
        {"breakdown", Example, "--causes"},
        {"fit", Example, "0"},
        {"fit", Example, "0", "9"},
        {"fit", Example, "0", "0", "--step", "2"},
        {"fit", Example, "0", "0", "--csv"},
        {"summary", Example, "--csv"},
        {"curves", Example, "0", "0", "--csv=ja"},
        {"counts", Example, "--intervals"},
        {"counts", Example, "--intervals", "7"},
        {"counts", Example, "--intervals", "15,0"},
        {"counts", Example, "--intervals", "0"},
        {"counts", Example, "--causes"},
        {"summary", Example, "--intervals", "15"},
        {"curves", Example, "0", "0", "--intervals", "15"},
    };
    for (const auto& arguments : cases) {
        std::string call;
        for (const std::string& a : arguments)
            call += a + " ";
        const RunResult result = RunReport(arguments);
        EXPECT_EQ(result.Status, report::ExitUsage) << call;
        EXPECT_EQ(result.Out, "") << call;
        EXPECT_NE(result.Err.find("verkehrsmessung-report: "), std::string::npos) << call;
    }
}

TEST(ReportHostile, EmptyFileHasNoRoutes) {
    TempDocument empty("");
    EXPECT_EQ(Lines(RunReport({"summary", empty.Path}).Out).size(), 1u);
    const RunResult check = RunReport({"check", empty.Path});
    EXPECT_EQ(check.Status, report::ExitOk);
    EXPECT_EQ(check.Out, "");
    EXPECT_EQ(RunReport({"curves", empty.Path, "0", "0"}).Status, report::ExitUsage);
}

TEST(ReportHostile, FilesThatAreNoDocumentsDoNotCrash) {
    std::string binary;
    for (int i = 0; i < 2000; ++i)
        binary += static_cast<char>((i * 7919 + 13) % 256);
    const std::vector<std::string> contents = {
        binary,
        "<ROUTEDATA title=\"offen\">\r\n <ROUTE>\r\n  A\t0\t1\r\n",
        "</ROUTEDATA>\r\n<<<>>>\r\n<MESSUNG title=\"x\" start=\"1E5,5\" reverse=\"true\">\r\n",
        Document(RouteDocument("\"", {"A\t0"}, {"  <MESSUNG title=\"a\">", "   1\t2\t", "  </X>"})),
    };
    for (const std::string& content : contents) {
        TempDocument document(content);
        for (const char* command : {"summary", "counts", "check"}) {
            const RunResult result = RunReport({command, document.Path});
            EXPECT_NE(result.Status, report::ExitUsage) << command << result.Err;
        }
        RunReport({"curves", document.Path, "0", "0"});
    }
}

TEST(ReportHostile, SyntaxErrorsAreReportedByCheck) {
    TempDocument document("<ROUTEDATA title=\"a\">\r\n </ROUTE>\r\n</ROUTEDATA>\r\n");
    const RunResult check = RunReport({"check", document.Path});
    EXPECT_EQ(check.Status, report::ExitFindings);
    EXPECT_NE(check.Out.find("End-Tag"), std::string::npos) << check.Out;
    // The other commands carry on and warn.
    const RunResult summary = RunReport({"summary", document.Path});
    EXPECT_EQ(summary.Status, report::ExitOk);
    EXPECT_NE(summary.Err.find("Warnung: "), std::string::npos);
}

TEST(ReportHostile, InvalidRouteTextStandsInForTheFigures) {
    const report::TReportDocument document(
        Concat({RouteDocument("Kaputt", {"A\t0\t100", "abc"},
                              Concat({Measurement(ValidLog), Measurement(ValidLog)})),
                RouteDocument("Gut", ValidRoute, Measurement(ValidLog)),
                RouteDocument("Leer", {"B\t-5\t1"}, {})}));
    const std::string message = "Fehler: Der Wegpunkt \"abc\" hat eine ungültige Streckenangabe!";
    std::ostringstream summary;
    report::Summary(document, {}, summary);
    const auto lines = Lines(summary.str());
    ASSERT_EQ(lines.size(), 5u);
    // The titles are the start dates of the logs, as the measurement list shows them.
    EXPECT_EQ(lines[1], "0\tKaputt\t0\t2023.03.15 12:00\tStandard\t" + message);
    EXPECT_EQ(lines[2], "0\tKaputt\t1\t2023.03.15 12:00\tStandard\t" + message);
    EXPECT_EQ(Fields(lines[3]).size(), 12u);
    EXPECT_EQ(Fields(lines[4])[1], "Leer");
    EXPECT_NE(lines[4].find("ungültige Streckenangabe"), std::string::npos);

    std::ostringstream check;
    EXPECT_EQ(report::Check(document, check), 2u);
    EXPECT_EQ(Lines(check.str())[0], "Route 0 (Kaputt): " + message);

    std::ostringstream out, err;
    EXPECT_FALSE(report::Curves(document, 0, 1, {}, out, err));
    EXPECT_EQ(err.str(), message + "\n");

    std::ostringstream fitOut, fitErr;
    EXPECT_FALSE(report::Fit(document, 0, 1, {}, fitOut, fitErr));
    EXPECT_EQ(fitOut.str(), "");
    EXPECT_EQ(fitErr.str(), message + "\n");
    std::ostringstream breakdown;
    report::Breakdown(document, {}, breakdown);
    const auto breakdownLines = Lines(breakdown.str());
    ASSERT_EQ(breakdownLines.size(), 5u);
    EXPECT_EQ(breakdownLines[1], "0\tKaputt\t0\t2023.03.15 12:00\tStandard\t" + message);
    EXPECT_EQ(Fields(breakdownLines[3]).size(), 16u);
    EXPECT_NE(breakdownLines[4].find("ungültige Streckenangabe"), std::string::npos);
}

// A measurement with a vehicle of its own is analysed with it, and summary and breakdown name
// it; the others name the default vehicle.
TEST(ReportVehicle, SummaryAndBreakdownNameTheVehicleOfEachMeasurement) {
    std::vector<std::string> heavy = Measurement(ValidLog);
    heavy.insert(heavy.begin() + 1, {"   <FAHRZEUG name=\"Transporter\" mass=\"2800\" "
                                     "basedraw=\"5000\">",
                                     "   </FAHRZEUG>"});
    const report::TReportDocument document(
        RouteDocument("R", ValidRoute, Concat({Measurement(ValidLog), heavy})));
    std::ostringstream summary, breakdown;
    report::Summary(document, {}, summary);
    report::Breakdown(document, {}, breakdown);
    const auto lines = Lines(summary.str());
    const auto causes = Lines(breakdown.str());
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(causes.size(), 3u);
    EXPECT_EQ(Fields(lines[1])[4], "Standard");
    EXPECT_EQ(Fields(lines[2])[4], "Transporter");
    EXPECT_EQ(Fields(causes[1])[4], "Standard");
    EXPECT_EQ(Fields(causes[2])[4], "Transporter");
    // The same trip: the base draw over it follows the vehicle's, the climb its mass.
    EXPECT_NEAR(Number(Fields(causes[2])[10]) / Number(Fields(causes[1])[10]), 5000.0 / 11000,
                1e-6);
    EXPECT_GT(Number(Fields(causes[2])[7]), 1.9 * Number(Fields(causes[1])[7]));
    EXPECT_NE(Fields(lines[2])[9], Fields(lines[1])[9]) << "Wrech";

    // The curves, as the CSV export writes them, take the vehicle too: the same trip, another
    // computed power.
    std::ostringstream standardCurves, heavyCurves, err;
    ASSERT_TRUE(report::Curves(document, 0, 0, {}, standardCurves, err));
    ASSERT_TRUE(report::Curves(document, 0, 1, {}, heavyCurves, err));
    const auto standardRow = Fields(Lines(standardCurves.str())[30]);
    const auto heavyRow = Fields(Lines(heavyCurves.str())[30]);
    EXPECT_EQ(std::vector<std::string>(heavyRow.begin(), heavyRow.begin() + 5),
              std::vector<std::string>(standardRow.begin(), standardRow.begin() + 5));
    EXPECT_NE(heavyRow[6], standardRow[6]) << "Prech/W";
}

TEST(ReportHostile, AnalysisErrorsHitOnlyTheirMeasurement) {
    // Two speed readings at 50 s: the distance fit divides by zero. Its sibling is reported.
    std::vector<std::string> broken = ValidLog;
    broken.insert(broken.begin() + 3, "50\t11\t\t\t\t");
    const report::TReportDocument document(
        RouteDocument("R", ValidRoute, Concat({Measurement(broken), Measurement(ValidLog)})));
    std::ostringstream summary;
    report::Summary(document, {}, summary);
    const auto lines = Lines(summary.str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Fields(lines[1]).size(), 6u);
    EXPECT_NE(Fields(lines[1])[5].find("loating point"), std::string::npos) << lines[1];
    EXPECT_EQ(Fields(lines[2]).size(), 12u);

    std::ostringstream out, err;
    EXPECT_FALSE(report::Curves(document, 0, 0, {}, out, err));
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(report::Curves(document, 0, 1, {}, out, err));

    // The CSV, the fit and the breakdown of the broken one: its error, and nothing written.
    for (const bool csv : {false, true}) {
        report::TOptions options;
        options.Csv = csv;
        options.Causes = !csv;
        std::ostringstream csvOut, csvErr;
        EXPECT_FALSE(report::Curves(document, 0, 0, options, csvOut, csvErr));
        EXPECT_EQ(csvOut.str(), "");
        EXPECT_NE(csvErr.str().find("loating point"), std::string::npos);
    }
    std::ostringstream fitOut, fitErr;
    EXPECT_FALSE(report::Fit(document, 0, 0, {}, fitOut, fitErr));
    EXPECT_EQ(fitOut.str(), "");
    EXPECT_NE(fitErr.str().find("loating point"), std::string::npos);
    std::ostringstream breakdown;
    report::Breakdown(document, {}, breakdown);
    const auto breakdownLines = Lines(breakdown.str());
    ASSERT_EQ(breakdownLines.size(), 3u);
    EXPECT_EQ(Fields(breakdownLines[1]).size(), 6u);
    EXPECT_EQ(Fields(breakdownLines[1])[5], Fields(lines[1])[5]) << "the error of summary";
    EXPECT_EQ(Fields(breakdownLines[2]).size(), 16u);
}

// The fit of the short valid trip: at exactly 10 m/s from 0 m to 1000 m in 100 s, the readings
// meet both waypoints with both tolerances 0; with B moved to 1100 m they miss it by 100 m
// until the tolerances let the curve stretch the readings.
TEST(ReportFit, WaypointsMetExactlyOrMissedAsTheTolerancesAllow) {
    const report::TReportDocument document(Concat({RouteDocument(
        "R", ValidRoute,
        Concat({Measurement(ValidLog),
                Measurement({"0\t10\t\tA\t0\t100", "25\t10\t\t\t\t", "50\t10\t\t\t\t",
                             "75\t10\t\t\t\t", "100\t10\t\tB\t1100\t110"})}))}));
    report::TOptions exact;
    exact.ShapeTolerance = 0;
    exact.ScaleTolerance = 0;
    std::ostringstream out, err;
    ASSERT_TRUE(report::Fit(document, 0, 0, exact, out, err)) << err.str();
    EXPECT_EQ(out.str(), "Wegpunkt\tt/s\tl Route/m\tl Kurve/m\tAbweichung/m\n"
                         "A\t0\t0\t0\t0\n"
                         "B\t100\t1000\t1000\t0\n"
                         "\n"
                         "max. Abweichung/m\t0\n"
                         "Geschwindigkeitswerte\t5\n"
                         "Effektivwert der Geschwindigkeitsabweichung/(m/s)\t0\n");

    std::ostringstream missed;
    ASSERT_TRUE(report::Fit(document, 0, 1, exact, missed, err));
    EXPECT_EQ(Lines(missed.str())[2], "B\t100\t1100\t1000\t-100");
    EXPECT_EQ(Lines(missed.str())[4], "max. Abweichung/m\t100");

    const RunResult loose = [&] {
        TempDocument file(Document(Concat(
            {RouteDocument("R", ValidRoute,
                           Measurement({"0\t10\t\tA\t0\t100", "25\t10\t\t\t\t", "50\t10\t\t\t\t",
                                        "75\t10\t\t\t\t", "100\t10\t\tB\t1100\t110"}))})));
        return RunReport({"fit", file.Path, "0", "0", "--shape", "0", "--scale", "0,2"});
    }();
    ASSERT_EQ(loose.Status, report::ExitOk) << loose.Err;
    const auto fields = Fields(Lines(loose.Out)[4]);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_LT(Number(fields[1]), 12.5);
    EXPECT_GT(Number(Fields(Lines(loose.Out)[6])[1]), 0.5) << "the readings are stretched";
}

TEST(ReportHostile, EmptyAndForeignLogs) {
    const report::TReportDocument document(
        RouteDocument("R", ValidRoute,
                      Concat({Measurement({}),
                              {"  <ANDERES title=\"fremd\">", "   1\t2", "  </ANDERES>"},
                              Measurement({"-1\t5", "\t7", "abc", "3,5\t10"}, "true")})));
    std::ostringstream summary;
    report::Summary(document, {}, summary);
    const auto lines = Lines(summary.str());
    ASSERT_EQ(lines.size(), 4u);
    // An empty log: no duration, no distance, no work.
    EXPECT_EQ(lines[1], "0\tR\t0\tM\tStandard\t0\t\t\t0\t0\t0MJ\t0MJ");
    // An element of another name is an empty measurement with an empty title.
    EXPECT_EQ(lines[2], "0\tR\t1\t\tStandard\t0\t\t\t0\t0\t0MJ\t0MJ");
    // Only the last line has a valid time: one point, a single moment, no work.
    EXPECT_EQ(Fields(lines[3])[5], "1");
    EXPECT_EQ(Fields(lines[3])[9], "0");

    std::ostringstream check;
    EXPECT_EQ(report::Check(document, check), 3u);
    const auto messages = Lines(check.str());
    EXPECT_EQ(messages[0], "Route 0 (R), Messung 2 (2023.03.15 12:00): Die Zeile 0(\"-1\t5\") "
                           "hat keinen gültigen Zeitstempel und wird übergangen.");
    EXPECT_NE(messages[1].find("Die Zeile 1(\"\t7\")"), std::string::npos) << messages[1];
    EXPECT_NE(messages[2].find("Die Zeile 2(\"abc\")"), std::string::npos) << messages[2];

    std::ostringstream out, err;
    EXPECT_TRUE(report::Curves(document, 0, 0, {}, out, err));
    EXPECT_EQ(out.str(), "t/s\tl/m\tv/(m/s)\ta/(m/s²)\th/m\tPmess/W\tPrech/W\n");
}

// The counting window refuses a negative duration; check names a count that stores one.
TEST(ReportHostile, CheckNamesACountWithANegativeDuration) {
    const auto count = [](const std::string& title, const std::string& duration) {
        return std::vector<std::string>{"  <ZAEHLUNG title=\"" + title +
                                            "\" start=\"45000\" duration=\"" + duration + "\">",
                                        "   PKW\t1\t2", "  </ZAEHLUNG>"};
    };
    const report::TReportDocument document(
        RouteDocument("R", ValidRoute, {},
                      Concat({count("A", "-5"), count("B", "0"), count("C", "5"),
                              count("D", "-2147483648"), count("E", "-0")})));
    std::ostringstream check;
    EXPECT_EQ(report::Check(document, check), 2u);
    EXPECT_EQ(check.str(), "Route 0 (R), Zählung 0 (A): Die Dauer -5 s ist negativ.\n"
                           "Route 0 (R), Zählung 3 (D): Die Dauer -2147483648 s ist negativ.\n");
}

// Lines of the moments that are passed over when a count is loaded are named by check; the
// interval table and the totals read the rest.
TEST(ReportHostile, CheckNamesMomentLinesThatArePassedOver) {
    const report::TReportDocument document(
        RouteDocument("R", ValidRoute, {},
                      {"  <ZAEHLUNG title=\"Z\" start=\"45000,5\" duration=\"600\">",
                       "   PKW\t2\t0", "   <ZEITPUNKTE>", "    10\tPKW\tmit", "    20\tPKW\tlinks",
                       "    700\tPKW\tmit", "    x", "   </ZEITPUNKTE>", "  </ZAEHLUNG>"}));
    std::ostringstream check;
    EXPECT_EQ(report::Check(document, check), 2u);
    EXPECT_EQ(check.str(), "Route 0 (R), Zählung 0 (Z): Die Zeile 2(\"20\tPKW\tlinks\") der "
                           "Zeitpunkte ist kein gültiger Zeitpunkt und wird übergangen.\n"
                           "Route 0 (R), Zählung 0 (Z): Die Zeile 4(\"x\") der Zeitpunkte ist "
                           "kein gültiger Zeitpunkt und wird übergangen.\n");

    std::ostringstream counts;
    report::TOptions options;
    options.IntervalMinutes = 5;
    report::Counts(document, options, counts);
    const auto lines = Lines(counts.str());
    // The heading, the note, three rows, the sum, an empty line, six figures and the seven of
    // the peak hours.
    ASSERT_EQ(lines.size(), 2u + 3u + 1u + 1u + 6u + 7u);
    EXPECT_EQ(lines[0], "Route 0 (R), Zählung 0 (Z)");
    EXPECT_EQ(Fields(lines[2])[0], "12:00");
    EXPECT_EQ(Fields(lines[4])[0], "12:10");
    EXPECT_EQ(Fields(lines[4])[3], "1");
    EXPECT_EQ(lines[5], "Summe\t0\t0\t2\t0\t0\t0\t0\t0\t0\t0\t2");
}

TEST(ReportHostile, BadNumbersInRecordsBecomeMessages) {
    // A comma after the exponent mark in a log and a count without a duration raise conversion
    // errors when the route is chosen.
    const report::TReportDocument document(RouteDocument(
        "R", ValidRoute, Measurement({"1E2,5\t3"}),
        {"  <ZAEHLUNG title=\"Z\" start=\"45000\">", "   PKW\t1\t2", "  </ZAEHLUNG>"}));
    std::ostringstream check;
    EXPECT_EQ(report::Check(document, check), 2u);
    const auto messages = Lines(check.str());
    EXPECT_NE(messages[0].find("Messung 0"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("\"1E2,5\" is an invalid float."), std::string::npos);
    EXPECT_EQ(messages[1], "Route 0 (R), Zählung 0 (Z): \"\" is an invalid integer.");

    std::ostringstream counts;
    report::Counts(document, counts);
    EXPECT_EQ(Lines(counts.str())[1], "0\tR\t0\tZ\t\"\" is an invalid integer");
}

// gpx-route prints the text of the route that "Route aus GPX importieren…" makes: for the track
// shipped with the examples, the text the example document's GPX route was made from. A file
// that makes no route gives its message (naming the file) and status 2, and nothing on out.
TEST(ReportGpxRoute, PrintsTheRouteTextOrTheReasonThereIsNone) {
    const std::string track = std::string(VM_EXAMPLES_DIR) + "/gpx/cerknicko-jezero.gpx";
    const RunResult result = RunReport({"gpx-route", track});
    EXPECT_EQ(result.Status, report::ExitOk);
    EXPECT_EQ(result.Err, "");
    ExpectMatchesGolden(result.Out, std::string(VM_EXAMPLES_DIR) + "/gpx/cerknicko-jezero.txt");

    for (const std::string& bad : {std::string("/nicht/vorhanden.gpx"), Example}) {
        const RunResult refused = RunReport({"gpx-route", bad});
        EXPECT_EQ(refused.Status, report::ExitUsage) << bad;
        EXPECT_EQ(refused.Out, "") << bad;
        EXPECT_NE(refused.Err.find(bad), std::string::npos) << refused.Err;
    }
}
