// The measurement window driven as a person drives it, offscreen: clicks, typing into the speed
// field and the memo, the date fields, the sliders and the plots, with the clock and the dialogs
// scripted. What the handlers decide is tested without widgets
// (tests/measurement/MeasurementWindowLogicTest.cpp); these tests check that the window reaches
// the logic and the record and shows their state. Rendered pixels are looked at only where they
// show a fault: the gap at the NaN marker and the dash pattern.
#include "measurement/gui/FormTempoprobe.h"

#include "ScriptedServices.h"
#include "foundation/DateTime.h"
#include "foundation/gui/Memo.h"
#include "document/gui/QtWindows.h"
#include "measurement/CurveTable.h"
#include "measurement/EnergyBreakdown.h"
#include "measurement/FitDiagnostics.h"
#include "measurement/VehicleModel.h"
#include "plot/gui/Graph2D.h"
#include "plot/gui/QtCanvas.h"
#include "routes/Route.h"
#include "files/SafeFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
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
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const float NaN32 = PolynomF::NaN();

// 14 May 2024, 08:12.
const double T0 = 45426.34166666667;

double Later(double seconds) {
    return T0 + seconds / SecondsPerDay;
}

std::string Text(const QLabel* label) {
    return label->text().toStdString();
}

// A route with unnamed altitude points; its last point D is named.
std::vector<TRoutePoint> TestRoute() {
    return {{"A", 0, 100},    {"", 500, 110},  {"B", 1000, 120},
            {"C", 2000, 130}, {"", 2300, 128}, {"D", 2500, 125}};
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
        auto* f = new PolynomD::TPolynom();
        f->SetCoefficient(0, y);
        spline->Parts.push_back({f, from, to});
    }
    return spline;
}

class FormTempoprobeTest : public testing::Test {
protected:
    FormTempoprobeTest() {
        CurrentRoute->Points = TestRoute();
        SetWindows(&windows);
    }
    ~FormTempoprobeTest() override {
        item.reset();
        SetWindows(nullptr);
    }

    // Opens the item's window as the "..." of its list row does.
    TFormTempoprobe& Open() {
        item->Open();
        auto* window = dynamic_cast<TFormTempoprobe*>(item->Window.get());
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        return *window;
    }

    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    void TypeSpeed(TFormTempoprobe& w, const char* text) { QTest::keyClicks(w.Edit1, text); }

    TCurrentRouteScope routeScope;
    ScriptedDialogs dialogs;
    FixedClock clock{T0};
    QtWindows windows;
    std::unique_ptr<MeasurementRecord> item = std::make_unique<MeasurementRecord>();
};

// The ranges a fit over the whole log gives, and the view of a plot, as four values.
std::vector<double> ViewOf(TGraph2D* plot) {
    return {plot->ViewLeft(), plot->ViewTop(), plot->ViewRight(), plot->ViewBottom()};
}

} // namespace

