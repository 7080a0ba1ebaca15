// The composition of report pages without a printer: page breaks, the header and page number of
// every page, tables broken between rows and split into parts of columns, headings kept with
// what follows, diagrams moved whole, and the painting of a page onto a canvas.

#include "report/ReportPages.h"

#include "plot/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Six dots per character, lines of 16: the default geometry leaves the body the rows 98 to
// 1087, room for 61 lines.
const TFixedTextMetrics Metrics;
// 50 dots of margin and three lines of 16 give 98. Two of the lines are the header's texts at 50
// and 66, and the third leaves room for the rule at 84.
constexpr int32_t BodyTop = 50 + 3 * 16;
// The margin and two lines come off the foot: the page number takes the lower line, the one above
// it stays empty between number and body.
constexpr int32_t BodyBottom = A4Height - 50 - 2 * 16;
// Body() skips this many texts, so it relies on a page holding its header texts and number ahead
// of the body's.
constexpr std::size_t HeaderTexts = 4; // file, date, route line, page number

// The file name, route and date given here are the strings the header checks compare with, so a
// change here has to be made there too.
TReport Report(std::vector<TReportSection> sections) {
    TReport report;
    report.FileName = "Beispiel.xml";
    report.Route = "Hügelrunde";
    report.PrintDate = "03.01.2027";
    report.Sections = std::move(sections);
    return report;
}

// Numbers run from 1 and the texts are short enough not to wrap, so one block takes one row and
// the number in a text tells which line a page begins or ends with.
TReportSection Lines(const std::string& shows, std::size_t count) {
    TReportSection section;
    section.Shows = shows;
    for (std::size_t i = 1; i <= count; ++i)
        section.Blocks.push_back(TReportBlock::Line("Zeile " + std::to_string(i)));
    return section;
}

// The texts of a page's body, without its header and page number.
std::vector<TPageText> Body(const TReportPage& page) {
    // The page must hold at least HeaderTexts texts, else the range would begin past its end. The
    // texts are copied, so the result does not depend on the page.
    return {page.Texts.begin() + HeaderTexts, page.Texts.end()};
}

// Keeps the order in which the page holds its texts; the table test relies on that to read cells
// row by row.
std::vector<std::string> BodyStrings(const TReportPage& page) {
    std::vector<std::string> strings;
    for (const TPageText& text : Body(page))
        strings.push_back(text.Text);
    return strings;
}

} // namespace

// The total in "Seite 1 von 4" depends on the last section too, so page 1 can only be right once
// the whole report has been broken into pages.
TEST(ReportPagesTest, EveryPageHasTheHeaderAndItsNumberOfAll) {
    const TComposedReport composed =
        ComposeReport(Report({Lines("Wegpunkte", 150), Lines("Messung 1", 3)}), Metrics);
    // 150 lines: 61 + 61 + 28; the second section begins a page of its own.
    ASSERT_EQ(composed.Pages.size(), 4u);
    // What the header shows belongs to the section, and a page that continues a section repeats
    // it.
    const std::vector<std::string> shows = {"Wegpunkte", "Wegpunkte", "Wegpunkte", "Messung 1"};
    for (std::size_t p = 0; p < composed.Pages.size(); ++p) {
        const TReportPage& page = composed.Pages[p];
        SCOPED_TRACE(p);
        // An assertion that ends the test, since the lines below index the first four texts and
        // Body() needs them as well.
        ASSERT_GE(page.Texts.size(), HeaderTexts);
        EXPECT_EQ(page.Texts[0], (TPageText{70, 50, "Beispiel.xml"}));
        EXPECT_EQ(page.Texts[1].Text, "Gedruckt am 03.01.2027");
        // The date is set flush right: its 22 characters are 132 dots wide, so it begins 132 dots
        // left of the right margin.
        EXPECT_EQ(page.Texts[1].X + Metrics.TextWidth(page.Texts[1].Text), A4Width - 70);
        EXPECT_EQ(page.Texts[2], (TPageText{70, 66, "Route: Hügelrunde – " + shows[p]}));
        EXPECT_EQ(page.Texts[3].Text, "Seite " + std::to_string(p + 1) + " von 4");
        EXPECT_EQ(page.Texts[3].Y, A4Height - 50 - 16);
        // The rule beneath the header.
        ASSERT_FALSE(page.Rules.empty());
        // The header's two lines end at 50 + 32 = 82 and the rule lies two dots lower, at 84,
        // clear of the body that begins at 98.
        EXPECT_EQ(page.Rules[0], (TPageRule{70, A4Width - 70, 50 + 32 + 2}));
        for (const TPageText& text : Body(page)) {
            EXPECT_GE(text.Y, BodyTop);
            // The full height of a line has to fit, not just its top. After 61 lines the next
            // would begin at 98 + 976 = 1074 and end at 1090, past 1087.
            EXPECT_LE(text.Y + 16, BodyBottom);
        }
    }
    EXPECT_EQ(Body(composed.Pages[0]).size(), 61u);
    EXPECT_EQ(Body(composed.Pages[1]).front().Text, "Zeile 62");
    EXPECT_EQ(Body(composed.Pages[1]).front().Y, BodyTop);
    EXPECT_EQ(Body(composed.Pages[2]).back().Text, "Zeile 150");
    EXPECT_EQ(BodyStrings(composed.Pages[3]),
              (std::vector<std::string>{"Zeile 1", "Zeile 2", "Zeile 3"}));
}

