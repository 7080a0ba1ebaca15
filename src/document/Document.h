#pragma once

// The open document without any window: the route list (each entry owns its top-level element
// of the tree), the chosen route with its two record lists, the file, and every file and route
// command with the questions it asks. The main window (document/gui/MainWindow) shows it and
// forwards the user's commands; the tests drive it directly.
//
// Choosing a route is the one moment of exchange between the live objects and the tree: the
// route and both lists write the route chosen before back into its elements, then load the new
// one. The windows of the chosen route's records and its route editor belong to the document,
// not to what they show, so that a window always goes first.

#include "document/DocumentTree.h"
#include "foundation/RecordList.h"
#include "report/ReportPages.h"
#include "routes/Route.h"
#include "xml/XmlTree.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TDocumentRecovery;
struct TGpxRoute;
struct TGpxTrack;
class TRecoveryJournal;

// What the document tells the window that shows it.
class IDocumentView {
public:
    virtual ~IDocumentView() = default;
    // Entries were added, removed or all replaced: the route list shows Routes() anew.
    virtual void RouteListChanged() = 0;
    // The text of one entry changed.
    virtual void RouteTextChanged(std::size_t index) = 0;
    // The chosen route changed: the selection of the route list, the name box (its text and
    // whether it is enabled) and the edit button.
    virtual void ChoiceChanged() = 0;
    // The file name or the modified flag changed: FileName(), Modified().
    virtual void FileStateChanged() {}
};

class TDocument {
public:
    // One entry of the route list: the route's name and its top-level element, owned here.
    struct TRouteEntry {
        std::string Text;
        std::unique_ptr<XML::TElement> Element;
    };

    static constexpr std::size_t NoRoute = static_cast<std::size_t>(-1);
    // Syntax messages shown one by one when a file is opened before the rest may be skipped.
    static constexpr std::size_t MessagesBeforeSkip = 20;

    TDocument();
    // Destroys every window, route element and record, writing nothing back.
    ~TDocument();
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    TRecordList Messungen;
    TRecordList Zaehlungen;

    // The chosen route's waypoints and text, bound to its "ROUTE" element while it is chosen.
    const TRoute& Route() const { return route_; }
    const std::vector<TRouteEntry>& Routes() const { return routes_; }
    // The file that Save writes; empty for a document that has none yet.
    const std::string& FileName() const { return fileName_; }
    // The document may hold unsaved changes: set by every change (a new or renamed route, and
    // every ChooseItem, since the records of a chosen route may change), cleared by a
    // successful Save, by "Neu" and by opening a file. The title's mark shows it;
    // HasUnsavedWork tells whether there is anything to lose.
    bool Modified() const { return modified_; }
    // The window that shows the document, told of every change of the route list and the
    // choice; none (nullptr) before it is made and after it is gone.
    void SetView(IDocumentView* view) { view_ = view; }

    // The chosen route's index in Routes(), or NoRoute.
    std::size_t Chosen() const { return chosen_; }
    // The name box: the chosen route's "title" (empty without a chosen route), and whether it
    // and the edit button can be used.
    std::string NameText() const;
    bool NameEnabled() const { return chosen_ != NoRoute; }

    // The factories of the two lists: a new measurement and a new count, whatever the name.
    static std::unique_ptr<TRecordItem> CreateMessung(const std::string& name);
    static std::unique_ptr<TRecordItem> CreateZaehlung(const std::string& name);

    // Makes `index` the chosen route (NoRoute for none) and exchanges the data: the route and
    // both lists write the route chosen before back and load the new one.
    void ChooseItem(std::size_t index);
    // The user chose a route in the list: the route chosen already stays as it is, windows and
    // what they hold included; another one is chosen after the question about what runs or
    // is typed but not applied in a window (ChooseItem), or not at all when the user declines.
    void ChooseRoute(std::size_t index);
    // Writes the chosen route's live state into the tree (the route text, every record after
    // its window's BeforeWriteBack) and keeps everything bound and open.
    void WriteBack();
    // Whether closing the document would lose something: when it is Modified or a route is
    // chosen, whether it has no file yet or a save would write other bytes than its file holds
    // (the chosen route written back first, as a save does). Merely choosing a route loses
    // nothing.
    bool HasUnsavedWork();
    // What runs or is typed but not applied in the windows of the chosen route, named for a
    // question; empty when nothing.
    std::string PendingWork() const;
    // The first child element of that name of the chosen route's element, created and
    // appended when there is none; none without a chosen route.
    XML::TElement* RouteChild(const std::string& name);

