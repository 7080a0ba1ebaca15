#pragma once

// A model of what a user can do with the program, driven through the document and the windows'
// logic without any widget. Each step picks one action (choosing, adding, deleting and renaming
// routes, the route editor, recording and counting in the records' windows, the file commands,
// the clock) and answers every question the program asks the way the chooser says. After each
// step the model checks what must always hold:
//  - what a save writes reopens as the records held it (route text, log, counters), and saving
//    twice without a change gives the same bytes;
//  - the document says it holds unsaved work whenever it differs from its file;
//  - a running recording or count ends only by its own command, by its last waypoint or after a
//    question the user answered with Yes, and nothing starts by itself;
//  - no error escapes a step but the conversion errors of malformed numbers and the floating
//    point errors of a log the analysis cannot fit; the document goes on working after them;
//  - with the recovery record kept (KeepRecoveryRecords), a crash at any step (the program's
//    state dropped without a word) leaves a record that restores the document as a save just
//    before the crash would have written it: every count, moment, log and text. The timer's
//    copy is let due after each step that took no live change (as if the user had paused), so
//    what the journal holds is what the steps that took live changes did.
// The chooser decides everything: a seeded generator in the tests, the input bytes in the fuzz
// harness, so a failing sequence replays from its seed or its input.

#include "DocumentLines.h"
#include "ScriptedServices.h"

#include "count/CountRecord.h"
#include "count/CountingWindowLogic.h"
#include "document/Document.h"
#include "document/WindowService.h"
#include "files/SafeFile.h"
#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/MeasurementWindowLogic.h"
#include "numerics/FloatError.h"
#include "numerics/ParseNumber.h"
#include "recovery/RecoveryRecord.h"
#include "routes/RouteEditorLogic.h"
#include "xml/XmlNodeCast.h"
#include "xml/XmlTree.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sequence_model {

// Picks a number below `count` (count > 0); says false through Exhausted() when it has run out
// of choices (the fuzz input ends).
class IChooser {
public:
    virtual ~IChooser() = default;
    // The result is used directly as an index into lists, so it has to stay below count. Callers
    // test for an empty list first, since no number is below 0.
    virtual uint32_t Pick(uint32_t count) = 0;
    // The default suits a source that does not run dry. TModel does not ask this itself, so
    // whoever calls Step decides when to stop.
    virtual bool Exhausted() const { return false; }
};

// TWindowBase needs only a reference here. The two members that call into the model are defined
// below TModel, where it is complete.
class TModel;

// The measurement window without its widget: what the controls hold, and the event loop's
// queue of tasks and the deferral timer, run when the model lets the events be handled.
class TMeasurementView : public IMeasurementView {
public:
    void ShowState(const TMeasurementWindowState& state) override {
        State = state;
        if (state.MemoLines)
            Memo = *state.MemoLines;
        if (state.AppendedMemoLine)
            Memo.push_back(*state.AppendedMemoLine);
        if (state.DateFields)
            Date = *state.DateFields;
        if (state.SpeedField.Clear)
            Speed.clear();
    }
    void RunLater(std::function<void()> task) override { Later.push_back(std::move(task)); }

    TMeasurementWindowState State;
    std::string Speed;
    TLineList Memo;
    TDateFields Date;
    std::deque<std::function<void()>> Later;
};

// The counting window without its widget. The state carries memo lines and time fields only now
// and then; when they are absent, what was typed before stays.
class TCountingView : public ICountingView {
public:
    void Show(const TCountingWindowState& state) override {
        State = state;
        // Replacing the memo without this test would need lines that are not there and would lose
        // text typed but not yet applied.
        if (state.MemoLines)
            Memo = *state.MemoLines;
        if (state.TimeFields)
            Fields = *state.TimeFields;
    }
    TCountingWindowState State;
    TLineList Memo;
    TCountTimeFields Fields;
};

// The route editor without its widget. The model overwrites Text as typing would and hands the
// same lines back to the logic on applying.
class TRouteEditorView : public IRouteEditorView {
public:
    void ShowText(const TLineList& lines) override { Text = lines; }
    TLineList Text;
};

// What every window of the model tells the model: it goes, and whether something ran in it.
struct TWindowBase : IRecordWindow {
    // Runs before the derived window has its view and logic, so registering may do no more than
    // store the pointer. Running() gives a true answer only once the whole window is built.
    explicit TWindowBase(TModel& model);
    // Each kind of window tells the model as it goes, while its logic is still whole.
    void Closing();
    // A window with nothing that can run, such as the route editor, keeps this answer and is then
    // passed over by the running checks.
    virtual bool Running() const { return false; }
    TModel& Model;
    // What ran when the model last looked.
    bool ExpectedRunning = false;
};

// Joins the measurement logic to its stored view. The base registers the window first, then the
// view and the logic are built in the order of their declaration.
struct TMeasurementWindow : TWindowBase {
    TMeasurementWindow(TModel& model, TMeasurementRecord& record, const TRoute& route)
        : TWindowBase(model), Logic(record, route, View) {
        // Until the record shows its start, the date field shows today.
        const double now = Clock().Now();
        // Decoding is done only for a time within the calendar; otherwise the date fields keep
        // their initial values.
        if (InCalendar(now)) {
            const TDateParts parts = DecodeDateTime(now);
            View.Date = {parts.Year, parts.Month, parts.Day, 0, 0};
        }
        // Gives the view a valid state from the start, before the first event or command makes the
        // logic show one.
        View.ShowState(Logic.State());
    }
    // Closing is called here and not in the base destructor. By then Logic would be gone and
    // Running() would resolve to the base version, so a recording cut off by closing would go
    // unnoticed.
    ~TMeasurementWindow() override { Closing(); }
    void Show() override { Logic.Show(); }
    std::string PendingWork() const override { return Logic.PendingWork(); }
    void EndPendingWork() override { Logic.EndPendingWork(); }
    bool Running() const override { return Logic.Recording(); }
    // The events waiting now are handled.
    void HandleEvents() {
        std::deque<std::function<void()>> tasks;
        // The queue is emptied before the tasks run. A task that asks for another one adds it to
        // View.Later for the next call, without disturbing the loop and without keeping it going
        // forever.
        tasks.swap(View.Later);
        for (auto& task : tasks)
            task();
    }
    // The view has to be declared before Logic, which is bound to it. This way it exists when the
    // logic is built and outlives it when the window is destroyed.
    TMeasurementView View;
    MeasurementWindowLogic Logic;
};

