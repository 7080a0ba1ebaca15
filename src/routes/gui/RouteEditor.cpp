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

TFormRoute::TFormRoute(TRoute& route) : QWidget(nullptr, Qt::Tool), Route(route) {
    setObjectName("FormRoute");
    setWindowTitle("Weg");
    Memo1 = new TMemo(this);
    Memo1->setObjectName("Memo1");
    Label1 = new QLabel("Syntax: Name *TAB* Weg/m *TAB* Höhe ü. NN/m", this);
    Label1->setObjectName("Label1");
    Button1 = new QPushButton("Übernehmen", this);
    Button1->setObjectName("Button1");
    connect(Button1, &QPushButton::clicked, this, [this] { SetRoute(); });
    resize(ClientWidth, ClientHeight);
    PlaceControls();
    FormCreate();
}

void TFormRoute::FormCreate() {
    Memo1->SetLines(Route.TextToStore());
}

void TFormRoute::SetRoute() {
    Route.ParseText(Memo1->Lines());
}

void TFormRoute::ShowAndRaise() {
    show();
    raise();
    activateWindow();
}

const TLineList& TFormRoute::Text() const {
    return Memo1->Lines();
}

void TFormRoute::SetText(const TLineList& lines) {
    Memo1->SetLines(lines);
}

void TFormRoute::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

void TFormRoute::PlaceControls() {
    const int memoHeight = std::max(0, height() - StripHeight);
    Memo1->setGeometry(0, 0, width(), memoHeight);
    const int buttonTop = memoHeight + (StripHeight - ButtonHeight) / 2;
    Button1->setGeometry(width() - 4 - ButtonWidth, buttonTop, ButtonWidth, ButtonHeight);
    Label1->adjustSize();
    Label1->move(4, memoHeight + (StripHeight - Label1->height()) / 2);
}

std::unique_ptr<IRouteEditor> CreateRouteEditor(TRoute& route) {
    return std::make_unique<TFormRoute>(route);
}
