// The measurement window driven as a person drives it, offscreen: clicks, typing into the speed
// field and the memo, the date fields, the sliders and the plots, with the clock and the dialogs
// scripted. What the handlers decide is tested without widgets
// (tests/measurement/MeasurementWindowLogicTest.cpp); these tests check that the window reaches
// the logic and shows the state the logic tells it. Rendered pixels are looked at only where they
// show a fault: the gap at the NaN marker and the dash pattern.
#include "measurement/gui/MeasurementWindow.h"

#include "ScriptedServices.h"
#include "files/SafeFile.h"
#include "foundation/DateTime.h"
#include "foundation/gui/Memo.h"
#include "measurement/CurveTable.h"
#include "measurement/EnergyBreakdown.h"
#include "measurement/FitDiagnostics.h"
#include "measurement/VehicleModel.h"
#include "measurement/WindowTestData.h"
#include "measurement/gui/VehicleDialog.h"
#include "plot/gui/Graph2D.h"
#include "plot/gui/QtCanvas.h"
#include "routes/Route.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace window_test_data;

std::string Text(const QLabel* label) {
    return label->text().toStdString();
}

// A short trip along it, as the log text of a stored measurement.
TLineList TripLog() {
    return {"0\t5\t\tA\t0\t100",      "20\t11\t9000\t\t\t",     "45\t12,5\t\tB\t1000\t120",
            "70\t13\t14000\t\t\t",    "95\t12\t\tC\t2000\t130", "120\t11\t11000\t\t\t",
            "140\t10\t\tD\t2500\t125"};
}

// A spline of constant pieces: the value `y` over each [from, to] of `pieces`.
std::unique_ptr<PolynomD::TPolySpline> Steps(double y,
                                             std::vector<std::pair<double, double>> pieces) {
    auto spline = std::make_unique<PolynomD::TPolySpline>();
    for (const auto& [from, to] : pieces) {
        auto f = std::make_unique<PolynomD::TPolynom>();
        f->SetCoefficient(0, y);
        spline->AppendPart(*f, from, to);
    }
    return spline;
}

class MeasurementWindowTest : public testing::Test {
protected:
    MeasurementWindowTest() { route.Points = TestRoute(); }
    ~MeasurementWindowTest() override {
        // The window goes before its record, as the document destroys it.
        window.reset();
        item.reset();
    }

    // Shows the item's window as the "..." of its list row does: made once, shown each time.
    MeasurementWindow& Open() {
        if (!window)
            window = CreateMeasurementWindow(*item, route);
        window->Show();
        auto* shown = dynamic_cast<MeasurementWindow*>(window.get());
        EXPECT_NE(shown, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
        QApplication::setActiveWindow(shown);
        Settle(*shown);
        return *shown;
    }

    // Waits until the analysis asked for last has ended on the window's worker and its result
    // is shown.
    static void Settle(const MeasurementWindow& w) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Logic.AnalysisPending(); }));
    }

    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    void TypeSpeed(MeasurementWindow& w, const char* text) { QTest::keyClicks(w.speedEdit, text); }

    ScriptedDialogs dialogs;
    FixedClock clock{T0};
    TRoute route;
    std::unique_ptr<TMeasurementRecord> item = std::make_unique<TMeasurementRecord>();
    std::unique_ptr<IRecordWindow> window;

    // The analysis of the item at the given tolerances, as the window makes it.
    std::shared_ptr<const TAnalysis> Reference(double shape, double scale) {
        TMeasurementRecord reference;
        reference.ParseText(TripLog());
        reference.ShapeTolerance = shape;
        reference.ScaleTolerance = scale;
        return Analyse(reference, route);
    }
};

// The ranges a fit over the whole log gives, and the view of a plot, as four values.
std::vector<double> ViewOf(Graph2D* plot) {
    return {plot->ViewLeft(), plot->ViewTop(), plot->ViewRight(), plot->ViewBottom()};
}

} // namespace

