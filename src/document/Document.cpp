#include "document/Document.h"

#include "count/CountRecord.h"
#include "document/DocumentRecovery.h"
#include "document/DocumentTree.h"
#include "document/WindowService.h"
#include "files/SafeFile.h"
#include "foundation/DocumentLayout.h"
#include "foundation/Services.h"
#include "measurement/MeasurementRecord.h"
#include "routes/GpxRoute.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>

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

TDocument::~TDocument() {
    // The windows go first, while what they show is whole. The route forgets its element
    // before the elements go, so nothing is ever written into a destroyed element; the lists
    // destroy their records without writing them back. The view may already be gone, so it
    // hears nothing of this.
    for (TRecordList* list : {&Messungen, &Zaehlungen})
        list->OnDestroyItem = nullptr;
    windows_.clear();
    routeEditor_.reset();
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

namespace {

// A fingerprint of a document's lines (FNV-1a over the bytes of the file they make).
uint64_t Fingerprint(const TLineList& lines) {
    uint64_t hash = 14695981039346656037ULL;
    const auto add = [&hash](char c) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    };
    for (const std::string& line : lines) {
        for (const char c : line)
            add(c);
        add('\r');
        add('\n');
    }
    return hash;
}

} // namespace

bool TDocument::HasUnsavedWork() {
    if (modified_)
        return true;
    // Saved while a route stayed chosen, the document changes through the windows of its
    // records without telling anyone: what would be written now is compared with what was.
    if (!savedFingerprint_)
        return false;
    WriteBack();
    return Fingerprint(DocumentLines()) != *savedFingerprint_;
}

void TDocument::ChooseItem(std::size_t index) {
    chosen_ = index < routes_.size() ? index : NoRoute;
    if (view_)
        view_->ChoiceChanged();
    // Set before the exchange: an error while the chosen route loads leaves the route chosen
    // before written back into the tree, and closing must still ask about it.
    modified_ = true;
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

void TDocument::ImportGpxRoute() {
    std::string fileName;
    if (!Dialogs().ChooseOpenFile(fileName))
        return;
    TGpxRoute gpx;
    try {
        gpx = ReadGpxRoute(fileName);
    } catch (const std::runtime_error& error) {
        Dialogs().ShowMessage(error.what());
        return;
    }
    // The new route will be chosen: what runs in the windows of the chosen one ends first.
    if (!MayEndPendingWork(GpxImportCaption))
        return;
    const std::exception_ptr failure = EndPendingWork();
    AppendRoute(gpx.Name);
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
    modified_ = true;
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
        modified_ = true;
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

bool TDocument::MayDiscard(const char* caption) {
    // What runs in a window is named first; the windows go with the document, so whatever runs
    // in them ends with it.
    return MayEndPendingWork(caption) &&
           (!HasUnsavedWork() ||
            Consents(Dialogs().Ask(caption, UnsavedChanges, TButtons::YesAbort), TAnswer::Abort));
}

void TDocument::NewFile() {
    if (!MayDiscard("Neu"))
        return;
    if (chosen_ != NoRoute)
        ChooseItem(NoRoute);
    ClearRoutes();
    fileName_.clear();
    DiscardRecovery(fileName_);
}

void TDocument::OpenFileWithDialog() {
    if (!MayDiscard("Öffnen"))
        return;
    std::string chosen = fileName_;
    if (!Dialogs().ChooseOpenFile(chosen))
        return;
    OpenFile(chosen);
}

void TDocument::OpenFile(const std::string& fileName) {
    DiscardRecovery(fileName);
    fileName_ = fileName;
    if (chosen_ != NoRoute)
        ChooseItem(NoRoute);
    ClearRoutes();
    // The file's bytes are read once and become the tree's.
    TakeRoutes(ReadDocumentBytes(ReadFileBytes(fileName_)));
}

void TDocument::OpenLines(const TLineList& lines) {
    if (chosen_ != NoRoute)
        ChooseItem(NoRoute);
    ClearRoutes();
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
    const TLineList lines = DocumentLines();
    // A failed write raises its error and leaves the document modified; the old file stays as it
    // was.
    WriteDocumentLines(fileName_, lines);
    DiscardRecovery(fileName_);
    modified_ = false;
    savedFingerprint_.reset();
    if (chosen_ != NoRoute)
        savedFingerprint_ = Fingerprint(lines);
}

void TDocument::SaveAs() {
    std::string chosen = fileName_;
    if (!ChooseFileToWrite(chosen) || chosen.empty())
        return;
    SaveAs(chosen);
}

void TDocument::SaveAs(const std::string& fileName) {
    fileName_ = fileName;
    Save();
}

bool TDocument::FormClose() {
    if (!MayEndPendingWork("Schließen"))
        return false;
    if (HasUnsavedWork() &&
        !Consents(Dialogs().Ask("Schließen",
                                "Möglicher Weise liegen ungesicherte Änderungen vor. Trotzdem "
                                "Schließen?",
                                TButtons::YesAbort),
                  TAnswer::Abort))
        return false;
    DiscardRecovery(fileName_);
    return true;
}

void TDocument::ClearRoutes() {
    std::vector<TRouteEntry> routes;
    routes.swap(routes_);
    routes.clear();
    chosen_ = NoRoute;
    savedFingerprint_.reset();
    if (view_)
        view_->RouteListChanged();
}
