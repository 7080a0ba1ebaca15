// The study window driven as a person drives it, offscreen, on a document opened in a TDocument:
// the run boxes, the setting fields, the reference speeds in the statistics, the reverse switch,
// "Sichtbereich anpassen" and the two diagrams, "Bericht…", and "Studie…" of the main window. What
// the handlers decide is tested without widgets (tests/study/StudyWindowLogicTest.cpp); these tests
// check that the window reaches the logic and shows what the logic tells it.
#include "study/gui/StudyWindow.h"

#include "ScriptedServices.h"
#include "ScriptedWindows.h"
#include "document/Document.h"
#include "document/gui/MainWindow.h"
#include "document/gui/QtWindows.h"
#include "plot/gui/Graph2D.h"
#include "study/StudyDiagrams.h"
#include "study/StudySettings.h"
#include "study/StudyTable.h"

#include "study/StudyDocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace study_test;

std::string Cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().toStdString() : std::string("?");
}

int Column(const QTableWidget* table, const std::string& title) {
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->horizontalHeaderItem(c)->text().toStdString() == title)
            return c;
    return -1;
}

// How many pixels of the picture have the colour.
int PixelsOf(const QImage& image, TColor color) {
    const QRgb wanted = qRgb(color.Red, color.Green, color.Blue);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF))
                ++count;
    return count;
}

class StudyWindowTest : public testing::Test {
protected:
    StudyWindowTest() {
        windows.StudyWindow = [](TStudySource source) {
            return CreateStudyWindow(std::move(source));
        };
        document.OpenLines(
            StudyDocumentLines({{Steady}, {Faster}, {WithStop, true}, {Steady, false, true}}));
        document.ChooseItem(0);
        document.StudyRoute();
        window = dynamic_cast<StudyWindow*>(document.StudyWindowOf(0));
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        Settle();
    }

    // Waits until the analyses asked for last have ended on the window's worker and their
    // figures are shown, and the commands of table edits have run.
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->Logic.AnalysisPending(); }));
        QCoreApplication::processEvents();
    }

    std::string Whole(const std::string& column) {
        const QTableWidget* table = window->statisticsTable;
        return Cell(table, table->rowCount() - 1, Column(table, column));
    }

    // Types the text into the field and confirms it with Return.
    void Type(QLineEdit* field, const char* text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        Settle();
    }

    ScriptedDialogs dialogs;
    ScriptedWindows windows;
    TDocument document;
    StudyWindow* window = nullptr;
};