TEST_F(MeasurementWindowTest, OpensWithItsControlsPanesAndPlots) {
    item->SetTitle("Fahrt 1");
    MeasurementWindow& w = Open();
    EXPECT_EQ(w.windowTitle().toStdString(), "Fahrt 1");
    EXPECT_EQ(w.startButton->text().toStdString(), "Neue Messung Starten");
    EXPECT_EQ(w.reachWaypointButton->text().toStdString(), "Erreiche Messpunkt");
    EXPECT_EQ(w.stopButton->text().toStdString(), "Messung Abbrechen");
    EXPECT_EQ(w.reverseCheck->text().toStdString(), "Umgekehrte Richtung");
    EXPECT_EQ(Text(w.speedUnitLabel), "Km/h");
    EXPECT_EQ(Text(w.startHintLabel), "Messung beginnt bei erreichen des ersten Messpunktes");
    EXPECT_EQ(Text(w.nextWaypointCaption), "Nächster Messpunkt: ");
    EXPECT_EQ(Text(w.nextWaypointLabel), "");
    EXPECT_EQ(w.applyButton->text().toStdString(), "übernehmen");
    EXPECT_EQ(Text(w.toleranceLabel), "Geschwindigkeit an Weg anpassen");
    EXPECT_EQ(w.fitViewButton->text().toStdString(), "Sichtbereich anpassen");
    EXPECT_EQ(Text(w.workMeasuredCaption), "Wmess: ");
    EXPECT_EQ(Text(w.workComputedCaption), "Wrech: ");
    EXPECT_EQ(Text(w.workMeasuredLabel), "0MJ");
    EXPECT_EQ(Text(w.workComputedLabel), "0MJ");

    // The idle states.
    EXPECT_TRUE(w.startButton->isEnabled());
    EXPECT_FALSE(w.stopButton->isEnabled());
    EXPECT_FALSE(w.reachWaypointButton->isEnabled());
    EXPECT_FALSE(w.speedEdit->isEnabled());
    EXPECT_TRUE(w.reverseCheck->isEnabled());
    EXPECT_FALSE(w.reverseCheck->isChecked());
    EXPECT_FALSE(w.logMemo->isReadOnly());
    EXPECT_FALSE(w.applyButton->isEnabled());

    EXPECT_EQ(w.speedEdit->font().pixelSize(), 30);
    EXPECT_TRUE(w.speedEdit->font().bold());
    EXPECT_EQ(w.speedUnitLabel->font().pixelSize(), 30);
    EXPECT_EQ(w.dateEdit->displayFormat().toStdString(), "dd.MM.yyyy");
    EXPECT_TRUE(w.dateEdit->calendarPopup());
    EXPECT_EQ(w.hourEdit->maximum(), 23);
    EXPECT_EQ(w.minuteEdit->maximum(), 59);
    for (QSlider* slider : {w.shapeSlider, w.scaleSlider}) {
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 100);
        EXPECT_EQ(slider->value(), 10);
    }

    EXPECT_EQ(w.size(), QSize(928, 634));
    EXPECT_EQ(w.leftPane->width(), 384);
    EXPECT_EQ(w.distancePlot->height(), 248);
    EXPECT_TRUE(w.distancePlot->isVisible());
    EXPECT_TRUE(w.speedPlot->isVisible());
    EXPECT_GT(w.speedPlot->height(), 200);
    EXPECT_LT(w.distancePlot->x(), w.speedPlot->x() + 1);
    EXPECT_LT(w.distancePlot->mapTo(&w, QPoint()).y(), w.speedPlot->mapTo(&w, QPoint()).y());
    EXPECT_GT(w.distancePlot->mapTo(&w, QPoint()).x(), w.logMemo->mapTo(&w, QPoint()).x());

    // The plots: axes, titles, places; an empty log shows about -0,05 to 1,05.
    ASSERT_EQ(w.distancePlot->Axes().size(), 2u);
    EXPECT_EQ(w.distancePlot->Axes()[0].Title, "t/s");
    EXPECT_EQ(w.distancePlot->Axes()[1].Title, "l/m");
    ASSERT_EQ(w.speedPlot->Axes().size(), 3u);
    EXPECT_EQ(w.speedPlot->Axes()[1].Title, "v/(m/s)");
    EXPECT_EQ(w.speedPlot->Axes()[1].Position, -1e9);
    EXPECT_EQ(w.speedPlot->Axes()[2].Title, "P/KW");
    EXPECT_EQ(w.speedPlot->Axes()[2].Color, ColorBlue);
    EXPECT_EQ(w.speedPlot->Axes()[2].Position, 1e9);
    EXPECT_TRUE(w.speedPlot->Axes()[2].Vertical);
    EXPECT_EQ(w.speedPlot->Axes()[2].Scale, w.PowerScale);
    for (Graph2D* plot : {w.distancePlot, w.speedPlot}) {
        EXPECT_NEAR(plot->ViewLeft(), -0.05, 1e-12);
        EXPECT_NEAR(plot->ViewRight(), 1.05, 1e-12);
        EXPECT_NEAR(plot->ViewBottom(), -0.05, 1e-12);
        EXPECT_NEAR(plot->ViewTop(), 1.05, 1e-12);
    }

    // Closing hides it; Open shows the same window again.
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(&Open(), &w);
    EXPECT_TRUE(w.isVisible());
}

// A trip along the route with the clock scripted, from "Neue Messung Starten" to the last
// named waypoint, which ends the recording and analyses it.
TEST_F(MeasurementWindowTest, AWholeRecordingAlongTheRoute) {
    MeasurementWindow& w = Open();
    QSignalSpy returns(w.speedEdit, &QLineEdit::returnPressed);
    Click(w.startButton);
    EXPECT_FALSE(w.startButton->isEnabled());
    EXPECT_TRUE(w.reachWaypointButton->isEnabled());
    EXPECT_TRUE(w.stopButton->isEnabled());
    EXPECT_TRUE(w.speedEdit->isEnabled());
    EXPECT_FALSE(w.reverseCheck->isEnabled());
    EXPECT_TRUE(w.logMemo->isReadOnly());
    EXPECT_EQ(Text(w.nextWaypointLabel), "A");

    // Enter before the first waypoint records nothing.
    TypeSpeed(w, "50");
    QTest::keyClick(w.speedEdit, Qt::Key_Return);
    EXPECT_TRUE(item->Points.empty());
    EXPECT_EQ(returns.count(), 1) << "the key stays unconsumed";

    // The first waypoint, passed with 50 typed in: time 0, and the start is now.
    Click(w.reachWaypointButton);
    ASSERT_EQ(item->Points.size(), 1u);
    EXPECT_EQ(item->Points[0].Time, 0.0f);
    EXPECT_NEAR(item->Points[0].Speed, 13.89f, 0.005f);
    EXPECT_EQ(item->Points[0].Name, "A");
    EXPECT_EQ(item->StartTime, T0);
    EXPECT_EQ(w.speedEdit->text(), "");
    EXPECT_TRUE(w.speedEdit->hasFocus());
    EXPECT_EQ(Text(w.nextWaypointLabel), "B");
    EXPECT_EQ(w.windowTitle().toStdString(), "2024.05.14 08:12");
    EXPECT_EQ(w.dateEdit->date(), QDate(2024, 5, 14));
    EXPECT_EQ(w.hourEdit->value(), 8);
    EXPECT_EQ(w.minuteEdit->value(), 12);

    // 50 km/h with Enter, 30 s later.
    clock.Time = Later(30);
    TypeSpeed(w, "50");
    QTest::keyClick(w.speedEdit, Qt::Key_Return);
    ASSERT_EQ(item->Points.size(), 2u);
    EXPECT_EQ(item->Points[1].Time, 30.0f);
    EXPECT_NEAR(item->Points[1].Speed, 13.89f, 0.005f);
    EXPECT_EQ(w.speedEdit->text(), "");

    // A point is no decimal separator: the text is selected for retyping, nothing recorded.
    TypeSpeed(w, "3.5");
    QTest::keyClick(w.speedEdit, Qt::Key_Enter);
    EXPECT_EQ(item->Points.size(), 2u);
    EXPECT_EQ(w.speedEdit->selectedText(), "3.5");
    TypeSpeed(w, "54"); // replaces the selection

    // Waypoint B, 90 s after the start, with the retyped speed.
    clock.Time = Later(90);
    Click(w.reachWaypointButton);
    ASSERT_EQ(item->Points.size(), 3u);
    EXPECT_EQ(item->Points[2].Time, 90.0f);
    EXPECT_NEAR(item->Points[2].Speed, 15.0f, 1e-5f);
    EXPECT_EQ(item->Points[2].Distance, 1000.0f);
    EXPECT_EQ(Text(w.nextWaypointLabel), "C");
    EXPECT_EQ(w.logMemo->Lines(), item->BuildText());
    EXPECT_NEAR(w.distancePlot->ViewRight(), 94.5, 1e-9) << "the view grows with the log";
    EXPECT_NEAR(w.distancePlot->ViewTop(), 1050, 1e-9);

    clock.Time = Later(120);
    TypeSpeed(w, "47");
    QTest::keyClick(w.speedEdit, Qt::Key_Return);
    clock.Time = Later(150);
    Click(w.reachWaypointButton); // C
    EXPECT_EQ(Text(w.nextWaypointLabel), "D");
    EXPECT_TRUE(w.speedEdit->isEnabled());
    clock.Time = Later(200);
    Click(w.reachWaypointButton); // D, the last named point, ends the recording
    Settle(w);

    ASSERT_EQ(item->Points.size(), 6u);
    EXPECT_EQ(item->Points[5].Name, "D");
    EXPECT_EQ(item->Points[5].Time, 200.0f);
    EXPECT_TRUE(w.startButton->isEnabled());
    EXPECT_FALSE(w.reachWaypointButton->isEnabled());
    EXPECT_FALSE(w.stopButton->isEnabled());
    EXPECT_FALSE(w.speedEdit->isEnabled());
    EXPECT_TRUE(w.reverseCheck->isEnabled());
    EXPECT_FALSE(w.logMemo->isReadOnly());
    EXPECT_EQ(Text(w.nextWaypointLabel), "");
    EXPECT_EQ(w.logMemo->Lines(), item->BuildText());
    const TAnalysis& analysis = *w.Logic.Analysis();
    ASSERT_NE(analysis.DistanceCurve, nullptr);
    EXPECT_GT(analysis.DistanceCurve->PartCount(), 0u);
    EXPECT_EQ(Text(w.workMeasuredLabel), WorkLabelText(analysis.Wmess));
    EXPECT_EQ(Text(w.workComputedLabel), WorkLabelText(analysis.Wrech));
    EXPECT_NE(Text(w.workComputedLabel), "0MJ");
}

