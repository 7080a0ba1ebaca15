#pragma once

// A report as plain data and its pages without any printer: what a report holds (sections of
// headings, lines of text, tables and diagrams), how it is broken into A4 pages, and how a page
// is painted onto an ICanvas. Every page carries the same header (the document's file name,
// the route, what the page shows, the date of printing) and its number ("Seite 2 von 5"), so
// the preview, the printer and the PDF show the same pages: they all paint what ComposeReport
// placed, through PaintReportPage.
//
// Page coordinates are in dots of PageDotsPerInch, (0, 0) the top left corner of the sheet. The
// widths of texts come from an ITextMetrics, so the composition is the same for the printer (its
// font) and for the tests (fixed widths).

#include "plot/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An A4 sheet, portrait, 210 mm x 297 mm at 100 dots per inch.
constexpr int32_t PageDotsPerInch = 100;
constexpr int32_t A4Width = 827;
constexpr int32_t A4Height = 1169;

struct TPageGeometry {
    int32_t Width = A4Width;
    int32_t Height = A4Height;
    // The margins: about 18 mm at the sides, 13 mm at top and bottom.
    int32_t Left = 70;
    int32_t Right = 70;
    int32_t Top = 50;
    int32_t Bottom = 50;
    // The height of a diagram; it spans the width between the margins.
    int32_t DiagramHeight = 300;
};

// The widths of texts in page dots and the height of a line, as the painting font has them.
class ITextMetrics {
public:
    virtual ~ITextMetrics() = default;
    virtual int32_t TextWidth(const std::string& text) const = 0;
    virtual int32_t LineHeight() const = 0;
};

// Fixed widths: `CharWidth` dots per character (not per byte of UTF-8), lines of `Height`.
class TFixedTextMetrics : public ITextMetrics {
public:
    explicit TFixedTextMetrics(int32_t charWidth = 6, int32_t height = 16)
        : charWidth_(charWidth), height_(height) {}
    int32_t TextWidth(const std::string& text) const override;
    int32_t LineHeight() const override { return height_; }

private:
    int32_t charWidth_;
    int32_t height_;
};

// Paints a diagram into the box (0, 0) to (width, height) of the canvas.
using TDiagramPainter = std::function<void(ICanvas& canvas, int32_t width, int32_t height)>;

struct TReportBlock {
    enum class TKind {
        Heading, // a title with a rule beneath, kept on the page of what follows it
        Text,    // a paragraph, wrapped at blanks; an empty one is an empty line
        Table,   // Rows, the first the header, repeated on every page the table runs on
        Diagram  // Paint over the width of the page and Height (0: the geometry's)
    };
    TKind Kind = TKind::Text;
    std::string Text;
    std::vector<std::vector<std::string>> Rows;
    // A table wider than the page is split into parts of columns one below the other; each part
    // repeats the first KeyColumns columns.
    std::size_t KeyColumns = 1;
    TDiagramPainter Paint;
    int32_t Height = 0;

    static TReportBlock Heading(std::string text);
    static TReportBlock Line(std::string text);
    static TReportBlock Table(std::vector<std::vector<std::string>> rows,
                              std::size_t keyColumns = 1);
    static TReportBlock Diagram(TDiagramPainter paint, int32_t height = 0);
};

// A part of a report that begins on a new page: what its pages show, named in their header
// ("Messung 2024.05.14 08:12"), the route they belong to when it is not the report's (a report
// of several routes), and its blocks.
struct TReportSection {
    std::string Shows;
    std::string Route;
    std::vector<TReportBlock> Blocks;
};

struct TReport {
    std::string FileName;  // the document's file name, without its folder
    std::string Route;     // the route's name
    std::string PrintDate; // "03.01.2027"
    std::vector<TReportSection> Sections;
};

// What a page holds, placed.
struct TPageText {
    int32_t X = 0;
    int32_t Y = 0; // the top of the line
    std::string Text;
    friend bool operator==(const TPageText&, const TPageText&) = default;
};
struct TPageRule {
    int32_t X1 = 0;
    int32_t X2 = 0;
    int32_t Y = 0;
    friend bool operator==(const TPageRule&, const TPageRule&) = default;
};
struct TPageDiagram {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    TDiagramPainter Paint;
};

struct TReportPage {
    // Of the section the page belongs to; Route is empty for the report's route.
    std::string Shows;
    std::string Route;
    // The header lines, the page number and the body, in painting order.
    std::vector<TPageText> Texts;
    std::vector<TPageRule> Rules;
    std::vector<TPageDiagram> Diagrams;
};

struct TComposedReport {
    TPageGeometry Geometry;
    std::vector<TReportPage> Pages;
};

// "Seite 2 von 5".
std::string PageNumberText(std::size_t page, std::size_t pages);
// The header of a page: the file name (or "Unbenannt") and, at the right, "Gedruckt am DATE";
// beneath them "Route: NAME – SHOWS", the route the page's own or else the report's.
std::string HeaderFileLine(const TReport& report);
std::string HeaderDateLine(const TReport& report);
std::string HeaderRouteLine(const TReport& report, const TReportPage& page);

// Breaks the report into pages: every section begins a page; a heading moves to the next page
// with what follows it when fewer than three lines would stay beneath it; a table breaks
// between rows and repeats its header; a diagram that does not fit goes to the next page whole.
// A report without sections has one page with its header.
TComposedReport ComposeReport(const TReport& report, const ITextMetrics& metrics,
                              const TPageGeometry& geometry = {});

// How a diagram reaches the page: `paint` draws it, in the diagram's own pixels, onto the canvas
// it is given. A printer passes a canvas that clips to the box (a plot's labels may reach past
// its edges, as a widget clips them); the default paints onto the page's canvas, shifted.
using TDiagramBox =
    std::function<void(const TPageDiagram& box, const std::function<void(ICanvas&)>& paint)>;

// Paints page `index` (from 0) onto `canvas`, in page dots: white sheet, black texts and rules,
// each diagram into its box (through `box` when given).
void PaintReportPage(const TComposedReport& report, std::size_t index, ICanvas& canvas,
                     const TDiagramBox& box = nullptr);