TEST(ReportPagesTest, PageNumberTextsAndHeaderLines) {
    EXPECT_EQ(PageNumberText(2, 5), "Seite 2 von 5");
    // An empty file name gets a substitute text, and a route set on the page takes precedence over
    // the report's, which serves only while the page's is empty.
    TReport report = Report({});
    report.FileName = "";
    EXPECT_EQ(HeaderFileLine(report), "Unbenannt");
    TReportPage page;
    page.Shows = "Zählung 1";
    EXPECT_EQ(HeaderRouteLine(report, page), "Route: Hügelrunde – Zählung 1");
    page.Route = "Ortsdurchfahrt";
    EXPECT_EQ(HeaderRouteLine(report, page), "Route: Ortsdurchfahrt – Zählung 1");
}

// Even with nothing to print a page comes out, so the page number reads 1 of 1 and not of 0.
TEST(ReportPagesTest, AReportWithoutSectionsIsOnePageWithItsHeader) {
    const TComposedReport composed = ComposeReport(Report({}), Metrics);
    ASSERT_EQ(composed.Pages.size(), 1u);
    EXPECT_EQ(composed.Pages[0].Texts.size(), HeaderTexts);
    EXPECT_EQ(composed.Pages[0].Texts[3].Text, "Seite 1 von 1");
}

TEST(ReportPagesTest, ALongParagraphWrapsAtBlanksWithinTheWidth) {
    std::string text;
    // Wort0 to Wort59 with their blanks are 409 characters, 2454 dots at six each, too wide for
    // one line.
    for (int i = 0; i < 60; ++i)
        text += (i ? " " : "") + std::string("Wort") + std::to_string(i);
    TReportSection section;
    section.Blocks.push_back(TReportBlock::Line(text));
    const TComposedReport composed = ComposeReport(Report({section}), Metrics);
    const std::vector<TPageText> body = Body(composed.Pages[0]);
    ASSERT_GT(body.size(), 1u);
    std::string joined;
    for (const TPageText& line : body) {
        EXPECT_LE(Metrics.TextWidth(line.Text), A4Width - 140);
        joined += (joined.empty() ? "" : " ") + line.Text;
    }
    // Joining with one blank gives the text back only if a break swallows exactly the blank it
    // falls on and no word is split, lost or repeated.
    EXPECT_EQ(joined, text);
}

TEST(ReportPagesTest, ATableBreaksBetweenRowsAndRepeatsItsHeader) {
    std::vector<std::vector<std::string>> rows = {{"Beginn", "Summe"}};
    for (int i = 1; i <= 100; ++i)
        rows.push_back({"R" + std::to_string(i), std::to_string(i)});
    // The 40 lines end at 98 + 640 = 738, so the table has to begin in the lower part of the first
    // page and break there for the first time.
    TReportSection section = Lines("Zählung", 40);
    section.Blocks.push_back(TReportBlock::Table(rows));
    const TComposedReport composed = ComposeReport(Report({section}), Metrics);
    ASSERT_EQ(composed.Pages.size(), 3u);

    std::vector<std::string> rowsSeen;
    for (std::size_t p = 0; p < composed.Pages.size(); ++p) {
        const std::vector<std::string> body = BodyStrings(composed.Pages[p]);
        // Searching for the header's first cell steps over the 40 lines on the first page; on
        // later pages it finds the repeated header.
        const auto header = std::find(body.begin(), body.end(), "Beginn");
        ASSERT_NE(header, body.end()) << "page " << p;
        EXPECT_EQ(*(header + 1), "Summe");
        // A rule beneath the header of every page.
        EXPECT_GE(composed.Pages[p].Rules.size(), 2u);
        // A row is two texts, so a step of two from behind the header's cells meets the first
        // column only. This holds as long as nothing but the table follows on the page.
        for (auto it = header + 2; it != body.end(); it += 2)
            rowsSeen.push_back(*it);
    }
    // Count and order together show that no row is lost or doubled at a page break and that a
    // repeated header is not taken for a row.
    ASSERT_EQ(rowsSeen.size(), 100u);
    for (std::size_t i = 0; i < rowsSeen.size(); ++i)
        EXPECT_EQ(rowsSeen[i], "R" + std::to_string(i + 1));
    // The rest of the first page, then a page's worth from its top after the header.
    EXPECT_EQ(Body(composed.Pages[1])[0].Y, BodyTop);
}