// In the reversed direction the first target is the route's last point, at distance 0.
TEST_F(MeasurementWindowTest, TheReversedDirectionStartsAtTheRoutesLastPoint) {
    MeasurementWindow& w = Open();
    Click(w.reverseCheck);
    EXPECT_TRUE(item->Reverse);
    Click(w.startButton);
    EXPECT_EQ(Text(w.nextWaypointLabel), "D");
    Click(w.reachWaypointButton);
    ASSERT_EQ(item->Points.size(), 1u);
    EXPECT_EQ(item->Points[0].Name, "D");
    EXPECT_EQ(item->Points[0].Distance, 0.0f);
    EXPECT_EQ(Text(w.nextWaypointLabel), "C");
    Click(w.reachWaypointButton);
    EXPECT_EQ(item->Points[1].Distance, 500.0f);
}

// Recording with one hand: in the speed field F2 and the keypad's "+" press "Erreiche
// Messpunkt" with the speed typed so far; the "+" is not typed, the one of the main keys is.
TEST_F(MeasurementWindowTest, F2AndKeypadPlusInTheSpeedFieldReachTheNextWaypoint) {
    MeasurementWindow& w = Open();
    EXPECT_TRUE(w.reachWaypointButton->toolTip().contains("F2"));
    EXPECT_TRUE(w.reachWaypointButton->toolTip().contains("Ziffernblock"));
    Click(w.startButton);

    TypeSpeed(w, "50");
    QTest::keyClick(w.speedEdit, Qt::Key_F2);
    ASSERT_EQ(item->Points.size(), 1u);
    EXPECT_EQ(item->Points[0].Name, "A");
    EXPECT_EQ(item->Points[0].Time, 0.0f);
    EXPECT_NEAR(item->Points[0].Speed, 13.89f, 0.005f);
    EXPECT_EQ(w.speedEdit->text(), "");
    EXPECT_TRUE(w.speedEdit->hasFocus());
    EXPECT_EQ(Text(w.nextWaypointLabel), "B");

    // Digits and Enter record a speed between the waypoints as before.
    clock.Time = Later(30);
    QTest::keyClicks(w.speedEdit, "40");
    QTest::keyClick(w.speedEdit, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(item->Points.size(), 2u);
    EXPECT_EQ(item->Points[1].Name, "");

    clock.Time = Later(60);
    QTest::keyClicks(w.speedEdit, "36");
    QTest::keyClick(w.speedEdit, Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_EQ(item->Points.size(), 3u);
    EXPECT_EQ(item->Points[2].Name, "B");
    EXPECT_EQ(item->Points[2].Time, 60.0f);
    EXPECT_NEAR(item->Points[2].Speed, 10.0f, 1e-5f);
    EXPECT_EQ(w.speedEdit->text(), "") << "the keypad + is not typed";
    EXPECT_EQ(Text(w.nextWaypointLabel), "C");

    // The "+" of the main keys is typed like any character and reaches nothing, and so is F3.
    QTest::keyClick(w.speedEdit, Qt::Key_Plus);
    EXPECT_EQ(w.speedEdit->text(), "+");
    QTest::keyClick(w.speedEdit, Qt::Key_F3);
    EXPECT_EQ(item->Points.size(), 3u);
    w.speedEdit->clear();

    clock.Time = Later(90);
    QTest::keyClick(w.speedEdit, Qt::Key_F2); // C
    clock.Time = Later(120);
    QTest::keyClick(w.speedEdit, Qt::Key_Plus, Qt::KeypadModifier); // D, the last, ends it
    ASSERT_EQ(item->Points.size(), 5u);
    EXPECT_EQ(item->Points[4].Name, "D");
    EXPECT_TRUE(w.startButton->isEnabled());
    EXPECT_FALSE(w.speedEdit->isEnabled());
    EXPECT_EQ(w.logMemo->Lines(), item->BuildText());
}

// Closing the window during a recording hides it and the recording goes on; "Messung
// Abbrechen" then ends it and keeps its points.
TEST_F(MeasurementWindowTest, ClosingHidesARecordingAndStoppingKeepsIt) {
    MeasurementWindow& w = Open();
    Click(w.startButton);
    Click(w.reachWaypointButton);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(&Open(), &w);
    EXPECT_FALSE(w.startButton->isEnabled());
    EXPECT_TRUE(w.speedEdit->isEnabled());
    clock.Time = Later(40);
    TypeSpeed(w, "36");
    QTest::keyClick(w.speedEdit, Qt::Key_Return);
    EXPECT_EQ(item->Points.size(), 2u);

    Click(w.stopButton);
    EXPECT_EQ(item->Points.size(), 2u);
    EXPECT_TRUE(w.startButton->isEnabled());
    EXPECT_FALSE(w.speedEdit->isEnabled());
    EXPECT_EQ(w.logMemo->Lines(), (TLineList{"0\t\t\tA\t0\t100", "40\t10\t\t\t\t"}));
}

// "..." of a window already open only brings it to the front: the text typed into the memo and
// the date fields but not applied stays, and the window says it would be lost.
TEST_F(MeasurementWindowTest, ShowingAnOpenWindowAgainKeepsWhatWasTyped) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    EXPECT_EQ(window->PendingWork(), "");
    w.logMemo->setFocus();
    w.logMemo->moveCursor(QTextCursor::End);
    QTest::keyClick(w.logMemo, Qt::Key_Return);
    QTest::keyClicks(w.logMemo, "150");
    QTest::keyClick(w.hourEdit, Qt::Key_Up);
    const TLineList typed = w.logMemo->Lines();

    EXPECT_EQ(&Open(), &w);
    EXPECT_EQ(w.logMemo->Lines(), typed);
    EXPECT_EQ(w.hourEdit->value(), 9);
    EXPECT_TRUE(w.applyButton->isEnabled());
    EXPECT_EQ(window->PendingWork(), "der nicht übernommene Text der Messung \"2024.05.14 08:12\"");

    Click(w.applyButton);
    EXPECT_EQ(item->Points.back().Time, 150.0f);
    EXPECT_EQ(item->Title(), "2024.05.14 09:12");
    EXPECT_EQ(window->PendingWork(), "");
}

// A running recording is what closing the window would end; a write-back of the record keeps
// it running, and ending the pending work stops it as "Messung Abbrechen" does.
TEST_F(MeasurementWindowTest, ARecordingIsPendingWorkAndEndsAsStoppEndsIt) {
    MeasurementWindow& w = Open();
    Click(w.startButton);
    EXPECT_EQ(window->PendingWork(), "die Aufzeichnung der Messung \"\"");
    Click(w.reachWaypointButton);
    clock.Time = Later(30);
    TypeSpeed(w, "36");
    QTest::keyClick(w.speedEdit, Qt::Key_Return);
    const std::string pending = "die Aufzeichnung der Messung \"2024.05.14 08:12\"";
    EXPECT_EQ(window->PendingWork(), pending);

    window->BeforeWriteBack();
    EXPECT_FALSE(w.startButton->isEnabled());
    EXPECT_TRUE(w.speedEdit->isEnabled());
    EXPECT_EQ(item->Points.size(), 2u);
    EXPECT_EQ(window->PendingWork(), pending);

    window->EndPendingWork();
    EXPECT_EQ(window->PendingWork(), "");
    EXPECT_TRUE(w.startButton->isEnabled());
    EXPECT_FALSE(w.speedEdit->isEnabled());
    EXPECT_EQ(item->Points.size(), 2u);
    EXPECT_EQ(w.logMemo->Lines(), item->BuildText());
    EXPECT_NE(w.Logic.Analysis(), nullptr) << "the log is analysed as after a stop";
}

// While a recording runs the date, the hour, the minute and "übernehmen" rest; they come back
// at its end.
TEST_F(MeasurementWindowTest, TheDateFieldsRestWhileRecording) {
    MeasurementWindow& w = Open();
    const std::initializer_list<QWidget*> dateFields = {w.dateEdit, w.hourEdit, w.minuteEdit};
    Click(w.startButton);
    for (QWidget* field : dateFields)
        EXPECT_FALSE(field->isEnabled());
    Click(w.reachWaypointButton);
    for (QWidget* field : dateFields)
        EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(w.applyButton->isEnabled());
    Click(w.stopButton);
    for (QWidget* field : dateFields)
        EXPECT_TRUE(field->isEnabled());
    EXPECT_FALSE(w.applyButton->isEnabled());
}

// After "Neue Messung Starten" the digits typed go into the speed field, not into a date.
TEST_F(MeasurementWindowTest, TheSpeedFieldHasTheFocusFromTheStart) {
    MeasurementWindow& w = Open();
    const QDate date = w.dateEdit->date();
    Click(w.startButton);
    QTest::keyClicks(nullptr, "47");
    EXPECT_EQ(w.speedEdit->text(), "47");
    EXPECT_EQ(w.dateEdit->date(), date);
    EXPECT_EQ(w.hourEdit->value(), 0);
    EXPECT_EQ(w.minuteEdit->value(), 0);
}

// A bad line typed into the memo: Abort keeps the log as it was, Ignore passes the line over.
TEST_F(MeasurementWindowTest, EditingTheMemoAsksAboutABadLine) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    const std::vector<TMeasurePoint> before = item->Points;
    EXPECT_FALSE(w.applyButton->isEnabled());

    w.logMemo->setFocus();
    w.logMemo->moveCursor(QTextCursor::End);
    QTest::keyClick(w.logMemo, Qt::Key_Return);
    QTest::keyClicks(w.logMemo, "x");
    QTest::keyClick(w.logMemo, Qt::Key_Tab);
    QTest::keyClicks(w.logMemo, "5");
    QTest::keyClick(w.logMemo, Qt::Key_Return);
    QTest::keyClicks(w.logMemo, "150");
    EXPECT_TRUE(w.applyButton->isEnabled());
    ASSERT_EQ(w.logMemo->Lines().size(), 9u);
    EXPECT_EQ(w.logMemo->Lines()[7], "x\t5");

    dialogs.Answers = {TAnswer::Abort};
    Click(w.applyButton);
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Ungültiger Messpunkt");
    EXPECT_EQ(dialogs.Questions[0].Message,
              "Die Zeile 7(\"x\t5\") hat keinen gültigen Zeitstempel. Soll diese Zeile "
              "übergangen werden?");
    EXPECT_EQ(w.logMemo->textCursor().selectedText(), "x");
    EXPECT_EQ(item->Points.size(), before.size());
    EXPECT_TRUE(w.applyButton->isEnabled());

    dialogs.Answers = {TAnswer::Ignore};
    Click(w.applyButton);
    EXPECT_EQ(dialogs.Questions.size(), 2u);
    ASSERT_EQ(item->Points.size(), before.size() + 1);
    EXPECT_EQ(item->Points.back().Time, 150.0f);
    EXPECT_FALSE(w.applyButton->isEnabled());
    EXPECT_EQ(w.logMemo->Lines().size(), 9u) << "the memo keeps what was typed";
}

