#pragma once

// A report on paper and as PDF: its pages (ComposeReport, with the widths of the report's font)
// painted through QtCanvas onto a QPrinter or a QPdfWriter, each page scaled from page dots to
// the device, so the preview, the printer and the PDF show the same pages drawn the same way:
// texts as text and diagrams as lines and areas, never as pictures.

#include "report/ReportPages.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>

#include <string>

class QPagedPaintDevice;
class QPrintPreviewDialog;
class QWidget;

// The report's font: the application's family at 12 page dots (about 8,5 pt), without
// ligatures.
QFont ReportFont();

class QtTextMetrics : public ITextMetrics {
public:
    explicit QtTextMetrics(const QFont& font);
    int32_t TextWidth(const std::string& text) const override;
    int32_t LineHeight() const override;

private:
    QFontMetrics metrics_;
};

// The pages of a report in the report's font.
TComposedReport ComposeForPrinting(const TReport& report);

// Paints every page onto `device` (A4 portrait is set), a new page before each but the first;
// returns the number of pages painted. Throws std::runtime_error when the device cannot be
// painted on.
int PrintReport(const TComposedReport& report, QPagedPaintDevice& device);

// The PDF of the pages, in memory.
QByteArray ReportPdfBytes(const TComposedReport& report);
// Writes the PDF by the safe save (WriteFileBytes): a file that cannot be written is left as it
// was, and the error names it.
void SaveReportPdf(const TComposedReport& report, const std::string& fileName);

// The caption of the preview's button that writes the PDF.
constexpr const char* SavePdfCaption = "Als PDF speichern…";

// The print preview of a report: the pages as they print, the printer's dialog behind its print
// button, and "Als PDF speichern…", which asks for the file name (ChooseFileToWrite) and saves
// the same pages. The dialog owns a copy of the pages; it is deleted when it closes.
QPrintPreviewDialog* CreateReportPreview(const TReport& report, QWidget* parent);
// Opens the preview, modal, and returns when it closes.
void ShowReportPreview(const TReport& report, QWidget* parent);