TEST_F(FormTempoprobeTest, OpensWithItsControlsPanesAndPlots) {
    item->SetTitle("Fahrt 1");
    TFormTempoprobe& w = Open();
    EXPECT_EQ(w.windowTitle().toStdString(), "Fahrt 1");
    EXPECT_EQ(w.Button1->text().toStdString(), "Neue Messung Starten");
    EXPECT_EQ(w.Button3->text().toStdString(), "Erreiche Messpunkt");
    EXPECT_EQ(w.Button2->text().toStdString(), "Messung Abbrechen");
    EXPECT_EQ(w.CheckBox1->text().toStdString(), "Umgekehrte Richtung");
    EXPECT_EQ(Text(w.Label2), "Km/h");
    EXPECT_EQ(Text(w.Label3), "Messung beginnt bei erreichen des ersten Messpunktes");
    EXPECT_EQ(Text(w.Label1), "Nächster Messpunkt: ");
    EXPECT_EQ(Text(w.LabelMesspunkt), "");
    EXPECT_EQ(w.Button5->text().toStdString(), "übernehmen");
    EXPECT_EQ(Text(w.Label4), "Geschwindigkeit an Weg anpassen");
    EXPECT_EQ(w.Button6->text().toStdString(), "Sichtbereich anpassen");
    EXPECT_EQ(Text(w.Label5), "Wmess: ");
    EXPECT_EQ(Text(w.Label6), "Wrech: ");
    EXPECT_EQ(Text(w.LabelWmess), "0MJ");
    EXPECT_EQ(Text(w.LabelWrech), "0MJ");

    // The idle states.
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_FALSE(w.Button2->isEnabled());
    EXPECT_FALSE(w.Button3->isEnabled());
    EXPECT_FALSE(w.Edit1->isEnabled());
    EXPECT_TRUE(w.CheckBox1->isEnabled());
    EXPECT_FALSE(w.CheckBox1->isChecked());
    EXPECT_FALSE(w.Memo1->isReadOnly());
    EXPECT_FALSE(w.Button5->isEnabled());

    EXPECT_EQ(w.Edit1->font().pixelSize(), 30);
    EXPECT_TRUE(w.Edit1->font().bold());
    EXPECT_EQ(w.Label2->font().pixelSize(), 30);
    EXPECT_EQ(w.DateEdit1->displayFormat().toStdString(), "dd.MM.yyyy");
    EXPECT_TRUE(w.DateEdit1->calendarPopup());
    EXPECT_EQ(w.SpinEdit1->maximum(), 23);
    EXPECT_EQ(w.SpinEdit2->maximum(), 59);
    for (QSlider* slider : {w.TrackBar1, w.TrackBar2}) {
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 100);
        EXPECT_EQ(slider->value(), 10);
    }

    EXPECT_EQ(w.size(), QSize(928, 634));
    EXPECT_EQ(w.LeftPane->width(), 384);
    EXPECT_EQ(w.GraphW->height(), 248);
    EXPECT_TRUE(w.GraphW->isVisible());
    EXPECT_TRUE(w.GraphV->isVisible());
    EXPECT_GT(w.GraphV->height(), 200);
    EXPECT_LT(w.GraphW->x(), w.GraphV->x() + 1);
    EXPECT_LT(w.GraphW->mapTo(&w, QPoint()).y(), w.GraphV->mapTo(&w, QPoint()).y());
    EXPECT_GT(w.GraphW->mapTo(&w, QPoint()).x(), w.Memo1->mapTo(&w, QPoint()).x());

    // The plots: axes, titles, places; an empty log shows about -0,05 to 1,05.
    ASSERT_EQ(w.GraphW->Axes().size(), 2u);
    EXPECT_EQ(w.GraphW->Axes()[0].Title, "t/s");
    EXPECT_EQ(w.GraphW->Axes()[1].Title, "l/m");
    ASSERT_EQ(w.GraphV->Axes().size(), 3u);
    EXPECT_EQ(w.GraphV->Axes()[1].Title, "v/(m/s)");
    EXPECT_EQ(w.GraphV->Axes()[1].Position, -1e9);
    EXPECT_EQ(w.GraphV->Axes()[2].Title, "P/KW");
    EXPECT_EQ(w.GraphV->Axes()[2].Color, ColorBlue);
    EXPECT_EQ(w.GraphV->Axes()[2].Position, 1e9);
    EXPECT_TRUE(w.GraphV->Axes()[2].Vertical);
    EXPECT_EQ(w.GraphV->Axes()[2].Scale, w.PowerScale);
    for (TGraph2D* plot : {w.GraphW, w.GraphV}) {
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
TEST_F(FormTempoprobeTest, AWholeRecordingAlongTheRoute) {
    TFormTempoprobe& w = Open();
    QSignalSpy returns(w.Edit1, &QLineEdit::returnPressed);
    Click(w.Button1);
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_TRUE(w.Button3->isEnabled());
    EXPECT_TRUE(w.Button2->isEnabled());
    EXPECT_TRUE(w.Edit1->isEnabled());
    EXPECT_FALSE(w.CheckBox1->isEnabled());
    EXPECT_TRUE(w.Memo1->isReadOnly());
    EXPECT_EQ(Text(w.LabelMesspunkt), "A");

    // Enter before the first waypoint records nothing.
    TypeSpeed(w, "50");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_TRUE(item->Points.empty());
    EXPECT_EQ(returns.count(), 1) << "the key stays unconsumed";

    // The first waypoint, passed with 50 typed in: time 0, and the start is now.
    Click(w.Button3);
    ASSERT_EQ(item->Points.size(), 1u);
    EXPECT_EQ(item->Points[0].Time, 0.0f);
    EXPECT_NEAR(item->Points[0].Speed, 13.89f, 0.005f);
    EXPECT_EQ(item->Points[0].Name, "A");
    EXPECT_EQ(item->StartTime, T0);
    EXPECT_EQ(w.Edit1->text(), "");
    EXPECT_TRUE(w.Edit1->hasFocus());
    EXPECT_EQ(Text(w.LabelMesspunkt), "B");
    EXPECT_EQ(w.windowTitle().toStdString(), "2024.05.14 08:12");
    EXPECT_EQ(w.DateEdit1->date(), QDate(2024, 5, 14));
    EXPECT_EQ(w.SpinEdit1->value(), 8);
    EXPECT_EQ(w.SpinEdit2->value(), 12);

    // 50 km/h with Enter, 30 s later.
    clock.Time = Later(30);
    TypeSpeed(w, "50");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    ASSERT_EQ(item->Points.size(), 2u);
    EXPECT_EQ(item->Points[1].Time, 30.0f);
    EXPECT_NEAR(item->Points[1].Speed, 13.89f, 0.005f);
    EXPECT_EQ(w.Edit1->text(), "");

    // A point is no decimal separator: the text is selected for retyping, nothing recorded.
    TypeSpeed(w, "3.5");
    QTest::keyClick(w.Edit1, Qt::Key_Enter);
    EXPECT_EQ(item->Points.size(), 2u);
    EXPECT_EQ(w.Edit1->selectedText(), "3.5");
    TypeSpeed(w, "54"); // replaces the selection

    // Waypoint B, 90 s after the start, with the retyped speed.
    clock.Time = Later(90);
    Click(w.Button3);
    ASSERT_EQ(item->Points.size(), 3u);
    EXPECT_EQ(item->Points[2].Time, 90.0f);
    EXPECT_NEAR(item->Points[2].Speed, 15.0f, 1e-5f);
    EXPECT_EQ(item->Points[2].Distance, 1000.0f);
    EXPECT_EQ(Text(w.LabelMesspunkt), "C");
    EXPECT_EQ(w.Memo1->Lines(), item->BuildText());
    EXPECT_NEAR(w.GraphW->ViewRight(), 94.5, 1e-9) << "the view grows with the log";
    EXPECT_NEAR(w.GraphW->ViewTop(), 1050, 1e-9);

    clock.Time = Later(120);
    TypeSpeed(w, "47");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    clock.Time = Later(150);
    Click(w.Button3); // C
    EXPECT_EQ(Text(w.LabelMesspunkt), "D");
    EXPECT_TRUE(w.Edit1->isEnabled());
    clock.Time = Later(200);
    Click(w.Button3); // D, the last named point, ends the recording

    ASSERT_EQ(item->Points.size(), 6u);
    EXPECT_EQ(item->Points[5].Name, "D");
    EXPECT_EQ(item->Points[5].Time, 200.0f);
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_FALSE(w.Button3->isEnabled());
    EXPECT_FALSE(w.Button2->isEnabled());
    EXPECT_FALSE(w.Edit1->isEnabled());
    EXPECT_TRUE(w.CheckBox1->isEnabled());
    EXPECT_FALSE(w.Memo1->isReadOnly());
    EXPECT_EQ(Text(w.LabelMesspunkt), "");
    EXPECT_EQ(w.Memo1->Lines(), item->BuildText());
    ASSERT_NE(item->DistanceCurve, nullptr);
    EXPECT_GT(item->DistanceCurve->PartCount(), 0u);
    EXPECT_EQ(Text(w.LabelWmess), WorkLabelText(item->Wmess));
    EXPECT_EQ(Text(w.LabelWrech), WorkLabelText(item->Wrech));
    EXPECT_NE(Text(w.LabelWrech), "0MJ");
}

// In the reversed direction the first target is the route's last point, at distance 0.
TEST_F(FormTempoprobeTest, TheReversedDirectionStartsAtTheRoutesLastPoint) {
    TFormTempoprobe& w = Open();
    Click(w.CheckBox1);
    EXPECT_TRUE(item->Reverse);
    Click(w.Button1);
    EXPECT_EQ(Text(w.LabelMesspunkt), "D");
    Click(w.Button3);
    ASSERT_EQ(item->Points.size(), 1u);
    EXPECT_EQ(item->Points[0].Name, "D");
    EXPECT_EQ(item->Points[0].Distance, 0.0f);
    EXPECT_EQ(Text(w.LabelMesspunkt), "C");
    Click(w.Button3);
    EXPECT_EQ(item->Points[1].Distance, 500.0f);
}

// Recording with one hand: in the speed field F2 and the keypad's "+" press "Erreiche
// Messpunkt" with the speed typed so far; the "+" is not typed, the one of the main keys is.
TEST_F(FormTempoprobeTest, F2AndKeypadPlusInTheSpeedFieldReachTheNextWaypoint) {
    TFormTempoprobe& w = Open();
    EXPECT_TRUE(w.Button3->toolTip().contains("F2"));
    EXPECT_TRUE(w.Button3->toolTip().contains("Ziffernblock"));
    Click(w.Button1);

    TypeSpeed(w, "50");
    QTest::keyClick(w.Edit1, Qt::Key_F2);
    ASSERT_EQ(item->Points.size(), 1u);
    EXPECT_EQ(item->Points[0].Name, "A");
    EXPECT_EQ(item->Points[0].Time, 0.0f);
    EXPECT_NEAR(item->Points[0].Speed, 13.89f, 0.005f);
    EXPECT_EQ(w.Edit1->text(), "");
    EXPECT_TRUE(w.Edit1->hasFocus());
    EXPECT_EQ(Text(w.LabelMesspunkt), "B");

    // Digits and Enter record a speed between the waypoints as before.
    clock.Time = Later(30);
    QTest::keyClicks(w.Edit1, "40");
    QTest::keyClick(w.Edit1, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(item->Points.size(), 2u);
    EXPECT_EQ(item->Points[1].Name, "");

    clock.Time = Later(60);
    QTest::keyClicks(w.Edit1, "36");
    QTest::keyClick(w.Edit1, Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_EQ(item->Points.size(), 3u);
    EXPECT_EQ(item->Points[2].Name, "B");
    EXPECT_EQ(item->Points[2].Time, 60.0f);
    EXPECT_NEAR(item->Points[2].Speed, 10.0f, 1e-5f);
    EXPECT_EQ(w.Edit1->text(), "") << "the keypad + is not typed";
    EXPECT_EQ(Text(w.LabelMesspunkt), "C");

    // The "+" of the main keys is typed like any character and reaches nothing.
    QTest::keyClick(w.Edit1, Qt::Key_Plus);
    EXPECT_EQ(w.Edit1->text(), "+");
    EXPECT_EQ(item->Points.size(), 3u);
    w.Edit1->clear();

    clock.Time = Later(90);
    QTest::keyClick(w.Edit1, Qt::Key_F2); // C
    clock.Time = Later(120);
    QTest::keyClick(w.Edit1, Qt::Key_Plus, Qt::KeypadModifier); // D, the last, ends it
    ASSERT_EQ(item->Points.size(), 5u);
    EXPECT_EQ(item->Points[4].Name, "D");
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_FALSE(w.Edit1->isEnabled());
    EXPECT_EQ(w.Memo1->Lines(), item->BuildText());
}

// Closing the window during a recording hides it and the recording goes on; "Messung
// Abbrechen" then ends it and keeps its points.
TEST_F(FormTempoprobeTest, ClosingHidesARecordingAndStoppingKeepsIt) {
    TFormTempoprobe& w = Open();
    Click(w.Button1);
    Click(w.Button3);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(&Open(), &w);
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_TRUE(w.Edit1->isEnabled());
    clock.Time = Later(40);
    TypeSpeed(w, "36");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_EQ(item->Points.size(), 2u);

    Click(w.Button2);
    EXPECT_EQ(item->Points.size(), 2u);
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_FALSE(w.Edit1->isEnabled());
    EXPECT_EQ(w.Memo1->Lines(), (TLineList{"0\t\t\tA\t0\t100", "40\t10\t\t\t\t"}));
}

// A bad line typed into the memo: Abort keeps the log as it was, Ignore passes the line over.
TEST_F(FormTempoprobeTest, EditingTheMemoAsksAboutABadLine) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    TFormTempoprobe& w = Open();
    const std::vector<TMeasurePoint> before = item->Points;
    EXPECT_FALSE(w.Button5->isEnabled());

    w.Memo1->setFocus();
    w.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, "x");
    QTest::keyClick(w.Memo1, Qt::Key_Tab);
    QTest::keyClicks(w.Memo1, "5");
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, "150");
    EXPECT_TRUE(w.Button5->isEnabled());
    ASSERT_EQ(w.Memo1->Lines().size(), 9u);
    EXPECT_EQ(w.Memo1->Lines()[7], "x\t5");

    dialogs.Answers = {TAnswer::Abort};
    Click(w.Button5);
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Ungültiger Messpunkt");
    EXPECT_EQ(dialogs.Questions[0].Message,
              "Die Zeile 7(\"x\t5\") hat keinen gültigen Zeitstempel. Soll diese Zeile "
              "übergangen werden?");
    EXPECT_EQ(w.Memo1->textCursor().selectedText(), "x");
    EXPECT_EQ(item->Points.size(), before.size());
    EXPECT_TRUE(w.Button5->isEnabled());

    dialogs.Answers = {TAnswer::Ignore};
    Click(w.Button5);
    EXPECT_EQ(dialogs.Questions.size(), 2u);
    ASSERT_EQ(item->Points.size(), before.size() + 1);
    EXPECT_EQ(item->Points.back().Time, 150.0f);
    EXPECT_FALSE(w.Button5->isEnabled());
    EXPECT_EQ(w.Memo1->Lines().size(), 9u) << "the memo keeps what was typed";
}