// A new date and hour move the start of the whole trip; the times and figures stay.
TEST_F(MeasurementWindowTest, RedatingMovesTheStartOfTheTrip) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    const std::string wrech = Text(w.workComputedLabel);
    w.dateEdit->setFocus();
    w.dateEdit->setDate(QDate(2025, 1, 31));
    EXPECT_TRUE(w.applyButton->isEnabled());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.hourEdit, Qt::Key_Up);
    EXPECT_EQ(w.hourEdit->value(), 11);
    Click(w.applyButton);
    EXPECT_EQ(item->StartTime, EncodeDateTime(2025, 1, 31, 11, 12, 0, 0));
    EXPECT_EQ(item->Title(), "2025.01.31 11:12");
    EXPECT_EQ(w.windowTitle().toStdString(), "2025.01.31 11:12");
    EXPECT_EQ(item->Points.back().Time, 140.0f);
    EXPECT_EQ(Text(w.workComputedLabel), wrech);
    EXPECT_FALSE(w.applyButton->isEnabled());
}

// Moving a slider reanalyses at its position and keeps the view the user chose; "Sichtbereich
// anpassen" fits the view to the log again.
TEST_F(MeasurementWindowTest, SlidersReanalyseWithoutRefittingTheView) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    const std::vector<double> fitted = ViewOf(w.distancePlot);
    const std::vector<double> fittedV = ViewOf(w.speedPlot);

    // The user drags the distance plot.
    const QPoint from = w.distancePlot->rect().center();
    QTest::mousePress(w.distancePlot, Qt::LeftButton, {}, from);
    QTest::mouseMove(w.distancePlot, from + QPoint(60, 30));
    QTest::mouseRelease(w.distancePlot, Qt::LeftButton, {}, from + QPoint(60, 30));
    const std::vector<double> dragged = ViewOf(w.distancePlot);
    ASSERT_NE(dragged, fitted);

    for (int i = 0; i < 5; ++i)
        QTest::keyClick(w.shapeSlider, Qt::Key_Right);
    QTest::keyClick(w.scaleSlider, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    Settle(w);
    EXPECT_EQ(w.shapeSlider->value(), 15);
    EXPECT_EQ(w.scaleSlider->value(), 20);
    EXPECT_EQ(item->ShapeTolerance, 0.15);
    EXPECT_EQ(item->ScaleTolerance, 0.2);

    const std::shared_ptr<const TAnalysis> reference = Reference(0.15, 0.2);
    EXPECT_EQ(Text(w.workComputedLabel), WorkLabelText(reference->Wrech));
    EXPECT_EQ(w.Logic.Analysis()->Wrech, reference->Wrech);
    EXPECT_EQ(ViewOf(w.distancePlot), dragged);
    EXPECT_EQ(ViewOf(w.speedPlot), fittedV);

    Click(w.fitViewButton);
    const TDiagramRanges r =
        FitDiagramRanges(item->Points, w.Logic.Analysis()->EffectivePower.get());
    EXPECT_EQ(ViewOf(w.distancePlot),
              (std::vector<double>{r.TimeLow, r.LengthHigh, r.TimeHigh, r.LengthLow}));
    EXPECT_EQ(ViewOf(w.speedPlot),
              (std::vector<double>{r.TimeLow, r.SpeedHigh, r.TimeHigh, r.SpeedLow}));
    EXPECT_EQ(w.PowerScale, r.PowerScale);
    EXPECT_EQ(w.speedPlot->Axes()[2].Scale, r.PowerScale);
}

