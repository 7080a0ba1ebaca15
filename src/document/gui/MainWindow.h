#pragma once

// MainWindow: the main window. It shows the open document (document/Document.h): the route list,
// the name box and the two record lists of the chosen route, and forwards every command to it.
// Which route is chosen, what a command changes and which questions it asks are the document's
// business; this window only shows the outcome.

#include "document/Document.h"

#include <QMainWindow>

#include <atomic>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressDialog;
class QPushButton;
class QSplitter;
class QThreadPool;
class QWidget;
class RecordListPanel;

class MainWindow : public QMainWindow, private IDocumentView {
    Q_OBJECT
public:
    // FormCreate runs as the window is made.
    explicit MainWindow(QWidget* parent = nullptr);
    // Destroys the route elements and the records without writing anything back.
    ~MainWindow() override;

    TDocument Document;
    // How often the window lets the document write a recovery copy when one is due.
    static constexpr int RecoveryTickMilliseconds = 1000;

    QMenu* fileMenu;
    QAction* newAction;       // "Neu"
    QAction* openAction;      // "Öffnen"
    QAction* saveAction;      // "Speichern"
    QAction* saveAsAction;    // "Speichern unter..."
    QAction* importGpxAction; // "Route aus GPX importieren…"
    QAction* reportAction;    // "Bericht…": the chosen route's report in the print preview
    QSplitter* splitter;
    QWidget* upperPane;
    QWidget* lowerPane;
    QLabel* routesLabel;
    QListWidget* routeList;
    QPushButton* addRouteButton;    // "Route Hinzufügen"
    QPushButton* deleteRouteButton; // "Route löschen"
    QWidget* measurementsPane;
    QWidget* countsPane;
    RecordListPanel* measurementList;
    RecordListPanel* countList;
    QLabel* routeNameLabel;
    QLineEdit* routeNameEdit;
    QPushButton* editRouteButton; // "Route Bearbeiten"
    QPushButton* studyButton;     // "Studie…": the study of the chosen route's runs
    // "GPX-Datei wird gelesen…" with "Abbrechen", window-modal, while "Route aus GPX
    // importieren…" reads its file on the worker; none otherwise.
    QProgressDialog* gpxProgress = nullptr;

    // The first command-line argument: when it is not empty, the document of that name is opened
    // without a dialog and without a question.
    void OpenCommandLineFile(const std::string& fileName);

signals:
    // The window closed after the question: the program ends, whatever other windows are open.
    void Closed();
    // The reading of "Route aus GPX importieren…" on the worker is over: the route is in the
    // document, or the file was refused, or the user cancelled the reading.
    void GpxImportFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void LayOutControls();

    void RouteListChanged() override;
    void RouteTextChanged(std::size_t index) override;
    void ChoiceChanged() override;
    void FileStateChanged() override;
    void ShowChoice();
    void ShowFileState();

    // "Route aus GPX importieren…": the document asks for the file and the track, the worker
    // reads it (ReadGpxRoute) while the progress dialog shows how far it has come, and the
    // route read goes to the document on this thread. "Abbrechen" stops the reading at its
    // next step and abandons what was read.
    void ImportGpxRoute();

    bool keyboardSelection_ = false;
    // The one worker thread of the GPX import.
    QThreadPool* gpxWorker_;
    // Set by "Abbrechen" of the progress dialog and as the window goes: the reading stops.
    std::shared_ptr<std::atomic<bool>> gpxCancelled_;
};
