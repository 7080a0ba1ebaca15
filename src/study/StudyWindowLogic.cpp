/*
 * Drives the study window: reads the route, has its runs analysed, computes the figures and hands
 * the view one state per update. Reload and ReverseChange go through Analyse, StartAnalysis and
 * the view's RunAnalysis to AnalysisDone, whereas an edited setting goes through ChangeSettings
 * straight to Refigure and reuses the kept analyses. At most one analysis runs at a time, and a
 * request made meanwhile is remembered in a flag. state_ is filled step by step and reaches the
 * view only through ShowState.
 */
#include "study/StudyWindowLogic.h"

#include "foundation/DocumentLayout.h"
#include "foundation/Services.h"
#include "measurement/Analysis.h"

#include <exception>
#include <utility>

// Works on its arguments alone, so it can run on another thread than the window logic.
TStudyResult AnalyseStudyRuns(std::vector<TStudyRun> runs, std::vector<TRoutePoint> routePoints,
                              bool reverse) {
    TStudyResult result;
    try {
        auto analyses = std::make_shared<const TStudyAnalyses>(
            AnalyseStudy(std::move(runs), routePoints, reverse));
        // Both are taken before the pointer is moved into the result, which leaves `analyses`
        // empty.
        result.Traces = StudyTraces(*analyses);
        result.Waypoints = StudyWaypoints(*analyses);
        result.Analyses = std::move(analyses);
    } catch (const std::exception& error) {
        // Drops what was filled before the fault, so a result with a fault has no analyses;
        // Refigure goes by their absence.
        result = TStudyResult();
        result.Fault = error.what();
    }
    return result;
}

StudyWindowLogic::StudyWindowLogic(TStudySource source, IStudyView& view)
    : source_(std::move(source)), view_(view) {
    state_.SettingTexts = SettingTexts();
}

const std::vector<TStudyWaypoint>& StudyWindowLogic::Waypoints() const {
    return result_.Waypoints;
}

// Clears the one-time parts once the view has them. Left in place, the next update would overwrite
// what the user is typing or reset the ranges of the plots.
void StudyWindowLogic::ShowState() {
    view_.ShowState(state_);
    state_.SettingTexts.reset();
    state_.ViewRanges.reset();
    state_.RedrawPlots = false;
}

void StudyWindowLogic::Show() {
    if (shown_)
        return;
    shown_ = true;
    Reload();
}

void StudyWindowLogic::Reload() {
    const XML::TElement& route = source_.ReadRoute();
    state_.Caption = CaptionStart + route.GetAttribute(DocumentLayout::TitleAttribute);
    settings_ = StudySettingsOfRoute(route);
    state_.SettingTexts = SettingTexts();
    runs_ = StudyRunsOfRoute(route);
    routeFault_.clear();
    forwardPoints_.clear();
    reversePoints_.clear();
    TRoute loaded;
    // A route text can fail by a returned fault or by an exception. Both end in routeFault_, which
    // StartAnalysis checks before anything else.
    try {
        const XML::TElement* text = route.FindChild(DocumentLayout::RouteTextElement, 0);
        const TRouteTextResult taken =
            loaded.LoadText(text ? text->TextContent(true) : TLineList{});
        if (!taken)
            routeFault_ = taken.Fault;
    } catch (const std::exception& error) {
        routeFault_ = error.what();
    }
    // Both directions are prepared here, so ReverseChange needs no new reading of the document.
    forwardPoints_ = PointsInDirection(loaded, false);
    reversePoints_ = PointsInDirection(loaded, true);
    // Stays set until a result is actually shown, so the fit is not lost when an analysis is
    // overtaken.
    fitAfterAnalysis_ = true;
    Analyse();
}

void StudyWindowLogic::ReverseChange(bool ticked) {
    if (ticked == reverse_)
        return;
    reverse_ = ticked;
    state_.ReverseTicked = ticked;
    fitAfterAnalysis_ = true;
    Analyse();
}

void StudyWindowLogic::Analyse() {
    // A flag and not a queue: three requests during one run lead to a single further analysis,
    // with the newest runs and direction.
    if (analysisRunning_) {
        analysisWaiting_ = true;
        return;
    }
    StartAnalysis();
}

