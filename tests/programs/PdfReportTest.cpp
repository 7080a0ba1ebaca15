// `verkehrsmessung --pdf`: the program writes the report of the example without a window, and
// poppler's tools read it back: A4 pages, as many as the composition makes; the name of every
// route, each measurement's Wmess and Wrech as `verkehrsmessung-report summary` prints them, the
// peak hour of a count as `counts --intervals 15` prints it; and the diagrams are painted where
// they stand, a study's as well. A call that cannot be carried out ends with status 2, a German
// message and no file.

#include "programs/PdfReport.h"

#include "ScriptedServices.h"
#include "document/DocumentTree.h"
#include "files/SafeFile.h"
#include "report/ReportContent.h"
#include "report/gui/ReportPrinter.h"
#include "study/StudyDiagrams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string Example = VM_EXAMPLES_DIR "/Beispiel.xml";

struct TRun {
    int Status = -1;
    std::string Out;
};

// Runs a shell command line and takes its standard output.
TRun RunCommand(const std::string& command) {
    TRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[65536];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.Out.append(buffer, read);
    const int status = ::pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

std::vector<std::vector<std::string>> TabLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        lines.push_back(fields);
    }
    return lines;
}

// The pixels of the box (x, y, width, height) in page dots of page `page` (from 1), rendered at
// the page's own 100 dots per inch, that have exactly the colour `red`, `green`, `blue`.
std::size_t PixelsOfColour(const std::string& pdf, std::size_t page, const TPageDiagram& box,
                           int red, int green, int blue) {
    const std::string number = std::to_string(page);
    const TRun ppm = RunCommand("pdftoppm -r " + std::to_string(PageDotsPerInch) + " -f " + number +
                                " -l " + number + " -x " + std::to_string(box.X) + " -y " +
                                std::to_string(box.Y) + " -W " + std::to_string(box.Width) +
                                " -H " + std::to_string(box.Height) + " " + Quoted(pdf));
    // "P6\n<width> <height>\n255\n", then three bytes per pixel.
    std::istringstream header(ppm.Out);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    if (magic != "P6" || maximum != 255)
        return 0;
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    std::size_t found = 0;
    for (std::size_t i = start; i + 2 < ppm.Out.size(); i += 3)
        found += static_cast<unsigned char>(ppm.Out[i]) == red &&
                 static_cast<unsigned char>(ppm.Out[i + 1]) == green &&
                 static_cast<unsigned char>(ppm.Out[i + 2]) == blue;
    return found;
}