TEST(ReportPagesTest, ATableWiderThanThePageIsSplitIntoPartsThatRepeatTheKeyColumns) {
    std::vector<std::string> header = {"Abschnitt"};
    std::vector<std::string> row = {"A–B"};
    for (int c = 1; c <= 30; ++c) {
        // Adding 10 keeps the numbers at two digits, so the titles are equally wide: 9 characters,
        // 54 dots. Thirty of them need 1620 dots even without gaps, more than the page offers.
        header.push_back("Spalte " + std::to_string(c + 10));
        row.push_back(std::to_string(c));
    }
    TReportSection section;
    section.Blocks.push_back(TReportBlock::Table({header, row}));
    const TComposedReport composed = ComposeReport(Report({section}), Metrics);
    ASSERT_EQ(composed.Pages.size(), 1u);
    const std::vector<TPageText> body = Body(composed.Pages[0]);

    std::vector<std::string> columnsSeen;
    int32_t parts = 0;
    int32_t rightmost = 0;
    for (const TPageText& text : body) {
        rightmost = std::max(rightmost, text.X + Metrics.TextWidth(text.Text));
        // The key column's title stands once at the left margin of a part, so counting it counts
        // the parts.
        if (text.Text == "Abschnitt") {
            ++parts;
            EXPECT_EQ(text.X, 70);
        } else if (text.Text.rfind("Spalte ", 0) == 0) {
            columnsSeen.push_back(text.Text);
        }
    }
    EXPECT_GT(parts, 1);
    EXPECT_LE(rightmost, A4Width - 70);
    // Thirty titles in their original order mean that a column other than the key lands in exactly
    // one part and that the parts follow one another from left to right.
    ASSERT_EQ(columnsSeen.size(), 30u);
    for (std::size_t c = 0; c < columnsSeen.size(); ++c)
        EXPECT_EQ(columnsSeen[c], header[c + 1]);
    // Each part repeats the key cell of its row.
    EXPECT_EQ(std::count_if(body.begin(), body.end(),
                            [](const TPageText& text) { return text.Text == "A–B"; }),
              parts);
}

TEST(ReportPagesTest, AHeadingGoesToTheNextPageWithTheDiagramBeneathIt) {
    // The 50 lines end at 98 + 800 = 898 and leave 189 dots. The heading alone would fit there,
    // but the diagram would not, so both move on.
    TReportSection section = Lines("Messung", 50);
    section.Blocks.push_back(TReportBlock::Heading("Geschwindigkeit"));
    section.Blocks.push_back(TReportBlock::Diagram([](ICanvas&, int32_t, int32_t) {}));
    section.Blocks.push_back(TReportBlock::Heading("Strecke"));
    section.Blocks.push_back(TReportBlock::Line("danach"));
    const TComposedReport composed = ComposeReport(Report({section}), Metrics);
    ASSERT_EQ(composed.Pages.size(), 2u);
    EXPECT_EQ(BodyStrings(composed.Pages[0]).back(), "Zeile 50");
    EXPECT_TRUE(composed.Pages[0].Diagrams.empty());
    const TReportPage& second = composed.Pages[1];
    // Diagrams are kept apart from the texts, so only the headings and the closing line appear
    // here; the diagram's place is checked through its box below.
    EXPECT_EQ(BodyStrings(second),
              (std::vector<std::string>{"Geschwindigkeit", "Strecke", "danach"}));
    EXPECT_EQ(Body(second)[0].Y, BodyTop);
    ASSERT_EQ(second.Diagrams.size(), 1u);
    const TPageDiagram& diagram = second.Diagrams[0];
    EXPECT_EQ(diagram.X, 70);
    EXPECT_EQ(diagram.Width, A4Width - 140);
    // No height was given to this block, so the geometry's default applies.
    EXPECT_EQ(diagram.Height, TPageGeometry{}.DiagramHeight);
    EXPECT_GT(diagram.Y, Body(second)[0].Y);
    EXPECT_LT(diagram.Y + diagram.Height, Body(second)[1].Y);
}

