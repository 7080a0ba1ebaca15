// The study window's decisions without a widget, on a document opened in a TDocument: the runs
// of one direction read from the tree, a run left out, the settings refused with the core's
// message or stored in the route (the document then holds a change), the figures recomputed
// without a new analysis, the reverse switch, "Neu laden" after a change of a record, and the
// window kept by the document per route. A fake view stands where the widget would.
#include "study/StudyWindowLogic.h"

#include "ScriptedServices.h"
#include "ScriptedWindows.h"
#include "StudyDocument.h"
#include "TestFiles.h"
#include "document/Document.h"
#include "study/StudySettings.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace study_test;

// Stands in for the widget and owns the logic under test, each holding the other. Logic is the
// first member and receives *this before Shown, Texts and the counters are constructed, so its
// constructor must not call back into the view.
class FakeStudyView : public IStudyView {
public:
    explicit FakeStudyView(TStudySource source) : Logic(std::move(source), *this) {}

    StudyWindowLogic Logic;
    TStudyWindowState Shown;
    // Texts and View keep the last value sent, because ShowState overwrites them just when a state
    // carries one. A test that wants to see them sent again resets them first.
    std::optional<TStudySettingTexts> Texts;
    std::optional<TStudyDiagramRanges> View;
    int Redraws = 0;
    int Analyses = 0;
    // With HoldAnalyses each analysis waits in Jobs until the test ends it.
    bool HoldAnalyses = false;
    struct TJob {
        std::function<TStudyResult()> Run;
        std::function<void(TStudyResult)> Done;
    };
    std::deque<TJob> Jobs;

    // Needs a waiting job. The job leaves the queue before Done runs, so a callback that requests
    // another analysis finds Jobs consistent. The oldest request ends first.
    void EndJob() {
        TJob job = std::move(Jobs.front());
        Jobs.pop_front();
        job.Done(job.Run());
    }

    void ShowState(const TStudyWindowState& state) override {
        Shown = state;
        if (state.SettingTexts)
            Texts = state.SettingTexts;
        if (state.ViewRanges)
            View = state.ViewRanges;
        if (state.RedrawPlots)
            ++Redraws;
    }
    // Counts the request even when it is held. Without HoldAnalyses the job and done both run
    // before this returns, so a test can check the result right after the call that caused it.
    void RunAnalysis(std::function<TStudyResult()> job,
                     std::function<void(TStudyResult)> done) override {
        ++Analyses;
        if (HoldAnalyses)
            Jobs.push_back({std::move(job), std::move(done)});
        else
            done(job());
    }
};

// Counts the living windows through a reference, which lets a test see when the document destroys
// one. The counter has to outlive the window, since the destructor still writes to it.
class FakeStudyWindow : public IRecordWindow {
public:
    FakeStudyWindow(TStudySource source, int& alive) : View(std::move(source)), alive_(alive) {
        ++alive_;
    }
    ~FakeStudyWindow() override { --alive_; }
    void Show() override {
        ++Shows;
        View.Logic.Show();
    }
    FakeStudyView View;
    int Shows = 0;

private:
    int& alive_;
};