// A new date and hour move the start of the whole trip; the times and figures stay.
TEST_F(FormTempoprobeTest, RedatingMovesTheStartOfTheTrip) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    TFormTempoprobe& w = Open();
    const std::string wrech = Text(w.LabelWrech);
    w.DateEdit1->setFocus();
    w.DateEdit1->setDate(QDate(2025, 1, 31));
    EXPECT_TRUE(w.Button5->isEnabled());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.SpinEdit1, Qt::Key_Up);
    EXPECT_EQ(w.SpinEdit1->value(), 11);
    Click(w.Button5);
    EXPECT_EQ(item->StartTime, EncodeDateTime(2025, 1, 31, 11, 12, 0, 0));
    EXPECT_EQ(item->Title(), "2025.01.31 11:12");
    EXPECT_EQ(w.windowTitle().toStdString(), "2025.01.31 11:12");
    EXPECT_EQ(item->Points.back().Time, 140.0f);
    EXPECT_EQ(Text(w.LabelWrech), wrech);
    EXPECT_FALSE(w.Button5->isEnabled());
}

// Moving a slider reanalyses at its position and keeps the view the user chose; "Sichtbereich
// anpassen" fits the view to the log again.
TEST_F(FormTempoprobeTest, SlidersReanalyseWithoutRefittingTheView) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    TFormTempoprobe& w = Open();
    const std::vector<double> fitted = ViewOf(w.GraphW);
    const std::vector<double> fittedV = ViewOf(w.GraphV);

    // The user drags the distance plot.
    const QPoint from = w.GraphW->rect().center();
    QTest::mousePress(w.GraphW, Qt::LeftButton, {}, from);
    QTest::mouseMove(w.GraphW, from + QPoint(60, 30));
    QTest::mouseRelease(w.GraphW, Qt::LeftButton, {}, from + QPoint(60, 30));
    const std::vector<double> dragged = ViewOf(w.GraphW);
    ASSERT_NE(dragged, fitted);

    for (int i = 0; i < 5; ++i)
        QTest::keyClick(w.TrackBar1, Qt::Key_Right);
    QTest::keyClick(w.TrackBar2, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.TrackBar1->value(), 15);
    EXPECT_EQ(w.TrackBar2->value(), 20);
    EXPECT_EQ(item->ShapeTolerance, 0.15);
    EXPECT_EQ(item->ScaleTolerance, 0.2);

    MeasurementRecord reference;
    reference.ParseText(TripLog());
    reference.ShapeTolerance = 0.15;
    reference.ScaleTolerance = 0.2;
    reference.Analyse();
    EXPECT_EQ(Text(w.LabelWrech), WorkLabelText(reference.Wrech));
    EXPECT_EQ(item->Wrech, reference.Wrech);
    EXPECT_EQ(ViewOf(w.GraphW), dragged);
    EXPECT_EQ(ViewOf(w.GraphV), fittedV);

    Click(w.Button6);
    const TDiagramRanges r = FitDiagramRanges(item->Points, item->EffectivePower.get());
    EXPECT_EQ(ViewOf(w.GraphW),
              (std::vector<double>{r.TimeLow, r.LengthHigh, r.TimeHigh, r.LengthLow}));
    EXPECT_EQ(ViewOf(w.GraphV),
              (std::vector<double>{r.TimeLow, r.SpeedHigh, r.TimeHigh, r.SpeedLow}));
    EXPECT_EQ(w.PowerScale, r.PowerScale);
    EXPECT_EQ(w.GraphV->Axes()[2].Scale, r.PowerScale);
}