// Same pattern as the measurement window, with View again ahead of Logic. It also passes
// BeforeWriteBack on to its logic, which the other two windows leave to the base class.
struct TCountWindow : TWindowBase {
    TCountWindow(TModel& model, TCountRecord& record) : TWindowBase(model), Logic(record, View) {}
    ~TCountWindow() override { Closing(); }
    void Show() override { Logic.Open(); }
    void BeforeWriteBack() override { Logic.BeforeWriteBack(); }
    std::string PendingWork() const override { return Logic.PendingWork(); }
    void EndPendingWork() override { Logic.EndPendingWork(); }
    bool Running() const override { return Logic.Counting(); }
    TCountingView View;
    CountingWindowLogic Logic;
};

// The editor can hold pending text but nothing that runs, so it overrides neither Running nor
// EndPendingWork.
struct TRouteEditorWindow : TWindowBase {
    TRouteEditorWindow(TModel& model, TRoute& route) : TWindowBase(model), Logic(route, View) {}
    ~TRouteEditorWindow() override { Closing(); }
    void Show() override { Logic.Open(); }
    std::string PendingWork() const override { return Logic.PendingWork(); }
    TRouteEditorView View;
    RouteEditorLogic Logic;
};

// The dialogs: every question is answered as the chooser says (now and then the dialog is
// closed without an answer), and the model learns whether the user said Yes in a step.
class TModelDialogs : public ScriptedDialogs {
public:
    explicit TModelDialogs(IChooser& chooser) : chooser_(chooser) {}
    TAnswer Ask(const std::string& caption, const std::string& message, TButtons buttons) override {
        if (Answers.empty()) {
            if (WithoutUser) {
                Answers.push_back(AnswerWithoutUser(buttons));
            } else {
                const uint32_t pick = chooser_.Pick(9);
                TAnswer answer = TAnswer::Closed;
                if (pick < 4)
                    answer = buttons == TButtons::AbortIgnore ? TAnswer::Ignore : TAnswer::Yes;
                else if (pick < 8)
                    answer = buttons == TButtons::YesNo      ? TAnswer::No
                             : buttons == TButtons::YesAbort ? TAnswer::Abort
                                                             : TAnswer::Abort;
                Answers.push_back(answer);
            }
        }
        const TAnswer answer = Answers.front();
        if (!WithoutUser) {
            Given.push_back(caption + ": " + AnswerName(answer));
            Seen[caption].insert(answer);
            if (answer == TAnswer::Yes)
                SaidYes = true;
        }
        return ScriptedDialogs::Ask(caption, message, buttons);
    }
    static const char* AnswerName(TAnswer answer) {
        switch (answer) {
        case TAnswer::Yes:
            return "Ja";
        case TAnswer::No:
            return "Nein";
        case TAnswer::Abort:
            return "Abbrechen";
        case TAnswer::Ignore:
            return "Ignorieren";
        case TAnswer::Save:
            return "Speichern";
        case TAnswer::Closed:
            return "geschlossen";
        case TAnswer::Discard:
            return "Verwerfen";
        }
        return "?";
    }
    // The answers of the current step, and whether one of them was Yes.
    std::vector<std::string> Given;
    bool SaidYes = false;
    // Every answer given to each caption over the whole run.
    std::map<std::string, std::set<TAnswer>> Seen;
    // The model's own checks ask nobody.
    bool WithoutUser = false;

private:
    // The same chooser as the model's, so actions and answers draw from one sequence. It has to
    // outlive the dialogs.
    IChooser& chooser_;
};

class TModel : public IWindows {
public:
    // Files are saved in `folder`; `fail` hears every broken rule (with the steps so far).
    TModel(IChooser& chooser, std::filesystem::path folder,
           std::function<void(const std::string&)> fail)
        : chooser_(chooser), dialogs_(chooser), clock_(45413.375), folder_(std::move(folder)),
          fail_(std::move(fail)) {
        // The service is installed before the document exists, so whatever window the document
        // asks for comes from this model.
        SetWindows(this);
        document_ = std::make_unique<TDocument>();
    }
    ~TModel() override {
        // Set first, so windows closing with the document are not taken for recordings that ended
        // without a Yes.
        closing_ = true;
        // The document is destroyed by hand here because windows_ is declared after document_ and
        // would otherwise be destroyed first. The closing windows would then unregister from a set
        // that is already gone.
        document_.reset();
        SetWindows(nullptr);
    }
    // A copy would leave the installed service and each window's Model reference pointing at the
    // first object.
    TModel(const TModel&) = delete;
    TModel& operator=(const TModel&) = delete;

    const std::vector<std::string>& Steps() const { return steps_; }
    bool Failed() const { return failed_; }
    TModelDialogs& Dialogs() { return dialogs_; }
    std::size_t Saves() const { return saves_; }
    std::size_t Points() const { return points_; }
    std::size_t Vehicles() const { return vehicles_; }
    std::size_t Errors() const { return errors_; }
    std::size_t Crashes() const { return crashes_; }
    // Crashes after which a record restored the document (not only its file), and those of
    // them whose journal held live changes after the last copy.
    std::size_t Restores() const { return restores_; }
    std::size_t JournalRestores() const { return journalRestores_; }

