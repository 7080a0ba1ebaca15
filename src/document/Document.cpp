#include "document/Document.h"

#include "count/CountRecord.h"
#include "document/DocumentRecovery.h"
#include "document/DocumentTree.h"
#include "document/WindowService.h"
#include "files/SafeFile.h"
#include "foundation/DocumentLayout.h"
#include "foundation/Services.h"
#include "measurement/MeasurementRecord.h"
#include "report/ReportContent.h"
#include "routes/GpxRoute.h"
#include "study/StudySettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace {

constexpr const char* UnsavedChanges =
    "Möglicher Weise liegen ungesicherte Änderungen vor. Trotzdem fortfahren?";

// A route text refused by the route: its message, at once, as the route editor shows it.
void ShowRefusal(const TRouteTextResult& result) {
    if (!result)
        Dialogs().ShowMessage(result.Fault);
}

} // namespace

TDocument::TDocument() {
    Messungen.OnCreateItem = &TDocument::CreateMessung;
    Zaehlungen.OnCreateItem = &TDocument::CreateZaehlung;
    for (TRecordList* list : {&Messungen, &Zaehlungen}) {
        list->OnOpenItem = [this](TRecordItem& record) { OpenRecord(record); };
        list->OnWriteBackItem = [this](TRecordItem& record) {
            if (IRecordWindow* window = WindowOf(record))
                window->BeforeWriteBack();
        };
        list->OnDestroyItem = [this](TRecordItem& record) {
            CloseWindowOf(record);
            RecordPlacesMoved();
        };
    }
}

void TDocument::SetModified(bool modified) {
    const bool changed = modified != modified_;
    modified_ = modified;
    if (changed && view_)
        view_->FileStateChanged();
}

void TDocument::SetFileName(const std::string& fileName) {
    const bool changed = fileName != fileName_;
    fileName_ = fileName;
    if (changed && view_)
        view_->FileStateChanged();
}

TDocument::~TDocument() {
    // The windows go first, while what they show is whole. The route forgets its element
    // before the elements go, so nothing is ever written into a destroyed element; the lists
    // destroy their records without writing them back. The view may already be gone, so it
    // hears nothing of this.
    for (TRecordList* list : {&Messungen, &Zaehlungen})
        list->OnDestroyItem = nullptr;
    windows_.clear();
    routeEditor_.reset();
    studyWindows_.clear();
    route_.ForgetElement();
    view_ = nullptr;
    ClearRoutes();
}

std::unique_ptr<TRecordItem> TDocument::CreateMessung(const std::string&) {
    return std::make_unique<TMeasurementRecord>();
}

std::unique_ptr<TRecordItem> TDocument::CreateZaehlung(const std::string&) {
    return std::make_unique<TCountRecord>();
}

IRecordWindow* TDocument::WindowOf(const TRecordItem& record) const {
    const auto found = windows_.find(&record);
    return found == windows_.end() ? nullptr : found->second.get();
}

void TDocument::OpenRecord(TRecordItem& record) {
    std::unique_ptr<IRecordWindow>& window = windows_[&record];
    if (!window) {
        if (IWindows* windows = Windows()) {
            if (auto* measurement = dynamic_cast<TMeasurementRecord*>(&record))
                window = windows->CreateMeasurementWindow(*measurement, route_, recovery_.get());
            else if (auto* count = dynamic_cast<TCountRecord*>(&record))
                window = windows->CreateCountWindow(*count, recovery_.get());
        }
        if (!window) {
            windows_.erase(&record);
            return;
        }
    }
    window->Show();
}

void TDocument::CloseWindowOf(const TRecordItem& record) {
    // Taken out of the map before it is destroyed, so the map is whole while the window goes.
    auto closed = windows_.extract(&record);
}

std::string TDocument::NameText() const {
    return chosen_ == NoRoute
               ? std::string()
               : routes_[chosen_].Element->GetAttribute(DocumentLayout::TitleAttribute);
}

XML::TElement* TDocument::RouteChild(const std::string& name) {
    if (chosen_ == NoRoute)
        return nullptr;
    XML::TElement* route = routes_[chosen_].Element.get();
    if (XML::TElement* child = route->FindChild(name, 0))
        return child;
    XML::TElement* child = route->AppendChild(XML::TElement::Create());
    child->name = name;
    return child;
}