TEST(ReportPagesTest, ADiagramThatDoesNotFitGoesToTheNextPageWhole) {
    // The 45 lines end at 98 + 720 = 818, leaving 269 dots, too few for a height of 400. A full
    // body of 989 dots takes two such diagrams but not three, hence none, two and one on the three
    // pages.
    TReportSection section = Lines("Zählung", 45);
    section.Blocks.push_back(TReportBlock::Diagram([](ICanvas&, int32_t, int32_t) {}, 400));
    section.Blocks.push_back(TReportBlock::Diagram([](ICanvas&, int32_t, int32_t) {}, 400));
    section.Blocks.push_back(TReportBlock::Diagram([](ICanvas&, int32_t, int32_t) {}, 400));
    const TComposedReport composed = ComposeReport(Report({section}), Metrics);
    ASSERT_EQ(composed.Pages.size(), 3u);
    EXPECT_TRUE(composed.Pages[0].Diagrams.empty());
    ASSERT_EQ(composed.Pages[1].Diagrams.size(), 2u);
    EXPECT_EQ(composed.Pages[1].Diagrams[0].Y, BodyTop);
    ASSERT_EQ(composed.Pages[2].Diagrams.size(), 1u);
    for (const TReportPage& page : composed.Pages)
        for (const TPageDiagram& diagram : page.Diagrams)
            EXPECT_LE(diagram.Y + diagram.Height, BodyBottom);
}

TEST(ReportPagesTest, APagePaintsItsTextsRulesAndDiagramsInTheirBoxes) {
    TReportSection section;
    section.Blocks.push_back(TReportBlock::Heading("Fahrzeuge je Intervall"));
    section.Blocks.push_back(
        TReportBlock::Diagram([](ICanvas& canvas, int32_t width, int32_t height) {
            // The painter draws from 0, 0 in its own box and knows nothing of the page; the checks
            // below expect its output moved to the box's place.
            canvas.SetFillColor(ColorBlue);
            canvas.FillRect(0, 0, width, height);
            canvas.TextOut(5, 6, "t/min");
        }));
    const TComposedReport composed = ComposeReport(Report({section}), Metrics);
    // Refers into the composed report, which therefore has to stay unchanged while the box is
    // used.
    const TPageDiagram& box = composed.Pages[0].Diagrams.at(0);

    RecordingCanvas canvas;
    PaintReportPage(composed, 0, canvas);
    const std::vector<TDrawn> fills = canvas.Of(TDrawn::FillRect);
    ASSERT_EQ(fills.size(), 2u);
    // The white sheet first, then the diagram in its box.
    EXPECT_EQ(fills[0].Points, (std::vector<TPixel>{{0, 0}, {A4Width, A4Height}}));
    EXPECT_EQ(fills[0].Fill, ColorWhite);
    EXPECT_EQ(fills[1].Points,
              (std::vector<TPixel>{{box.X, box.Y}, {box.X + box.Width, box.Y + box.Height}}));
    EXPECT_EQ(fills[1].Fill, ColorBlue);

    std::vector<std::string> texts;
    for (const TDrawn& drawn : canvas.Of(TDrawn::TextOut))
        texts.push_back(drawn.String);
    // Header texts and page number come first, then the body, with the diagram's own text last.
    // The section shows nothing, so the route line ends after the route without a dash.
    EXPECT_EQ(texts, (std::vector<std::string>{"Beispiel.xml", "Gedruckt am 03.01.2027",
                                               "Route: Hügelrunde", "Seite 1 von 1",
                                               "Fahrzeuge je Intervall", "t/min"}));
    EXPECT_EQ(canvas.Of(TDrawn::TextOut).back().Points[0], (TPixel{box.X + 5, box.Y + 6}));
    // The header's rule and the heading's.
    EXPECT_EQ(canvas.Of(TDrawn::LineTo).size(), 2u);

    // A box hook gets each diagram with its place and paints it where it likes.
    RecordingCanvas hooked;
    std::vector<int32_t> boxes;
    // With a hook the painting of the diagram is left to it: the hook calls paint with the canvas
    // it chooses, here the page's own.
    PaintReportPage(composed, 0, hooked,
                    [&](const TPageDiagram& diagram, const std::function<void(ICanvas&)>& paint) {
                        boxes.push_back(diagram.Y);
                        paint(hooked);
                    });
    EXPECT_EQ(boxes, std::vector<int32_t>{box.Y});
    // The sheet and one diagram: a third fill would mean the diagram was painted both by the hook
    // and by the page.
    EXPECT_EQ(hooked.Of(TDrawn::FillRect).size(), 2u);
}
