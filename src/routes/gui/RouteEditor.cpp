/*
 * Lays out a text box above a strip with label and button, and ties them to the editor logic. A
 * click passes the lines to the logic, which has the route validate them; the logic fills the box
 * through ShowText. The route is held by reference and must outlive the window.
 */
#include "routes/gui/RouteEditor.h"

#include "foundation/gui/Memo.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int ClientWidth = 447;
constexpr int ClientHeight = 257;
constexpr int StripHeight = 32; // the strip at the bottom that holds the label and the button
constexpr int ButtonWidth = 97;
constexpr int ButtonHeight = 25;

} // namespace

RouteEditor::RouteEditor(TRoute& route) : QWidget(nullptr, Qt::Tool) {
    setObjectName("RouteEditor");
    setWindowTitle("Weg");
    textMemo = new Memo(this);
    textMemo->setObjectName("textMemo");
    syntaxLabel = new QLabel("Syntax: Name *TAB* Weg/m *TAB* Höhe ü. NN/m", this);
    syntaxLabel->setObjectName("syntaxLabel");
    applyButton = new QPushButton("Übernehmen", this);
    applyButton->setObjectName("applyButton");
    // The view base is private, so the conversion has to happen inside the class; make_unique
    // could not do it.
    IRouteEditorView& view = *this;
    logic_ = std::make_unique<RouteEditorLogic>(route, view);
    connect(applyButton, &QPushButton::clicked, this, [this] { logic_->Apply(textMemo->Lines()); });
    // Only the user's typing is an edit; the text the logic puts in is none.
    connect(textMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!showingText_)
            logic_->TextEdited();
    });
    resize(ClientWidth, ClientHeight);
    // A hidden widget gets its resize event only once shown, so the controls are placed here
    // directly.
    PlaceControls();
}

RouteEditor::~RouteEditor() = default;

void RouteEditor::Show() {
    logic_->Open();
    show();
    raise();
    activateWindow();
}

void RouteEditor::ShowText(const TLineList& lines) {
    showingText_ = true;
    textMemo->SetLines(lines);
    showingText_ = false;
}

void RouteEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

void RouteEditor::PlaceControls() {
    const int memoHeight = std::max(0, height() - StripHeight);
    textMemo->setGeometry(0, 0, width(), memoHeight);
    // At the default height of 257 the memo takes 225, and the button starts at 225 + 7 / 2 = 228.
    const int buttonTop = memoHeight + (StripHeight - ButtonHeight) / 2;
    applyButton->setGeometry(width() - 4 - ButtonWidth, buttonTop, ButtonWidth, ButtonHeight);
    syntaxLabel->adjustSize();
    syntaxLabel->move(4, memoHeight + (StripHeight - syntaxLabel->height()) / 2);
}

std::unique_ptr<IRecordWindow> CreateRouteEditor(TRoute& route) {
    return std::make_unique<RouteEditor>(route);
}