// A document of the runs, saved once so that it holds no change, with its route chosen and its
// study window open.
class StudyFixture {
public:
    // The order matters: the factory must be in place before StudyRoute asks for a window, the
    // route must be chosen before it can be studied, and saving comes before the window opens so
    // that later changes show up as unsaved work.
    explicit StudyFixture(const std::vector<DocumentRun>& runs) {
        // The process id separates test programs running at the same time, the counter separates
        // fixtures within one process, such as the one built for each case of the bad input test.
        folder_ = fs::temp_directory_path() / ("vm-study-window-" + std::to_string(::getpid()) +
                                               "-" + std::to_string(++count_));
        fs::create_directories(folder_);
        windows.StudyWindow = [this](TStudySource source) {
            auto window = std::make_unique<FakeStudyWindow>(std::move(source), Alive);
            // Window only observes; the document holds the window. It points at the window made
            // last, so opening a second route's study redirects Logic(), View() and Shown() to
            // that one, and the pointer dangles once the document drops the window.
            Window = window.get();
            return window;
        };
        Document.OpenLines(StudyDocumentLines(runs));
        Document.ChooseItem(0);
        Document.SaveAs((folder_ / "studie.xml").string());
        Document.StudyRoute();
    }
    ~StudyFixture() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    // These accessors dereference Window unchecked, so they need a living window. Shown() returns
    // a reference into the view, which changes with the next ShowState.
    StudyWindowLogic& Logic() { return Window->View.Logic; }
    FakeStudyView& View() { return Window->View; }
    const TStudyWindowState& Shown() { return Window->View.Shown; }
    // Reads the first route whichever one is chosen at the moment, so it still fits after another
    // route is added behind it.
    const XML::TElement& Route() { return *Document.Routes()[0].Element; }
    // The cell of the statistics row "Gesamt" under the header `column`.
    std::string Whole(const std::string& column) {
        // Needs a filled table, as front() and back() are taken unchecked. A header that is not
        // found gives "?", which fails the caller's comparison instead of reading a wrong cell.
        const auto& rows = Shown().Statistics;
        for (std::size_t c = 0; c < rows.front().size(); ++c)
            if (rows.front()[c] == column)
                return rows.back()[c];
        return "?";
    }

    ScriptedDialogs dialogs;
    ScriptedWindows windows;
    // Declared before Document, so it is destroyed after it: windows still open at the end
    // decrement a counter that exists.
    int Alive = 0;
    FakeStudyWindow* Window = nullptr;
    TDocument Document;

private:
    fs::path folder_;
    static inline int count_ = 0;
};

TEST(StudyWindowLogic, ShowsTheRunsOfTheDirectionAndTheirFigures) {
    // The second value of a run marks the other direction, the third a run without passes. Record
    // 2 is therefore missing from the list, while record 3 is listed with a reason.
    StudyFixture study({{Steady}, {Faster}, {Steady, true}, {Steady, false, true}});
    ASSERT_NE(study.Window, nullptr);
    EXPECT_EQ(study.View().Analyses, 1);
    const TStudyWindowState& shown = study.Shown();
    EXPECT_EQ(shown.Caption, "Studie: Ring");
    EXPECT_FALSE(shown.Busy);
    EXPECT_FALSE(shown.ReverseTicked);
    // The two runs with passes and the one without, which is listed with its reason; the run of
    // the other direction is not listed.
    ASSERT_EQ(shown.Runs.size(), 3u);
    EXPECT_EQ(shown.Runs[0].Index, 0);
    EXPECT_EQ(shown.Runs[0].Title, "2024.06.01 08:00");
    EXPECT_EQ(shown.Runs[1].Index, 1);
    // Index is the position among the document's records, not in the list: the third entry is
    // record 3, because record 2 runs the other way.
    EXPECT_EQ(shown.Runs[2].Index, 3);
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_TRUE(shown.Runs[r].Ticked);
        EXPECT_TRUE(shown.Runs[r].Enabled);
        EXPECT_EQ(shown.Runs[r].Reason, "");
        EXPECT_TRUE(shown.Runs[r].Color.has_value());
        EXPECT_NE(shown.Runs[r].Wmess, "");
        EXPECT_NE(shown.Runs[r].Wrech, "");
    }
    EXPECT_EQ(shown.Runs[2].Reason, NoPassFault);
    EXPECT_FALSE(shown.Runs[2].Enabled);
    EXPECT_FALSE(shown.Runs[2].Color.has_value());
    // The statistics: a row per segment and "Gesamt" under the report's header.
    ASSERT_EQ(shown.Statistics.size(), 1u + 3u + 1u);
    EXPECT_EQ(shown.Statistics.front(), StudyStatisticsHeader());
    EXPECT_EQ(shown.Statistics.back().front(), "Gesamt");
    EXPECT_EQ(study.Whole("Fahrten"), "2");
    EXPECT_EQ(study.Whole("Länge/m"), "3000");
    // Four waypoints make three segments, and each has an empty reference speed until one is
    // entered.
    EXPECT_EQ(shown.ReferenceSpeeds, std::vector<std::string>(3, ""));
    // Run by segment: the header, three segments of each run in the statistics.
    ASSERT_EQ(shown.RunTable.size(), 1u + 2u * 3u);
    EXPECT_EQ(shown.RunTable.front(), StudyRunHeader());
    EXPECT_EQ(shown.RunsNeeded, study.Logic().Figures().RunsNeeded.Text);
    // rfind with position 0 can match at the start alone, so this checks a prefix.
    EXPECT_EQ(shown.RunsNeeded.rfind("Benötigte Fahrten: ", 0), 0u);
    EXPECT_NE(shown.Verdict, "");
    EXPECT_EQ(shown.Status, "3 Fahrten in Richtung der Route, 2 davon in der Statistik");
    // The diagrams draw the two runs, fitted to them.
    EXPECT_EQ(study.Logic().ShownTraces().size(), 2u);
    EXPECT_EQ(study.Logic().Waypoints().size(), 4u);
    ASSERT_TRUE(study.View().View.has_value());
    // The fitted view reaches beyond both ends of the 3000 m route, below 0 and above 3000.
    EXPECT_LT(study.View().View->DistanceLow, 0);
    EXPECT_GT(study.View().View->DistanceHigh, 3000);
    ASSERT_TRUE(study.View().Texts.has_value());
    EXPECT_EQ(study.View().Texts->StopThreshold, "5");
    EXPECT_EQ(study.View().Texts->ErrorMargin, "2");
}

