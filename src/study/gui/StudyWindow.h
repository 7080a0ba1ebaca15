#pragma once

// StudyWindow: the study of the chosen route's runs in one direction. It shows the settings
// (stop threshold, error margin, the reference speed of each segment in the statistics), the
// runs with a box each to leave one out and the reason of a run that cannot enter the
// statistics, the statistics per segment and of the whole route, the runs needed, the runs by
// segment, and two diagrams: the speed over the distance and the time-space diagram of every run
// in the statistics, each in its colour; "Bericht…" shows the report of the study.
//
// What the window decides lives in StudyWindowLogic (study core); this widget forwards its
// controls' events there and shows what the logic tells it through IStudyView. The analyses run
// on the window's worker thread. The document owns the window and destroys it with the route or
// the document; closing the window only hides it.

#include "foundation/RecordList.h"
#include "study/StudyWindowLogic.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QThreadPool;
class Graph2D;

class StudyWindow : public QWidget, public IRecordWindow, public IStudyView {
    Q_OBJECT
public:
    explicit StudyWindow(TStudySource source);
    ~StudyWindow() override;

    StudyWindowLogic Logic;

    QCheckBox* reverseCheck;    // "Umgekehrte Richtung"
    QLineEdit* thresholdEdit;   // the stop threshold, km/h
    QLineEdit* marginEdit;      // E, km/h
    QPushButton* reloadButton;  // "Neu laden"
    QPushButton* fitViewButton; // "Sichtbereich anpassen"
    // "Bericht…": the report of the study as the window shows it (its route, direction and
    // settings) in the print preview, shown by OnReport over the window; the program's window
    // service sets it (reports are a room above this one). Usable while no analysis runs, as
    // the export buttons.
    QPushButton* reportButton;
    std::function<void(QWidget& parent)> OnReport;
    QLabel* statusLabel;
    QTableWidget* runList;         // a run per row, its box in the first column
    QTableWidget* statisticsTable; // the statistics, the reference speed in the last column
    QLabel* runsNeededLabel;
    QLabel* verdictLabel;
    QPushButton* statisticsExportButton; // "Exportieren…"
    QTableWidget* runTable;              // the runs by segment
    QPushButton* runsExportButton;       // "Exportieren…"
    QSplitter* mainSplitter;             // tables | plots
    QSplitter* plotSplitter;             // speedPlot above timeSpacePlot
    Graph2D* speedPlot;                  // the speed over the distance
    Graph2D* timeSpacePlot;              // the distance over the time since the first waypoint

    // The column of the runs' boxes in runList, and of the reference speed in statisticsTable.
    static constexpr int BoxColumn = 0;
    int ReferenceColumn() const;

    // The title of the route studied, as the caption names it.
    std::string RouteTitle() const;

    // IRecordWindow: shows the window and brings it to the front; the first time the logic
    // reads the route.
    void Show() override;

private:
    // IStudyView
    void ShowState(const TStudyWindowState& state) override;
    void RunAnalysis(std::function<TStudyResult()> job,
                     std::function<void(TStudyResult)> done) override;

    void CreateControls();
    void CreatePlots();
    void ShowRuns(const TStudyWindowState& state);
    void ShowStatistics(const TStudyWindowState& state);
    // Runs a command of a table's edit after the table has finished the edit: the update it
    // leads to fills the table anew.
    void Later(std::function<void()> command);

    // Set while the window itself fills its controls: their change events are no user edits.
    bool filling_ = false;
    // The texts the setting fields were given last.
    QString shownThreshold_;
    QString shownMargin_;
    // The one worker thread of the analyses; the window waits for a job still running before
    // it goes, so no result arrives at a window that is gone.
    QThreadPool* worker_;
};

// The study window of a route, for the document's window service.
std::unique_ptr<IRecordWindow> CreateStudyWindow(TStudySource source);
