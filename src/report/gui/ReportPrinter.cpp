#include "report/gui/ReportPrinter.h"

#include "files/SafeFile.h"
#include "foundation/Services.h"
#include "plot/gui/QtCanvas.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QString>
#include <QToolBar>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The name a PDF is offered under: the document's name with ".pdf" for its extension.
std::string PdfFileName(const std::string& documentName) {
    if (documentName.empty())
        return "Bericht.pdf";
    const std::size_t dot = documentName.find_last_of('.');
    return (dot == std::string::npos || dot == 0 ? documentName : documentName.substr(0, dot)) +
           ".pdf";
}

} // namespace

QFont ReportFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    // Without ligatures: the PDF's text then holds "ff" and "fl" as letters, so that a search
    // or a copy of "Effektivwert" finds it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QtTextMetrics::QtTextMetrics(const QFont& font) : metrics_(font) {}

int32_t QtTextMetrics::TextWidth(const std::string& text) const {
    return metrics_.horizontalAdvance(FromUtf8(text));
}

int32_t QtTextMetrics::LineHeight() const {
    return metrics_.height() + 2;
}

TComposedReport ComposeForPrinting(const TReport& report) {
    return ComposeReport(report, QtTextMetrics(ReportFont()));
}

int PrintReport(const TComposedReport& report, QPagedPaintDevice& device) {
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printer->setFullPage(true);
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("Der Bericht kann nicht gedruckt werden.");
    const double scale = device.logicalDpiX() / static_cast<double>(PageDotsPerInch);
    for (std::size_t p = 0; p < report.Pages.size(); ++p) {
        if (p > 0)
            device.newPage();
        painter.resetTransform();
        painter.scale(scale, scale);
        painter.setFont(ReportFont());
        QtCanvas canvas(painter);
        // Each diagram on a canvas of its own, clipped to its box: the canvas paints the
        // pixels it gathered when it goes, inside the clip.
        PaintReportPage(
            report, p, canvas,
            [&painter](const TPageDiagram& box, const std::function<void(ICanvas&)>& paint) {
                painter.save();
                painter.setClipRect(box.X, box.Y, box.Width, box.Height);
                {
                    QtCanvas clipped(painter);
                    paint(clipped);
                }
                painter.restore();
            });
    }
    painter.end();
    return static_cast<int>(report.Pages.size());
}

QByteArray ReportPdfBytes(const TComposedReport& report) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setTitle(QStringLiteral("Bericht"));
        writer.setCreator(QStringLiteral("Verkehrsmessung"));
        PrintReport(report, writer);
    }
    buffer.close();
    return bytes;
}

void SaveReportPdf(const TComposedReport& report, const std::string& fileName) {
    const QByteArray bytes = ReportPdfBytes(report);
    WriteFileBytes(fileName,
                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QPrintPreviewDialog* CreateReportPreview(const TReport& report, QWidget* parent) {
    auto pages = std::make_shared<const TComposedReport>(ComposeForPrinting(report));
    auto* dialog = new QPrintPreviewDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(FromUtf8("Bericht – " + report.Route));
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [pages](QPrinter* printer) { PrintReport(*pages, *printer); });
    if (auto* toolBar = dialog->findChild<QToolBar*>()) {
        QAction* save = toolBar->addAction(QString::fromUtf8(SavePdfCaption));
        save->setObjectName("savePdfAction");
        const std::string offered = PdfFileName(report.FileName);
        // Queued: the file dialog opens from the event loop, where an error of the save reaches
        // the error net, and not from inside the tool bar's click.
        QObject::connect(
            save, &QAction::triggered, dialog,
            [pages, offered] {
                std::string fileName = offered;
                if (ChooseFileToWrite(fileName))
                    SaveReportPdf(*pages, fileName);
            },
            Qt::QueuedConnection);
    }
    return dialog;
}

void ShowReportPreview(const TReport& report, QWidget* parent) {
    CreateReportPreview(report, parent)->exec();
}