TEST_F(MeasurementWindowTest, AWindowResizedNarrowerComesBackTo900) {
    MeasurementWindow& w = Open();
    w.resize(700, 634);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.width(), 900);
    w.resize(1200, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.width(), 1200);
    EXPECT_EQ(w.leftPane->width(), 384) << "the plots take the new width";
}

// A solid curve with a gap where it gives the NaN marker is drawn in two pieces without a
// connecting line; a dashed curve is three pixels on, three off. The curves are made by hand
// and drawn onto the window's plot as its curve handler draws an analysis.
TEST_F(MeasurementWindowTest, CurvesHaveTheirGapAndTheirDashes) {
    MeasurementWindow& w = Open(); // an empty log: both axes from -0,05 to 1,05
    TAnalysis curves(DefaultVehicle);
    curves.DistanceCurve = Steps(0.3, {{0.0, 0.4}, {0.6, 1.0}});
    curves.AltitudeCurve = Steps(0.7, {{0.0, 1.0}});
    w.distancePlot->PaintHandlers = {[&](Graph2D& plot) {
        PaintCurves(plot.View(), plot.Canvas(), TDiagram::GraphW, &curves, w.PowerScale);
    }};
    const QImage image = w.distancePlot->grab().toImage();
    const TColor ink = w.distancePlot->Axes()[1].Color;
    const int solidRow = w.distancePlot->YToPixel(0.3);
    const int dashedRow = w.distancePlot->YToPixel(0.7);
    const auto inked = [&](int x, int y) { return FromQColor(image.pixelColor(x, y)) == ink; };

    int gapInk = 0;
    int pieceInk = 0;
    std::vector<bool> dashes;
    for (int c = w.distancePlot->XToPixel(0.15); c <= w.distancePlot->XToPixel(0.95); ++c) {
        const double x = w.distancePlot->PixelToX(c);
        if (x > 0.42 && x < 0.58)
            gapInk += inked(c, solidRow) + inked(c, solidRow - 1) + inked(c, solidRow + 1);
        if ((x > 0.17 && x < 0.38) || (x > 0.62 && x < 0.93))
            pieceInk += inked(c, solidRow);
        dashes.push_back(inked(c, dashedRow));
    }
    EXPECT_EQ(gapInk, 0);
    EXPECT_GT(pieceInk, 100);

    // Runs of equal pixels along the dashed line, leaving out the cut first and last run.
    std::vector<int> runs;
    for (std::size_t i = 0; i < dashes.size();) {
        std::size_t j = i;
        while (j < dashes.size() && dashes[j] == dashes[i])
            ++j;
        runs.push_back(static_cast<int>(j - i));
        i = j;
    }
    ASSERT_GT(runs.size(), 20u);
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
        EXPECT_EQ(runs[i], 3) << "run " << i;
}

// Values that cannot be placed on a pixel are left out of the picture without any error: here
// every value, in a window whose spans vanish far from zero, so that every conversion would
// divide by zero; and the markers of the log's missing fields.
TEST_F(MeasurementWindowTest, ValuesThatCannotBePlacedAreLeftOut) {
    TLineList log = TripLog();
    log.push_back("150\t\t\t\t\t");
    item->ParseText(log);
    MeasurementWindow& w = Open();
    for (const double at : {1e10, 0.0}) {
        for (Graph2D* plot : {w.distancePlot, w.speedPlot}) {
            plot->SetViewRect(at, at, at, at);
            plot->grab();
        }
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.Errors.empty());
}