TEST_F(FormTempoprobeTest, AWindowResizedNarrowerComesBackTo900) {
    TFormTempoprobe& w = Open();
    w.resize(700, 634);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.width(), 900);
    w.resize(1200, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.width(), 1200);
    EXPECT_EQ(w.LeftPane->width(), 384) << "the plots take the new width";
}

// A solid curve with a gap where it gives the NaN marker is drawn in two pieces without a
// connecting line; a dashed curve is three pixels on, three off.
TEST_F(FormTempoprobeTest, CurvesHaveTheirGapAndTheirDashes) {
    TFormTempoprobe& w = Open(); // an empty log: both axes from -0,05 to 1,05
    item->DistanceCurve = Steps(0.3, {{0.0, 0.4}, {0.6, 1.0}});
    item->AltitudeCurve = Steps(0.7, {{0.0, 1.0}});
    const QImage image = w.GraphW->grab().toImage();
    const TColor ink = w.GraphW->Axes()[1].Color;
    const int solidRow = w.GraphW->YToPixel(0.3);
    const int dashedRow = w.GraphW->YToPixel(0.7);
    const auto inked = [&](int x, int y) { return FromQColor(image.pixelColor(x, y)) == ink; };

    int gapInk = 0;
    int pieceInk = 0;
    std::vector<bool> dashes;
    for (int c = w.GraphW->XToPixel(0.15); c <= w.GraphW->XToPixel(0.95); ++c) {
        const double x = w.GraphW->PixelToX(c);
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
TEST_F(FormTempoprobeTest, ValuesThatCannotBePlacedAreLeftOut) {
    TLineList log = TripLog();
    log.push_back("150\t\t\t\t\t");
    item->ParseText(log);
    TFormTempoprobe& w = Open();
    for (const double at : {1e10, 0.0}) {
        for (TGraph2D* plot : {w.GraphW, w.GraphV}) {
            plot->SetViewRect(at, at, at, at);
            plot->grab();
        }
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.Errors.empty());
}

// A curve that fails on every paint shows its error once, not after every repaint; once the plot
// paints without an error again, a new failure is shown again.
TEST_F(FormTempoprobeTest, APaintErrorIsShownOnceAndNeverInALoop) {
    TFormTempoprobe& w = Open();
    QCoreApplication::processEvents();
    const auto failing = [] {
        auto spline = std::make_unique<PolynomD::TPolySpline>();
        auto* f = new PolynomD::TPolynom();
        f->SetCoefficient(0, 1e308);
        f->SetCoefficient(1, 1e308);
        spline->Parts.push_back({f, 0.0, 1.0});
        return spline;
    };
    item->AltitudeCurve = failing();
    for (int i = 0; i < 5; ++i) {
        w.GraphW->grab();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"Floating point overflow."});

    item->AltitudeCurve.reset();
    w.GraphW->grab();
    item->AltitudeCurve = failing();
    w.GraphW->grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Errors.size(), 2u);
}