    // From now on the document keeps its recovery record in `state`, a step may be a crash,
    // and half the steps are live work in a window.
    void KeepRecoveryRecords(std::filesystem::path state) {
        state_ = std::move(state);
        document_->SetRecoveryFolder(state_.string());
    }

    // IWindows
    std::unique_ptr<IRecordWindow> CreateRouteEditor(TRoute& route) override {
        return std::make_unique<TRouteEditorWindow>(*this, route);
    }
    std::unique_ptr<IRecordWindow> CreateMeasurementWindow(TMeasurementRecord& record,
                                                           const TRoute& route,
                                                           IRecordingObserver* observer) override {
        auto window = std::make_unique<TMeasurementWindow>(*this, record, route);
        window->Logic.SetObserver(observer);
        return window;
    }
    std::unique_ptr<IRecordWindow> CreateCountWindow(TCountRecord& record,
                                                     ICountObserver* observer) override {
        auto window = std::make_unique<TCountWindow>(*this, record);
        window->Logic.SetObserver(observer);
        return window;
    }

    void Register(TWindowBase* window) { windows_.insert(window); }
    // Called from the window's destructor while its logic still works, because Running() is asked
    // here. A window that closes while running leaves windows_, so closedRunning_ carries the fact
    // on to CheckRunning.
    void Unregister(TWindowBase* window) {
        windows_.erase(window);
        if (!closing_ && window->Running())
            closedRunning_ = true;
    }

    // One step: an action, then the checks. Returns false once a rule is broken.
    bool Step() {
        if (failed_)
            return false;
        dialogs_.Given.clear();
        dialogs_.SaidYes = false;
        dialogs_.Answers.clear();
        dialogs_.OpenFileAnswers.clear();
        dialogs_.SaveFileAnswers.clear();
        closedRunning_ = false;
        ownEnd_ = nullptr;
        ownStart_ = nullptr;
        programEnded_ = false;
        liveStep_ = false;
        steps_.emplace_back();
        const TDocument* before = document_.get();
        const uint64_t taken = document_->LiveChangesTaken();
        try {
            Act();
        } catch (const ConversionError& error) {
            Note(std::string(" -> Fehler: ") + error.what());
            ++errors_;
        } catch (const FloatError& error) {
            Note(std::string(" -> Fehler: ") + error.what());
            ++errors_;
        } catch (const std::exception& error) {
            Fail(std::string("an error escaped the step: ") + error.what());
            return false;
        }
        for (const std::string& answer : dialogs_.Given)
            Note(" [" + answer + "]");
        // The timer: a copy is due after a step that took no live change, and writes the rest.
        if (!state_.empty() &&
            (!liveStep_ || document_.get() != before || document_->LiveChangesTaken() == taken)) {
            ticks_ += std::chrono::seconds(31);
            document_->KeepRecovery(ticks_);
            liveSinceCopy_ = 0;
        } else if (!state_.empty()) {
            liveSinceCopy_ += document_->LiveChangesTaken() - taken;
        }
        Check();
        return !failed_;
    }

private:
    uint32_t Pick(uint32_t count) { return chooser_.Pick(count); }
    // True for a pick of 0, so Chance(3) comes true for one value in three.
    bool Chance(uint32_t inCount) { return Pick(inCount) == 0; }
    void Note(const std::string& text) { steps_.back() += text; }
    // Only the first broken rule is reported. Later calls return at once, which lets the checks go
    // on after a failure without burying its cause. The steps are listed from 1, the failing one
    // last.
    void Fail(const std::string& what) {
        if (failed_)
            return;
        // Set before fail_ is called, so the model already counts as failed should that function
        // throw.
        failed_ = true;
        std::string report = what + "\nsteps:\n";
        for (std::size_t i = 0; i < steps_.size(); ++i)
            report += "  " + std::to_string(i + 1) + ". " + steps_[i] + "\n";
        fail_(report);
    }

    template <class TWindow> std::vector<TWindow*> Open() const {
        std::vector<TWindow*> found;
        for (TWindowBase* window : windows_)
            if (auto* typed = dynamic_cast<TWindow*>(window))
                found.push_back(typed);
        // The set is ordered by address; the model picks by list order to be reproducible.
        std::vector<TWindow*> ordered;
        for (TRecordList* list : {&document_->Messungen, &document_->Zaehlungen})
            for (TRecordItem* item : list->Items())
                for (TWindow* window : found)
                    if (document_->WindowOf(*item) == window)
                        ordered.push_back(window);
        return ordered;
    }

    // ------------------------------------------------------------------------------------
    // The actions

    void Act() {
        // A crash comes more often while the journal holds live changes the copy does not.
        if (!state_.empty() && Chance(liveSinceCopy_ > 0 ? 4 : 16))
            return Crash();
        if (!state_.empty() && Chance(2))
            return Chance(2) ? CountAction() : MeasurementAction();
        switch (Pick(26)) {
        case 0:
        case 1:
        case 23:
            return ChooseRoute();
        case 2:
            Note("Route Hinzufügen");
            return document_->NewRoute();
        case 3:
            Note("Route löschen");
            return document_->DeleteRoute();
        case 4: {
            const std::string name = Pick(2) ? "Weg " + std::to_string(Pick(5)) : "";
            Note("Name \"" + name + "\"");
            return document_->RouteTitleChanged(name);
        }
        case 5:
            return RouteEditor(false);
        case 6:
            return AddRecord(AnyList());
        case 7:
        case 8:
            return OpenRecord(AnyList());
        case 9:
            return DeleteRecord();
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return MeasurementAction();
        case 16:
        case 17:
        case 18:
        case 24:
        case 25:
            return CountAction();
        case 19:
            return SaveAction();
        case 20:
            return FileAction();
        case 21: {
            const uint32_t seconds = 1 + Pick(20);
            Note("Uhr +" + std::to_string(seconds) + " s");
            clock_.Time += seconds / SecondsPerDay;
            return;
        }
        default:
            Note("Ereignisse");
            for (TMeasurementWindow* window : Open<TMeasurementWindow>())
                window->HandleEvents();
            return;
        }
    }