// A curve that fails on every paint shows its error once, not after every repaint; once the plot
// paints without an error again, a new failure is shown again.
TEST_F(MeasurementWindowTest, APaintErrorIsShownOnceAndNeverInALoop) {
    MeasurementWindow& w = Open();
    QCoreApplication::processEvents();
    TAnalysis curves(DefaultVehicle);
    auto paintCurves = w.distancePlot->PaintHandlers.back();
    w.distancePlot->PaintHandlers.back() = [&](Graph2D& plot) {
        paintCurves(plot);
        PaintCurves(plot.View(), plot.Canvas(), TDiagram::GraphW, &curves, w.PowerScale);
    };
    const auto failing = [] {
        auto spline = std::make_unique<PolynomD::TPolySpline>();
        auto f = std::make_unique<PolynomD::TPolynom>();
        f->SetCoefficient(0, 1e308);
        f->SetCoefficient(1, 1e308);
        spline->AppendPart(*f, 0.0, 1.0);
        return spline;
    };
    curves.AltitudeCurve = failing();
    for (int i = 0; i < 5; ++i) {
        w.distancePlot->grab();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"Floating point overflow."});

    curves.AltitudeCurve.reset();
    w.distancePlot->grab();
    curves.AltitudeCurve = failing();
    w.distancePlot->grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Errors.size(), 2u);
}

// The factory the document's window service calls makes this window, for the record and the
// route it is given, without showing it.
TEST_F(MeasurementWindowTest, TheFactoryMakesTheMeasurementWindow) {
    std::unique_ptr<IRecordWindow> made = CreateMeasurementWindow(*item, route);
    auto* w = dynamic_cast<MeasurementWindow*>(made.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(&w->Logic.Record(), item.get());
    EXPECT_EQ(&w->Logic.Route(), &route);
    EXPECT_FALSE(w->isVisible());
}

namespace {

// What the window shows beyond the work labels, as the core functions give it for the record,
// once the last analysis has ended on the window's worker thread.
void ExpectFiguresOf(const MeasurementWindow& w, const TMeasurementRecord& record) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Logic.AnalysisPending(); }));
    const TAnalysis& analysis = *w.Logic.Analysis();
    EXPECT_EQ(Text(w.deviationLabel),
              DeviationText(FitDiagnostics(analysis, record.Points).MaxDifference));
    const TEnergyBreakdown breakdown = EnergyBreakdown(analysis, record.Points);
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        const auto c = static_cast<TCause>(cause);
        EXPECT_EQ(Text(w.causeWorkLabels[cause]), WorkLabelText(breakdown.Joules(c))) << cause;
        EXPECT_EQ(Text(w.causeShareLabels[cause]), PercentText(breakdown.Percent(c))) << cause;
        EXPECT_TRUE(w.causeWorkLabels[cause]->isVisible()) << cause;
        EXPECT_TRUE(w.causeWorkLabels[cause]->isEnabled()) << cause;
    }
    EXPECT_FALSE(w.analysisErrorLabel->isVisible());
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

// The controls beyond the design: the largest waypoint difference beside the sliders, the
// export button beside "Sichtbereich anpassen", the work by cause below the work figures; all
// filled by the analysis the window opened with.
TEST_F(MeasurementWindowTest, ShowsTheFitAndTheWorkByCauseOfTheAnalysis) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    EXPECT_EQ(Text(w.deviationCaption), "max. Abweichung: ");
    EXPECT_EQ(w.exportButton->text().toStdString(), "Exportieren…");
    EXPECT_TRUE(w.exportButton->isEnabled());
    EXPECT_EQ(Text(w.causeTableCaption), "Wrech nach Ursachen:");
    const char* names[] = {"Beschleunigung", "Steigung", "Rollwiderstand", "Luftwiderstand",
                           "Grundlast"};
    for (std::size_t cause = 0; cause < CauseCount; ++cause)
        EXPECT_EQ(Text(w.causeNameLabels[cause]), names[cause]);

    ExpectFiguresOf(w, *item);
    EXPECT_NE(Text(w.deviationLabel), "");
    EXPECT_EQ(Text(w.deviationLabel).substr(Text(w.deviationLabel).size() - 2), " m");
    EXPECT_EQ(Text(w.causeWorkLabels[4]), WorkLabelText(11000.0f * 140)) << "the base draw";

    // Beside the sliders, below the work figures, in the left pane.
    const auto top = [&](QWidget* widget) { return widget->mapTo(&w, QPoint()).y(); };
    EXPECT_EQ(top(w.deviationLabel) / 10, top(w.scaleSlider) / 10);
    EXPECT_GT(w.deviationLabel->mapTo(&w, QPoint()).x(), w.scaleSlider->mapTo(&w, QPoint()).x());
    EXPECT_GT(top(w.causeWorkLabels[0]), top(w.workComputedLabel));
    EXPECT_EQ(top(w.exportButton), top(w.fitViewButton));
    EXPECT_EQ(w.leftPane->width(), 384);
}

// A slider movement shows what it costs at the waypoints: once the analysis on the worker has
// ended, the label and the table are those of an analysis at the new tolerances.
TEST_F(MeasurementWindowTest, TheLargestDifferenceFollowsTheSliders) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    const std::string before = Text(w.deviationLabel);
    QTest::keyClick(w.shapeSlider, Qt::Key_Home);
    QTest::keyClick(w.scaleSlider, Qt::Key_Home);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.shapeSlider->value(), 0);
    ASSERT_EQ(w.scaleSlider->value(), 0);

    ExpectFiguresOf(w, *item);
    const std::shared_ptr<const TAnalysis> reference = Reference(0, 0);
    EXPECT_EQ(Text(w.deviationLabel),
              DeviationText(FitDiagnostics(*reference, item->Points).MaxDifference));
    EXPECT_NE(Text(w.deviationLabel), before) << "the plain integral misses the waypoints";
    EXPECT_EQ(
        Text(w.causeWorkLabels[0]),
        WorkLabelText(EnergyBreakdown(*reference, item->Points).Joules(TCause::Acceleration)));
}

