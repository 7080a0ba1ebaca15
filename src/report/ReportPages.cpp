/*
 * Turns the sections of a report into pages of placed texts, rules and diagrams, and paints a
 * finished page onto a canvas. ComposeReport feeds the sections in order to a TComposer, which
 * moves one vertical position down the current page and opens another page when a block does not
 * fit. Page headers and numbers come last, since they need the final page count. PaintReportPage
 * then replays one composed page, and each diagram painter works through a canvas shifted to its
 * box. Positions are in the units of the page geometry and the text metrics, so both must measure
 * alike.
 */
#include "report/ReportPages.h"

#include <algorithm>
#include <utility>

namespace {

// Characters of UTF-8 text: every byte that does not continue a character.
int32_t CharacterCount(const std::string& text) {
    // In UTF-8 a continuation byte has the top bits 10, which the mask 0xC0 isolates. "für" has
    // four bytes, one of them a continuation, and so counts as 3.
    return static_cast<int32_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The space between the columns of a table, and between a part of a table and what follows.
constexpr int32_t ColumnGap = 10;

// The words of a paragraph as lines no wider than `width`; a word wider than that stands alone.
std::vector<std::string> WrapText(const std::string& text, int32_t width,
                                  const ITextMetrics& metrics) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    // With <= an empty text still passes once through the loop and gives one empty line, so an
    // empty paragraph keeps its height on the page.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string longer = line.empty() ? word : line + " " + word;
        // The test for an empty line lets an overlong word start a line instead of pushing an
        // empty one before it. A line exactly as wide as the limit still fits.
        if (!line.empty() && metrics.TextWidth(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        start = end + 1;
    }
    lines.push_back(line);
    return lines;
}

// Splits the columns of a table into parts that fit `width`, each beginning with the key
// columns: the lists of column indexes of the parts.
std::vector<std::vector<std::size_t>> ColumnParts(const std::vector<int32_t>& widths,
                                                  std::size_t keyColumns, int32_t width) {
    const std::size_t columns = widths.size();
    // Key columns beyond the table's width in columns would index past the end of widths.
    keyColumns = std::min(keyColumns, columns);
    int32_t keyWidth = 0;
    std::vector<std::size_t> keys;
    for (std::size_t c = 0; c < keyColumns; ++c) {
        keyWidth += widths[c] + ColumnGap;
        keys.push_back(c);
    }
    std::vector<std::vector<std::size_t>> parts;
    std::vector<std::size_t> part = keys;
    int32_t used = keyWidth;
    for (std::size_t c = keyColumns; c < columns; ++c) {
        // The gap after the last column does not count against the width. With widths 40, 50, 50,
        // 50, one key column and a width of 160, the key takes 50 with its gap, the second column
        // brings it to 110, the third ends exactly at 160, and the fourth starts a new part:
        // {0,1,2} and {0,3}. A part takes at least one column besides the keys, even one that is
        // too wide, so the split always moves on.
        if (part.size() > keys.size() && used + widths[c] > width) {
            parts.push_back(part);
            part = keys;
            used = keyWidth;
        }
        part.push_back(c);
        used += widths[c] + ColumnGap;
    }
    // A table with nothing but key columns still yields one part.
    if (part.size() > keys.size() || parts.empty())
        parts.push_back(part);
    return parts;
}

// Lays the blocks onto pages.
class TComposer {
public:
    // Holds references to the metrics and the geometry, so both must outlive the composer. line_
    // must stay declared before top_ and bottom_, which are computed from it. The body starts
    // three lines below the top margin, under two header lines and their rule, and ends two lines
    // above the bottom margin, which leaves a blank line over the page number.
    TComposer(const ITextMetrics& metrics, const TPageGeometry& geometry)
        : metrics_(metrics), geometry_(geometry), line_(metrics.LineHeight()),
          top_(geometry.Top + 3 * line_), bottom_(geometry.Height - geometry.Bottom - 2 * line_),
          width_(geometry.Width - geometry.Left - geometry.Right) {}

    void Section(const TReportSection& section) {
        // Both must be set before NewPage, which copies them into the page; pages added later by
        // overflow within the section get the same values.
        shows_ = section.Shows;
        route_ = section.Route;
        NewPage();
        for (std::size_t b = 0; b < section.Blocks.size(); ++b) {
            const TReportBlock& block = section.Blocks[b];
            switch (block.Kind) {
            case TReportBlock::TKind::Heading:
                // The heading learns how much the next block needs at its start, so that it does
                // not stand alone at the foot of a page.
                Heading(block.Text,
                        b + 1 < section.Blocks.size() ? StartHeight(section.Blocks[b + 1]) : 0);
                break;
            case TReportBlock::TKind::Text:
                Text(block.Text);
                break;
            case TReportBlock::TKind::Table:
                Table(block);
                break;
            case TReportBlock::TKind::Diagram:
                Diagram(block);
                break;
            }
        }
    }

    std::vector<TReportPage> TakePages() {
        // A report without sections still gives one page, which then carries the header and the
        // number.
        if (pages_.empty())
            NewPage();
        return std::move(pages_);
    }

private:
    // Valid once NewPage has run; Section sees to that before it places a block.
    TReportPage& Page() { return pages_.back(); }

    void NewPage() {
        pages_.emplace_back();
        Page().Shows = shows_;
        Page().Route = route_;
        y_ = top_;
    }
    // Makes room for `height`: on a new page when it does not fit beneath what is there.
    void Room(int32_t height) {
        // On a page that is still empty no break is made: a block taller than the body would not
        // fit on the next page either, and would only leave a blank page behind. It then runs past
        // bottom_.
        if (y_ + height > bottom_ && y_ > top_)
            NewPage();
    }
    // Places text at the current position without moving it; the caller advances y_, so the cells
    // of a table row can share one height.
    void Put(int32_t x, const std::string& text) { Page().Texts.push_back({x, y_, text}); }

    // What must stand on the page beneath a heading of the block: three lines of text or of a
    // table, or the whole diagram.
    int32_t StartHeight(const TReportBlock& block) const {
        if (block.Kind == TReportBlock::TKind::Diagram)
            return block.Height > 0 ? block.Height : geometry_.DiagramHeight;
        return 3 * line_;
    }

    void Heading(const std::string& text, int32_t following) {
        const int32_t gap = y_ > top_ ? line_ / 2 : 0;
        // The gap counts here although it is dropped when the heading lands at the top of a page.
        // With a line height of 16, a heading below other content takes 8 + 16 + 2 + 8 = 34, and
        // with 48 for a following text it needs 82 free.
        Room(gap + line_ + 2 + line_ / 2 + following);
        if (y_ > top_)
            y_ += gap;
        Put(geometry_.Left, text);
        y_ += line_ + 2;
        Page().Rules.push_back({geometry_.Left, geometry_.Left + width_, y_});
        y_ += line_ / 2;
    }

    void Text(const std::string& text) {
        for (const std::string& line : WrapText(text, width_, metrics_)) {
            // Room is asked for line by line, so a long paragraph may continue on the next page.
            Room(line_);
            Put(geometry_.Left, line);
            y_ += line_;
        }
    }

    void Table(const TReportBlock& block) {
        if (block.Rows.empty())
            return;
        // Rows may differ in length; the longest one sets the number of columns.
        std::size_t columns = 0;
        for (const auto& row : block.Rows)
            columns = std::max(columns, row.size());
        // Widths are taken over all rows, header included, before the split, so a column keeps its
        // width in whichever part and on whichever page it appears.
        std::vector<int32_t> widths(columns, 0);
        for (const auto& row : block.Rows)
            for (std::size_t c = 0; c < row.size(); ++c)
                widths[c] = std::max(widths[c], metrics_.TextWidth(row[c]));

        // The parts stand one below the other, each running through all the rows before the next
        // begins.
        for (const std::vector<std::size_t>& part : ColumnParts(widths, block.KeyColumns, width_)) {
            std::vector<int32_t> xs;
            int32_t x = geometry_.Left;
            for (const std::size_t c : part) {
                xs.push_back(x);
                x += widths[c] + ColumnGap;
            }
            // Drops the gap after the last column and keeps the rule within the body when a part
            // is wider than the page.
            const int32_t right = std::min(x - ColumnGap, geometry_.Left + width_);
            auto putRow = [&](const std::vector<std::string>& row) {
                for (std::size_t i = 0; i < part.size(); ++i)
                    if (part[i] < row.size() && !row[part[i]].empty())
                        Put(xs[i], row[part[i]]);
                y_ += line_;
            };
            // Row 0 serves as the header and is written again on each page the part continues on.
            // The 3 units after its rule are counted in the Room call below.
            auto putHeader = [&] {
                putRow(block.Rows.front());
                Page().Rules.push_back({geometry_.Left, right, y_});
                y_ += 3;
            };
            // The header and at least one row together.
            Room(2 * line_ + 3);
            putHeader();
            for (std::size_t r = 1; r < block.Rows.size(); ++r) {
                // Tested here instead of through Room because a page break must also repeat the
                // header before the row.
                if (y_ + line_ > bottom_) {
                    NewPage();
                    putHeader();
                }
                putRow(block.Rows[r]);
            }
            y_ += line_ / 2;
        }
    }

    void Diagram(const TReportBlock& block) {
        const int32_t height = block.Height > 0 ? block.Height : geometry_.DiagramHeight;
        Room(height);
        Page().Diagrams.push_back({geometry_.Left, y_, width_, height, block.Paint});
        // This may pass bottom_; the next call of Room then opens a new page.
        y_ += height + line_ / 2;
    }

    const ITextMetrics& metrics_;
    const TPageGeometry& geometry_;
    const int32_t line_;
    const int32_t top_;
    const int32_t bottom_;
    const int32_t width_;
    std::string shows_;
    std::string route_;
    std::vector<TReportPage> pages_;
    // The top of the next thing to be placed on the current page, reset to top_ by NewPage.
    int32_t y_ = 0;
};

// A canvas that moves everything drawn by (dx, dy): a diagram paints in its own pixels from
// (0, 0) and lands in its box on the page.
class TShiftedCanvas : public ICanvas {
public:
    // Keeps a reference to the target canvas, which must outlive this one. Positions are shifted,
    // while colours pass through unchanged and so stay set on the target after the diagram is
    // done.
    TShiftedCanvas(ICanvas& canvas, int32_t dx, int32_t dy) : canvas_(canvas), dx_(dx), dy_(dy) {}
    void SetPenColor(TColor color) override { canvas_.SetPenColor(color); }
    void SetFillColor(TColor color) override { canvas_.SetFillColor(color); }
    void SetTextColor(TColor color) override { canvas_.SetTextColor(color); }
    TColor PenColor() const override { return canvas_.PenColor(); }
    TColor FillColor() const override { return canvas_.FillColor(); }
    void MoveTo(int32_t x, int32_t y) override { canvas_.MoveTo(x + dx_, y + dy_); }
    void LineTo(int32_t x, int32_t y) override { canvas_.LineTo(x + dx_, y + dy_); }
    void SetPixel(int32_t x, int32_t y, TColor color) override {
        canvas_.SetPixel(x + dx_, y + dy_, color);
    }
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        canvas_.FillRect(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_);
    }
    void FrameRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        canvas_.FrameRect(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_);
    }
    void Polygon(const std::vector<TPixel>& corners) override {
        // The corners arrive const, so the shift is applied to a copy.
        std::vector<TPixel> shifted = corners;
        for (TPixel& corner : shifted) {
            corner.X += dx_;
            corner.Y += dy_;
        }
        canvas_.Polygon(shifted);
    }
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        canvas_.Ellipse(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_);
    }
    void TextOut(int32_t x, int32_t y, const std::string& text) override {
        canvas_.TextOut(x + dx_, y + dy_, text);
    }