// The program's window service makes this window.
TEST_F(FormTempoprobeTest, TheWindowServiceMakesTheMeasurementWindow) {
    std::unique_ptr<IMeasurementWindow> window = windows.CreateMeasurementWindow(*item);
    EXPECT_NE(dynamic_cast<TFormTempoprobe*>(window.get()), nullptr);
}

namespace {

// What the window shows beyond the work labels, as the core functions give it for the record,
// once the table of the work by cause has followed the last analysis.
void ExpectFiguresOf(const TFormTempoprobe& w, const MeasurementRecord& record) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.CauseTablePending(); }));
    EXPECT_EQ(Text(w.LabelAbweichung), DeviationText(FitDiagnostics(record).MaxDifference));
    const TEnergyBreakdown breakdown = EnergyBreakdown(record);
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        const auto c = static_cast<TCause>(cause);
        EXPECT_EQ(Text(w.LabelArbeit[cause]), WorkLabelText(breakdown.Joules(c))) << cause;
        EXPECT_EQ(Text(w.LabelAnteil[cause]), PercentText(breakdown.Percent(c))) << cause;
        EXPECT_TRUE(w.LabelArbeit[cause]->isVisible()) << cause;
        EXPECT_TRUE(w.LabelArbeit[cause]->isEnabled()) << cause;
    }
    EXPECT_FALSE(w.LabelAuswertung->isVisible());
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
TEST_F(FormTempoprobeTest, ShowsTheFitAndTheWorkByCauseOfTheAnalysis) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    TFormTempoprobe& w = Open();
    EXPECT_EQ(Text(w.Label7), "max. Abweichung: ");
    EXPECT_EQ(w.ButExport->text().toStdString(), "Exportieren…");
    EXPECT_TRUE(w.ButExport->isEnabled());
    EXPECT_EQ(Text(w.Label8), "Wrech nach Ursachen:");
    const char* names[] = {"Beschleunigung", "Steigung", "Rollwiderstand", "Luftwiderstand",
                           "Grundlast"};
    for (std::size_t cause = 0; cause < CauseCount; ++cause)
        EXPECT_EQ(Text(w.LabelUrsache[cause]), names[cause]);

    ExpectFiguresOf(w, *item);
    EXPECT_NE(Text(w.LabelAbweichung), "");
    EXPECT_EQ(Text(w.LabelAbweichung).substr(Text(w.LabelAbweichung).size() - 2), " m");
    EXPECT_EQ(Text(w.LabelArbeit[4]), WorkLabelText(11000.0f * 140)) << "the base draw";

    // Beside the sliders, below the work figures, in the left pane.
    const auto top = [&](QWidget* widget) { return widget->mapTo(&w, QPoint()).y(); };
    EXPECT_EQ(top(w.LabelAbweichung) / 10, top(w.TrackBar2) / 10);
    EXPECT_GT(w.LabelAbweichung->mapTo(&w, QPoint()).x(), w.TrackBar2->mapTo(&w, QPoint()).x());
    EXPECT_GT(top(w.LabelArbeit[0]), top(w.LabelWrech));
    EXPECT_EQ(top(w.ButExport), top(w.Button6));
    EXPECT_EQ(w.LeftPane->width(), 384);
}

