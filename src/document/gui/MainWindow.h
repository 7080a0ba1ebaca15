#pragma once

// TForm3: the main window. It shows the open document (app/Document.h): the route list, the name
// box and the two record lists of the chosen route, and forwards every command to it. Which
// route is chosen, what a command changes and which questions it asks are the document's
// business; this window only shows the outcome.

#include "document/Document.h"

#include <QMainWindow>

#include <memory>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QWidget;
class TDataClass;

class TForm3 : public QMainWindow, private IDocumentView {
    Q_OBJECT
public:
    // The window on the program's route (CurrentRoute). FormCreate runs as the window is made.
    explicit TForm3(TRoute& route, QWidget* parent = nullptr);
    // Destroys the route elements and the records without writing anything back.
    ~TForm3() override;

    TDocument Document;

    QMenu* MenuItem1;
    QAction* MenuItem5; // "Neu"
    QAction* MenuItem4; // "Öffnen"
    QAction* MenuItem2; // "Speichern"
    QAction* MenuItem3; // "Speichern unter..."
    QSplitter* Splitter;
    QWidget* UpperPane;
    QWidget* LowerPane;
    QLabel* Label1;
    QListWidget* Routen;
    QPushButton* Button1; // "Route Hinzufügen"
    QPushButton* Button3; // "Route löschen"
    QWidget* Panel3;
    QWidget* Panel4;
    TDataClass* Messungen;
    TDataClass* Zaehlungen;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* Button2; // "Route Bearbeiten"

    // The first command-line argument: when it is not empty, the document of that name is opened
    // without a dialog and without a question.
    void OpenCommandLineFile(const std::string& fileName);

signals:
    // The window closed after the question: the program ends, whatever other windows are open.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void PlaceUpperPane();
    void PlaceLowerPane();

    void RouteListChanged() override;
    void RouteTextChanged(std::size_t index) override;
    void ChoiceChanged() override;
    void ShowChoice();

    bool keyboardSelection_ = false;
};
