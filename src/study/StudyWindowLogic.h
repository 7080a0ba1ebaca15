#pragma once

// What the study window decides, without any widget: which route and runs it studies (read from
// the document's tree at opening and on "Neu laden"), the direction, the settings typed into it
// and their refusal, the analyses of the runs (run on the window's worker) and the figures,
// tables and diagrams computed from them. A changed setting is stored in the route and
// recomputes only the figures (StudyFigures), never the analyses. The window (study/gui)
// forwards its controls' events here, with the texts of the fields a command reads, and shows
// the state this class hands it through IStudyView, one per update.

#include "routes/Route.h"
#include "study/Study.h"
#include "study/StudyDiagrams.h"
#include "study/StudySettings.h"
#include "study/StudyTable.h"
#include "xml/XmlTree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the study reads from the document and writes into it.
struct TStudySource {
    // The route element ("ROUTEDATA") as the document holds it now; for the chosen route the
    // document first writes its live records into the tree.
    std::function<const XML::TElement&()> ReadRoute;
    // Stores the settings in the route element (StoreStudySettings); the document then holds a
    // change to be saved.
    std::function<void(const TStudySettings&)> StoreSettings;
};

// One row of the list of runs: a run of the chosen direction with its box, ticked while it is
// not left out by hand, and why it stays out of the statistics.
struct TStudyRunRow {
    int32_t Index = 0; // among the route's measurements, from 0
    std::string Title;
    bool Ticked = true;
    // The box can be used: the run has figures (a run without cannot enter the statistics).
    bool Enabled = true;
    std::string Wmess; // "12,5MJ", empty without the work figures
    std::string Wrech;
    std::string Reason; // empty while the run is in the statistics
    // The colour of its curves, when the diagrams show it.
    std::optional<TColor> Color;
    friend bool operator==(const TStudyRunRow&, const TStudyRunRow&) = default;
};

// The texts of the two setting fields.
struct TStudySettingTexts {
    std::string StopThreshold;
    std::string ErrorMargin;
    friend bool operator==(const TStudySettingTexts&, const TStudySettingTexts&) = default;
};

// What the study window shows, as one update.
struct TStudyWindowState {
    std::string Caption;
    bool ReverseTicked = false;
    // The runs are being analysed: the tables still show the last figures.
    bool Busy = false;
    // Above the tables: the state of the study, or why it has no figures.
    std::string Status;
    std::vector<TStudyRunRow> Runs;
    // The statistics (StudyStatisticsRows: the header, a row per segment, "Gesamt") and the
    // reference speed of each segment row (km/h, empty for none), which the user may edit.
    std::vector<TStudyCells> Statistics;
    std::vector<std::string> ReferenceSpeeds;
    // The runs by segment (StudyRunRows: the header, then a row per run and segment).
    std::vector<TStudyCells> RunTable;
    // "Benötigte Fahrten: N (±E km/h, 95 %)" and whether the runs suffice.
    std::string RunsNeeded;
    std::string Verdict;
    bool Enough = false;
    // Present only in the update that changes them: the setting fields keep what the user
    // typed otherwise.
    std::optional<TStudySettingTexts> SettingTexts;
    // Both plots set to the ranges and redrawn.
    std::optional<TStudyDiagramRanges> ViewRanges;
    // Both plots painted anew: what they show changed.
    bool RedrawPlots = false;
};

// What a run of the analyses gives the window: the analyses, the curves the diagrams draw, or
// the fault that stands in their place.
struct TStudyResult {
    std::shared_ptr<const TStudyAnalyses> Analyses;
    std::vector<TStudyTrace> Traces;
    std::vector<TStudyWaypoint> Waypoints;
    std::string Fault; // empty after a complete run
};

// Analyses the runs of the direction along the route points (in the direction of travel) and
// samples their curves. Reads nothing but its inputs and never throws: a fault of the route is
// in the result.
TStudyResult AnalyseStudyRuns(std::vector<TStudyRun> runs, std::vector<TRoutePoint> routePoints,
                              bool reverse);