// A slider movement shows at once what it costs at the waypoints; the label and, after a pause,
// the table are those of an analysis at the new tolerances.
TEST_F(FormTempoprobeTest, TheLargestDifferenceFollowsTheSliders) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    TFormTempoprobe& w = Open();
    const std::string before = Text(w.LabelAbweichung);
    QTest::keyClick(w.TrackBar1, Qt::Key_Home);
    QTest::keyClick(w.TrackBar2, Qt::Key_Home);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.TrackBar1->value(), 0);
    ASSERT_EQ(w.TrackBar2->value(), 0);

    MeasurementRecord reference;
    reference.ParseText(TripLog());
    reference.ShapeTolerance = 0;
    reference.ScaleTolerance = 0;
    reference.Analyse();
    EXPECT_EQ(Text(w.LabelAbweichung), DeviationText(FitDiagnostics(reference).MaxDifference));
    EXPECT_NE(Text(w.LabelAbweichung), before) << "the plain integral misses the waypoints";
    // The table follows once the analyses pause; until then its old figures are greyed.
    EXPECT_TRUE(w.CauseTablePending());
    EXPECT_FALSE(w.LabelArbeit[0]->isEnabled());
    ExpectFiguresOf(w, *item);
    EXPECT_EQ(Text(w.LabelArbeit[0]),
              WorkLabelText(EnergyBreakdown(reference).Joules(TCause::Acceleration)));
}