// "Fahrzeug…" edits the record's vehicle in a dialog with German labels: a value that makes no
// sense is named in a message and the dialog stays open with the record unchanged; OK with
// sensible values gives the record the vehicle and analyses it again; Abbrechen changes nothing.
TEST_F(MeasurementWindowTest, TheVehicleDialogChoosesTheMeasurementsVehicle) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    EXPECT_EQ(w.vehicleButton->text().toStdString(), "Fahrzeug…");
    EXPECT_EQ(w.vehicleButton->mapTo(&w, QPoint()).y(), w.exportButton->mapTo(&w, QPoint()).y());
    ExpectFiguresOf(w, *item);
    const std::string standardWork = Text(w.workComputedLabel);
    const auto dialog = [&] { return w.findChild<VehicleDialog*>(); };
    const auto ok = [&](VehicleDialog* d) { Click(d->buttons->button(QDialogButtonBox::Ok)); };
    const auto type = [](QLineEdit* field, const char* text) {
        field->selectAll();
        QTest::keyClicks(field, text);
    };

    Click(w.vehicleButton);
    VehicleDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->nameEdit->text().toStdString(), "Standard");
    EXPECT_EQ(d->figureEdits[0]->text().toStdString(), "1400");
    EXPECT_EQ(d->figureEdits[1]->text().toStdString(), "2,26");
    EXPECT_EQ(d->figureEdits[6]->text().toStdString(), "0,04");
    const auto* form = d->findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    const auto label = [&](QWidget* field) {
        return static_cast<QLabel*>(form->labelForField(field))->text().toStdString();
    };
    EXPECT_EQ(label(d->nameEdit), "Name");
    EXPECT_EQ(label(d->figureEdits[0]), "Masse (kg)");
    EXPECT_EQ(label(d->figureEdits[8]), "Grundlast (W)");

    type(d->nameEdit, "Transporter");
    type(d->figureEdits[0], "0");
    ok(d);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0], "Masse (kg): Der Wert muss größer als 0 sein.");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->figureEdits[0]->hasFocus());
    EXPECT_EQ(item->Vehicle, DefaultVehicle);

    type(d->figureEdits[0], "2800");
    ok(d);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }));
    Settle(w);
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    TVehicleModel transporter = DefaultVehicle;
    transporter.Name = "Transporter";
    transporter.Mass = 2800;
    EXPECT_EQ(item->Vehicle, transporter);
    EXPECT_EQ(w.Logic.Analysis()->Vehicle, transporter);
    EXPECT_NE(Text(w.workComputedLabel), standardWork);
    ExpectFiguresOf(w, *item);

    // Abbrechen: the dialog shows the chosen vehicle and changes nothing.
    Click(w.vehicleButton);
    d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nameEdit->text().toStdString(), "Transporter");
    EXPECT_EQ(d->figureEdits[0]->text().toStdString(), "2800");
    type(d->figureEdits[0], "1");
    Click(d->buttons->button(QDialogButtonBox::Cancel));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }));
    EXPECT_EQ(item->Vehicle, transporter);

    // While a recording runs there is no analysis to change.
    Click(w.startButton);
    EXPECT_FALSE(w.vehicleButton->isEnabled());
}

// "Exportieren…" writes the CSV of the record through the scripted save dialog; an existing file
// is replaced only after the question; during a recording there is nothing to export.
TEST_F(MeasurementWindowTest, ExportWritesTheCurvesIntoTheChosenFile) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("vm-export-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::filesystem::path file = directory / "Fahrt.csv";
    const std::string csv =
        JoinLines(CurveTableLines(*w.Logic.Analysis(), item->Points, ExportStep, CsvLayout));

    dialogs.SaveFileAnswers = {file.string()};
    Click(w.exportButton);
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"});
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_EQ(ReadBytes(file), csv);
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");

    std::ofstream(file, std::ios::binary) << "alt";
    dialogs.SaveFileAnswers = {file.string()};
    dialogs.Answers = {TAnswer::No};
    Click(w.exportButton);
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Überschreiben");
    EXPECT_EQ(dialogs.Questions[0].Message, "Die gewählte Datei existiert bereits. Überschreiben?");
    EXPECT_EQ(ReadBytes(file), "alt");
    dialogs.SaveFileAnswers = {file.string()};
    dialogs.Answers = {TAnswer::Yes};
    Click(w.exportButton);
    EXPECT_EQ(ReadBytes(file), csv);
    EXPECT_TRUE(dialogs.Errors.empty());

    Click(w.startButton);
    EXPECT_FALSE(w.exportButton->isEnabled());
    Click(w.stopButton);
    EXPECT_TRUE(w.exportButton->isEnabled());
    std::filesystem::remove_all(directory);
}

// An analysis that fails (two readings at one time, typed into the memo): the error net shows
// its error, the window shows it in place of the figures, and an export shows it again without
// asking for a file.
TEST_F(MeasurementWindowTest, AFailedAnalysisShowsItsErrorInPlaceOfTheFigures) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    w.logMemo->setFocus();
    w.logMemo->moveCursor(QTextCursor::End);
    QTest::keyClick(w.logMemo, Qt::Key_Return);
    QTest::keyClicks(w.logMemo, "70");
    QTest::keyClick(w.logMemo, Qt::Key_Tab);
    QTest::keyClicks(w.logMemo, "12");
    Click(w.applyButton);
    Settle(w);
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    const std::string error = dialogs.Errors[0];
    EXPECT_EQ(ErrorDialogText(w.Logic.Analysis()->Error), error);

    EXPECT_TRUE(w.analysisErrorLabel->isVisible());
    EXPECT_EQ(Text(w.analysisErrorLabel), error);
    EXPECT_EQ(Text(w.deviationLabel), "");
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        EXPECT_FALSE(w.causeWorkLabels[cause]->isVisible());
        EXPECT_FALSE(w.causeShareLabels[cause]->isVisible());
    }
    EXPECT_TRUE(w.causeTableCaption->isVisible());

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("vm-export-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-nie.csv");
    dialogs.SaveFileAnswers = {file.string()};
    Click(w.exportButton);
    EXPECT_EQ(dialogs.Errors, (std::vector<std::string>{error, error}));
    EXPECT_TRUE(dialogs.FileDialogs.empty());
    EXPECT_FALSE(std::filesystem::exists(file));

    // A log that analyses again brings the figures back.
    w.logMemo->SetLines(TripLog());
    Click(w.applyButton);
    ExpectFiguresOf(w, *item);
    EXPECT_FALSE(w.analysisErrorLabel->isVisible());
}