    // What a user does first who wants to record or count: choose a route, give it waypoints,
    // add a record and open it.
    void Prepare(TRecordList& list) {
        if (document_->Chosen() == TDocument::NoRoute)
            return ChooseRoute();
        if (&list == &document_->Messungen && document_->Route().Points.empty())
            return RouteEditor(true);
        if (list.Count() == 0 || Pick(3) == 0)
            return AddRecord(list);
        return OpenRecord(list);
    }

    void ChooseRoute() {
        if (document_->Routes().empty()) {
            Note("Route Hinzufügen");
            return document_->NewRoute();
        }
        const auto index =
            static_cast<std::size_t>(Pick(static_cast<uint32_t>(document_->Routes().size())));
        Note("Route wählen " + std::to_string(index));
        document_->ChooseRoute(index);
    }

    // Picks the text typed into the route editor. With goodOnly set it is neither faulty nor
    // empty, so Prepare can rely on getting waypoints.
    TLineList RouteText(bool goodOnly) {
        // Covers a plain route, waypoints without a name, a decimal comma, a single waypoint and,
        // as the last entry, no text at all. The empty text has to stay last, because goodOnly
        // leaves out the last one.
        static const std::vector<TLineList> good = {
            {"A\t0\t100", "B\t400\t104", "C\t900\t101"},
            {"Start\t0\t200", "\t150\t205", "Mitte\t300\t210", "\t450\t204", "Ziel\t800,5\t190"},
            {"Nur\t0\t50"},
            {"X\t0\t10", "Y\t250\t12", "Z\t600\t15", "W\t1200\t11"},
            {},
        };
        // Each text has one flaw: a second number that is negative or smaller than the one before
        // it (500, then 100), a field that is no number, a malformed number, or a very large one.
        static const std::vector<TLineList> faulty = {
            {"A\t0\t100", "B\t-5\t100"}, {"A\t500\t100", "B\t100\t100"}, {"A\t0\tx"},
            {"A\t1e5,5\t100"},           {"A\t0\t100", "B\t1e40\t100"},
        };
        if (!goodOnly && Pick(3) == 0) {
            const uint32_t which = Pick(static_cast<uint32_t>(faulty.size()));
            Note(" fehlerhafter Text " + std::to_string(which));
            return faulty[which];
        }
        // Of the five texts goodOnly allows Pick(4), so indexes 0 to 3; otherwise Pick(5) can also
        // reach the empty text at 4.
        const uint32_t which = Pick(static_cast<uint32_t>(good.size() - (goodOnly ? 1 : 0)));
        Note(" Text " + std::to_string(which));
        return good[which];
    }

    void RouteEditor(bool preparing) {
        Note("Route Bearbeiten");
        // The button works while a route is chosen.
        if (!document_->NameEnabled())
            return;
        document_->EditRoute();
        auto* editor = dynamic_cast<TRouteEditorWindow*>(document_->RouteEditorWindow());
        if (!editor)
            return;
        if (!preparing && Chance(3))
            return;
        editor->View.Text = RouteText(preparing);
        editor->Logic.TextEdited();
        if (preparing || Pick(4) != 0) {
            Note(", Übernehmen");
            editor->Logic.Apply(editor->View.Text);
        }
    }

    TRecordList& AnyList() { return Pick(2) ? document_->Messungen : document_->Zaehlungen; }
    static const char* ListName(const TDocument& document, const TRecordList& list) {
        return &list == &document.Messungen ? "Messung" : "Zählung";
    }

    void AddRecord(TRecordList& list) {
        Note(std::string("+ ") + ListName(*document_, list));
        // Mirrors a disabled button: the attempt is noted in the step, but nothing is added.
        if (list.CanAdd())
            list.AddItem();
    }

    // Gives null for an empty list, which callers have to test, because Pick needs at least one
    // choice.
    TRecordItem* AnyItem(TRecordList& list) {
        if (list.Count() == 0)
            return nullptr;
        return list.Items()[Pick(static_cast<uint32_t>(list.Count()))];
    }

    void OpenRecord(TRecordList& list) {
        TRecordItem* item = AnyItem(list);
        // An empty list has nothing to open, so a record is added and the step is not wasted.
        if (!item)
            return AddRecord(list);
        Note(std::string("... ") + ListName(*document_, list) + " \"" + item->Title() + "\"");
        list.Open(*item);
    }

    void DeleteRecord() {
        TRecordList& list = AnyList();
        TRecordItem* item = AnyItem(list);
        if (!item)
            return;
        // The title is read before the deletion, after which the item may be gone.
        Note(std::string("Löschen ") + ListName(*document_, list) + " \"" + item->Title() + "\"");
        // Whether the record really goes can depend on the answer TModelDialogs gives to a
        // question asked here.
        list.ConfirmDelete(*item);
    }

    // ------------------------------------------------------------------------------------
    // The measurement window

    std::string SpeedText() {
        // Mixes usable speeds, with and without decimal comma, with an empty text, letters, an
        // exponent, a malformed number and a negative one, so that both accepted and refused input
        // occur.
        static const std::vector<std::string> texts = {"50",  "12,5", "0",   "88,25", "",
                                                       "abc", "130",  "7e1", "1e5,5", "-3"};
        return texts[Pick(static_cast<uint32_t>(texts.size()))];
    }

    std::string LogLineText() {
        // Some lines are complete; others lack columns, start with an empty or negative field, or
        // hold text or a malformed number where a number belongs. An empty line is among them too.
        static const std::vector<std::string> lines = {
            "12\t10\t\t\t\t",
            "30,5\t12,25\t\t\t\t",
            "45\t8\t\t\t\t",
            "abc\t5",
            "\t7\t\t\t\t",
            "-3\t5\t\t\t\t",
            "60\tx\t\t\t\t",
            "20\t1e5,5\t\t\t\t",
            "1e5,5\t3\t\t\t\t",
            "90\t15\t\tB\t400\t104",
            "",
            "5",
        };
        return lines[Pick(static_cast<uint32_t>(lines.size()))];
    }