// "Exportieren…" writes the CSV of the record through the scripted save dialog; an existing file
// is replaced only after the question; during a recording there is nothing to export.
TEST_F(FormTempoprobeTest, ExportWritesTheCurvesIntoTheChosenFile) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    TFormTempoprobe& w = Open();
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("vm-export-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::filesystem::path file = directory / "Fahrt.csv";
    const std::string csv = JoinLines(CurveTableLines(*item, ExportStep, CsvLayout));

    dialogs.SaveFileAnswers = {file.string()};
    Click(w.ButExport);
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"});
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_EQ(ReadBytes(file), csv);
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");

    std::ofstream(file, std::ios::binary) << "alt";
    dialogs.SaveFileAnswers = {file.string()};
    dialogs.Answers = {TAnswer::No};
    Click(w.ButExport);
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Überschreiben");
    EXPECT_EQ(dialogs.Questions[0].Message, "Die gewählte Datei existiert bereits. Überschreiben?");
    EXPECT_EQ(ReadBytes(file), "alt");
    dialogs.SaveFileAnswers = {file.string()};
    dialogs.Answers = {TAnswer::Yes};
    Click(w.ButExport);
    EXPECT_EQ(ReadBytes(file), csv);
    EXPECT_TRUE(dialogs.Errors.empty());

    Click(w.Button1);
    EXPECT_FALSE(w.ButExport->isEnabled());
    Click(w.Button2);
    EXPECT_TRUE(w.ButExport->isEnabled());
    std::filesystem::remove_all(directory);
}