TEST_F(StudyWindowTest, ShowsTheRunsTheStatisticsAndTheRunsNeeded) {
    EXPECT_EQ(window->windowTitle().toStdString(), "Studie: Ring");
    EXPECT_EQ(window->thresholdEdit->text().toStdString(), "5");
    EXPECT_EQ(window->marginEdit->text().toStdString(), "2");
    EXPECT_FALSE(window->reverseCheck->isChecked());
    const QTableWidget* runs = window->runList;
    ASSERT_EQ(runs->rowCount(), 3);
    EXPECT_EQ(runs->item(0, StudyWindow::BoxColumn)->checkState(), Qt::Checked);
    EXPECT_EQ(Cell(runs, 0, 2), "2024.06.01 08:00");
    EXPECT_NE(Cell(runs, 0, 3), "");
    EXPECT_EQ(Cell(runs, 2, 1), "3");
    EXPECT_EQ(Cell(runs, 2, 5), NoPassFault);
    EXPECT_FALSE(runs->item(2, StudyWindow::BoxColumn)->flags().testFlag(Qt::ItemIsUserCheckable));
    // The title in the colour of the run's curves.
    EXPECT_EQ(runs->item(1, 2)->foreground().color(),
              QColor(StudyRunColor(1).Red, StudyRunColor(1).Green, StudyRunColor(1).Blue));

    const QTableWidget* statistics = window->statisticsTable;
    ASSERT_EQ(statistics->rowCount(), 4);
    EXPECT_EQ(Cell(statistics, 0, 0), "1");
    EXPECT_EQ(Cell(statistics, 3, 0), "Gesamt");
    EXPECT_EQ(statistics->horizontalHeaderItem(window->ReferenceColumn())->text().toStdString(),
              "Bezug v/(km/h)");
    EXPECT_TRUE(
        statistics->item(0, window->ReferenceColumn())->flags().testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(
        statistics->item(3, window->ReferenceColumn())->flags().testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(Whole("Fahrten"), "2");
    EXPECT_EQ(window->runTable->rowCount(), 6);
    EXPECT_EQ(window->runsNeededLabel->text().toStdString(),
              window->Logic.Figures().RunsNeeded.Text);
    EXPECT_EQ(window->verdictLabel->text().toStdString(),
              window->Logic.Figures().RunsNeeded.Verdict);
}

TEST_F(StudyWindowTest, TheDiagramsDrawEveryRunInItsColour) {
    for (Graph2D* plot : {window->speedPlot, window->timeSpacePlot}) {
        const QImage picture = plot->RenderImage();
        // Each run's curve and its legend square.
        for (std::size_t run : {0u, 1u})
            EXPECT_GT(PixelsOf(picture, StudyRunColor(run)), LegendSquare * LegendSquare);
        EXPECT_GT(PixelsOf(picture, WaypointLineColor), 0);
    }
    // Fitted to the curves: the route's 3000 m across the speed diagram and up the other.
    EXPECT_LT(window->speedPlot->ViewLeft(), 0);
    EXPECT_GT(window->speedPlot->ViewRight(), 3000);
    EXPECT_GT(window->timeSpacePlot->ViewTop(), 3000);
    // Zoomed with the wheel, "Sichtbereich anpassen" fits them again.
    const double right = window->speedPlot->ViewRight();
    QWheelEvent wheel(QPointF(50, 50), window->speedPlot->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->speedPlot, &wheel);
    EXPECT_NE(window->speedPlot->ViewRight(), right);
    QTest::mouseClick(window->fitViewButton, Qt::LeftButton);
    EXPECT_EQ(window->speedPlot->ViewRight(), right);
    // Saved as pictures as in the measurement window.
    EXPECT_NE(window->timeSpacePlot->PictureBytes(TPictureFormat::Svg).indexOf("<svg"), -1);
    EXPECT_FALSE(window->speedPlot->PictureBytes(TPictureFormat::Png).isEmpty());
    // A run left out leaves the diagrams.
    window->runList->item(0, StudyWindow::BoxColumn)->setCheckState(Qt::Unchecked);
    Settle();
    EXPECT_EQ(PixelsOf(window->speedPlot->RenderImage(), StudyRunColor(0)), 0);
}

TEST_F(StudyWindowTest, ABoxLeavesARunOutAndTheDocumentHoldsTheChange) {
    document.SaveAs(
        (std::filesystem::temp_directory_path() /
         ("vm-study-gui-" + std::to_string(QCoreApplication::applicationPid()) + ".xml"))
            .string());
    ASSERT_FALSE(document.HasUnsavedWork());
    window->runList->item(0, StudyWindow::BoxColumn)->setCheckState(Qt::Unchecked);
    Settle();
    EXPECT_EQ(Whole("Fahrten"), "1");
    EXPECT_EQ(window->runList->item(0, StudyWindow::BoxColumn)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Cell(window->runList, 0, 5), LeftOutFault);
    EXPECT_EQ(window->runTable->rowCount(), 3);
    EXPECT_TRUE(document.HasUnsavedWork());
    EXPECT_TRUE(
        StudySettingsOfRoute(*document.Routes()[0].Element).IsLeftOut(0, "2024.06.01 08:00"));
    std::filesystem::remove(document.FileName());
}

TEST_F(StudyWindowTest, SettingsTypedAreStoredOrRefusedWithTheirMessage) {
    Type(window->thresholdEdit, "abc");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0], std::string(StopThresholdFault) + ": \"abc\"");
    EXPECT_EQ(window->thresholdEdit->text().toStdString(), "5");
    EXPECT_EQ(window->Logic.Settings(), TStudySettings{});
    // Left as it shows the setting, the field commands nothing: no message, nothing stored.
    window->thresholdEdit->setFocus();
    window->marginEdit->setFocus();
    QTest::keyClick(window->thresholdEdit, Qt::Key_Return);
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(document.Routes()[0].Element->FindChild(DocumentLayout::StudyElement, 0), nullptr);

    Type(window->marginEdit, "1,5");
    EXPECT_EQ(window->Logic.Settings().ErrorMargin, 1.5);
    EXPECT_NE(window->runsNeededLabel->text().toStdString().find("±1,5 km/h"), std::string::npos);

    // The reference speed typed into the statistics.
    const int column = window->ReferenceColumn();
    EXPECT_EQ(Whole("Verlustzeit/s Mittel"), "");
    for (int row = 0; row < 3; ++row) {
        window->statisticsTable->item(row, column)->setText("50");
        Settle();
    }
    EXPECT_EQ(Cell(window->statisticsTable, 0, column), "50");
    EXPECT_NE(Whole("Verlustzeit/s Mittel"), "");
    window->statisticsTable->item(1, column)->setText("0");
    Settle();
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[1], std::string(ReferenceSpeedFault) + ": \"0\"");
    EXPECT_EQ(Cell(window->statisticsTable, 1, column), "50");
    EXPECT_EQ(StudySettingsOfRoute(*document.Routes()[0].Element).ReferenceSpeed("B", "C"), 50);
}