TEST(StudyWindowLogic, ARunLeftOutIsStoredAndOnlyTheFiguresAreComputedAgain) {
    StudyFixture study({{Steady}, {Faster}});
    ASSERT_FALSE(study.Document.HasUnsavedWork());
    // Opening the window may already have redrawn, so the later check compares against this count
    // instead of a fixed number.
    const int redraws = study.View().Redraws;
    study.Logic().SetIncluded(0, false);
    EXPECT_EQ(study.View().Analyses, 1);
    const TStudyWindowState& shown = study.Shown();
    EXPECT_FALSE(shown.Runs[0].Ticked);
    // Unlike a run without passes, a run left out stays enabled, so that it can be ticked again.
    EXPECT_TRUE(shown.Runs[0].Enabled);
    EXPECT_EQ(shown.Runs[0].Reason, LeftOutFault);
    EXPECT_FALSE(shown.Runs[0].Color.has_value());
    EXPECT_EQ(study.Whole("Fahrten"), "1");
    ASSERT_EQ(shown.RunTable.size(), 1u + 3u);
    EXPECT_EQ(shown.RunTable[1][0], "1");
    // With one run remaining there is no spread to derive a number of runs from, so a fixed text
    // takes its place.
    EXPECT_EQ(shown.RunsNeeded, NoSpreadText);
    EXPECT_EQ(study.Logic().ShownTraces().size(), 1u);
    EXPECT_GT(study.View().Redraws, redraws);
    // In the route, and the document holds a change.
    EXPECT_TRUE(StudySettingsOfRoute(study.Route()).IsLeftOut(0, "2024.06.01 08:00"));
    EXPECT_TRUE(study.Document.Modified());
    EXPECT_TRUE(study.Document.HasUnsavedWork());
    // Taken in again, the route's settings are at their defaults.
    study.Logic().SetIncluded(0, true);
    EXPECT_EQ(study.Whole("Fahrten"), "2");
    // Settings at their defaults leave no element in the route, so taking the run in again removes
    // the one written before.
    EXPECT_EQ(study.Route().FindChild(DocumentLayout::StudyElement, 0), nullptr);
    EXPECT_EQ(study.View().Analyses, 1);
}