// An analysis that fails (two readings at one time, typed into the memo): the error net shows
// its error, the window shows it in place of the figures, and an export shows it again without
// asking for a file.
TEST_F(FormTempoprobeTest, AFailedAnalysisShowsItsErrorInPlaceOfTheFigures) {
    item->StartTime = T0;
    item->ParseText(TripLog());
    TFormTempoprobe& w = Open();
    w.Memo1->setFocus();
    w.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, "70");
    QTest::keyClick(w.Memo1, Qt::Key_Tab);
    QTest::keyClicks(w.Memo1, "12");
    Click(w.Button5);
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    const std::string error = dialogs.Errors[0];
    EXPECT_EQ(ErrorDialogText(item->AnalysisError), error);

    EXPECT_TRUE(w.LabelAuswertung->isVisible());
    EXPECT_EQ(Text(w.LabelAuswertung), error);
    EXPECT_EQ(Text(w.LabelAbweichung), "");
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        EXPECT_FALSE(w.LabelArbeit[cause]->isVisible());
        EXPECT_FALSE(w.LabelAnteil[cause]->isVisible());
    }
    EXPECT_TRUE(w.Label8->isVisible());

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("vm-export-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-nie.csv");
    dialogs.SaveFileAnswers = {file.string()};
    Click(w.ButExport);
    EXPECT_EQ(dialogs.Errors, (std::vector<std::string>{error, error}));
    EXPECT_TRUE(dialogs.FileDialogs.empty());
    EXPECT_FALSE(std::filesystem::exists(file));

    // A log that analyses again brings the figures back.
    item->ParseText(TripLog());
    ExpectFiguresOf(w, *item);
    EXPECT_FALSE(w.LabelAuswertung->isVisible());
}
