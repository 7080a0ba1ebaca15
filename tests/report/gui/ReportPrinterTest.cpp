// The report on paper and as PDF, offscreen: the preview shows the pages that the composition
// made, "Als PDF speichern…" writes them through the file dialog, and a PDF that cannot be
// written leaves nothing behind.

#include "report/gui/ReportPrinter.h"

#include "ScriptedServices.h"
#include "document/DocumentTree.h"
#include "files/SafeFile.h"
#include "foundation/DateTime.h"
#include "report/ReportContent.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ReportPrinterTest : public testing::Test {
protected:
    ReportPrinterTest()
        : clock(EncodeDateTime(2027, 1, 3, 9, 41, 0, 0)),
          tree(ReadDocumentBytes(ReadFileBytes(VM_EXAMPLES_DIR "/Beispiel.xml"))),
          report(RouteReport("Beispiel.xml", *tree.Routes[1])) {
        folder = fs::temp_directory_path() / ("vm-report-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~ReportPrinterTest() override { fs::remove_all(folder); }

    FixedClock clock;
    ScriptedDialogs dialogs;
    TDocumentTree tree;
    TReport report;
    fs::path folder;
};

std::size_t Entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

TEST_F(ReportPrinterTest, ThePreviewShowsThePagesOfTheComposition) {
    const std::size_t pages = ComposeForPrinting(report).Pages.size();
    ASSERT_GT(pages, 1u);
    QPrintPreviewDialog* dialog = CreateReportPreview(report, nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    preview->updatePreview();
    EXPECT_EQ(static_cast<std::size_t>(preview->pageCount()), pages);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Bericht – Ortsdurchfahrt Süd");
    dialog->close(); // deletes itself
    QApplication::processEvents();
}

TEST_F(ReportPrinterTest, SaveAsPdfWritesTheSamePagesToTheChosenFile) {
    QPrintPreviewDialog* dialog = CreateReportPreview(report, nullptr);
    QAction* save = dialog->findChild<QAction*>("savePdfAction");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text().toStdString(), SavePdfCaption);
    const fs::path path = folder / "Bericht.pdf";
    dialogs.SaveFileAnswers.push_back(path.string());
    save->trigger();
    QApplication::processEvents(); // the save runs queued
    ASSERT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"});
    const std::string bytes = ReadFileBytes(path.string());
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_EQ(Entries(folder), 1u);

    // Cancelled: nothing is written.
    save->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.FileDialogs.size(), 2u);
    EXPECT_EQ(Entries(folder), 1u);
    delete dialog;
}

TEST_F(ReportPrinterTest, ThePdfHoldsOnePageOfA4PerComposedPage) {
    const TComposedReport composed = ComposeForPrinting(report);
    const QByteArray bytes = ReportPdfBytes(composed);
    ASSERT_TRUE(bytes.startsWith("%PDF-"));
    // Every page object names its A4 box in points (595 x 842).
    EXPECT_EQ(static_cast<std::size_t>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                                       bytes.count("/Type /Page ") + bytes.count("/Type /Page/")),
              composed.Pages.size());
    EXPECT_TRUE(bytes.contains("595") && bytes.contains("842"));
}

TEST_F(ReportPrinterTest, APdfThatCannotBeWrittenLeavesNothingBehind) {
    const TComposedReport composed = ComposeForPrinting(report);
    // A folder that does not exist, and a name that is a folder: the safe save refuses both
    // with its German message, and the folder holds what it held.
    const fs::path taken = folder / "Ordner.pdf";
    fs::create_directories(taken);
    for (const fs::path& path : {folder / "fehlt" / "Bericht.pdf", taken}) {
        SCOPED_TRACE(path.string());
        try {
            SaveReportPdf(composed, path.string());
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(path.filename().string()), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(Entries(folder), 1u);
        EXPECT_TRUE(fs::is_directory(taken));
    }
}