    void MeasurementAction() {
        const std::vector<TMeasurementWindow*> open = Open<TMeasurementWindow>();
        if (open.empty() || Pick(8) == 0)
            return Prepare(document_->Messungen);
        TMeasurementWindow& window = *open[Pick(static_cast<uint32_t>(open.size()))];
        MeasurementWindowLogic& logic = window.Logic;
        liveStep_ = true;
        const TControlStates controls = logic.States();
        Note("Messung \"" + logic.Record().Title() + "\": ");
        // A traveller mostly records once a recording runs, and mostly starts one otherwise.
        const uint32_t pick = Pick(10);
        const uint32_t action = controls.RecordingEnabled ? (pick < 4    ? 1
                                                             : pick < 8  ? 3
                                                             : pick == 8 ? 5
                                                                         : 5 + Pick(4))
                                                          : (pick < 3 ? 0 : Pick(9));
        switch (action) {
        case 0:
            Note("Starten");
            if (!controls.StartEnabled)
                return;
            ownStart_ = &window;
            ownEnd_ = &window;
            return logic.Start();
        case 1:
        case 2: {
            window.View.Speed = SpeedText();
            Note("Tempo \"" + window.View.Speed + "\" Enter");
            if (!controls.RecordingEnabled)
                return;
            const std::size_t before = logic.Record().Points.size();
            logic.ReachPosKey(TKey::Enter, window.View.Speed);
            logic.Add(TKey::Enter, window.View.Speed);
            if (logic.Record().Points.size() > before)
                ++points_;
            return;
        }
        case 3:
        case 4: {
            const bool key = Pick(2) == 0;
            if (key)
                window.View.Speed = SpeedText();
            Note(key ? "F2 nach \"" + window.View.Speed + "\"" : "Erreiche Messpunkt");
            if (!controls.RecordingEnabled)
                return;
            ownEnd_ = &window;
            const std::size_t before = logic.Record().Points.size();
            if (key)
                logic.ReachPosKey(TKey::F2, window.View.Speed);
            else
                logic.ReachPos(window.View.Speed);
            if (logic.Record().Points.size() > before)
                ++points_;
            return;
        }
        case 5:
            Note("Messung Abbrechen");
            if (!controls.RecordingEnabled)
                return;
            ownEnd_ = &window;
            return logic.Stopp();
        case 6:
            Note("Umgekehrte Richtung");
            if (!controls.ReverseEnabled)
                return;
            return logic.ReverseChange(!controls.ReverseTicked);
        case 7: {
            Note("Datum");
            if (!controls.DateEnabled)
                return;
            TDateFields& date = window.View.Date;
            date.Year = 2020 + static_cast<int>(Pick(6));
            date.Month = 1 + static_cast<int>(Pick(12));
            date.Day = 1 + static_cast<int>(Pick(28));
            date.Hour = static_cast<int>(Pick(24));
            date.Minute = static_cast<int>(Pick(60));
            logic.DateChanged();
            if (Pick(2) == 0)
                return;
            Note(", übernehmen");
            if (logic.States().ApplyEnabled)
                logic.ApplyChanges(window.View.Date, window.View.Memo);
            return;
        }
        default:
            break;
        }
        if (Pick(6) == 0) {
            const int32_t shape = static_cast<int32_t>(Pick(101));
            const int32_t scale = static_cast<int32_t>(Pick(101));
            Note("Regler " + std::to_string(shape) + " " + std::to_string(scale));
            return logic.KompensateChanged(shape, 100, scale, 100);
        }
        Note("Text");
        if (controls.MemoReadOnly)
            return;
        TLineList& memo = window.View.Memo;
        const uint32_t edits = 1 + Pick(3);
        for (uint32_t i = 0; i < edits; ++i) {
            if (!memo.empty() && Pick(3) == 0) {
                memo.erase(memo.begin() + Pick(static_cast<uint32_t>(memo.size())));
                Note(" -Zeile");
            } else {
                const std::string line = LogLineText();
                memo.insert(memo.begin() + Pick(static_cast<uint32_t>(memo.size() + 1)), line);
                Note(" +\"" + line + "\"");
            }
        }
        logic.MessungChanged();
        if (Pick(4) == 0)
            return;
        Note(", übernehmen");
        if (logic.States().ApplyEnabled)
            logic.ApplyChanges(window.View.Date, window.View.Memo);
    }

    // ------------------------------------------------------------------------------------
    // The counting window