TEST(StudyWindowLogic, SettingsAreStoredAndRecomputeOnlyTheFigures) {
    StudyFixture study({{Steady}, {WithStop}});
    // One stop over two runs: 1 / 2 = 0,5, written with a decimal comma.
    EXPECT_EQ(study.Whole("Halte Mittel"), "0,5");
    // The comma is accepted as decimal sign: "0,5" is stored as 0.5 and shown again as "0,5".
    study.Logic().StopThresholdEdited("0,5");
    EXPECT_EQ(study.Logic().Settings().StopThreshold, 0.5);
    EXPECT_EQ(StudySettingsOfRoute(study.Route()).StopThreshold, 0.5);
    EXPECT_EQ(study.View().Texts->StopThreshold, "0,5");
    EXPECT_TRUE(study.Document.HasUnsavedWork());

    study.Logic().ErrorMarginEdited("1");
    EXPECT_EQ(StudySettingsOfRoute(study.Route()).ErrorMargin, 1);
    EXPECT_NE(study.Shown().RunsNeeded.find("±1 km/h"), std::string::npos);

    // Without reference speeds the lost time stays blank. It is checked again after all three
    // segments have one.
    EXPECT_EQ(study.Whole("Verlustzeit/s Mittel"), "");
    for (std::size_t segment = 0; segment < 3; ++segment)
        study.Logic().ReferenceSpeedEdited(segment, "50");
    EXPECT_EQ(study.Shown().ReferenceSpeeds, std::vector<std::string>(3, "50"));
    // The route keeps a reference speed under the names of the segment's two waypoints; segment 0
    // is A to B.
    EXPECT_EQ(StudySettingsOfRoute(study.Route()).ReferenceSpeed("A", "B"), 50);
    EXPECT_NE(study.Whole("Verlustzeit/s Mittel"), "");
    // Emptied, the segment has none again.
    study.Logic().ReferenceSpeedEdited(0, " ");
    EXPECT_EQ(study.Shown().ReferenceSpeeds[0], "");
    EXPECT_EQ(StudySettingsOfRoute(study.Route()).ReferenceSpeed("A", "B"), std::nullopt);
    EXPECT_EQ(study.View().Analyses, 1);
    EXPECT_TRUE(study.dialogs.Messages.empty());
}

TEST(StudyWindowLogic, BadInputIsRefusedWithTheCoresMessageAndChangesNothing) {
    struct Case {
        const char* Field;
        const char* Text;
        const char* Fault;
    };
    // An empty threshold is a fault, but an empty reference speed is missing here because it is
    // valid and clears the value. "2 km/h" shows that a number followed by a unit is refused too.
    const std::vector<Case> cases = {{"threshold", "abc", StopThresholdFault},
                                     {"threshold", "0", StopThresholdFault},
                                     {"threshold", "-3", StopThresholdFault},
                                     {"threshold", "", StopThresholdFault},
                                     {"margin", "0", ErrorMarginFault},
                                     {"margin", "2 km/h", ErrorMarginFault},
                                     {"reference", "0", ReferenceSpeedFault},
                                     {"reference", "-30", ReferenceSpeedFault},
                                     {"reference", "schnell", ReferenceSpeedFault}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " \"" + c.Text + "\"");
        // A new fixture per case keeps messages and settings of one case out of the next, so
        // exactly one message can be expected.
        StudyFixture study({{Steady}, {Faster}});
        // Copied on purpose: through a reference the comparisons below would hold the state
        // against itself.
        const TStudyWindowState before = study.Shown();
        // Cleared so that the check below proves the refusal sent the old texts again; otherwise
        // those from opening would still be here.
        study.View().Texts.reset();
        const std::string field = c.Field;
        if (field == "threshold")
            study.Logic().StopThresholdEdited(c.Text);
        else if (field == "margin")
            study.Logic().ErrorMarginEdited(c.Text);
        else
            study.Logic().ReferenceSpeedEdited(1, c.Text);
        ASSERT_EQ(study.dialogs.Messages.size(), 1u);
        EXPECT_EQ(study.dialogs.Messages[0], std::string(c.Fault) + ": \"" + c.Text + "\"");
        EXPECT_EQ(study.Logic().Settings(), TStudySettings{});
        EXPECT_EQ(study.Route().FindChild(DocumentLayout::StudyElement, 0), nullptr);
        EXPECT_FALSE(study.Document.HasUnsavedWork());
        // The fields and the table show the settings again.
        ASSERT_TRUE(study.View().Texts.has_value());
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(*study.View().Texts, (TStudySettingTexts{"5", "2"}));
        EXPECT_EQ(study.Shown().ReferenceSpeeds, before.ReferenceSpeeds);
        EXPECT_EQ(study.Shown().Statistics, before.Statistics);
        EXPECT_EQ(study.View().Analyses, 1);
    }
}