// The study window as the logic drives it: one state per update, and its worker thread.
class IStudyView {
public:
    virtual ~IStudyView() = default;
    virtual void ShowState(const TStudyWindowState& state) = 0;
    // Runs `job` and hands its result to `done`. The window runs the job on its worker thread
    // and `done` later on its own thread, from its event loop; `done` is never called once the
    // window is gone. This default runs both at once, on the caller's thread.
    virtual void RunAnalysis(std::function<TStudyResult()> job,
                             std::function<void(TStudyResult)> done) {
        done(job());
    }
};

class StudyWindowLogic {
public:
    static constexpr const char* CaptionStart = "Studie: ";
    static constexpr const char* BusyStatus = "Die Fahrten werden ausgewertet…";

    StudyWindowLogic(TStudySource source, IStudyView& view);
    StudyWindowLogic(const StudyWindowLogic&) = delete;
    StudyWindowLogic& operator=(const StudyWindowLogic&) = delete;

    const TStudyWindowState& State() const { return state_; }
    const TStudySettings& Settings() const { return settings_; }
    bool Reverse() const { return reverse_; }
    // The figures of the newest analyses with the settings (empty before the first).
    const TStudyFigures& Figures() const { return figures_; }
    // Whether analyses have been asked for whose result the window does not show yet.
    bool AnalysisPending() const { return analysisRunning_ || analysisWaiting_; }
    // What the diagrams draw: the traces of the runs in the statistics, and the waypoints.
    const std::vector<const TStudyTrace*>& ShownTraces() const { return shownTraces_; }
    const std::vector<TStudyWaypoint>& Waypoints() const;

    // The window is shown: the first time the study reads the route (Reload); later it keeps
    // everything.
    void Show();
    // "Neu laden": reads the route, its runs and its settings from the document anew and
    // analyses the runs; the view is fitted to the new curves.
    void Reload();
    // "Umgekehrte Richtung" changed: the runs of the other direction are analysed.
    void ReverseChange(bool ticked);
    // The box of the run in row `row` of State().Runs: ticked takes it into the statistics, not
    // ticked leaves it out. Stored in the route; only the figures are computed again.
    void SetIncluded(std::size_t row, bool ticked);
    // The stop threshold or the error margin typed (`text`, km/h) and confirmed; the reference
    // speed of segment `segment` (a row of the statistics) typed, empty for none. A text that is
    // no positive number is refused with the core's message through the dialog service, and
    // nothing changes (the field shows the setting again). A change is stored in the route, and
    // only the figures are computed again.
    void StopThresholdEdited(const std::string& text);
    void ErrorMarginEdited(const std::string& text);
    void ReferenceSpeedEdited(std::size_t segment, const std::string& text);
    // "Sichtbereich anpassen": fits both diagrams to the curves shown.
    void AdjustViewRect();
    // "Exportieren…" of a table: the CSV (WriteStudyTable, the file chosen with
    // ChooseFileToWrite, from the name chosen last). The statistics end with the row of the runs
    // needed, as the report prints them.
    void ExportStatistics();
    void ExportRuns();

private:
    void ShowState();
    void Analyse();
    void StartAnalysis();
    void AnalysisDone(TStudyResult result);
    // The figures of the kept analyses with the settings, into the state.
    void Refigure();
    // Applies `change` to a copy of the settings: a StudyError is shown and changes nothing;
    // a change is stored and refigured.
    void ChangeSettings(const std::function<void(TStudySettings&)>& change);
    TStudySettingTexts SettingTexts() const;
    void Export(const std::vector<TStudyCells>& rows, std::string& fileName);

    TStudySource source_;
    IStudyView& view_;
    TStudyWindowState state_;
    bool shown_ = false;
    bool reverse_ = false;
    TStudySettings settings_;
    // Read from the document: the runs of both directions, the route's points, or why the
    // route cannot be studied.
    std::vector<TStudyRun> runs_;
    std::vector<TRoutePoint> forwardPoints_;
    std::vector<TRoutePoint> reversePoints_;
    std::string routeFault_;

    TStudyResult result_;
    TStudyFigures figures_;
    std::vector<const TStudyTrace*> shownTraces_;

    bool analysisRunning_ = false;
    bool analysisWaiting_ = false;
    bool fitAfterAnalysis_ = false;
    std::string statisticsFileName_;
    std::string runsFileName_;
};
