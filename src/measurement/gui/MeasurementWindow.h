#pragma once

// MeasurementWindow: the window of one measurement. While travelling it records the trip live
// ("Neue Messung Starten", "Erreiche Messpunkt" at each waypoint, speeds in km/h typed with
// Enter in between, "Messung Abbrechen"); at the desk it shows the log as editable text, lets
// the user re-date the trip, choose the direction and tune the two tolerances of the distance
// fit, and shows the two diagrams (distancePlot: distance and altitude, speedPlot: speed and
// power over time), the two work figures, the largest waypoint difference and the work by cause.
//
// What the window decides lives in MeasurementWindowLogic (measurement core), which owns the
// analysis and every state of the window but pixels; this widget forwards its controls' events
// there and shows what the logic tells it through IMeasurementView. The document owns the
// window (IRecordWindow) and destroys it before the record; closing the window only hides it.

#include "foundation/RecordList.h"
#include "measurement/Diagrams.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/MeasurementWindowLogic.h"
#include "measurement/VehicleModel.h"
#include "routes/Route.h"

#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QSplitter;
class QThreadPool;
class Graph2D;
class Memo;

class MeasurementWindow : public QWidget, public IRecordWindow, public IMeasurementView {
    Q_OBJECT
public:
    // The window never gets narrower than this, nor than its layout needs.
    static constexpr int MinimumWidth = 900;

    // Creates the window, without an owner, for `record` along `route`; its caption is the
    // record's title.
    MeasurementWindow(TMeasurementRecord& record, const TRoute& route);
    ~MeasurementWindow() override;

    MeasurementWindowLogic Logic;

    QPushButton* startButton;         // "Neue Messung Starten"
    QLineEdit* speedEdit;             // speed in km/h
    QLabel* speedUnitLabel;           // "Km/h"
    QPushButton* reachWaypointButton; // "Erreiche Messpunkt"
    QPushButton* stopButton;          // "Messung Abbrechen"
    QCheckBox* reverseCheck;          // "Umgekehrte Richtung"
    QLabel* startHintLabel;
    QLabel* nextWaypointCaption;
    QLabel* nextWaypointLabel;
    QSplitter* mainSplitter; // left pane | plots
    QSplitter* plotSplitter; // distancePlot above speedPlot
    QWidget* leftPane;
    Memo* logMemo;
    QDateEdit* dateEdit;
    QSpinBox* hourEdit;
    QSpinBox* minuteEdit;
    QPushButton* applyButton; // "übernehmen"
    QLabel* toleranceLabel;
    QSlider* shapeSlider;       // shape tolerance
    QSlider* scaleSlider;       // scale tolerance
    QPushButton* fitViewButton; // "Sichtbereich anpassen"
    QLabel* workMeasuredCaption;
    QLabel* workMeasuredLabel;
    QLabel* workComputedCaption;
    QLabel* workComputedLabel;
    Graph2D* distancePlot;
    Graph2D* speedPlot;
    // Beyond the work figures: how far the distance curve misses the waypoints (beside the
    // sliders, so that the cost of a slider movement in accuracy shows), updated with every
    // analysis; the computed work by cause (below the work figures), greyed while an analysis
    // runs; and the export of the curves for spreadsheets.
    QLabel* deviationCaption;  // "max. Abweichung: "
    QLabel* deviationLabel;    // the largest waypoint difference, "12,3 m"
    QPushButton* exportButton; // "Exportieren…"
    // "Fahrzeug…": the vehicle of the measurement in a VehicleDialog; what it accepts goes to
    // the logic (SetVehicle). Usable while no recording runs, as exportButton.
    QPushButton* vehicleButton;
    // "Bericht…": the report of the measurement in the print preview, shown by OnReport over
    // the window; the program's window service sets it (reports are a room above this one).
    QPushButton* reportButton;
    std::function<void(QWidget& parent)> OnReport;
    QLabel* causeTableCaption; // "Wrech nach Ursachen:"
    QLabel* causeNameLabels[CauseCount];
    QLabel* causeWorkLabels[CauseCount];  // "2,5MJ"
    QLabel* causeShareLabels[CauseCount]; // "24,1 %"
    QLabel* analysisErrorLabel;           // the error of a failed analysis, in place of the table
    // Maps a power in kW onto speedPlot's speed axis; the Scale of its power axis.
    double PowerScale = 1;

    // Paint handlers of both plots, called by the plot after its axes in this order.
    void PaintPoints(Graph2D& plot);
    void PaintCurves(Graph2D& plot);

    // IRecordWindow: shows the window and brings it to the front; the first time the logic
    // fills it from the record, later it keeps what the user typed. BeforeWriteBack stays the
    // interface's: every recorded point is in the record the moment it is recorded, and a
    // recording goes on over a save. The pending work and its end are the logic's.
    void Show() override;
    std::string PendingWork() const override;
    void EndPendingWork() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IMeasurementView
    void ShowState(const TMeasurementWindowState& state) override;
    void RunLater(std::function<void()> task) override;
    void RunAnalysis(std::function<TAnalysisFigures()> job,
                     std::function<void(TAnalysisFigures)> done) override;
    // Hands the two analyses to the worker thread, which drops them after the job it runs: the
    // one whose last reference they are is destroyed there.
    void ReleaseOnWorker(std::shared_ptr<const TAnalysis> previous,
                         std::shared_ptr<const TAnalysis> result);

    // What every update shows: the controls' states, the caption, the figures and the table.
    void ShowDisplay(const TMeasurementWindowDisplay& state);
    void ShowDateFields(const TDateFields& fields);
    void ShowView(const TDiagramRanges& ranges);
    // What the date, hour and minute fields hold.
    TDateFields DateFields() const;

    void CreateControls();
    // vehicleButton: opens the dialog over the window, which stays usable for nothing else
    // until the dialog closes.
    void ChooseVehicle();
    void CreateAnalysisFigures(QWidget* parent);
    void CreatePlots();
    TDiagram DiagramOf(const Graph2D& plot) const;

    // Set while the window itself fills its fields: their change events are then no user edits.
    bool filling_ = false;
    // The display as it was shown last, so that an update that leaves it alone, as one
    // recorded point does, sets no control.
    TMeasurementWindowDisplay shown_;
    bool displayShown_ = false;
    // The one worker thread of the analyses. The job gets copies of what it reads and hands
    // its immutable result back through this window's event loop; the window waits for a job
    // still running before it goes, so no result arrives at a window that is gone. The
    // analyses the window lets go are destroyed here too (ReleaseOnWorker).
    QThreadPool* worker_;
};

// The measurement window of `record` along `route`, for the document's window service.
std::unique_ptr<IRecordWindow> CreateMeasurementWindow(TMeasurementRecord& record,
                                                       const TRoute& route);