// Every field of the state the logic shows reaches its control; an analysis error takes the
// place of the table.
TEST_F(MeasurementWindowTest, AStateReachesItsControls) {
    MeasurementWindow& w = Open();
    TMeasurementWindowState state;
    state.Controls = {false, true, false, true, true, true, "Brücke", false};
    state.Caption = "Fahrt am Morgen";
    state.WorkMeasured = "1,5MJ";
    state.WorkComputed = "2,5MJ";
    state.Deviation = "3,5 m";
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        state.CauseWork[cause] = std::to_string(cause) + "MJ";
        state.CauseShare[cause] = std::to_string(cause) + " %";
        state.CauseCurrent[cause] = cause % 2 == 0;
    }
    IMeasurementView& view = w;
    view.ShowState(state);

    EXPECT_FALSE(w.startButton->isEnabled());
    EXPECT_FALSE(w.exportButton->isEnabled());
    for (QWidget* recording :
         std::initializer_list<QWidget*>{w.stopButton, w.reachWaypointButton, w.speedEdit})
        EXPECT_TRUE(recording->isEnabled());
    EXPECT_FALSE(w.reverseCheck->isEnabled());
    EXPECT_TRUE(w.reverseCheck->isChecked());
    EXPECT_TRUE(w.logMemo->isReadOnly());
    EXPECT_TRUE(w.applyButton->isEnabled());
    for (QWidget* date : std::initializer_list<QWidget*>{w.dateEdit, w.hourEdit, w.minuteEdit})
        EXPECT_FALSE(date->isEnabled());
    EXPECT_EQ(Text(w.nextWaypointLabel), "Brücke");
    EXPECT_EQ(w.windowTitle().toStdString(), "Fahrt am Morgen");
    EXPECT_EQ(Text(w.workMeasuredLabel), "1,5MJ");
    EXPECT_EQ(Text(w.workComputedLabel), "2,5MJ");
    EXPECT_EQ(Text(w.deviationLabel), "3,5 m");
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        EXPECT_EQ(Text(w.causeWorkLabels[cause]), state.CauseWork[cause]);
        EXPECT_EQ(Text(w.causeShareLabels[cause]), state.CauseShare[cause]);
        EXPECT_EQ(w.causeWorkLabels[cause]->isEnabled(), state.CauseCurrent[cause]);
        EXPECT_EQ(w.causeShareLabels[cause]->isEnabled(), state.CauseCurrent[cause]);
        EXPECT_TRUE(w.causeNameLabels[cause]->isVisible());
    }
    EXPECT_FALSE(w.analysisErrorLabel->isVisible());
    EXPECT_EQ(w.Logic.States().ApplyEnabled, false) << "showing a state decides nothing";

    state.AnalysisError = "Invalid floating point operation.";
    view.ShowState(state);
    EXPECT_TRUE(w.analysisErrorLabel->isVisible());
    EXPECT_EQ(Text(w.analysisErrorLabel), "Invalid floating point operation.");
    for (std::size_t cause = 0; cause < CauseCount; ++cause)
        for (QLabel* label :
             {w.causeNameLabels[cause], w.causeWorkLabels[cause], w.causeShareLabels[cause]})
            EXPECT_FALSE(label->isVisible());

    // The parts of single updates: the memo's lines, the date fields and the plots' ranges,
    // none of them an edit of the user's; then a line appended, a selection in the memo, and
    // what the speed field does.
    state.MemoLines = TLineList{"0\t10", "5\t12,5"};
    state.DateFields = TDateFields{2023, 7, 9, 14, 35};
    state.ViewRanges = TDiagramRanges{-10, 210, -50, 3050, -1, 31, 1000, 0.5};
    view.ShowState(state);
    EXPECT_EQ(w.logMemo->Lines(), (TLineList{"0\t10", "5\t12,5"}));
    EXPECT_EQ(w.dateEdit->date(), QDate(2023, 7, 9));
    EXPECT_EQ(w.hourEdit->value(), 14);
    EXPECT_EQ(w.minuteEdit->value(), 35);
    EXPECT_EQ(ViewOf(w.distancePlot), (std::vector<double>{-10, 3050, 210, -50}));
    EXPECT_EQ(ViewOf(w.speedPlot), (std::vector<double>{-10, 31, 210, -1}));
    EXPECT_EQ(w.PowerScale, 0.5);
    EXPECT_EQ(w.speedPlot->Axes()[2].Scale, 0.5);
    EXPECT_FALSE(w.Logic.DateEdited()) << "the fields filled are no edit";
    EXPECT_FALSE(w.Logic.States().ApplyEnabled) << "the memo filled is no edit";

    state = w.Logic.State();
    state.Controls.RecordingEnabled = true;
    state.AppendedMemoLine = "9\t13";
    view.ShowState(state);
    EXPECT_EQ(w.logMemo->Lines(), (TLineList{"0\t10", "5\t12,5", "9\t13"}));
    EXPECT_EQ(w.hourEdit->value(), 14) << "the date fields keep what they hold";
    EXPECT_EQ(ViewOf(w.distancePlot), (std::vector<double>{-10, 3050, 210, -50}));
    state.AppendedMemoLine.reset();
    state.MemoSelection = TMemoSelection{1, 2, 4};
    view.ShowState(state);
    EXPECT_EQ(w.logMemo->textCursor().selectedText().toStdString(), "12,5");
    EXPECT_TRUE(w.logMemo->hasFocus());
    state.MemoSelection.reset();

    w.speedEdit->setText("42");
    state.SpeedField.SelectAll = true;
    view.ShowState(state);
    EXPECT_EQ(w.speedEdit->selectedText().toStdString(), "42");
    state.SpeedField = {.Clear = true, .Focus = true};
    view.ShowState(state);
    EXPECT_EQ(w.speedEdit->text().toStdString(), "");
    EXPECT_TRUE(w.speedEdit->hasFocus());
    EXPECT_EQ(w.logMemo->Lines(), (TLineList{"0\t10", "5\t12,5", "9\t13"}));
}

namespace {

// Beside "Fahrzeug…" the window names the vehicle its figures are computed with.
TEST_F(MeasurementWindowTest, TheWindowNamesTheVehicleItComputesWith) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    MeasurementWindow& w = Open();
    const auto* caption = w.findChild<QLabel*>("vehicleCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(Text(caption), "Fahrzeug: Standard");
    EXPECT_GT(caption->mapTo(&w, QPoint()).y(), w.vehicleButton->mapTo(&w, QPoint()).y());
    TVehicleModel transporter = DefaultVehicle;
    transporter.Name = "Transporter";
    w.Logic.SetVehicle(transporter);
    Settle(w);
    EXPECT_EQ(Text(caption), "Fahrzeug: Transporter");
    EXPECT_GE(caption->width(), caption->sizeHint().width()) << "the name is read whole";
}

} // namespace
