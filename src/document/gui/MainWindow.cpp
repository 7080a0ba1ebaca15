#include "document/gui/MainWindow.h"

#include "foundation/gui/DataClasses.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr int ClientWidth = 782;
constexpr int ClientHeight = 571;
constexpr int DividerAtStart = 144; // the divider's distance from the top of the client area
constexpr int RouteListWidth = 272;
constexpr int PanelWidth = 279;
constexpr int Margin = 4;

// A pane whose children are placed by hand, relative to its edges, whenever it is resized.
class TPane : public QWidget {
public:
    explicit TPane(std::function<void()> place) : place_(std::move(place)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place_();
    }

private:
    std::function<void()> place_;
};

QPushButton* CaptionSizedButton(const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->resize(button->sizeHint());
    return button;
}

} // namespace

TForm3::TForm3(TRoute& route, QWidget* parent) : QMainWindow(parent), Document(route) {
    setWindowTitle("Verkehrsmessung");

    MenuItem1 = menuBar()->addMenu("Datei");
    MenuItem5 = MenuItem1->addAction("Neu");
    MenuItem4 = MenuItem1->addAction("Öffnen");
    MenuItem2 = MenuItem1->addAction("Speichern");
    MenuItem3 = MenuItem1->addAction("Speichern unter...");
    MenuItem5->setShortcut(QKeySequence::New);
    MenuItem4->setShortcut(QKeySequence::Open);
    MenuItem2->setShortcut(QKeySequence::Save);
    MenuItem3->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(MenuItem5, &QAction::triggered, this, [this] { Document.NewFile(); });
    connect(MenuItem4, &QAction::triggered, this, [this] { Document.OpenFile(true); });
    connect(MenuItem2, &QAction::triggered, this, [this] { Document.Save(); });
    connect(MenuItem3, &QAction::triggered, this, [this] { Document.SaveAs(); });

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setChildrenCollapsible(false);
    UpperPane = new TPane([this] { PlaceUpperPane(); });
    LowerPane = new TPane([this] { PlaceLowerPane(); });
    Splitter->addWidget(UpperPane);
    Splitter->addWidget(LowerPane);
    setCentralWidget(Splitter);

    Label1 = new QLabel("Routen:", UpperPane);
    Routen = new QListWidget(UpperPane);
    Routen->setSelectionMode(QAbstractItemView::SingleSelection);
    Button1 = CaptionSizedButton("Route Hinzufügen", UpperPane);
    Button3 = CaptionSizedButton("Route löschen", UpperPane);

    Panel3 = new QWidget(LowerPane);
    Panel4 = new QWidget(LowerPane);
    Label2 = new QLabel("Name der Route:", LowerPane);
    Label2->adjustSize();
    Edit1 = new QLineEdit(LowerPane);
    Edit1->setEnabled(false);
    Button2 = CaptionSizedButton("Route Bearbeiten", LowerPane);
    Button2->setEnabled(false);

    // A click chooses the clicked route, also the one chosen already; moving the selection with
    // the keyboard chooses too, as a click on the entry would.
    connect(Routen, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Document.ChooseItem(static_cast<std::size_t>(Routen->row(item)));
    });
    connect(Routen, &QListWidget::currentRowChanged, this, [this](int row) {
        if (keyboardSelection_ && row >= 0)
            Document.ChooseItem(static_cast<std::size_t>(row));
    });
    Routen->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, [this] { Document.NewRoute(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Document.DeleteRoute(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Document.EditRoute(); });
    // Only the user's typing renames; the text the choice puts in is no rename.
    connect(Edit1, &QLineEdit::textEdited, this,
            [this](const QString& text) { Document.RouteTitleChanged(text.toStdString()); });

    FormCreate();

    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    Splitter->setSizes({DividerAtStart, ClientHeight - DividerAtStart - Splitter->handleWidth()});
    Document.View = this;
}

TForm3::~TForm3() {
    Document.View = nullptr;
    // The list panels show the document's lists: they go first, then the document with its
    // route elements and records, nothing written back.
    delete Messungen;
    delete Zaehlungen;
    Messungen = nullptr;
    Zaehlungen = nullptr;
}

void TForm3::FormCreate() {
    Messungen = new TDataClass(Document.Messungen, Panel3);
    Messungen->Heading->setText("Tempoproben:");
    Zaehlungen = new TDataClass(Document.Zaehlungen, Panel4);
    Zaehlungen->Heading->setText("Verkehrszählungen:");
}

void TForm3::OpenCommandLineFile(const std::string& fileName) {
    if (fileName.empty())
        return;
    Document.FileName = fileName;
    Document.OpenFile(false);
}

void TForm3::PlaceUpperPane() {
    const int height = UpperPane->height();
    Label1->adjustSize();
    Label1->move(Margin, Margin);
    Button1->move(Margin, height - Margin - Button1->height());
    Button3->move(Button1->x() + Button1->width() + 6, Button1->y());
    const int listTop = Label1->y() + Label1->height() + 2;
    Routen->setGeometry(Margin, listTop, RouteListWidth,
                        std::max(0, Button1->y() - Margin - listTop));
}

void TForm3::PlaceLowerPane() {
    const int height = LowerPane->height();
    Panel3->setGeometry(0, 0, PanelWidth, height);
    Panel4->setGeometry(PanelWidth + 6, 0, PanelWidth, height);
    Messungen->setGeometry(0, 0, PanelWidth, height);
    Zaehlungen->setGeometry(0, 0, PanelWidth, height);
    const int left = Panel4->x() + PanelWidth + 6;
    Label2->move(left, Margin);
    Edit1->setGeometry(left, Label2->y() + Label2->height() + 4,
                       std::max(60, LowerPane->width() - left - 6), Edit1->sizeHint().height());
    Button2->move(left, Edit1->y() + Edit1->height() + 4);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    // The selection that moves while a key is handled is the user's choice of route.
    if (watched == Routen && event->type() == QEvent::KeyPress) {
        keyboardSelection_ = true;
        const bool handled = QMainWindow::eventFilter(watched, event);
        return handled;
    }
    if (watched == Routen && event->type() == QEvent::KeyRelease)
        keyboardSelection_ = false;
    return QMainWindow::eventFilter(watched, event);
}

void TForm3::closeEvent(QCloseEvent* event) {
    if (!Document.FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

void TForm3::RouteListChanged() {
    const QSignalBlocker blocker(Routen);
    Routen->clear();
    for (const TDocument::TRouteEntry& entry : Document.Routes)
        Routen->addItem(QString::fromStdString(entry.Text));
    ShowChoice();
}

void TForm3::RouteTextChanged(std::size_t index) {
    if (QListWidgetItem* item = Routen->item(static_cast<int>(index)))
        item->setText(QString::fromStdString(Document.Routes[index].Text));
}

void TForm3::ChoiceChanged() {
    ShowChoice();
}

void TForm3::ShowChoice() {
    {
        const QSignalBlocker blocker(Routen);
        if (Document.Chosen() == TDocument::NoRoute) {
            Routen->clearSelection();
            Routen->setCurrentRow(-1);
        } else {
            Routen->setCurrentRow(static_cast<int>(Document.Chosen()));
        }
    }
    const QSignalBlocker blocker(Edit1);
    Edit1->setText(QString::fromStdString(Document.NameText()));
    Edit1->setEnabled(Document.NameEnabled());
    Button2->setEnabled(Document.NameEnabled());
}