private:
    ICanvas& canvas_;
    int32_t dx_;
    int32_t dy_;
};

} // namespace

// Counts characters, not bytes: at a character width of 8, "Länge" measures 40 although it has six
// bytes.
int32_t TFixedTextMetrics::TextWidth(const std::string& text) const {
    return charWidth_ * CharacterCount(text);
}

TReportBlock TReportBlock::Heading(std::string text) {
    TReportBlock block;
    block.Kind = TKind::Heading;
    block.Text = std::move(text);
    return block;
}

TReportBlock TReportBlock::Line(std::string text) {
    TReportBlock block;
    block.Kind = TKind::Text;
    block.Text = std::move(text);
    return block;
}

// The first row is the header, and the first keyColumns columns are repeated when the table is
// split to fit the width.
TReportBlock TReportBlock::Table(std::vector<std::vector<std::string>> rows,
                                 std::size_t keyColumns) {
    TReportBlock block;
    block.Kind = TKind::Table;
    block.Rows = std::move(rows);
    block.KeyColumns = keyColumns;
    return block;
}

// A height of 0 or less makes the composer use the diagram height of the page geometry.
TReportBlock TReportBlock::Diagram(TDiagramPainter paint, int32_t height) {
    TReportBlock block;
    block.Kind = TKind::Diagram;
    block.Paint = std::move(paint);
    block.Height = height;
    return block;
}