void StudyWindowLogic::StartAnalysis() {
    // Must be cleared first. With a route fault AnalysisDone is called directly below and would,
    // seeing the flag still set, start again without end.
    analysisWaiting_ = false;
    if (!routeFault_.empty()) {
        // A route whose text cannot be read has no waypoints to study: nothing to analyse.
        TStudyResult result;
        result.Fault = routeFault_;
        AnalysisDone(std::move(result));
        return;
    }
    // Set before RunAnalysis, because a view may call `done` before that call returns; set
    // afterwards, it would stay true for good.
    analysisRunning_ = true;
    state_.Busy = true;
    state_.Status = BusyStatus;
    ShowState();
    // The job gets its own copies of the runs and points, so a Reload during the analysis can
    // replace the members without touching it.
    view_.RunAnalysis(
        [runs = runs_, points = reverse_ ? reversePoints_ : forwardPoints_,
         reverse = reverse_]() mutable {
            return AnalyseStudyRuns(std::move(runs), std::move(points), reverse);
        },
        [this](TStudyResult result) { AnalysisDone(std::move(result)); });
}

void StudyWindowLogic::AnalysisDone(TStudyResult result) {
    analysisRunning_ = false;
    if (analysisWaiting_) {
        // Overtaken: the runs or the direction changed since this run started.
        StartAnalysis();
        return;
    }
    state_.Busy = false;
    // shownTraces_ points into result_.Traces, so Refigure has to follow at once and rebuild it.
    result_ = std::move(result);
    Refigure();
    // Comes after Refigure, since the ranges are fitted to the traces that one selects.
    if (fitAfterAnalysis_) {
        fitAfterAnalysis_ = false;
        state_.ViewRanges = FitStudyRanges(shownTraces_, result_.Waypoints);
    }
    ShowState();
}

// Empties every derived part of the state first, so without analyses the tables stay empty and
// only the fault is shown.
void StudyWindowLogic::Refigure() {
    figures_ = TStudyFigures();
    shownTraces_.clear();
    state_.Runs.clear();
    state_.Statistics.clear();
    state_.ReferenceSpeeds.clear();
    state_.RunTable.clear();
    state_.RunsNeeded.clear();
    state_.Verdict.clear();
    state_.Enough = false;
    state_.RedrawPlots = true;
    if (!result_.Analyses) {
        state_.Status = result_.Fault;
        return;
    }
    figures_ = StudyFigures(*result_.Analyses, settings_);
    // Indexed by the position of the run in the analyses, the number a trace carries in Run.
    std::vector<bool> included(result_.Analyses->Runs.size(), false);
    for (std::size_t r = 0; r < figures_.Runs.size() && r < included.size(); ++r)
        included[r] = figures_.Runs[r].Included;
    for (const TStudyTrace& trace : result_.Traces)
        if (trace.Run < included.size() && included[trace.Run])
            shownTraces_.push_back(&trace);

    std::size_t inStatistics = 0;
    for (std::size_t r = 0; r < figures_.Runs.size(); ++r) {
        const TRunFigures& run = figures_.Runs[r];
        TStudyRunRow row;
        row.Index = run.Index;
        row.Title = run.Title;
        // The tick follows the setting and not the statistics: a run that stays out for a fault of
        // its own is ticked but disabled, while one left out by hand stays enabled so that it can
        // be taken in again.
        row.Ticked = !settings_.IsLeftOut(run.Index, run.Title);
        row.Enabled = run.Included || run.Fault == LeftOutFault;
        if (run.HasWork) {
            row.Wmess = WorkLabelText(run.Wmess);
            row.Wrech = WorkLabelText(run.Wrech);
        }
        row.Reason = run.Fault;
        if (run.Included) {
            // The colour depends on the position among all runs, so leaving one out does not
            // recolour the others.
            row.Color = StudyRunColor(r);
            ++inStatistics;
        }
        state_.Runs.push_back(std::move(row));
    }
    state_.Statistics = StudyStatisticsRows(figures_);
    // One entry per segment, with an empty text where there is no speed, so the positions match
    // the segment rows.
    for (const TStudySegment& segment : figures_.Segments)
        state_.ReferenceSpeeds.push_back(
            segment.ReferenceSpeed ? StudyNumber(*segment.ReferenceSpeed) : std::string());
    state_.RunTable = StudyRunRows(figures_);
    state_.RunsNeeded = figures_.RunsNeeded.Text;
    state_.Verdict = figures_.RunsNeeded.Verdict;
    state_.Enough = figures_.RunsNeeded.Enough;
    state_.Status = std::to_string(figures_.Runs.size()) +
                    (figures_.Runs.size() == 1 ? " Fahrt" : " Fahrten") +
                    (reverse_ ? " in umgekehrter Richtung, " : " in Richtung der Route, ") +
                    std::to_string(inStatistics) + " davon in der Statistik";
}

