// The reports the program's windows open: "Bericht…" in the measurement, counting and study
// windows that the window service makes, and "Datei" → "Bericht…" in the main window, each showing
// the print preview of its record or route with the pages the composition makes.

#include "document/gui/QtWindows.h"

#include "ScriptedServices.h"
#include "TestFiles.h"
#include "count/CountRecord.h"
#include "count/gui/CountingWindow.h"
#include "document/Document.h"
#include "document/gui/MainWindow.h"
#include "files/SafeFile.h"
#include "foundation/DateTime.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/gui/MeasurementWindow.h"
#include "report/ReportContent.h"
#include "report/gui/ReportPrinter.h"
#include "routes/Route.h"
#include "study/StudyDiagrams.h"
#include "study/gui/StudyWindow.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the preview that a click opens shows: its title and page count, read while it is open
// and then closed, so the modal dialog returns.
struct TPreviewSeen {
    bool Opened = false;
    std::string Title;
    int Pages = 0;
};

// Arms a check of the next modal dialog, then runs `click`.
template <typename Click> TPreviewSeen PreviewOf(Click click) {
    TPreviewSeen seen;
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        seen.Opened = true;
        seen.Title = dialog->windowTitle().toStdString();
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
            preview->updatePreview();
            seen.Pages = preview->pageCount();
        }
        dialog->close();
    });
    click();
    return seen;
}

class QtWindowsTest : public testing::Test {
protected:
    QtWindowsTest() : clock(EncodeDateTime(2027, 1, 3, 9, 41, 0, 0)) {
        SetWindows(&windows);
        windows.Document = &form.Document;
        form.Document.OpenFile(VM_EXAMPLES_DIR "/Beispiel.xml");
        form.Document.ChooseItem(1);
    }
    ~QtWindowsTest() override {
        windows.Document = nullptr;
        SetWindows(nullptr);
    }

    FixedClock clock;
    ScriptedDialogs dialogs;
    QtWindows windows;
    MainWindow form;
};

} // namespace

TEST_F(QtWindowsTest, TheMeasurementWindowsReportButtonShowsItsReport) {
    auto& record = dynamic_cast<TMeasurementRecord&>(*form.Document.Messungen.Items().at(0));
    const std::unique_ptr<IRecordWindow> window =
        windows.CreateMeasurementWindow(record, form.Document.Route(), nullptr);
    auto& measurementWindow = dynamic_cast<MeasurementWindow&>(*window);
    EXPECT_EQ(measurementWindow.reportButton->text().toStdString(), "Bericht…");
    const std::size_t pages =
        ComposeForPrinting(
            MeasurementReport("Beispiel.xml", "Ortsdurchfahrt Süd", record, form.Document.Route()))
            .Pages.size();
    const TPreviewSeen seen =
        PreviewOf([&] { QTest::mouseClick(measurementWindow.reportButton, Qt::LeftButton); });
    EXPECT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Title, "Bericht – Ortsdurchfahrt Süd");
    EXPECT_EQ(static_cast<std::size_t>(seen.Pages), pages);
}

TEST_F(QtWindowsTest, TheCountingWindowsReportButtonShowsItsReport) {
    auto& record = dynamic_cast<TCountRecord&>(*form.Document.Zaehlungen.Items().at(1));
    const std::unique_ptr<IRecordWindow> window = windows.CreateCountWindow(record, nullptr);
    auto& countingWindow = dynamic_cast<CountingWindow&>(*window);
    EXPECT_EQ(countingWindow.reportButton->text().toStdString(), "Bericht…");
    const std::size_t pages =
        ComposeForPrinting(CountReport("Beispiel.xml", "Ortsdurchfahrt Süd", record)).Pages.size();
    const TPreviewSeen seen =
        PreviewOf([&] { QTest::mouseClick(countingWindow.reportButton, Qt::LeftButton); });
    EXPECT_TRUE(seen.Opened);
    EXPECT_EQ(static_cast<std::size_t>(seen.Pages), pages);
}

TEST_F(QtWindowsTest, TheStudyWindowsReportButtonShowsTheReportOfItsStudy) {
    // "Stadtring Nord" with its six runs, the second left out in the window.
    form.Document.ChooseItem(3);
    form.Document.StudyRoute();
    auto* study = dynamic_cast<StudyWindow*>(form.Document.StudyWindowOf(3));
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->reportButton->text().toStdString(), "Bericht…");
    ASSERT_TRUE(QTest::qWaitFor([study] { return !study->Logic.AnalysisPending(); }));
    study->Logic.SetIncluded(1, false);
    ASSERT_FALSE(study->Logic.Figures().Runs.at(1).Included);
    EXPECT_TRUE(study->reportButton->isEnabled());

    // The report of the study as the window shows it: its route, direction and settings.
    std::vector<TStudyTrace> traces;
    for (const TStudyTrace* trace : study->Logic.ShownTraces())
        traces.push_back(*trace);
    EXPECT_EQ(traces.size(), 5u);
    const TReport report =
        StudyReport("Beispiel.xml", "Stadtring Nord", study->Logic.Figures(),
                    study->Logic.Settings(), false, traces, study->Logic.Waypoints());
    ASSERT_EQ(report.Sections.size(), 1u);
    EXPECT_EQ(report.Sections[0].Shows, "Studie, in Richtung der Route");
    const std::size_t pages = ComposeForPrinting(report).Pages.size();
    const TPreviewSeen seen =
        PreviewOf([&] { QTest::mouseClick(study->reportButton, Qt::LeftButton); });
    EXPECT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Title, "Bericht – Stadtring Nord");
    EXPECT_EQ(static_cast<std::size_t>(seen.Pages), pages);
    EXPECT_TRUE(dialogs.Messages.empty());

    // Another route chosen in the main window: the study window still reports its own route.
    form.Document.ChooseItem(1);
    const TPreviewSeen again =
        PreviewOf([&] { QTest::mouseClick(study->reportButton, Qt::LeftButton); });
    EXPECT_EQ(again.Title, "Bericht – Stadtring Nord");
}

TEST_F(QtWindowsTest, TheMainWindowsReportShowsTheChosenRoute) {
    const std::optional<TReport> report = form.Document.ChosenRouteReport();
    ASSERT_TRUE(report);
    const TPreviewSeen seen = PreviewOf([&] { form.reportAction->trigger(); });
    EXPECT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Title, "Bericht – Ortsdurchfahrt Süd");
    EXPECT_EQ(static_cast<std::size_t>(seen.Pages), ComposeForPrinting(*report).Pages.size());
    EXPECT_TRUE(dialogs.Messages.empty());

    // Without a chosen route there is nothing to report, and the user is told so.
    form.Document.ChooseItem(TDocument::NoRoute);
    const TPreviewSeen none = PreviewOf([&] { form.reportAction->trigger(); });
    EXPECT_FALSE(none.Opened);
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{TDocument::NoRouteForReport});
}