std::string PageNumberText(std::size_t page, std::size_t pages) {
    return "Seite " + std::to_string(page) + " von " + std::to_string(pages);
}

std::string HeaderFileLine(const TReport& report) {
    return report.FileName.empty() ? std::string("Unbenannt") : report.FileName;
}

std::string HeaderDateLine(const TReport& report) {
    return "Gedruckt am " + report.PrintDate;
}

// The page's own route wins over the report's, so a report of several routes names the right one
// on each page.
std::string HeaderRouteLine(const TReport& report, const TReportPage& page) {
    std::string line = "Route: " + (page.Route.empty() ? report.Route : page.Route);
    if (!page.Shows.empty())
        line += " \xE2\x80\x93 " + page.Shows;
    return line;
}

TComposedReport ComposeReport(const TReport& report, const ITextMetrics& metrics,
                              const TPageGeometry& geometry) {
    TComposer composer(metrics, geometry);
    for (const TReportSection& section : report.Sections)
        composer.Section(section);
    TComposedReport composed{geometry, composer.TakePages()};

    // The header and the page number, now that the number of pages is known; first on the
    // page, so that a painter draws them before the body.
    const int32_t line = metrics.LineHeight();
    // The date and the page number are set flush right by subtracting their measured width from
    // this edge.
    const int32_t right = geometry.Width - geometry.Right;
    const std::size_t pages = composed.Pages.size();
    for (std::size_t p = 0; p < pages; ++p) {
        TReportPage& page = composed.Pages[p];
        const std::string fileLine = HeaderFileLine(report);
        const std::string dateLine = HeaderDateLine(report);
        const std::string routeLine = HeaderRouteLine(report, page);
        const std::string number = PageNumberText(p + 1, pages);
        const int32_t footer = geometry.Height - geometry.Bottom - line;
        std::vector<TPageText> texts = {
            {geometry.Left, geometry.Top, fileLine},
            {right - metrics.TextWidth(dateLine), geometry.Top, dateLine},
            {geometry.Left, geometry.Top + line, routeLine},
            {right - metrics.TextWidth(number), footer, number},
        };
        // The body follows the header in a new list that replaces the old one, which keeps the
        // body's own order.
        texts.insert(texts.end(), page.Texts.begin(), page.Texts.end());
        page.Texts = std::move(texts);
        page.Rules.insert(page.Rules.begin(), {geometry.Left, right, geometry.Top + 2 * line + 2});
    }
    return composed;
}

