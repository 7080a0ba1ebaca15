// The curve table: its rows (sampling times, the last log time, the waypoint rows in time
// order), the CSV for spreadsheets (byte order mark, titles with units, semicolons, decimal
// comma, empty cells, quoted names) and the export's file through the safe save.
#include "measurement/CurveTable.h"

#include "ScriptedServices.h"
#include "TestFiles.h"
#include "files/SafeFile.h"
#include "numerics/NumberText.h"
#include "routes/Route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const float NaN32 = PolynomF::NaN();
const std::string Bom = "\xEF\xBB\xBF";
const std::string CsvHeader =
    "t/s;l/m;v/(m/s);a/(m/s²);h/m;Pmess/W;Prech/W;PBeschleunigung/W;PSteigung/W;"
    "PRollwiderstand/W;PLuftwiderstand/W;PGrundlast/W;Wegpunkt";

TMeasurePoint Reading(float time, float speed, float power = NaN32) {
    return {time, speed, power, "", NaN32, NaN32};
}

TMeasurePoint Waypoint(float time, float speed, const std::string& name, float distance,
                       float altitude) {
    return {time, speed, NaN32, name, distance, altitude};
}

std::vector<std::string> Cells(const std::string& line, char separator) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        cells.push_back(line.substr(start, end - start));
        if (end == std::string::npos)
            return cells;
        start = end + 1;
    }
}

bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// A trip of 100 s from A (0 m) over M (a waypoint at 45,5 s) to B (1000 m), climbing, with
// speed readings every 10 s and two power readings.
class CurveTableTest : public testing::Test {
protected:
    CurveTableTest() {
        route.Points = {{"A", 0, 100}, {"M", 455, 105}, {"B", 1000, 110}};
        record.Points = {Waypoint(0, 10, "A", 0, 100)};
        for (int t = 10; t < 100; t += 10) {
            record.Points.push_back(Reading(static_cast<float>(t), 10));
            if (t == 40)
                record.Points.push_back(Waypoint(45.5f, NaN32, "M", 455, 105));
        }
        record.Points[3].Power = 30000;
        record.Points[8].Power = 32000;
        record.Points.push_back(Waypoint(100, 10, "B", 1000, 110));
        Run();
    }

    void Run() { analysis = Analyse(record, route); }

    TRoute route;
    TMeasurementRecord record;
    std::shared_ptr<const TAnalysis> analysis;
};