    // "Route Hinzufügen": a new route "NeueRoute N" at the end; it is not chosen.
    void NewRoute();
    // The caption of the questions and messages of "Route aus GPX importieren…".
    static constexpr const char* GpxImportCaption = "Route aus GPX importieren";
    // "Route aus GPX importieren…": reads the GPX file the user chooses (ReadGpxRoute) into a
    // new route at the end, named as the file names its line (with " (2)", " (3)", … when a
    // route of that name is there already), chooses it and shows it in the route editor, so
    // that the user sees the text before anything else happens. A file with two or more tracks
    // asks which one (ChooseGpxImport). A file that cannot be made into a route is answered
    // with its message (the warning icon), and the document stays as it was; so it does when
    // the user declines to end what runs in the windows of the chosen route. Everything on the
    // caller's thread: the main window runs the reading on a worker between the two halves,
    // ChooseGpxImport and ImportGpxText.
    void ImportGpxRoute();
    // What the import reads: the file chosen and the index of its line in GpxTracks.
    struct TGpxImportChoice {
        std::string Path;
        std::size_t Track = 0;
    };
    // The first half of the import: the file dialog, then, for a file with two or more usable
    // tracks, the list to choose one from (GpxTrackItem). Nothing when the user cancels, or
    // when the file is refused (with its message).
    std::optional<TGpxImportChoice> ChooseGpxImport();
    // The second half: the route read from the chosen file becomes the new route, as above.
    void ImportGpxText(const TGpxRoute& gpx);
    // The prompt of the list of tracks.
    static constexpr const char* GpxTrackPrompt =
        "Die GPX-Datei enthält mehrere Spuren. Welche soll die neue Route werden?";
    // A track in that list: its name (else "Spur N"), its points and its length in km with one
    // decimal: "Hinweg – 3 Punkte – 1,0 km".
    static std::string GpxTrackItem(const TGpxTrack& track);
    // The folder the file dialog of the import starts in: that of the file chosen at the last
    // import, else that of the document's file, else the home folder (empty without one).
    std::string GpxStartFolder() const;
    // "Route löschen": asks, then ends the choice and destroys the chosen route with everything
    // in it.
    void DeleteRoute();
    // The name box changed: the chosen route's entry and its "title" take the text.
    void RouteTitleChanged(const std::string& text);
    // "Route Bearbeiten": shows the route editor, creating it first through the window service.
    void EditRoute();
    // "..." of a record: shows its window, creating it first through the window service.
    void OpenRecord(TRecordItem& record);
    // "Übernehmen" in the route editor: the chosen route takes the lines, or keeps its points
    // when they fail validation. Returns whether it took them.
    bool ApplyRouteText(const TLineList& lines);
    // The window of a record, if it is open.
    IRecordWindow* WindowOf(const TRecordItem& record) const;
    // The route editor, if it is open.
    IRecordWindow* RouteEditorWindow() const { return routeEditor_.get(); }
    // "Studie…": shows the study window of the chosen route, creating it first through the
    // window service. A route keeps its window while it is in the document, chosen or not; the
    // window reads the route from the tree (after a write-back of the chosen route) and stores
    // its settings there, which counts as a change.
    void StudyRoute();
    // The study window of route `index`, if it is open.
    IRecordWindow* StudyWindowOf(std::size_t index) const;

    // "Neu": after the unsaved-changes question, an empty document without a file name.
    void NewFile();
    // Reads the document `fileName`, which becomes the document's file, without a question
    // (the command line at start-up). A file that cannot be read raises its error after the
    // route list has been emptied.
    void OpenFile(const std::string& fileName);
    // "Öffnen": after the unsaved-changes question and the open-file dialog, OpenFile.
    void OpenFileWithDialog();
    // Reads a document from lines as OpenFile does after reading the file.
    void OpenLines(const TLineList& lines);
    // "Speichern": writes the live state into the tree and the tree into the file, leaving the
    // choice, the windows and whatever runs in them as they are; without a file name it is
    // "Speichern unter...".
    void Save();
    // "Speichern unter...": asks for the name (and before overwriting a file), then saves.
    void SaveAs();
    // Saves under `fileName`, which becomes the document's file, without a question.
    void SaveAs(const std::string& fileName);
    // The message of "Bericht…" without a chosen route.
    static constexpr const char* NoRouteForReport = "Bitte wählen Sie zuerst eine Route.";
    // "Bericht…": writes the chosen route's live state back (WriteBack) and returns the report
    // of the route, headed with the file's name; without a chosen route the message
    // NoRouteForReport, and none.
    std::optional<TReport> ChosenRouteReport();
    // The lines of the document file: every route element as the writer makes it.
    TLineList DocumentLines() const;
    // The bytes of the document file, as saving writes them: those lines, each followed by CR LF,
    // made in one buffer without the list of lines.
    std::string DocumentBytes() const;
    // The window may close: after the question when there is unsaved work (HasUnsavedWork),
    // "Speichern" saving first.
    bool FormClose();
    // Destroys every route element and empties the route list.
    void ClearRoutes();

