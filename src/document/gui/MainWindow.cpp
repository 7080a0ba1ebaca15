#include "document/gui/MainWindow.h"

#include "foundation/Services.h"
#include "foundation/gui/RecordListPanel.h"
#include "report/gui/ReportPrinter.h"
#include "routes/GpxRoute.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

constexpr int ClientWidth = 782;
constexpr int ClientHeight = 571;
constexpr int DividerAtStart = 144; // the divider's distance from the top of the client area
// The widths of the route list and of the two record lists in average character widths.
constexpr int RouteListCharacters = 45;
constexpr int PanelCharacters = 46;
// The name box is never narrower than this many average character widths.
constexpr int NameCharacters = 10;
// The least height of a record list in lines of its font.
constexpr int ListMinimumLines = 9;
constexpr int Margin = 4;
constexpr int Gap = 6;

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), gpxWorker_(new QThreadPool(this)),
      gpxCancelled_(std::make_shared<std::atomic<bool>>(false)) {
    gpxWorker_->setMaxThreadCount(1);

    fileMenu = menuBar()->addMenu("Datei");
    newAction = fileMenu->addAction("Neu");
    openAction = fileMenu->addAction("Öffnen");
    saveAction = fileMenu->addAction("Speichern");
    saveAsAction = fileMenu->addAction("Speichern unter...");
    fileMenu->addSeparator();
    importGpxAction = fileMenu->addAction("Route aus GPX importieren…");
    fileMenu->addSeparator();
    reportAction = fileMenu->addAction("Bericht…");
    newAction->setShortcut(QKeySequence::New);
    openAction->setShortcut(QKeySequence::Open);
    saveAction->setShortcut(QKeySequence::Save);
    saveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(newAction, &QAction::triggered, this, [this] { Document.NewFile(); });
    connect(openAction, &QAction::triggered, this, [this] { Document.OpenFileWithDialog(); });
    connect(saveAction, &QAction::triggered, this, [this] { Document.Save(); });
    connect(saveAsAction, &QAction::triggered, this, [this] { Document.SaveAs(); });
    connect(importGpxAction, &QAction::triggered, this, [this] { ImportGpxRoute(); });
    connect(reportAction, &QAction::triggered, this, [this] {
        if (const std::optional<TReport> report = Document.ChosenRouteReport())
            ShowReportPreview(*report, this);
    });

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    upperPane = new QWidget;
    lowerPane = new QWidget;
    splitter->addWidget(upperPane);
    splitter->addWidget(lowerPane);
    setCentralWidget(splitter);

    routesLabel = new QLabel("Routen:", upperPane);
    routeList = new QListWidget(upperPane);
    routeList->setSelectionMode(QAbstractItemView::SingleSelection);
    addRouteButton = new QPushButton("Route Hinzufügen", upperPane);
    deleteRouteButton = new QPushButton("Route löschen", upperPane);

    measurementsPane = new QWidget(lowerPane);
    countsPane = new QWidget(lowerPane);
    routeNameLabel = new QLabel("Name der Route:", lowerPane);
    routeNameEdit = new QLineEdit(lowerPane);
    routeNameEdit->setEnabled(false);
    editRouteButton = new QPushButton("Route Bearbeiten", lowerPane);
    editRouteButton->setEnabled(false);
    studyButton = new QPushButton("Studie…", lowerPane);
    studyButton->setEnabled(false);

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
    connect(studyButton, &QPushButton::clicked, this, [this] { Document.StudyRoute(); });
    // Only the user's typing renames; the text the choice puts in is no rename.
    connect(routeNameEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { Document.RouteTitleChanged(text.toStdString()); });

    FormCreate();
    LayOutControls();

    resize(QSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height())
               .expandedTo(minimumSizeHint()));
    splitter->setSizes({DividerAtStart, ClientHeight - DividerAtStart - splitter->handleWidth()});
    Document.SetView(this);
    ShowFileState();
    // The recovery copy of unsaved work (TDocument::KeepRecovery), which writes only when one
    // is due; never while a dialog waits for an answer in the middle of a command.
    auto* recoveryTimer = new QTimer(this);
    connect(recoveryTimer, &QTimer::timeout, this, [this] {
        if (!QApplication::activeModalWidget())
            Document.KeepRecovery();
    });
    recoveryTimer->start(RecoveryTickMilliseconds);
}

MainWindow::~MainWindow() {
    // A reading still running stops at its next step; what it hands back is dropped with the
    // window.
    gpxCancelled_->store(true);
    gpxWorker_->waitForDone();
    Document.SetView(nullptr);
    // The list panels show the document's lists: they go first, then the document with its
    // route elements and records, nothing written back.
    delete measurementList;
    delete countList;
    measurementList = nullptr;
    countList = nullptr;
}

namespace {

// Thrown from the progress callback when the user cancels: it ends the reading at once.
struct TGpxReadingCancelled {};

} // namespace