// A temporary directory, removed afterwards.
class TempDirectory {
public:
    TempDirectory() {
        Path =
            fs::temp_directory_path() /
            ("vm-curve-table-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + std::to_string(counter_++));
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TempDirectory() { fs::remove_all(Path); }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    fs::path Path;

private:
    static inline int counter_ = 0;
};

} // namespace

TEST_F(CurveTableTest, SamplingRowsWithTheLastLogTimeAndTheWaypointsInTimeOrder) {
    struct Case {
        double Step;
        bool Waypoints;
        std::vector<double> Times;
        std::vector<std::string> Names; // per row; "-" for a sampling row
    };
    const Case cases[] = {
        // The sampling rows at 0 and 100 give way to the waypoints A and B.
        {10,
         true,
         {0, 10, 20, 30, 40, 45.5, 50, 60, 70, 80, 90, 100},
         {"A", "-", "-", "-", "-", "M", "-", "-", "-", "-", "-", "B"}},
        {10, false, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {}},
        // The last log time is a row of its own when the steps miss it.
        {30, false, {0, 30, 60, 90, 100}, {}},
        {30, true, {0, 30, 45.5, 60, 90, 100}, {"A", "-", "M", "-", "-", "B"}},
    };
    for (const Case& c : cases) {
        const std::vector<TCurveRow> rows =
            CurveRows(*analysis, record.Points, c.Step, c.Waypoints);
        std::vector<double> times;
        std::vector<std::string> names;
        for (const TCurveRow& row : rows) {
            times.push_back(row.Time);
            names.push_back(row.IsWaypoint ? row.Waypoint : "-");
        }
        EXPECT_EQ(times, c.Times) << c.Step << c.Waypoints;
        if (c.Waypoints)
            EXPECT_EQ(names, c.Names) << c.Step;
        else
            EXPECT_EQ(names, std::vector<std::string>(c.Times.size(), "-")) << c.Step;
    }
}

// Every value of a row is the curve's own at the row's time, and missing values stay missing.
TEST_F(CurveTableTest, RowsHoldTheCurvesValues) {
    for (const TCurveRow& row : CurveRows(*analysis, record.Points, 7, true)) {
        const double t = row.Time;
        EXPECT_TRUE(SameBits(row.Distance, analysis->DistanceCurve->Evaluate(t))) << t;
        EXPECT_TRUE(SameBits(row.Speed, analysis->SpeedCurve->Evaluate(t))) << t;
        EXPECT_TRUE(SameBits(row.Acceleration, analysis->AccelerationCurve->Evaluate(t))) << t;
        EXPECT_TRUE(SameBits(row.Altitude, analysis->AltitudeCurve->Evaluate(t))) << t;
        EXPECT_TRUE(SameBits(row.MeasuredPower, analysis->PowerCurve->Evaluate(t))) << t;
        EXPECT_TRUE(SameBits(row.Power.Total, analysis->EffectivePower->Evaluate(t))) << t;
    }
}

TEST_F(CurveTableTest, CsvForSpreadsheetsWithGermanSettings) {
    record.Points[4].Name = "Kreuzung \"Alte Post\"; Nord"; // the reading at 40 s
    record.Points[4].Distance = 400;
    Run();
    const TLineList lines = CurveTableLines(*analysis, record.Points, 20, CsvLayout);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], Bom + CsvHeader);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find(Bom), std::string::npos);
        EXPECT_EQ(lines[i].find('.'), std::string::npos) << "no decimal point: " << lines[i];
        EXPECT_EQ(lines[i].find('\t'), std::string::npos) << lines[i];
    }
    // 0 (A), 20, 40 (the quoted name), 45,5 (M), 60, 80, 100 (B) and nothing more.
    EXPECT_EQ(Cells(lines[1], ';')[0], "0");
    EXPECT_EQ(Cells(lines[1], ';').back(), "A");
    EXPECT_EQ(Cells(lines[2], ';').size(), 13u);
    EXPECT_EQ(Cells(lines[2], ';').back(), "") << "a sampling row has an empty name cell";
    EXPECT_EQ(lines[3].substr(0, 3), "40;");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 31), ";\"Kreuzung \"\"Alte Post\"\"; Nord\"");
    EXPECT_EQ(Cells(lines[4], ';')[0], "45,5");
    EXPECT_EQ(Cells(lines[4], ';').back(), "M");
    EXPECT_EQ(Cells(lines[7], ';')[0], "100");

    // The numbers are the system's number text of the row's values; missing ones are empty.
    const std::vector<TCurveRow> rows = CurveRows(*analysis, record.Points, 20, true);
    ASSERT_EQ(rows.size(), lines.size() - 1);
    const std::vector<std::string> cells = Cells(lines[5], ';'); // at 60 s
    ASSERT_EQ(cells[0], "60");
    EXPECT_EQ(cells[1], FormatFloat(rows[4].Distance));
    EXPECT_NE(cells[1].find(','), std::string::npos);
    EXPECT_EQ(cells[5], FormatFloat(rows[4].MeasuredPower));
    EXPECT_EQ(cells[6], FormatFloat(rows[4].Power.Total));
    for (std::size_t cause = 0; cause < CauseCount; ++cause)
        EXPECT_EQ(cells[7 + cause], FormatFloat(rows[4].Power.Cause[cause]));
    // Before the first power reading the measured power is missing.
    EXPECT_EQ(Cells(lines[1], ';')[5], "");
}

TEST_F(CurveTableTest, TabSeparatedLayoutsForTheReport) {
    const TLineList plain = CurveTableLines(*analysis, record.Points, 50, {});
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0], "t/s\tl/m\tv/(m/s)\ta/(m/s²)\th/m\tPmess/W\tPrech/W");
    EXPECT_EQ(Cells(plain[1], '\t').size(), 7u);
    const TLineList causes =
        CurveTableLines(*analysis, record.Points, 50, {'\t', true, false, false});
    EXPECT_EQ(causes[0], plain[0] + "\tPBeschleunigung/W\tPSteigung/W\tPRollwiderstand/W"
                                    "\tPLuftwiderstand/W\tPGrundlast/W");
    for (std::size_t i = 1; i < plain.size(); ++i)
        EXPECT_EQ(causes[i].substr(0, plain[i].size() + 1), plain[i] + "\t");
}