TEST_F(StudyWindowTest, TheReverseSwitchShowsTheRunsOfTheOtherDirection) {
    QTest::mouseClick(window->reverseCheck, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(window->reverseCheck->isChecked());
    ASSERT_EQ(window->runList->rowCount(), 1);
    EXPECT_EQ(Cell(window->runList, 0, 1), "2");
    EXPECT_EQ(Cell(window->statisticsTable, 0, 1), "D");
    EXPECT_EQ(Whole("Halte Mittel"), "1");
    // "Neu laden" reads the route again, in the direction chosen.
    QTest::mouseClick(window->reloadButton, Qt::LeftButton);
    Settle();
    EXPECT_EQ(window->runList->rowCount(), 1);
}

TEST_F(StudyWindowTest, TheReportButtonHandsTheWindowToItsHook) {
    // The window service sets the hook (tests/document/gui/QtWindowsTest.cpp shows the preview
    // it opens); without one a click does nothing.
    EXPECT_EQ(window->reportButton->text().toStdString(), "Bericht…");
    ASSERT_TRUE(window->reportButton->isEnabled());
    QTest::mouseClick(window->reportButton, Qt::LeftButton);

    std::vector<QWidget*> parents;
    std::vector<bool> reverse;
    window->OnReport = [&](QWidget& parent) {
        parents.push_back(&parent);
        reverse.push_back(window->Logic.Reverse());
    };
    QTest::mouseClick(window->reportButton, Qt::LeftButton);
    QTest::mouseClick(window->reverseCheck, Qt::LeftButton);
    Settle();
    QTest::mouseClick(window->reportButton, Qt::LeftButton);
    EXPECT_EQ(parents, (std::vector<QWidget*>{window, window}));
    EXPECT_EQ(reverse, (std::vector<bool>{false, true}));
    EXPECT_EQ(window->RouteTitle(), "Ring");
}

TEST(StudyFromTheMainWindow, TheButtonOpensTheStudyOfTheChosenRouteOnce) {
    ScriptedDialogs dialogs;
    QtWindows windows;
    SetWindows(&windows);
    {
        MainWindow form;
        form.show();
        EXPECT_FALSE(form.studyButton->isEnabled());
        form.Document.OpenLines(StudyDocumentLines({{Steady}, {Faster}}, "Hauptstraße"));
        QListWidget* routes = form.routeList;
        QTest::mouseClick(routes->viewport(), Qt::LeftButton, {},
                          routes->visualItemRect(routes->item(0)).center());
        ASSERT_TRUE(form.studyButton->isEnabled());
        EXPECT_EQ(form.studyButton->text().toStdString(), "Studie…");
        QTest::mouseClick(form.studyButton, Qt::LeftButton);
        auto* study = dynamic_cast<StudyWindow*>(form.Document.StudyWindowOf(0));
        ASSERT_NE(study, nullptr);
        EXPECT_TRUE(study->isVisible());
        EXPECT_EQ(study->windowTitle().toStdString(), "Studie: Hauptstraße");
        EXPECT_TRUE(QTest::qWaitFor([study] { return !study->Logic.AnalysisPending(); }));
        EXPECT_EQ(study->runList->rowCount(), 2);
        // Closed and opened again, it is the same window.
        study->close();
        QTest::mouseClick(form.studyButton, Qt::LeftButton);
        EXPECT_EQ(form.Document.StudyWindowOf(0), study);
        EXPECT_TRUE(study->isVisible());
    }
    SetWindows(nullptr);
}

} // namespace