TStudySettingTexts StudyWindowLogic::SettingTexts() const {
    return {StudyNumber(settings_.StopThreshold), StudyNumber(settings_.ErrorMargin)};
}

// Works on a copy, so a change that raises halfway leaves settings_ as it was. The setting texts
// are sent in every outcome, which puts the field back to the value in force.
void StudyWindowLogic::ChangeSettings(const std::function<void(TStudySettings&)>& change) {
    TStudySettings changed = settings_;
    try {
        change(changed);
    } catch (const StudyError& error) {
        Dialogs().ShowMessage(error.what());
        state_.SettingTexts = SettingTexts();
        // The table shows the reference speeds as they are again.
        ShowState();
        return;
    }
    // Nothing is stored for an equal value, so confirming a field unchanged gives the document no
    // change to save.
    if (changed == settings_) {
        state_.SettingTexts = SettingTexts();
        ShowState();
        return;
    }
    settings_ = std::move(changed);
    state_.SettingTexts = SettingTexts();
    source_.StoreSettings(settings_);
    // While an analysis runs, the figures are left to AnalysisDone, which computes them with the
    // settings valid by then.
    if (!analysisRunning_)
        Refigure();
    ShowState();
}

void StudyWindowLogic::SetIncluded(std::size_t row, bool ticked) {
    if (row >= state_.Runs.size())
        return;
    const TStudyRunRow& run = state_.Runs[row];
    // Copied because `run` refers into state_.Runs, which Refigure empties within ChangeSettings.
    const int32_t index = run.Index;
    const std::string title = run.Title;
    ChangeSettings([&](TStudySettings& s) { s.SetLeftOut(index, title, !ticked); });
}

void StudyWindowLogic::StopThresholdEdited(const std::string& text) {
    ChangeSettings([&](TStudySettings& s) {
        // The text is converted inside the change, so that the StudyError of a bad number reaches
        // the handler in ChangeSettings.
        s.SetStopThreshold(PositiveSettingNumber(text, StopThresholdFault));
    });
}

void StudyWindowLogic::ErrorMarginEdited(const std::string& text) {
    ChangeSettings([&](TStudySettings& s) {
        s.SetErrorMargin(PositiveSettingNumber(text, ErrorMarginFault));
    });
}

void StudyWindowLogic::ReferenceSpeedEdited(std::size_t segment, const std::string& text) {
    if (segment >= figures_.Segments.size())
        return;
    const TStudySegment& s = figures_.Segments[segment];
    const std::string from = s.From;
    const std::string to = s.To;
    ChangeSettings([&](TStudySettings& settings) {
        // Blanks and tabs alone remove the speed, whereas "0" is refused as not positive.
        const bool blank = text.find_first_not_of(" \t") == std::string::npos;
        settings.SetReferenceSpeed(
            from, to,
            blank ? std::nullopt
                  : std::optional<double>(PositiveSettingNumber(text, ReferenceSpeedFault)));
    });
}

void StudyWindowLogic::AdjustViewRect() {
    state_.ViewRanges = FitStudyRanges(shownTraces_, result_.Waypoints);
    ShowState();
}

// `fileName` is the remembered name of one table. It changes only after the writing, so a
// cancelled choice or an exception keeps the previous one.
void StudyWindowLogic::Export(const std::vector<TStudyCells>& rows, std::string& fileName) {
    std::string chosen = fileName;
    if (!ChooseFileToWrite(chosen))
        return;
    WriteStudyTable(chosen, rows);
    fileName = chosen;
}

void StudyWindowLogic::ExportStatistics() {
    std::vector<TStudyCells> rows = StudyStatisticsRows(figures_);
    // Added to the export only; the rows in state_.Statistics do not contain it.
    rows.push_back(RunsNeededRow(figures_));
    Export(rows, statisticsFileName_);
}

void StudyWindowLogic::ExportRuns() {
    Export(StudyRunRows(figures_), runsFileName_);
}