    void CountAction() {
        const std::vector<TCountWindow*> open = Open<TCountWindow>();
        if (open.empty() || Pick(8) == 0)
            return Prepare(document_->Zaehlungen);
        TCountWindow& window = *open[Pick(static_cast<uint32_t>(open.size()))];
        CountingWindowLogic& logic = window.Logic;
        liveStep_ = true;
        Note("Zählung \"" + logic.Record().Title() + "\": ");
        const std::array<int32_t, TCountRecord::EntryCount> before = logic.Record().Counts;
        const std::size_t momentsBefore = MomentCount(logic.Record());
        // A count mostly counts once it runs, and mostly starts otherwise.
        const uint32_t pick = Pick(10);
        const uint32_t action =
            logic.Counting() ? (pick < 7 ? 1 + Pick(3) : Pick(8)) : (pick < 3 ? 0 : Pick(8));
        switch (action) {
        case 0:
            Note("Start/Stopp");
            ownStart_ = &window;
            ownEnd_ = &window;
            return logic.StartStop();
        case 1:
        case 2: {
            const auto vehicleClass = static_cast<int32_t>(Pick(TCountRecord::ClassCount));
            const TArrow arrow = Pick(2) ? TArrow::Left : TArrow::Right;
            Note("Fahrzeug " + std::to_string(vehicleClass) +
                 (arrow == TArrow::Left ? " ←" : " →"));
            logic.Add(vehicleClass, arrow);
            return CheckOneCounted(logic, before, momentsBefore);
        }
        case 3: {
            const auto vehicleClass = static_cast<std::size_t>(Pick(TCountRecord::ClassCount));
            const bool with = Pick(2) == 0;
            TCountKey key;
            key.Key = with ? CountingWindowLogic::WithRouteKeys[vehicleClass]
                           : CountingWindowLogic::AgainstRouteKeys[vehicleClass];
            Note(std::string("Taste ") + KeyCharacter(key.Key));
            logic.KeyDown(key);
            logic.KeyUp(key);
            return CheckOneCounted(logic, before, momentsBefore);
        }
        case 4: {
            Note("Strg+Z");
            TCountKey key;
            key.Key = CountingWindowLogic::UndoKey;
            key.Ctrl = true;
            const bool undoable = logic.Counting() && logic.UndoDepth() > 0;
            logic.KeyDown(key);
            logic.KeyUp(key);
            // A vehicle taken back takes its moment with it; nothing else goes.
            if (MomentCount(logic.Record()) != momentsBefore - (undoable ? 1 : 0))
                Fail("Ctrl+Z changed the moments by " +
                     std::to_string(static_cast<int64_t>(MomentCount(logic.Record())) -
                                    static_cast<int64_t>(momentsBefore)));
            return;
        }
        case 5:
            Note("Richtung");
            return logic.TurnDirection();
        default:
            break;
        }
        Note("Text");
        const bool counting = logic.Counting();
        if (!counting && Pick(2) == 0) {
            TLineList& memo = window.View.Memo;
            static const std::vector<std::string> lines = {
                "PKW\t3\t4", "LKW\t1", "Motorrad", "Jeep\tx\t1", "Bus\t2\t2", "", "pkw\t7\t0"};
            const std::string line = lines[Pick(static_cast<uint32_t>(lines.size()))];
            memo.insert(memo.begin() + Pick(static_cast<uint32_t>(memo.size() + 1)), line);
            Note(" +\"" + line + "\"");
            logic.MemoChange();
        }
        if (Pick(3) == 0) {
            static const std::vector<std::string> durations = {"120", "0", "-5", "x", "3600"};
            window.View.Fields.DurationText =
                durations[Pick(static_cast<uint32_t>(durations.size()))];
            Note(" Dauer \"" + window.View.Fields.DurationText + "\"");
            logic.DurationChange();
        }
        if (Pick(3) == 0) {
            window.View.Fields.Hour = static_cast<int>(Pick(24));
            Note(" Stunde");
            logic.DateChange();
        }
        if (Pick(4) == 0)
            return;
        Note(", übernehmen");
        logic.SetData(window.View.Fields, window.View.Memo);
    }

    // A record can be without moments altogether; that counts as none, so the comparisons before
    // and after work for both kinds.
    static std::size_t MomentCount(const TCountRecord& record) {
        return record.Moments ? record.Moments->size() : 0;
    }

    // A counting key or arrow counts exactly one vehicle while a count runs, none otherwise, and
    // stores its moment.
    void CheckOneCounted(const CountingWindowLogic& logic,
                         const std::array<int32_t, TCountRecord::EntryCount>& before,
                         std::size_t momentsBefore) {
        int64_t added = 0;
        // Widened to 64 bits before subtracting, so that the difference of two counters cannot
        // overflow.
        for (std::size_t i = 0; i < before.size(); ++i)
            added += int64_t{logic.Record().Counts[i]} - before[i];
        if (added != (logic.Counting() ? 1 : 0))
            return Fail("a vehicle changed the counters by " + std::to_string(added));
        if (MomentCount(logic.Record()) != momentsBefore + static_cast<std::size_t>(added))
            return Fail("a vehicle counted without its moment");
        // Only 0 or 1 gets this far, so the conversion to an unsigned number keeps its value.
        vehicles_ += static_cast<std::size_t>(added);
    }

    // ------------------------------------------------------------------------------------
    // The file commands

    std::string AnyFile() {
        // With only three names, saves often hit a file that already exists, or the file of an
        // earlier document.
        static const char* names[] = {"a.vmd", "b.vmd", "c.vmd"};
        return (folder_ / names[Pick(3)]).string();
    }

    void SaveAction() {
        const bool as = Pick(3) == 0;
        for (int i = 0; i < 2; ++i)
            dialogs_.SaveFileAnswers.push_back(Pick(5) == 0 ? std::nullopt
                                                            : std::optional(AnyFile()));
        const std::string before = document_->FileName();
        // Which files a save rewrites: each save writes a new file and renames it over the old.
        std::map<std::string, std::filesystem::file_time_type> written;
        for (const char* name : {"a.vmd", "b.vmd", "c.vmd"}) {
            const std::filesystem::path path = folder_ / name;
            if (std::filesystem::exists(path))
                written[path.string()] = std::filesystem::last_write_time(path);
        }
        Note(as ? "Speichern unter" : "Speichern");
        if (as)
            document_->SaveAs();
        else
            document_->Save();
        const std::string& name = document_->FileName();
        if (name.empty() || !std::filesystem::exists(name) ||
            (written.contains(name) && written[name] == std::filesystem::last_write_time(name)))
            return;
        if (name != before)
            Note(" " + std::filesystem::path(name).filename().string());
        saved_.insert(document_->FileName());
        ++saves_;
        savedNow_ = true;
    }

