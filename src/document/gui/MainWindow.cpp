#include "document/gui/MainWindow.h"

#include "foundation/gui/RecordListPanel.h"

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
class Pane : public QWidget {
public:
    explicit Pane(std::function<void()> place) : place_(std::move(place)) {}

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

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Verkehrsmessung");

    fileMenu = menuBar()->addMenu("Datei");
    newAction = fileMenu->addAction("Neu");
    openAction = fileMenu->addAction("Öffnen");
    saveAction = fileMenu->addAction("Speichern");
    saveAsAction = fileMenu->addAction("Speichern unter...");
    fileMenu->addSeparator();
    importGpxAction = fileMenu->addAction("Route aus GPX importieren…");
    newAction->setShortcut(QKeySequence::New);
    openAction->setShortcut(QKeySequence::Open);
    saveAction->setShortcut(QKeySequence::Save);
    saveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(newAction, &QAction::triggered, this, [this] { Document.NewFile(); });
    connect(openAction, &QAction::triggered, this, [this] { Document.OpenFileWithDialog(); });
    connect(saveAction, &QAction::triggered, this, [this] { Document.Save(); });
    connect(saveAsAction, &QAction::triggered, this, [this] { Document.SaveAs(); });
    connect(importGpxAction, &QAction::triggered, this, [this] { Document.ImportGpxRoute(); });

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    upperPane = new Pane([this] { PlaceUpperPane(); });
    lowerPane = new Pane([this] { PlaceLowerPane(); });
    splitter->addWidget(upperPane);
    splitter->addWidget(lowerPane);
    setCentralWidget(splitter);

    routesLabel = new QLabel("Routen:", upperPane);
    routeList = new QListWidget(upperPane);
    routeList->setSelectionMode(QAbstractItemView::SingleSelection);
    addRouteButton = CaptionSizedButton("Route Hinzufügen", upperPane);
    deleteRouteButton = CaptionSizedButton("Route löschen", upperPane);

    measurementsPane = new QWidget(lowerPane);
    countsPane = new QWidget(lowerPane);
    routeNameLabel = new QLabel("Name der Route:", lowerPane);
    routeNameLabel->adjustSize();
    routeNameEdit = new QLineEdit(lowerPane);
    routeNameEdit->setEnabled(false);
    editRouteButton = CaptionSizedButton("Route Bearbeiten", lowerPane);
    editRouteButton->setEnabled(false);

    // A click chooses the clicked route; moving the selection with the keyboard chooses too, as
    // a click on the entry would. The route chosen already stays as it is.
    connect(routeList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Document.ChooseRoute(static_cast<std::size_t>(routeList->row(item)));
    });
    connect(routeList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (keyboardSelection_ && row >= 0)
            Document.ChooseRoute(static_cast<std::size_t>(row));
    });
    routeList->installEventFilter(this);
    connect(addRouteButton, &QPushButton::clicked, this, [this] { Document.NewRoute(); });
    connect(deleteRouteButton, &QPushButton::clicked, this, [this] { Document.DeleteRoute(); });
    connect(editRouteButton, &QPushButton::clicked, this, [this] { Document.EditRoute(); });
    // Only the user's typing renames; the text the choice puts in is no rename.
    connect(routeNameEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { Document.RouteTitleChanged(text.toStdString()); });

    FormCreate();

    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    splitter->setSizes({DividerAtStart, ClientHeight - DividerAtStart - splitter->handleWidth()});
    Document.SetView(this);
}

MainWindow::~MainWindow() {
    Document.SetView(nullptr);
    // The list panels show the document's lists: they go first, then the document with its
    // route elements and records, nothing written back.
    delete measurementList;
    delete countList;
    measurementList = nullptr;
    countList = nullptr;
}

void MainWindow::FormCreate() {
    measurementList = new RecordListPanel(Document.Messungen, measurementsPane);
    measurementList->heading->setText("Tempoproben:");
    countList = new RecordListPanel(Document.Zaehlungen, countsPane);
    countList->heading->setText("Verkehrszählungen:");
}

void MainWindow::OpenCommandLineFile(const std::string& fileName) {
    if (fileName.empty())
        return;
    Document.OpenFile(fileName);
}

void MainWindow::PlaceUpperPane() {
    const int height = upperPane->height();
    routesLabel->adjustSize();
    routesLabel->move(Margin, Margin);
    addRouteButton->move(Margin, height - Margin - addRouteButton->height());
    deleteRouteButton->move(addRouteButton->x() + addRouteButton->width() + 6, addRouteButton->y());
    const int listTop = routesLabel->y() + routesLabel->height() + 2;
    routeList->setGeometry(Margin, listTop, RouteListWidth,
                           std::max(0, addRouteButton->y() - Margin - listTop));
}

void MainWindow::PlaceLowerPane() {
    const int height = lowerPane->height();
    measurementsPane->setGeometry(0, 0, PanelWidth, height);
    countsPane->setGeometry(PanelWidth + 6, 0, PanelWidth, height);
    measurementList->setGeometry(0, 0, PanelWidth, height);
    countList->setGeometry(0, 0, PanelWidth, height);
    const int left = countsPane->x() + PanelWidth + 6;
    routeNameLabel->move(left, Margin);
    routeNameEdit->setGeometry(left, routeNameLabel->y() + routeNameLabel->height() + 4,
                               std::max(60, lowerPane->width() - left - 6),
                               routeNameEdit->sizeHint().height());
    editRouteButton->move(left, routeNameEdit->y() + routeNameEdit->height() + 4);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The selection that moves while a key is handled is the user's choice of route.
    if (watched == routeList && event->type() == QEvent::KeyPress) {
        keyboardSelection_ = true;
        const bool handled = QMainWindow::eventFilter(watched, event);
        return handled;
    }
    if (watched == routeList && event->type() == QEvent::KeyRelease)
        keyboardSelection_ = false;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!Document.FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

void MainWindow::RouteListChanged() {
    const QSignalBlocker blocker(routeList);
    routeList->clear();
    for (const TDocument::TRouteEntry& entry : Document.Routes())
        routeList->addItem(QString::fromStdString(entry.Text));
    ShowChoice();
}

void MainWindow::RouteTextChanged(std::size_t index) {
    if (QListWidgetItem* item = routeList->item(static_cast<int>(index)))
        item->setText(QString::fromStdString(Document.Routes()[index].Text));
}

void MainWindow::ChoiceChanged() {
    ShowChoice();
}

void MainWindow::ShowChoice() {
    {
        const QSignalBlocker blocker(routeList);
        if (Document.Chosen() == TDocument::NoRoute) {
            routeList->clearSelection();
            routeList->setCurrentRow(-1);
        } else {
            routeList->setCurrentRow(static_cast<int>(Document.Chosen()));
        }
    }
    const QSignalBlocker blocker(routeNameEdit);
    routeNameEdit->setText(QString::fromStdString(Document.NameText()));
    routeNameEdit->setEnabled(Document.NameEnabled());
    editRouteButton->setEnabled(Document.NameEnabled());
}