// Throws std::out_of_range for an index beyond the last page, before anything is drawn. Rules and
// texts come first, then the diagrams, so a diagram covers whatever lies under its box.
void PaintReportPage(const TComposedReport& report, std::size_t index, ICanvas& canvas,
                     const TDiagramBox& box) {
    const TReportPage& page = report.Pages.at(index);
    canvas.SetFillColor(ColorWhite);
    canvas.FillRect(0, 0, report.Geometry.Width, report.Geometry.Height);
    canvas.SetPenColor(ColorBlack);
    canvas.SetTextColor(ColorBlack);
    for (const TPageRule& rule : page.Rules) {
        canvas.MoveTo(rule.X1, rule.Y);
        canvas.LineTo(rule.X2, rule.Y);
    }
    for (const TPageText& text : page.Texts)
        canvas.TextOut(text.X, text.Y, text.Text);
    for (const TPageDiagram& diagram : page.Diagrams) {
        // A diagram without a painter leaves its room on the page blank.
        if (!diagram.Paint)
            continue;
        // The painter draws from (0, 0): for a box at (40, 200) its point (5, 10) lands at (45,
        // 210). The function refers to the diagram inside the report, so it must not be kept
        // longer than the report.
        const auto paint = [&diagram](ICanvas& target) {
            TShiftedCanvas shifted(target, diagram.X, diagram.Y);
            diagram.Paint(shifted, diagram.Width, diagram.Height);
        };
        // With a box function given, that function decides when and onto which canvas the diagram
        // is painted, and can set up clipping around it. Without one the diagram goes straight
        // onto the page and nothing here clips it.
        if (box)
            box(diagram, paint);
        else
            paint(canvas);
        // What a diagram leaves set does not colour the rest of the page.
        canvas.SetFillColor(ColorWhite);
        canvas.SetPenColor(ColorBlack);
        canvas.SetTextColor(ColorBlack);
    }
}