TEST(StudyWindowLogic, TheReverseSwitchStudiesTheRunsOfTheOtherDirection) {
    StudyFixture study({{Steady}, {Faster, true}, {Steady, true}});
    ASSERT_EQ(study.Shown().Runs.size(), 1u);
    study.Logic().ReverseChange(true);
    // One analysis from opening and one for the switch. Switching back below costs a third, so
    // earlier results are not reused.
    EXPECT_EQ(study.View().Analyses, 2);
    EXPECT_TRUE(study.Shown().ReverseTicked);
    ASSERT_EQ(study.Shown().Runs.size(), 2u);
    EXPECT_EQ(study.Shown().Runs[0].Index, 1);
    EXPECT_EQ(study.Shown().Runs[1].Index, 2);
    EXPECT_EQ(study.Whole("Fahrten"), "2");
    // Column 1 holds the segment's start. Travelled in reverse, the first segment begins at D, the
    // route's last waypoint.
    EXPECT_EQ(study.Shown().Statistics[1][1], "D");
    EXPECT_EQ(study.Shown().Status, "2 Fahrten in umgekehrter Richtung, 2 davon in der Statistik");
    // The direction is the window's choice, not a setting of the route.
    EXPECT_FALSE(study.Document.HasUnsavedWork());
    study.Logic().ReverseChange(false);
    EXPECT_EQ(study.Shown().Runs.size(), 1u);
    EXPECT_EQ(study.View().Analyses, 3);
}

TEST(StudyWindowLogic, ReloadReadsTheRecordsAsTheDocumentHoldsThemNow) {
    StudyFixture study({{Steady}, {Faster}});
    ASSERT_EQ(study.Shown().Runs.size(), 2u);
    // The live record changes without a write-back; reloading writes it back first.
    auto* record = dynamic_cast<TMeasurementRecord*>(study.Document.Messungen.Items()[1]);
    ASSERT_NE(record, nullptr);
    record->Reverse = true;
    // The window keeps its two runs until Reload; then record 1 counts as the other direction and
    // one run remains.
    EXPECT_EQ(study.Shown().Runs.size(), 2u);
    study.Logic().Reload();
    EXPECT_EQ(study.View().Analyses, 2);
    EXPECT_EQ(study.Shown().Runs.size(), 1u);
    // Showing the window again keeps what it holds.
    study.Document.StudyRoute();
    EXPECT_EQ(study.Window->Shows, 2);
    EXPECT_EQ(study.View().Analyses, 2);
}

TEST(StudyWindowLogic, AnAnalysisOvertakenByANewRequestIsDroppedUnseen) {
    StudyFixture study({{Steady}, {Faster, true}});
    // Set after the fixture has opened the window, so the first analysis is already finished and
    // just the two requests below are queued.
    study.View().HoldAnalyses = true;
    study.Logic().ReverseChange(true);
    EXPECT_TRUE(study.Shown().Busy);
    EXPECT_EQ(study.Shown().Status, StudyWindowLogic::BusyStatus);
    study.Logic().ReverseChange(false);
    EXPECT_TRUE(study.Logic().AnalysisPending());
    // A setting changed meanwhile waits for the figures of the newest analysis.
    study.Logic().StopThresholdEdited("4");
    // Ends the older, reverse request. Its result is discarded and the window stays busy until the
    // second job delivers.
    study.View().EndJob();
    ASSERT_EQ(study.View().Jobs.size(), 1u);
    EXPECT_TRUE(study.Shown().Busy);
    study.View().EndJob();
    EXPECT_FALSE(study.Logic().AnalysisPending());
    EXPECT_FALSE(study.Shown().Busy);
    ASSERT_EQ(study.Shown().Runs.size(), 1u);
    EXPECT_EQ(study.Shown().Runs[0].Index, 0);
    // Opening plus two switches makes three; the threshold edit started none of its own.
    EXPECT_EQ(study.View().Analyses, 3);
    EXPECT_EQ(study.Logic().Figures().Runs.size(), 1u);
}