void MainWindow::ImportGpxRoute() {
    if (gpxProgress)
        return;
    const std::optional<TDocument::TGpxImportChoice> choice = Document.ChooseGpxImport();
    if (!choice)
        return;
    gpxCancelled_ = std::make_shared<std::atomic<bool>>(false);
    gpxProgress = new QProgressDialog("GPX-Datei wird gelesen…", "Abbrechen", 0, 100, this);
    gpxProgress->setWindowTitle(TDocument::GpxImportCaption);
    gpxProgress->setWindowModality(Qt::WindowModal);
    gpxProgress->setAutoReset(false);
    gpxProgress->setAutoClose(false);
    gpxProgress->setValue(0);
    gpxProgress->show();
    connect(gpxProgress, &QProgressDialog::canceled, this,
            [cancelled = gpxCancelled_] { cancelled->store(true); });

    // Everything the worker hands back goes through queued calls on this window, which the
    // destructor outlives by waiting for the worker; the dialog may be gone by then.
    const QPointer<QProgressDialog> progress = gpxProgress;
    gpxWorker_->start([this, choice = *choice, cancelled = gpxCancelled_, progress] {
        auto route = std::make_shared<TGpxRoute>();
        std::string refusal;
        std::exception_ptr failure;
        try {
            *route = ReadGpxRoute(
                choice.Path,
                [this, &cancelled, progress](double fraction) {
                    if (cancelled->load())
                        throw TGpxReadingCancelled{};
                    QMetaObject::invokeMethod(
                        this,
                        [progress, fraction] {
                            if (progress)
                                progress->setValue(static_cast<int>(fraction * 100));
                        },
                        Qt::QueuedConnection);
                },
                choice.Track);
        } catch (const TGpxReadingCancelled&) {
        } catch (const std::runtime_error& error) {
            refusal = error.what();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, route, refusal, failure, cancelled, progress] {
                if (progress) {
                    progress->hide();
                    progress->deleteLater();
                }
                gpxProgress = nullptr;
                if (cancelled->load()) {
                    emit GpxImportFinished();
                    return;
                }
                // Raised here, an error of the reading or of the document reaches the error
                // display as any error of an event does.
                try {
                    if (failure)
                        std::rethrow_exception(failure);
                    if (!refusal.empty())
                        Dialogs().ShowError(refusal);
                    else
                        Document.ImportGpxText(*route);
                } catch (...) {
                    emit GpxImportFinished();
                    throw;
                }
                emit GpxImportFinished();
            },
            Qt::QueuedConnection);
    });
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

// Above the divider the route list under its label, with its two buttons below it; below the
// divider the two record lists side by side, and right of them the route's name and its edit
// button, at the top. The lists keep their widths; the name box takes the rest.
void MainWindow::LayOutControls() {
    const int charWidth = fontMetrics().averageCharWidth();
    auto* routeButtons = new QHBoxLayout;
    routeButtons->setSpacing(Gap);
    routeButtons->addWidget(addRouteButton);
    routeButtons->addWidget(deleteRouteButton);
    routeButtons->addStretch(1);
    routeList->setFixedWidth(
        std::max(RouteListCharacters * charWidth, routeButtons->sizeHint().width()));
    auto* upper = new QVBoxLayout(upperPane);
    upper->setContentsMargins(Margin, Margin, Margin, Margin);
    upper->setSpacing(2);
    upper->addWidget(routesLabel);
    upper->addWidget(routeList, 1, Qt::AlignLeft);
    upper->addSpacing(Margin - 2);
    upper->addLayout(routeButtons);

    for (auto [pane, list] :
         {std::pair{measurementsPane, measurementList}, std::pair{countsPane, countList}}) {
        auto* paneLayout = new QVBoxLayout(pane);
        paneLayout->setContentsMargins(0, 0, 0, 0);
        paneLayout->addWidget(list);
        // The heading, a few rows and the add button stay in sight however the divider moves.
        list->setMinimumHeight(ListMinimumLines * list->fontMetrics().height());
        pane->setFixedWidth(
            std::max(PanelCharacters * charWidth, list->heading->sizeHint().width()));
    }
    auto* name = new QVBoxLayout;
    name->setContentsMargins(0, Margin, Gap, Margin);
    name->setSpacing(Margin);
    name->addWidget(routeNameLabel);
    name->addWidget(routeNameEdit);
    name->addWidget(editRouteButton, 0, Qt::AlignLeft);
    name->addWidget(studyButton, 0, Qt::AlignLeft);
    name->addStretch(1);
    routeNameEdit->setMinimumWidth(NameCharacters * charWidth);
    auto* lower = new QHBoxLayout(lowerPane);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(Gap);
    lower->addWidget(measurementsPane);
    lower->addWidget(countsPane);
    lower->addLayout(name, 1);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The selection that moves while the list handles a key is the user's choice of route. The
    // list handles the key here, so the choice is open exactly while it does: a key whose
    // release goes to a dialog shown meanwhile must not leave it open, or the first entry that
    // the list makes current when the focus comes back after the dialog (a newly opened
    // document's first route) would be chosen without the user asking.
    if (watched == routeList && event->type() == QEvent::KeyPress) {
        // Closed again also when choosing raises an error.
        struct TKeyScope {
            bool& open;
            explicit TKeyScope(bool& flag) : open(flag) { open = true; }
            ~TKeyScope() { open = false; }
        } scope(keyboardSelection_);
        return static_cast<QObject*>(routeList)->event(event);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // FormClose may ask the user; on false the event is ignored, which keeps the window open, and
    // Closed is not emitted.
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

void MainWindow::FileStateChanged() {
    ShowFileState();
}

// The title names the document's file, as desktop programs do, and "[*]" is where Qt puts the
// mark of a modified document; the program's name ends it, so no platform adds it again.
void MainWindow::ShowFileState() {
    const QString path = QString::fromStdString(Document.FileName());
    setWindowFilePath(path);
    setWindowTitle((path.isEmpty() ? QStringLiteral("Unbenannt") : QFileInfo(path).fileName()) +
                   QStringLiteral("[*] — Verkehrsmessung"));
    setWindowModified(Document.Modified());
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
    studyButton->setEnabled(Document.NameEnabled());
}