TEST(CsvCell, QuotedOnlyWhenItHoldsASeparatorAQuoteOrALineBreak) {
    const struct {
        const char* Text;
        const char* Cell;
    } cases[] = {
        {"", ""},
        {"Brücke", "Brücke"},
        {"Kreuzung Eiche", "Kreuzung Eiche"},
        {"a;b", "\"a;b\""},
        {"Post \"alt\"", "\"Post \"\"alt\"\"\""},
        {"\"", "\"\"\"\""},
        {"zwei\nZeilen", "\"zwei\nZeilen\""},
        {"zwei\r\nZeilen", "\"zwei\r\nZeilen\""},
        {"Komma, Punkt.", "Komma, Punkt."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvCell(c.Text), c.Cell) << c.Text;
}

TEST(CurveTimeText, LogTimesInTheirShortForm) {
    EXPECT_EQ(CurveTimeText(static_cast<double>(204.72f)), "204,72");
    EXPECT_EQ(CurveTimeText(15), "15");
    EXPECT_EQ(CurveTimeText(0.1), "0,1");
}

// The export's file: the CSV of the analysis with ExportStep, written with CR LF through the
// safe save, over an existing file too; the window asks, never the table.
TEST_F(CurveTableTest, ExportWritesTheCsvWithoutAskingAnything) {
    ScriptedDialogs dialogs;
    TempDirectory directory;
    const fs::path file = directory.Path / "Messung.csv";
    const TLineList lines = CurveExportLines(*analysis, record.Points);
    EXPECT_EQ(lines, CurveTableLines(*analysis, record.Points, ExportStep, CsvLayout));
    const std::string expected = JoinLines(lines);
    ASSERT_EQ(expected.substr(0, 3), Bom);

    WriteCurveTable(file.string(), lines);
    EXPECT_EQ(FileBytes(file), expected);
    EXPECT_EQ(expected.substr(expected.size() - 2), "\r\n");
    // The header, 101 sampling rows (those at 0 s and 100 s as A and B) and M.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 103);

    std::ofstream(file, std::ios::binary) << "alt";
    WriteCurveTable(file.string(), lines);
    EXPECT_EQ(FileBytes(file), expected);
    EXPECT_TRUE(dialogs.FileDialogs.empty());
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_TRUE(dialogs.Messages.empty());
}

// A failed write names the file and the reason and leaves what was there; no temporary file
// stays behind.
TEST_F(CurveTableTest, AFailedExportNamesTheFileAndTheReason) {
    TempDirectory directory;
    const struct {
        fs::path Target;
        const char* Reason;
    } cases[] = {
        {directory.Path / "fehlt" / "Messung.csv", "Datei oder Verzeichnis nicht gefunden"},
        {directory.Path / "Ordner", "Ist ein Verzeichnis"},
    };
    fs::create_directory(directory.Path / "Ordner");
    const TLineList lines = CurveExportLines(*analysis, record.Points);
    for (const auto& c : cases) {
        try {
            WriteCurveTable(c.Target.string(), lines);
            ADD_FAILURE() << "no error for " << c.Target;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Die Datei \"" + c.Target.string() +
                          "\" kann nicht geschrieben werden: " + c.Reason + ".");
        }
    }
    EXPECT_TRUE(fs::is_directory(directory.Path / "Ordner"));
    EXPECT_TRUE(fs::is_empty(directory.Path / "Ordner"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory.Path))
        ++entries;
    EXPECT_EQ(entries, 1u) << "only the folder; no temporary file";
}

// An analysis that failed: its error, from the lines of the export (which the window builds
// before it asks for a file).
TEST_F(CurveTableTest, AFailedAnalysisIsRaisedByTheExportLines) {
    record.Points.push_back(Reading(40, 11)); // a second reading at 40 s
    Run();
    EXPECT_TRUE(analysis->Failed());
    try {
        CurveExportLines(*analysis, record.Points);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), analysis->Error);
    }
    EXPECT_THROW(CurveRows(*analysis, record.Points, 1, true), std::runtime_error);
}