TEST(StudyWindowLogic, ARouteWithoutSegmentsSaysWhy) {
    TDocument document;
    ScriptedDialogs dialogs;
    ScriptedWindows windows;
    int alive = 0;
    FakeStudyWindow* window = nullptr;
    windows.StudyWindow = [&](TStudySource source) {
        auto made = std::make_unique<FakeStudyWindow>(std::move(source), alive);
        window = made.get();
        return made;
    };
    document.NewRoute();
    document.ChooseItem(0);
    document.StudyRoute();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->View.Shown.Status, "");
    EXPECT_TRUE(window->View.Shown.Runs.empty());
    // Even the header row is absent here, so the statistics are empty rather than a table without
    // segments.
    EXPECT_TRUE(window->View.Shown.Statistics.empty());
}

TEST(StudyWindowLogic, TheTablesAreExportedAsCsv) {
    StudyFixture study({{Steady}, {Faster}});
    const fs::path file =
        fs::temp_directory_path() / ("vm-study-export-" + std::to_string(::getpid()) + ".csv");
    // One answer per export: the path for the statistics, then no path, which stands for a
    // cancelled dialog.
    study.dialogs.SaveFileAnswers = {file.string(), std::nullopt};
    study.Logic().ExportStatistics();
    const std::string bytes = FileBytes(file);
    // The file starts with the UTF-8 byte order mark. The literal is split after it because the A
    // of "Abschnitt" is a hex digit and would be read as part of the \xBF escape.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF"
                          "Abschnitt;von;bis;",
                          0),
              0u);
    EXPECT_NE(bytes.find("Gesamt;A;D;3000;2;"), std::string::npos);
    EXPECT_NE(bytes.find("Benötigte Fahrten;"), std::string::npos);
    // Cancelled: nothing is written.
    study.Logic().ExportRuns();
    EXPECT_EQ(FileBytes(file), bytes);
    study.dialogs.SaveFileAnswers = {file.string()};
    // The file exists from the first export, so this one asks before replacing it and needs a yes.
    study.dialogs.Answers = {TAnswer::Yes}; // "Überschreiben"
    study.Logic().ExportRuns();
    EXPECT_EQ(FileBytes(file).rfind("\xEF\xBB\xBF"
                                    "Messung;Messtitel;",
                                    0),
              0u);
    fs::remove(file);
}

TEST(StudyWindowLogic, TheDocumentKeepsAWindowPerRouteUntilTheRouteGoes) {
    StudyFixture study({{Steady}, {Faster}});
    EXPECT_EQ(study.Alive, 1);
    EXPECT_EQ(study.Document.StudyWindowOf(0), study.Window);
    // Another route chosen: the study window stays with its route.
    study.Document.NewRoute();
    study.Document.ChooseItem(1);
    EXPECT_EQ(study.Alive, 1);
    // Keeps the first route's window reachable, since the next StudyRoute makes the factory
    // overwrite Window.
    FakeStudyWindow* first = study.Window;
    study.Document.StudyRoute();
    EXPECT_EQ(study.Alive, 2);
    EXPECT_NE(study.Window, first);
    // Its settings still reach its route.
    first->View.Logic.StopThresholdEdited("3");
    EXPECT_EQ(StudySettingsOfRoute(study.Route()).StopThreshold, 3);
    // Deletes the chosen second route and with it its window. study.Window dangles from here on,
    // so the checks go through first.
    study.Document.DeleteRoute();
    EXPECT_EQ(study.Alive, 1);
    EXPECT_EQ(study.Document.StudyWindowOf(0), first);
    // Opening another document drops the remaining window too. Both pointers are then invalid, and
    // only the fixture's counter may be read.
    study.Document.OpenLines(StudyDocumentLines({{Steady}}));
    EXPECT_EQ(study.Alive, 0);
}

} // namespace