    // The recovery record (recovery/RecoveryRecord.h), kept in `folder` from now on: the program
    // passes RecoveryFolder(); empty, as without this call, keeps none. Every change of a running
    // count or recording is appended to its journal as the window's logic makes it; the other
    // unsaved work goes into its recovery copy (KeepRecovery). A successful save, and a document
    // given up with the user's consent (closing, "Neu", another document opened), remove the
    // record. The document, its file and its windows never show anything of it, but for the
    // one message when the folder cannot be written.
    void SetRecoveryFolder(const std::string& folder);
    // The timer's command: while the document holds unsaved work, writes the recovery copy (the
    // lines a save would write now) when one is due, the first at once and then at most every
    // TRecoveryJournal::CopyInterval; nothing while the document is as its file holds it.
    void KeepRecovery(std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());
    // Opens a document as a recovery record restored it (the start-up offer): the lines become
    // the document, named `fileName` (empty: a new document without a name) and modified, so
    // the restored work is unsaved; nothing is written to the file. The document's own record
    // begins with a copy of the lines at once.
    void OpenRestored(const TLineList& lines, const std::string& fileName);
    // The journal of the recovery record, when the document keeps one.
    const TRecoveryJournal* RecoveryJournal() const;
    // How many changes of running counts and recordings the record has taken so far (appended,
    // or held by a copy written in their place).
    uint64_t LiveChangesTaken() const;

private:
    // Set the flag and the name, telling the view when they change.
    void SetModified(bool modified);
    void SetFileName(const std::string& fileName);
    friend class TDocumentRecovery;
    // The document's work was saved as `fileName`, or given up for the document of that name
    // (empty: a new one): the recovery record goes, the next one is kept for `fileName`.
    void DiscardRecovery(const std::string& fileName);
    // A save is about to write `bytes` to the document's file: the record notes it, so that it
    // is never applied to the file once that holds its work.
    void NoteRecoverySave(const std::string& bytes);
    // A record or route before others went: events name records by place, so the next one
    // comes after a copy.
    void RecordPlacesMoved();

    // Appends a route with the three empty child elements; it is not chosen.
    void AppendRoute(const std::string& title);
    // The name itself when no route of the list has it, else the name with the first number
    // from 2 on that makes it one of its own: "Runde (2)", "Runde (3)", …
    std::string UniqueRouteName(const std::string& name) const;
    void CloseWindowOf(const TRecordItem& record);
    std::vector<IRecordWindow*> OpenWindows() const;
    // Asks, when a window has pending work, whether to go on; false when the user declines.
    bool MayEndPendingWork(const char* caption);
    // Ends the pending work of every window (running recordings and counts stop); the first
    // error a window raised meanwhile, or none.
    std::exception_ptr EndPendingWork();
    // Asks, when there is unsaved work, whether to throw it away ("Ja"), to save it first
    // ("Speichern") or to keep it ("Abbrechen", the default); false when the user keeps it or
    // the save does not happen.
    bool MayDiscard(const char* caption, const char* question);
    // Saves for the question of MayDiscard: whether the document was written.
    bool SaveBeforeGoingOn();
    // Ends the choice and destroys every route, for a document that goes ("Neu", opening);
    // errors of its write-back are dropped with it.
    void CloseRoutes();
    // Takes the routes of a document read, shows them and then the reader's messages.
    void TakeRoutes(TDocumentTree tree);
    void ShowSyntaxMessages(const std::vector<std::string>& messages);
    // The first `count` messages, one by one, with the question whether to skip the rest.
    void ShowMessages(const std::vector<std::string>& messages, std::size_t count);

    TRoute route_;
    std::vector<TRouteEntry> routes_;
    std::string fileName_;
    std::string lastGpxFolder_; // the folder of the file chosen at the last GPX import
    bool modified_ = false;
    IDocumentView* view_ = nullptr;
    std::size_t chosen_ = NoRoute;
    std::unordered_map<const TRecordItem*, std::unique_ptr<IRecordWindow>> windows_;
    std::unique_ptr<IRecordWindow> routeEditor_;
    // The study windows, by route element; destroyed before their element.
    std::unordered_map<const XML::TElement*, std::unique_ptr<IRecordWindow>> studyWindows_;
    // The recovery record and the observer of the windows' live work; none without a folder.
    std::unique_ptr<TDocumentRecovery> recovery_;
};
