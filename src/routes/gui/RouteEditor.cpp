#include "routes/gui/RouteEditor.h"

#include "foundation/gui/Memo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 447;
constexpr int ClientHeight = 257;
constexpr int StripMargin = 4; // around the label and the button in the strip at the bottom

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
    IRouteEditorView& view = *this;
    logic_ = std::make_unique<RouteEditorLogic>(route, view);
    connect(applyButton, &QPushButton::clicked, this, [this] { logic_->Apply(textMemo->Lines()); });
    // Only the user's typing is an edit; the text the logic puts in is none.
    connect(textMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!showingText_)
            logic_->TextEdited();
    });
    LayOutControls();
    resize(QSize(ClientWidth, ClientHeight).expandedTo(minimumSizeHint()));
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

// The text takes the window but for a strip at the bottom with the line of syntax at the left
// and the button at the right.
void RouteEditor::LayOutControls() {
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(StripMargin, StripMargin, StripMargin, StripMargin);
    strip->addWidget(syntaxLabel);
    strip->addStretch(1);
    strip->addWidget(applyButton);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(textMemo, 1);
    window->addLayout(strip);
}

std::unique_ptr<IRecordWindow> CreateRouteEditor(TRoute& route) {
    return std::make_unique<RouteEditor>(route);
}