class PdfReportTest : public testing::Test {
protected:
    PdfReportTest() {
        folder = fs::temp_directory_path() / ("vm-pdf-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~PdfReportTest() override { fs::remove_all(folder); }

    // The program's --pdf mode as a process without a display.
    TRun Program(const std::string& arguments) const {
        return RunCommand("env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY " +
                          Quoted(VM_PROGRAM) + " --pdf " + arguments + " 2>" +
                          Quoted((folder / "stderr.txt").string()));
    }
    std::string Stderr() const { return ReadFileBytes((folder / "stderr.txt").string()); }

    fs::path folder;
};

} // namespace

TEST_F(PdfReportTest, TheExampleAsPdfHoldsEveryRouteMeasurementAndCount) {
    const std::string pdf = (folder / "Beispiel.pdf").string();
    ASSERT_EQ(Program(Quoted(pdf) + " " + Quoted(Example)).Status, 0) << Stderr();

    // The pages: A4, as many as the composition of every route makes.
    const TDocumentTree tree = ReadDocumentBytes(ReadFileBytes(Example));
    std::vector<const XML::TElement*> routes;
    for (const auto& route : tree.Routes)
        routes.push_back(route.get());
    const std::size_t pages = ComposeForPrinting(RoutesReport(Example, routes)).Pages.size();
    const TRun info = RunCommand("pdfinfo " + Quoted(pdf));
    ASSERT_EQ(info.Status, 0) << "pdfinfo (poppler-utils, scripts/setup-debian.sh) is missing";
    EXPECT_NE(info.Out.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos)
        << info.Out;
    EXPECT_NE(info.Out.find("595 x 842 pts (A4)"), std::string::npos) << info.Out;

    const TRun text = RunCommand("pdftotext " + Quoted(pdf) + " -");
    ASSERT_EQ(text.Status, 0);
    for (const char* route :
         {"Hügelrunde Waldweg", "Ortsdurchfahrt Süd", "Cerkniško jezero (GPX)", "Stadtring Nord"})
        EXPECT_NE(text.Out.find(route), std::string::npos) << route;

    // Wmess and Wrech of each measurement as the report program prints them: in J and as the
    // window's label.
    const TRun summary = RunCommand(Quoted(VM_REPORT_PROGRAM) + " summary " + Quoted(Example));
    ASSERT_EQ(summary.Status, 0);
    const auto lines = TabLines(summary.Out);
    ASSERT_EQ(lines.size(), 11u);
    for (std::size_t l = 1; l < lines.size(); ++l) {
        ASSERT_EQ(lines[l].size(), 12u);
        const std::string wmess = "Wmess: " + lines[l][10] + " (" + lines[l][8] + " J)";
        const std::string wrech = "Wrech: " + lines[l][11] + " (" + lines[l][9] + " J)";
        EXPECT_NE(text.Out.find(wmess), std::string::npos) << wmess;
        EXPECT_NE(text.Out.find(wrech), std::string::npos) << wrech;
    }

    // The peak hour of the two-hour count.
    const TRun counts =
        RunCommand(Quoted(VM_REPORT_PROGRAM) + " counts " + Quoted(Example) + " --intervals 15");
    std::string peak;
    for (const auto& fields : TabLines(counts.Out))
        if (fields.size() == 2 && fields[0] == "Spitzenstunde ab")
            peak = fields[1];
    ASSERT_EQ(peak, "07:00");
    EXPECT_NE(text.Out.find("Spitzenstunde ab " + peak + ":"), std::string::npos);

    // The diagrams are drawn where the composition placed them: the bars of the cars in the
    // first diagram of a count, the blue power curve in the second diagram of a measurement;
    // the margin beside them stays white.
    const TComposedReport composed = ComposeForPrinting(RoutesReport(Example, routes));
    const TPageDiagram* bars = nullptr;
    const TPageDiagram* power = nullptr;
    std::size_t barsPage = 0, powerPage = 0;
    for (std::size_t p = 0; p < composed.Pages.size(); ++p) {
        const TReportPage& page = composed.Pages[p];
        if (!bars && page.Shows.rfind("Zählung", 0) == 0 && !page.Diagrams.empty()) {
            bars = &page.Diagrams[0];
            barsPage = p + 1;
        }
        if (!power && page.Shows.rfind("Messung", 0) == 0 && page.Diagrams.size() == 2) {
            power = &page.Diagrams[1];
            powerPage = p + 1;
        }
    }
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(power, nullptr);
    EXPECT_GT(PixelsOfColour(pdf, barsPage, *bars, 86, 180, 233), 1000u);
    EXPECT_GT(PixelsOfColour(pdf, powerPage, *power, 0, 0, 255), 100u);

    // The study of "Stadtring Nord": both diagrams on one page, each with the six runs' curves
    // in their colours (more than the squares of the legend, 10 x 10 pixels) and the grey
    // waypoint lines.
    const TReportPage* study = nullptr;
    std::size_t studyPage = 0;
    for (std::size_t p = 0; p < composed.Pages.size(); ++p) {
        const TReportPage& page = composed.Pages[p];
        if (page.Route == "Stadtring Nord" && page.Shows.rfind("Studie", 0) == 0 &&
            !page.Diagrams.empty()) {
            study = &page;
            studyPage = p + 1;
        }
    }
    ASSERT_NE(study, nullptr);
    ASSERT_EQ(study->Diagrams.size(), 2u);
    for (const TPageDiagram& diagram : study->Diagrams) {
        for (std::size_t run = 0; run < 6; ++run) {
            const TColor colour = StudyRunColor(run);
            EXPECT_GT(
                PixelsOfColour(pdf, studyPage, diagram, colour.Red, colour.Green, colour.Blue),
                300u)
                << run;
        }
        EXPECT_GT(PixelsOfColour(pdf, studyPage, diagram, WaypointLineColor.Red,
                                 WaypointLineColor.Green, WaypointLineColor.Blue),
                  1000u);
    }
    const TPageDiagram margin{0, bars->Y, bars->X, bars->Height, nullptr};
    EXPECT_EQ(PixelsOfColour(pdf, barsPage, margin, 255, 255, 255),
              static_cast<std::size_t>(margin.Width * margin.Height));
}

TEST_F(PdfReportTest, OneRouteByNumberOrByName) {
    const TDocumentTree tree = ReadDocumentBytes(ReadFileBytes(Example));
    const std::size_t pages =
        ComposeForPrinting(RouteReport(Example, *tree.Routes[1])).Pages.size();
    for (const std::string& route : {std::string("1"), std::string("Ortsdurchfahrt Süd")}) {
        SCOPED_TRACE(route);
        const std::string pdf = (folder / "Route.pdf").string();
        ASSERT_EQ(Program(Quoted(pdf) + " " + Quoted(Example) + " " + Quoted(route)).Status, 0)
            << Stderr();
        const TRun info = RunCommand("pdfinfo " + Quoted(pdf));
        EXPECT_NE(info.Out.find("Pages:           " + std::to_string(pages) + "\n"),
                  std::string::npos)
            << info.Out;
        const TRun text = RunCommand("pdftotext " + Quoted(pdf) + " -");
        EXPECT_NE(text.Out.find("Ortsdurchfahrt Süd"), std::string::npos);
        EXPECT_EQ(text.Out.find("Hügelrunde Waldweg"), std::string::npos);
    }
}

TEST_F(PdfReportTest, ACallThatCannotBeCarriedOutEndsWithAMessageAndNoFile) {
    const std::string pdf = (folder / "Bericht.pdf").string();
    const struct {
        std::string Arguments;
        std::string Message;
    } cases[] = {
        {Quoted(pdf), "Aufruf: verkehrsmessung --pdf AUSGABE.pdf DOKUMENT [ROUTE]"},
        {Quoted(pdf) + " " + Quoted((folder / "fehlt.xml").string()), "fehlt.xml"},
        {Quoted(pdf) + " " + Quoted(Example) + " 7",
         "Route 7 gibt es nicht; die Datei hat 4 Route(n)."},
        {Quoted(pdf) + " " + Quoted(Example) + " Nirgendwo",
         "Eine Route \"Nirgendwo\" gibt es nicht."},
        {Quoted((folder / "fehlt" / "Bericht.pdf").string()) + " " + Quoted(Example),
         "Bericht.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        EXPECT_EQ(Program(c.Arguments).Status, 2);
        EXPECT_NE(Stderr().find(c.Message), std::string::npos) << Stderr();
        EXPECT_FALSE(fs::exists(pdf));
        EXPECT_FALSE(fs::exists(folder / "fehlt"));
    }
    // In the program as in the process.
    std::ostringstream err;
    EXPECT_EQ(WritePdfReport({pdf}, err), 2);
    EXPECT_EQ(err.str(), "Aufruf: verkehrsmessung --pdf AUSGABE.pdf DOKUMENT [ROUTE]\n");
}