    void FileAction() {
        // The routes may all be replaced, and new elements may take the addresses of old ones.
        known_.clear();
        switch (Pick(3)) {
        case 0: {
            Note("Öffnen");
            if (saved_.empty() || Pick(5) == 0) {
                dialogs_.OpenFileAnswers.push_back(std::nullopt);
            } else {
                auto it = saved_.begin();
                std::advance(it, Pick(static_cast<uint32_t>(saved_.size())));
                dialogs_.OpenFileAnswers.push_back(*it);
                Note(" " + std::filesystem::path(*it).filename().string());
            }
            return document_->OpenFileWithDialog();
        }
        case 1:
            Note("Neu");
            return document_->NewFile();
        default:
            Note("Schließen");
            if (!document_->FormClose())
                return;
            // The program ends and starts again, without a document.
            Note(" -> beendet");
            programEnded_ = true;
            document_.reset();
            document_ = NewDocument();
            return;
        }
    }

    std::unique_ptr<TDocument> NewDocument() const {
        auto document = std::make_unique<TDocument>();
        if (!state_.empty())
            document->SetRecoveryFolder(state_.string());
        return document;
    }

    // ------------------------------------------------------------------------------------
    // The crash

    // The lines with the duration of each count at `places` left out: a count that runs when
    // the program goes is restored stopped at its last event, a save at the crash would have
    // counted it up to the crash.
    static TLineList WithoutDurations(const TLineList& lines,
                                      const std::vector<TRecordPlace>& places) {
        XML::TNodes nodes = XML::Parse(lines, [](const std::string&) {});
        std::vector<XML::TElement*> routes;
        for (const std::unique_ptr<XML::TNode>& node : nodes)
            if (XML::TElement* route = AsElement(node))
                routes.push_back(route);
        for (const TRecordPlace& place : places) {
            if (place.Route >= routes.size())
                continue;
            XML::TElement* list =
                routes[place.Route]->FindChild(DocumentLayout::CountListElement, 0);
            if (!list)
                continue;
            std::size_t index = 0;
            for (const std::unique_ptr<XML::TNode>& child : list->children)
                if (XML::TElement* count = AsElement(child))
                    if (index++ == place.Record)
                        count->SetAttribute(DocumentLayout::DurationAttribute, "");
        }
        TLineList result;
        for (XML::TElement* route : routes) {
            const TLineList routeLines = XML::Serialize(*route);
            result.insert(result.end(), routeLines.begin(), routeLines.end());
        }
        return result;
    }

    // The program's state is dropped as by a kill: what the state folder restores is what a
    // save just before would have written, and the program starts again with it ("Ja").
    void Crash() {
        Note("Absturz");
        ++crashes_;
        dialogs_.WithoutUser = true;
        std::vector<TRecordPlace> running;
        if (document_->Chosen() != TDocument::NoRoute) {
            const std::vector<TRecordItem*> counts = document_->Zaehlungen.Items();
            for (std::size_t i = 0; i < counts.size(); ++i) {
                const auto* window = dynamic_cast<TCountWindow*>(document_->WindowOf(*counts[i]));
                if (window && window->Logic.Counting())
                    running.push_back(
                        {document_->Chosen(), document_->Zaehlungen.UnreadElements().size() + i});
            }
        }
        document_->WriteBack();
        const TLineList expected = document_->DocumentLines();
        const std::string fileName = document_->FileName();
        const bool recordKept = document_->RecoveryJournal()->Active();
        known_.clear();
        closing_ = true;
        document_.reset();
        closing_ = false;
        programEnded_ = true;

        std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(state_.string());
        const bool fileExists = !fileName.empty() && std::filesystem::exists(fileName);
        TRecoveredDocument restored;
        if (orphans.empty()) {
            if (recordKept)
                Fail("the document's recovery record was not found after the crash");
            // No record: the document was what its file holds.
            restored.Lines = fileExists ? ReadDocumentLines(fileName) : TLineList{};
            restored.FileName = fileExists ? fileName : std::string();
        } else if (orphans.size() != 1) {
            Fail(std::to_string(orphans.size()) + " recovery records after the crash");
        } else {
            ++restores_;
            if (liveSinceCopy_ > 0)
                ++journalRestores_;
            restored = orphans[0].Restore();
            for (const std::string& fault : restored.Faults)
                Fail("the restore says: " + fault);
        }
        if (WithoutDurations(restored.Lines, running) != WithoutDurations(expected, running)) {
            std::string report = "the restored document is not what a save before the crash "
                                 "would have written\n  expected:";
            for (const std::string& line : expected)
                report += "\n    " + line;
            report += "\n  restored:";
            for (const std::string& line : restored.Lines)
                report += "\n    " + line;
            Fail(report);
        }
        if (restored.FileName != (fileExists ? fileName : std::string()))
            Fail("the restored document is named \"" + restored.FileName + "\", not \"" + fileName +
                 "\"");

        document_ = NewDocument();
        if (!orphans.empty()) {
            document_->OpenRestored(restored.Lines, restored.FileName);
            orphans[0].Remove();
        } else if (fileExists) {
            document_->OpenFile(fileName);
        }
        liveSinceCopy_ = 0;
        dialogs_.WithoutUser = false;
    }

    // ------------------------------------------------------------------------------------
    // The checks

    // What a route holds: its name and text, and each record as its element, in list order.
    struct TRouteState {
        std::string Title;
        TLineList RouteText;
        std::vector<TLineList> Messungen;
        std::vector<TLineList> Zaehlungen;
        friend bool operator==(const TRouteState&, const TRouteState&) = default;
    };

    // Records still held as unread elements come first, then the loaded items. Both are turned
    // into XML lines, so a record compares equal whether or not it has been read yet.
    static std::vector<TLineList> ListState(const TRecordList& list) {
        std::vector<TLineList> state;
        for (const XML::TElement* unread : list.UnreadElements())
            state.push_back(XML::Serialize(*unread));
        for (const TRecordItem* item : list.Items())
            state.push_back(XML::Serialize(*item->SaveToXML()));
        return state;
    }

    static TRouteState LiveState(const TDocument& document) {
        TRouteState state;
        state.Title = document.NameText();
        state.RouteText = document.Route().TextToStore();
        state.Messungen = ListState(document.Messungen);
        state.Zaehlungen = ListState(document.Zaehlungen);
        return state;
    }

