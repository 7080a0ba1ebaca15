#pragma once

// TFormTempoprobe: the window of one measurement. While travelling it records the trip live
// ("Neue Messung Starten", "Erreiche Messpunkt" at each waypoint, speeds in km/h typed with
// Enter in between, "Messung Abbrechen"); at the desk it shows the log as editable text, lets
// the user re-date the trip, choose the direction and tune the two tolerances of the distance
// fit, and shows the two diagrams (GraphW: distance and altitude, GraphV: speed and power over
// time) and the two work figures.
//
// What the window decides lives in MeasurementWindowLogic (measurement core); this widget
// forwards its controls' events there and shows what the logic and the record tell it. The
// record creates the window through the window service, owns it and reaches it through
// IMeasurementWindow; closing the window only hides it.

#include "measurement/Diagrams.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/MeasurementWindowLogic.h"
#include "measurement/VehicleModel.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QSplitter;
class QTimer;
class TGraph2D;
class TMemo;

class TFormTempoprobe : public QWidget, public IMeasurementWindow, private IMeasurementControls {
    Q_OBJECT
public:
    // The window never gets narrower than this.
    static constexpr int MinimumWidth = 900;

    // Creates the window, without an owner, for `item`; its caption is the item's title.
    explicit TFormTempoprobe(MeasurementRecord& item);
    ~TFormTempoprobe() override;

    MeasurementRecord& Item;
    MeasurementWindowLogic Logic;

    QPushButton* Button1; // "Neue Messung Starten"
    QLineEdit* Edit1;     // speed in km/h
    QLabel* Label2;       // "Km/h"
    QPushButton* Button3; // "Erreiche Messpunkt"
    QPushButton* Button2; // "Messung Abbrechen"
    QCheckBox* CheckBox1; // "Umgekehrte Richtung"
    QLabel* Label3;
    QLabel* Label1;
    QLabel* LabelMesspunkt;
    QSplitter* Splitter1; // left pane | plots
    QSplitter* Splitter2; // GraphW above GraphV
    QWidget* LeftPane;
    TMemo* Memo1;
    QDateEdit* DateEdit1;
    QSpinBox* SpinEdit1;  // hour
    QSpinBox* SpinEdit2;  // minute
    QPushButton* Button5; // "übernehmen"
    QLabel* Label4;
    QSlider* TrackBar1;   // shape tolerance
    QSlider* TrackBar2;   // scale tolerance
    QPushButton* Button6; // "Sichtbereich anpassen"
    QLabel* Label5;
    QLabel* LabelWmess;
    QLabel* Label6;
    QLabel* LabelWrech;
    TGraph2D* GraphW;
    TGraph2D* GraphV;
    // Beyond the work figures: how far the distance curve misses the waypoints (beside the
    // sliders, so that the cost of a slider movement in accuracy shows), updated with every
    // analysis; the computed work by cause (below the work figures), which follows once the
    // analyses pause (see CauseTableDelayMs); and the export of the curves for spreadsheets.
    QLabel* Label7;          // "max. Abweichung: "
    QLabel* LabelAbweichung; // the largest waypoint difference, "12,3 m"
    QPushButton* ButExport;  // "Exportieren…"
    QLabel* Label8;          // "Wrech nach Ursachen:"
    QLabel* LabelUrsache[CauseCount];
    QLabel* LabelArbeit[CauseCount]; // "2,5MJ"
    QLabel* LabelAnteil[CauseCount]; // "24,1 %"
    QLabel* LabelAuswertung;         // the error of a failed analysis, in place of the figures
    // Maps a power in kW onto GraphV's speed axis; the Scale of its power axis.
    double PowerScale = 1;

    // Appends one recorded point (the logic's AddPoint).
    void AddPoint(const TMeasurePoint& point);
    // Paint handlers of both plots, called by the plot after its axes in this order.
    void PaintPoints(TGraph2D& plot);
    void PaintCurves(TGraph2D& plot);

    // IMeasurementWindow
    void Show() override;
    const TLineList& MemoLines() const override;
    void SetMemoLines(const TLineList& lines) override;
    void SelectInMemo(std::size_t line, std::size_t start, std::size_t length) override;
    void SetCaption(const std::string& caption) override;
    void ShowDateFields(double startTime, uint16_t hour, uint16_t minute) override;
    void SetApplyEnabled(bool enabled) override;
    void SetReverseChecked(bool checked) override;
    void SetWorkLabels(const std::string& wmess, const std::string& wrech) override;
    void RedrawPlots() override;
    // Fits both plots to the log and redraws them; also the click on "Sichtbereich anpassen".
    void AdjustViewRect() override;
    // Shows the largest waypoint difference of the analysis just ended and schedules the work
    // by cause, or, after a failed one, shows no figures and the error.
    void AnalysisEnded() override;

    // The work by cause integrates the whole trip again, which costs as much as the analysis
    // itself; while a slider is dragged it would halve the rate at which the diagrams follow.
    // So the table is filled this long after the last analysis, its old figures greyed until
    // then.
    static constexpr int CauseTableDelayMs = 200;
    // Whether the table still shows the figures of an earlier analysis.
    bool CauseTablePending() const;
    // Fills the table from the record's analysis at once (the end of the delay).
    void ShowCauseTable();

    // "Exportieren…": the curves as CSV into a file the user chooses (ExportCurveTable).
    void ExportCurves();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IMeasurementControls
    void ShowControls(const TControlStates& states) override;
    std::string SpeedText() const override;
    void ClearSpeedText() override;
    void FocusSpeedText() override;
    void SelectSpeedText() override;
    void AppendMemoLine(const std::string& line) override;
    TDateFields DateFields() const override;
    void ShowView(const TDiagramRanges& ranges) override;
    void RunLater(std::function<void()> task) override;

    void CreateControls();
    void CreateAnalysisFigures(QWidget* parent);
    // Shows `error` in place of the table and the largest difference, or, when empty, the table.
    void ShowAnalysisError(const std::string& error);
    void CreatePlots();
    void FormResize();
    TDiagram DiagramOf(const TGraph2D& plot) const;
    // Runs one paint handler. An error in it is raised (and so shown) only the first time the
    // plot fails after painting without one; a plot that keeps failing on every repaint would
    // otherwise open a dialog after every dialog.
    template <typename Paint> void PaintGuarded(TGraph2D& plot, Paint paint);

    // Set while the window itself fills its fields, whose change events are the user's edits.
    int filling_ = 0;
    // Per plot (GraphW, GraphV): a paint error was shown and no paint has succeeded since, and
    // a handler of the paint under way failed.
    bool paintErrorShown_[2] = {false, false};
    bool paintFailed_[2] = {false, false};
    // The file of the last export, where the next one starts.
    std::string exportFileName_;
    // Runs ShowCauseTable once the analyses pause.
    QTimer* causeTableTimer_;
};

// The measurement window for the window service.
std::unique_ptr<IMeasurementWindow> CreateMeasurementWindow(MeasurementRecord& item);