void TDocument::ChooseRoute(std::size_t index) {
    const std::size_t wanted = index < routes_.size() ? index : NoRoute;
    // The route chosen already stays chosen as it is: its windows keep what the user typed.
    if (wanted == chosen_)
        return;
    if (!MayEndPendingWork("Route wählen")) {
        // The list shows the route that is still chosen.
        if (view_)
            view_->ChoiceChanged();
        return;
    }
    const std::exception_ptr failure = EndPendingWork();
    ChooseItem(wanted);
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<IRecordWindow*> TDocument::OpenWindows() const {
    std::vector<IRecordWindow*> open;
    if (routeEditor_)
        open.push_back(routeEditor_.get());
    // In the order of the lists, so a question names them as the main window shows them.
    for (const TRecordList* list : {&Messungen, &Zaehlungen})
        for (const TRecordItem* item : list->Items())
            if (IRecordWindow* window = WindowOf(*item))
                open.push_back(window);
    return open;
}

std::string TDocument::PendingWork() const {
    std::string pending;
    for (const IRecordWindow* window : OpenWindows()) {
        const std::string work = window->PendingWork();
        if (work.empty())
            continue;
        if (!pending.empty())
            pending += "; ";
        pending += work;
    }
    return pending;
}

bool TDocument::MayEndPendingWork(const char* caption) {
    const std::string pending = PendingWork();
    if (pending.empty())
        return true;
    const std::string question = "Noch nicht abgeschlossen: " + pending +
                                 ". Beim Fortfahren wird beendet oder verworfen, was nicht "
                                 "abgeschlossen ist. Trotzdem fortfahren?";
    return Consents(Dialogs().Ask(caption, question, TButtons::YesAbort), TAnswer::Abort);
}

std::exception_ptr TDocument::EndPendingWork() {
    // An error while a window ends its work (the analysis after a recording) does not stop the
    // other windows or the command the user agreed to; the first one is raised after it.
    std::exception_ptr failure;
    for (IRecordWindow* window : OpenWindows()) {
        if (window->PendingWork().empty())
            continue;
        try {
            window->EndPendingWork();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    return failure;
}

void TDocument::WriteBack() {
    if (chosen_ == NoRoute)
        return;
    route_.WriteBack();
    Messungen.WriteBack();
    Zaehlungen.WriteBack();
}

bool TDocument::HasUnsavedWork() {
    // Nothing changed since the file was read or written, and no route is chosen whose records
    // could change through their windows without telling anyone.
    if (!modified_ && chosen_ == NoRoute)
        return false;
    if (fileName_.empty())
        return true;
    // Otherwise there is something to lose exactly when a save would write other bytes than
    // the file holds: merely choosing a route, or a change undone, loses nothing. Whatever
    // keeps the comparison from being made (a window that fails to store its state, a file
    // that cannot be read) counts as a difference, so the question is asked.
    try {
        WriteBack();
        return DocumentBytes() != ReadFileBytes(fileName_);
    } catch (...) {
        return true;
    }
}

void TDocument::ChooseItem(std::size_t index) {
    chosen_ = index < routes_.size() ? index : NoRoute;
    if (view_)
        view_->ChoiceChanged();
    // Set before the exchange: an error while the chosen route loads leaves the route chosen
    // before written back into the tree, and closing must still ask about it.
    SetModified(true);
    routeEditor_.reset();
    // The choice is made whole even when a part of the route cannot be read (a number of its
    // text or of a record that does not convert): every part is bound to the chosen route, so
    // the lists never show, and "+" never adds to, the route chosen before. What could not be
    // read is kept as it was read; the first error is raised once everything is bound.
    std::exception_ptr failure;
    const auto bind = [&failure](const std::function<void()>& step) {
        try {
            step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    bind([this] { ShowRefusal(route_.BindElement(RouteChild(DocumentLayout::RouteTextElement))); });
    bind([this] { Messungen.BindElement(RouteChild(DocumentLayout::MeasurementListElement)); });
    bind([this] { Zaehlungen.BindElement(RouteChild(DocumentLayout::CountListElement)); });
    if (failure)
        std::rethrow_exception(failure);
}

void TDocument::NewRoute() {
    AppendRoute("NeueRoute " + std::to_string(routes_.size()));
}

std::string TDocument::GpxStartFolder() const {
    if (!lastGpxFolder_.empty())
        return lastGpxFolder_;
    if (!fileName_.empty())
        return std::filesystem::absolute(std::filesystem::path(fileName_)).parent_path().string();
    for (const char* variable : {"HOME", "USERPROFILE"})
        if (const char* home = std::getenv(variable); home && *home)
            return home;
    return {};
}

std::string TDocument::GpxTrackItem(const TGpxTrack& track) {
    std::string name = track.Name;
    if (name.empty())
        name = (track.IsTrack ? "Spur " : "Route ") + std::to_string(track.Number);
    std::string length = "Länge unbekannt";
    if (std::isfinite(track.Length)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", track.Length / 1000);
        length = text;
        std::replace(length.begin(), length.end(), '.', ',');
        length += " km";
    }
    return name + " – " + std::to_string(track.Points) +
           (track.Points == 1 ? " Punkt – " : " Punkte – ") + length;
}

std::optional<TDocument::TGpxImportChoice> TDocument::ChooseGpxImport() {
    TGpxImportChoice choice;
    if (!Dialogs().ChooseOpenFileIn(GpxImportCaption, {"GPX-Dateien (*.gpx)", "Alle Dateien (*)"},
                                    GpxStartFolder(), choice.Path))
        return std::nullopt;
    lastGpxFolder_ =
        std::filesystem::absolute(std::filesystem::path(choice.Path)).parent_path().string();
    std::vector<TGpxTrack> tracks;
    try {
        tracks = GpxTracks(choice.Path);
    } catch (const std::runtime_error& error) {
        Dialogs().ShowError(error.what());
        return std::nullopt;
    }
    if (tracks.size() >= 2) {
        std::vector<std::string> items;
        for (const TGpxTrack& track : tracks)
            items.push_back(GpxTrackItem(track));
        const std::optional<std::size_t> chosen =
            Dialogs().ChooseItem(GpxImportCaption, GpxTrackPrompt, items);
        if (!chosen || *chosen >= tracks.size())
            return std::nullopt;
        choice.Track = *chosen;
    }
    return choice;
}

void TDocument::ImportGpxRoute() {
    const std::optional<TGpxImportChoice> choice = ChooseGpxImport();
    if (!choice)
        return;
    TGpxRoute gpx;
    try {
        gpx = ReadGpxRoute(choice->Path, {}, choice->Track);
    } catch (const std::runtime_error& error) {
        Dialogs().ShowError(error.what());
        return;
    }
    ImportGpxText(gpx);
}

void TDocument::ImportGpxText(const TGpxRoute& gpx) {
    // The new route will be chosen: what runs in the windows of the chosen one ends first.
    if (!MayEndPendingWork(GpxImportCaption))
        return;
    const std::exception_ptr failure = EndPendingWork();
    AppendRoute(UniqueRouteName(gpx.Name));
    ChooseItem(routes_.size() - 1);
    // The text is in the element at once, as if the user had applied it in the editor.
    const TRouteTextResult result = route_.ParseText(gpx.Text);
    ShowRefusal(result);
    if (result)
        route_.WriteBack();
    EditRoute();
    if (failure)
        std::rethrow_exception(failure);
}

std::string TDocument::UniqueRouteName(const std::string& name) const {
    const auto taken = [this](const std::string& candidate) {
        return std::any_of(routes_.begin(), routes_.end(),
                           [&](const TRouteEntry& entry) { return entry.Text == candidate; });
    };
    std::string unique = name;
    for (int number = 2; taken(unique); ++number)
        unique = name + " (" + std::to_string(number) + ")";
    return unique;
}

void TDocument::AppendRoute(const std::string& title) {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = DocumentLayout::RouteElement;
    element->SetAttribute(DocumentLayout::TitleAttribute, title);
    for (const char* name :
         {DocumentLayout::RouteTextElement, DocumentLayout::MeasurementListElement,
          DocumentLayout::CountListElement}) {
        element->AppendChild(XML::TElement::Create())->name = name;
    }
    routes_.push_back({title, std::move(element)});
    SetModified(true);
    if (view_)
        view_->RouteListChanged();
}

void TDocument::DeleteRoute() {
    if (chosen_ == NoRoute)
        return;
    if (!Consents(Dialogs().Ask("Löschen",
                                "Sind Sie sicher, dass Sie die gewählte Route samt Messungen "
                                "löschen möchten?",
                                TButtons::YesNo),
                  TAnswer::No))
        return;
    const std::size_t deleted = chosen_;
    ChooseItem(NoRoute);
    studyWindows_.erase(routes_[deleted].Element.get());
    routes_.erase(routes_.begin() + static_cast<std::ptrdiff_t>(deleted));
    RecordPlacesMoved();
    if (view_)
        view_->RouteListChanged();
}

void TDocument::RouteTitleChanged(const std::string& text) {
    if (chosen_ == NoRoute)
        return;
    TRouteEntry& entry = routes_[chosen_];
    if (entry.Text != text)
        SetModified(true);
    entry.Text = text;
    entry.Element->SetAttribute(DocumentLayout::TitleAttribute, text);
    if (view_)
        view_->RouteTextChanged(chosen_);
}

bool TDocument::ApplyRouteText(const TLineList& lines) {
    const TRouteTextResult result = route_.ParseText(lines);
    ShowRefusal(result);
    return static_cast<bool>(result);
}

void TDocument::EditRoute() {
    if (!routeEditor_) {
        if (IWindows* windows = Windows())
            routeEditor_ = windows->CreateRouteEditor(route_);
        if (!routeEditor_)
            return;
    }
    routeEditor_->Show();
}

void TDocument::StudyRoute() {
    if (chosen_ == NoRoute)
        return;
    XML::TElement* element = routes_[chosen_].Element.get();
    std::unique_ptr<IRecordWindow>& window = studyWindows_[element];
    if (!window) {
        const auto readRoute = [this, element]() -> const XML::TElement& {
            if (chosen_ != NoRoute && routes_[chosen_].Element.get() == element)
                WriteBack();
            return *element;
        };
        const auto storeSettings = [this, element](const TStudySettings& settings) {
            StoreStudySettings(*element, settings);
            SetModified(true);
        };
        if (IWindows* windows = Windows())
            window = windows->CreateStudyWindow({readRoute, storeSettings});
        if (!window) {
            studyWindows_.erase(element);
            return;
        }
    }
    window->Show();
}

IRecordWindow* TDocument::StudyWindowOf(std::size_t index) const {
    if (index >= routes_.size())
        return nullptr;
    const auto found = studyWindows_.find(routes_[index].Element.get());
    return found == studyWindows_.end() ? nullptr : found->second.get();
}

bool TDocument::MayDiscard(const char* caption, const char* question) {
    // What runs in a window is named first; the windows go with the document, so whatever runs
    // in them ends with it.
    if (!MayEndPendingWork(caption))
        return false;
    if (!HasUnsavedWork())
        return true;
    const TAnswer answer = Dialogs().Ask(caption, question, TButtons::YesSaveAbort);
    if (answer == TAnswer::Save)
        return SaveBeforeGoingOn();
    return Consents(answer, TAnswer::Abort);
}

bool TDocument::SaveBeforeGoingOn() {
    // A save that fails is said in a message of its own, since the command that asked may run
    // where no error can travel (the end of the program from the error dialog); the command
    // then goes on not, and neither does it when "Speichern unter..." is cancelled.
    try {
        Save();
    } catch (const std::exception& error) {
        Dialogs().ShowMessage(ErrorDialogText(error.what()));
        return false;
    }
    return !fileName_.empty() && !modified_;
}

void TDocument::CloseRoutes() {
    // The document goes, after the question or with nothing to lose: an error while its chosen
    // route is written back (a window that fails to store its state) is the going document's
    // and must not stop, nor be raised by, the command that replaces it.
    if (chosen_ != NoRoute) {
        try {
            ChooseItem(NoRoute);
        } catch (...) {
            // The windows go without storing anything, and the records, plain data now, let go
            // of the elements before the elements go.
            windows_.clear();
            routeEditor_.reset();
            ChooseItem(NoRoute);
        }
    }
    ClearRoutes();
}

void TDocument::NewFile() {
    if (!MayDiscard("Neu", UnsavedChanges))
        return;
    CloseRoutes();
    SetFileName(std::string());
    SetModified(false);
    DiscardRecovery(fileName_);
}

void TDocument::OpenFileWithDialog() {
    if (!MayDiscard("Öffnen", UnsavedChanges))
        return;
    std::string chosen = fileName_;
    if (!Dialogs().ChooseOpenFile(chosen))
        return;
    OpenFile(chosen);
}

void TDocument::OpenFile(const std::string& fileName) {
    DiscardRecovery(fileName);
    CloseRoutes();
    SetFileName(fileName);
    // The document is what the file holds (or, when it cannot be read, empty): nothing unsaved.
    SetModified(false);
    // The file's bytes are read once and become the tree's.
    TakeRoutes(ReadDocumentBytes(ReadFileBytes(fileName_)));
}

void TDocument::OpenLines(const TLineList& lines) {
    CloseRoutes();
    TakeRoutes(ReadDocumentTree(lines));
}

void TDocument::TakeRoutes(TDocumentTree tree) {
    for (std::unique_ptr<XML::TElement>& element : tree.Routes) {
        std::string title = element->GetAttribute(DocumentLayout::TitleAttribute);
        routes_.push_back({std::move(title), std::move(element)});
    }
    if (view_)
        view_->RouteListChanged();
    ShowSyntaxMessages(tree.SyntaxMessages);
}

void TDocument::ShowSyntaxMessages(const std::vector<std::string>& messages) {
    // A damaged file can hold thousands of messages; past the first ones the user may skip the
    // rest. The document is read completely either way. That the file ends inside an element (a
    // copy cut off half-way) is said last and never skipped: the user must know before saving
    // the document again.
    std::size_t count = messages.size();
    const bool endsInside = count > 0 && XML::IsEndInsideElementMessage(messages.back());
    if (endsInside)
        --count;
    ShowMessages(messages, count);
    if (endsInside)
        Dialogs().ShowMessage(messages.back());
}

void TDocument::ShowMessages(const std::vector<std::string>& messages, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i == MessagesBeforeSkip) {
            const std::size_t remaining = count - i;
            const std::string question =
                "Die Datei enthält " + std::to_string(remaining) +
                (remaining == 1 ? " weitere Meldung" : " weitere Meldungen") +
                " zu Syntaxfehlern. Sollen sie übersprungen werden?";
            if (Consents(Dialogs().Ask("Öffnen", question, TButtons::YesNo), TAnswer::No))
                return;
        }
        Dialogs().ShowMessage(messages[i]);
    }
}

std::optional<TReport> TDocument::ChosenRouteReport() {
    if (chosen_ == NoRoute) {
        Dialogs().ShowMessage(NoRouteForReport);
        return std::nullopt;
    }
    WriteBack();
    return RouteReport(fileName_, *routes_[chosen_].Element);
}

TLineList TDocument::DocumentLines() const {
    TLineList lines;
    for (const TRouteEntry& entry : routes_) {
        TLineList routeLines = XML::Serialize(*entry.Element);
        if (lines.empty()) {
            lines = std::move(routeLines);
            continue;
        }
        lines.insert(lines.end(), std::make_move_iterator(routeLines.begin()),
                     std::make_move_iterator(routeLines.end()));
    }
    return lines;
}

std::string TDocument::DocumentBytes() const {
    std::vector<const XML::TElement*> elements;
    elements.reserve(routes_.size());
    for (const TRouteEntry& entry : routes_)
        elements.push_back(entry.Element.get());
    std::string bytes;
    XML::SerializeBytes(elements, bytes);
    return bytes;
}

void TDocument::Save() {
    // A document without a name gets one first, as from "Speichern unter...".
    if (fileName_.empty()) {
        SaveAs();
        return;
    }
    // The chosen route, its records and its windows stay as they are: a save in the middle of
    // a trip or a count stores what was recorded so far and lets it go on. The live state is
    // written into the tree first, so the file is complete.
    WriteBack();
    const std::string bytes = DocumentBytes();
    NoteRecoverySave(bytes);
    // A failed write raises its error and leaves the document modified; the old file stays as it
    // was.
    WriteFileBytes(fileName_, bytes);
    SetModified(false);
    DiscardRecovery(fileName_);
}

void TDocument::SaveAs() {
    std::string chosen = fileName_;
    if (!ChooseFileToWrite(chosen) || chosen.empty())
        return;
    SaveAs(chosen);
}

void TDocument::SaveAs(const std::string& fileName) {
    SetFileName(fileName);
    Save();
}

bool TDocument::FormClose() {
    if (!MayDiscard("Schließen",
                    "Möglicher Weise liegen ungesicherte Änderungen vor. Trotzdem Schließen?"))
        return false;
    DiscardRecovery(fileName_);
    return true;
}

void TDocument::ClearRoutes() {
    studyWindows_.clear();
    std::vector<TRouteEntry> routes;
    routes.swap(routes_);
    routes.clear();
    chosen_ = NoRoute;
    if (view_)
        view_->RouteListChanged();
}