    // Puts a route state into readable lines, so that a report shows the held and the reopened
    // version one above the other.
    static std::string Describe(const TRouteState& state) {
        std::string text = "title \"" + state.Title + "\"; route text:";
        for (const std::string& line : state.RouteText)
            text += " [" + line + "]";
        for (const auto* list : {&state.Messungen, &state.Zaehlungen}) {
            text += list == &state.Messungen ? "\n    measurements:" : "\n    counts:";
            for (const TLineList& record : *list) {
                text += "\n     ";
                for (const std::string& line : record)
                    text += " " + line;
            }
        }
        return text;
    }

    void Check() {
        if (failed_)
            return;
        dialogs_.WithoutUser = true;
        CheckRunning();
        // The lines a save would write now.
        const bool unsaved = document_->HasUnsavedWork();
        document_->WriteBack();
        const TLineList lines = document_->DocumentLines();
        if (!unsaved) {
            const TLineList file = document_->FileName().empty()
                                       ? TLineList{}
                                       : ReadDocumentLines(document_->FileName());
            if (file != lines)
                Fail("the document says it holds no unsaved work but differs from its file");
        }
        // Routes that went are forgotten (their elements' addresses may come again).
        std::set<const XML::TElement*> present;
        for (const TDocument::TRouteEntry& entry : document_->Routes())
            present.insert(entry.Element.get());
        std::erase_if(known_,
                      [&present](const auto& known) { return !present.contains(known.first); });
        // What the chosen route holds now is what its elements hold once it is written back.
        if (document_->Chosen() != TDocument::NoRoute)
            known_[document_->Routes()[document_->Chosen()].Element.get()] = LiveState(*document_);
        if (savedNow_) {
            savedNow_ = false;
            CheckSaved();
        }
        dialogs_.WithoutUser = false;
    }

    // Compares each open window with what it did after the last step. After Start, Running() is
    // true and ExpectedRunning false, which is accepted only for ownStart_; the new value then
    // becomes the expectation for the next step.
    void CheckRunning() {
        for (TWindowBase* window : windows_) {
            const bool running = window->Running();
            if (running && !window->ExpectedRunning && ownStart_ != window)
                Fail("a recording or count started by itself");
            if (!running && window->ExpectedRunning && ownEnd_ != window && !dialogs_.SaidYes)
                Fail("a recording or count ended without its command or a Yes");
            window->ExpectedRunning = running;
        }
        // Windows that have closed are no longer in the loop above, so their case is decided by
        // the flag Unregister left.
        if (closedRunning_ && !dialogs_.SaidYes && !programEnded_)
            Fail("the window of a running recording or count closed without a Yes");
    }

    // The file just saved reopens as the routes were held; saved again unchanged, it keeps its
    // bytes.
    void CheckSaved() {
        const std::string fileName = document_->FileName();
        const TLineList saved = ReadDocumentLines(fileName);
        if (saved != document_->DocumentLines())
            return Fail("the file does not hold what the save wrote");
        document_->Save();
        if (ReadDocumentLines(fileName) != saved)
            return Fail("saving twice without a change changed the file");

        SetWindows(nullptr);
        {
            TDocument reopened;
            reopened.OpenLines(saved);
            if (reopened.Routes().size() != document_->Routes().size()) {
                SetWindows(this);
                return Fail("the saved file reopens with another number of routes");
            }
            for (std::size_t i = 0; i < reopened.Routes().size(); ++i) {
                if (reopened.Routes()[i].Text != document_->Routes()[i].Text)
                    Fail("route " + std::to_string(i) + " reopens with another name");
                const auto known = known_.find(document_->Routes()[i].Element.get());
                if (known == known_.end())
                    continue;
                try {
                    reopened.ChooseItem(i);
                } catch (const ConversionError&) {
                } catch (const FloatError&) {
                }
                const TRouteState state = LiveState(reopened);
                const TRouteState& expected = known->second;
                if (state != expected)
                    Fail("route " + std::to_string(i) + " reopens differently\n  held:   " +
                         Describe(expected) + "\n  reopened: " + Describe(state));
            }
        }
        SetWindows(this);
    }

    IChooser& chooser_;
    TModelDialogs dialogs_;
    FixedClock clock_;
    std::filesystem::path folder_;
    std::function<void(const std::string&)> fail_;
    std::unique_ptr<TDocument> document_;
    std::set<TWindowBase*> windows_;
    std::vector<std::string> steps_;
    std::set<std::string> saved_;
    // What each route (by its element) held when it was last chosen.
    std::map<const XML::TElement*, TRouteState> known_;
    bool failed_ = false;
    bool closing_ = false;
    bool closedRunning_ = false;
    bool programEnded_ = false;
    bool savedNow_ = false;
    TWindowBase* ownEnd_ = nullptr;
    TWindowBase* ownStart_ = nullptr;
    std::size_t saves_ = 0;
    std::size_t points_ = 0;
    std::size_t vehicles_ = 0;
    std::size_t errors_ = 0;
    // The recovery record: its folder (none: not kept), the timer's clock, the crashes.
    std::filesystem::path state_;
    std::chrono::steady_clock::time_point ticks_ = std::chrono::steady_clock::now();
    bool liveStep_ = false;
    std::size_t crashes_ = 0;
    std::size_t restores_ = 0;
    std::size_t journalRestores_ = 0;
    // The live changes taken since the timer last let a copy be due.
    uint64_t liveSinceCopy_ = 0;
};

inline TWindowBase::TWindowBase(TModel& model) : Model(model) {
    Model.Register(this);
}

// Has to be called from the destructor of the derived window. There Running() still reaches that
// window's own version, which Unregister relies on.
inline void TWindowBase::Closing() {
    Model.Unregister(this);
}

} // namespace sequence_model
