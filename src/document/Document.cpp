#include "document/Document.h"

#include "count/CountRecord.h"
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
            if (IRecordWindow* window = WindowOf(&record))
                window->BeforeWriteBack();
        };
        list->OnDestroyItem = [this](TRecordItem& record) { CloseWindowOf(record); };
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
    Route.ForgetElement();
    View = nullptr;
    ClearRoutes();
}

std::unique_ptr<TRecordItem> TDocument::CreateMessung(const std::string&) {
    return std::make_unique<TMeasurementRecord>();
}

std::unique_ptr<TRecordItem> TDocument::CreateZaehlung(const std::string&) {
    return std::make_unique<TCountRecord>();
}

IRecordWindow* TDocument::WindowOf(const TRecordItem* record) const {
    if (!record)
        return routeEditor_.get();
    const auto found = windows_.find(record);
    return found == windows_.end() ? nullptr : found->second.get();
}

void TDocument::OpenRecord(TRecordItem& record) {
    std::unique_ptr<IRecordWindow>& window = windows_[&record];
    if (!window) {
        if (IWindows* windows = Windows()) {
            if (auto* measurement = dynamic_cast<TMeasurementRecord*>(&record))
                window = windows->CreateMeasurementWindow(*measurement, Route);
            else if (auto* count = dynamic_cast<TCountRecord*>(&record))
                window = windows->CreateCountWindow(*count);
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
               : Routes[chosen_].Element->GetAttribute(DocumentLayout::TitleAttribute);
}

XML::TElement* TDocument::RouteChild(const std::string& name) {
    if (chosen_ == NoRoute)
        return nullptr;
    XML::TElement* route = Routes[chosen_].Element.get();
    if (XML::TElement* child = route->FindChild(name, 0))
        return child;
    XML::TElement* child = route->AppendChild(XML::TElement::Create());
    child->name = name;
    return child;
}

void TDocument::ChooseRoute(std::size_t index) {
    const std::size_t wanted = index < Routes.size() ? index : NoRoute;
    // The route chosen already stays chosen as it is: its windows keep what the user typed.
    if (wanted == chosen_)
        return;
    if (!MayEndPendingWork("Route wählen")) {
        // The list shows the route that is still chosen.
        if (View)
            View->ChoiceChanged();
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
            if (IRecordWindow* window = WindowOf(item))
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
    Route.WriteBack();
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
    if (Modified)
        return true;
    // Saved while a route stayed chosen, the document changes through the windows of its
    // records without telling anyone: what would be written now is compared with what was.
    if (!savedFingerprint_)
        return false;
    WriteBack();
    return Fingerprint(DocumentLines()) != *savedFingerprint_;
}

void TDocument::ChooseItem(std::size_t index) {
    chosen_ = index < Routes.size() ? index : NoRoute;
    if (View)
        View->ChoiceChanged();
    // Set before the exchange: an error while the chosen route loads leaves the route chosen
    // before written back into the tree, and closing must still ask about it.
    Modified = true;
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
    bind([this] { ShowRefusal(Route.BindElement(RouteChild(DocumentLayout::RouteTextElement))); });
    bind([this] { Messungen.BindElement(RouteChild(DocumentLayout::MeasurementListElement)); });
    bind([this] { Zaehlungen.BindElement(RouteChild(DocumentLayout::CountListElement)); });
    if (failure)
        std::rethrow_exception(failure);
}

void TDocument::NewRoute() {
    AppendRoute("NeueRoute " + std::to_string(Routes.size()));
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
    ChooseItem(Routes.size() - 1);
    // The text is in the element at once, as if the user had applied it in the editor.
    const TRouteTextResult result = Route.ParseText(gpx.Text);
    ShowRefusal(result);
    if (result)
        Route.WriteBack();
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
    Routes.push_back({title, std::move(element)});
    Modified = true;
    if (View)
        View->RouteListChanged();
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
    Routes.erase(Routes.begin() + static_cast<std::ptrdiff_t>(deleted));
    if (View)
        View->RouteListChanged();
}

void TDocument::RouteTitleChanged(const std::string& text) {
    if (chosen_ == NoRoute)
        return;
    TRouteEntry& entry = Routes[chosen_];
    if (entry.Text != text)
        Modified = true;
    entry.Text = text;
    entry.Element->SetAttribute(DocumentLayout::TitleAttribute, text);
    if (View)
        View->RouteTextChanged(chosen_);
}

void TDocument::EditRoute() {
    if (!routeEditor_) {
        if (IWindows* windows = Windows())
            routeEditor_ = windows->CreateRouteEditor(Route);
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
    FileName.clear();
}

void TDocument::OpenFile(bool withDialog) {
    if (withDialog) {
        if (!MayDiscard("Öffnen"))
            return;
        std::string chosen = FileName;
        if (!Dialogs().ChooseOpenFile(chosen))
            return;
        FileName = chosen;
    }
    if (chosen_ != NoRoute)
        ChooseItem(NoRoute);
    ClearRoutes();
    // The file's bytes are read once and become the tree's.
    TakeRoutes(ReadDocumentBytes(ReadFileBytes(FileName)));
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
        Routes.push_back({std::move(title), std::move(element)});
    }
    if (View)
        View->RouteListChanged();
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
    for (const TRouteEntry& entry : Routes) {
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
    if (FileName.empty()) {
        SaveAs();
        return;
    }
    // The chosen route, its records and its windows stay as they are: a save in the middle of
    // a trip or a count stores what was recorded so far and lets it go on. The live state is
    // written into the tree first, so the file is complete.
    WriteBack();
    const TLineList lines = DocumentLines();
    // A failed write raises its error and leaves Modified set; the old file stays as it was.
    WriteDocumentLines(FileName, lines);
    Modified = false;
    savedFingerprint_.reset();
    if (chosen_ != NoRoute)
        savedFingerprint_ = Fingerprint(lines);
}

void TDocument::SaveAs() {
    std::string chosen = FileName;
    if (!ChooseFileToWrite(chosen) || chosen.empty())
        return;
    FileName = chosen;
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
    return true;
}

void TDocument::ClearRoutes() {
    std::vector<TRouteEntry> routes;
    routes.swap(Routes);
    routes.clear();
    chosen_ = NoRoute;
    savedFingerprint_.reset();
    if (View)
        View->RouteListChanged();
}
