// The main window driven as a person drives it: clicks, typing, the menu and its shortcuts, with
// the scripted dialogs answering. What each command decides is tested on the document itself
// (tests/document/DocumentTest.cpp); these tests check that the window reaches it and shows it.

#include "document/gui/MainWindow.h"

#include "ScriptedServices.h"
#include "TestFiles.h"
#include "count/CountRecord.h"
#include "count/gui/CountingWindow.h"
#include "document/gui/QtWindows.h"
#include "files/SafeFile.h"
#include "foundation/gui/Memo.h"
#include "foundation/gui/RecordListPanel.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/gui/MeasurementWindow.h"
#include "measurement/gui/VehicleDialog.h"
#include "recovery/RecoveryRecord.h"
#include "routes/GpxRoute.h"
#include "routes/Route.h"
#include "routes/gui/RouteEditor.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Route "Nord" has two points and one measurement, "Süd" one point and no records; neither has a
// count. Tests rely on these numbers, for example on a first count being row 0 in "Süd". The lines
// end in CRLF because one test compares the file on disk with this text byte for byte.
const char* const TwoRoutes = "<ROUTEDATA title=\"Nord\">\r\n"
                              " <ROUTE>\r\n"
                              "  A\t0\t100\r\n"
                              "  B\t500\t120\r\n"
                              " </ROUTE>\r\n"
                              " <MESSUNGEN>\r\n"
                              "  <MESSUNG title=\"Fahrt 1\" start=\"0\" reverse=\"false\">\r\n"
                              "  </MESSUNG>\r\n"
                              " </MESSUNGEN>\r\n"
                              " <ZAEHLUNGEN>\r\n"
                              " </ZAEHLUNGEN>\r\n"
                              "</ROUTEDATA>\r\n"
                              "<ROUTEDATA title=\"Süd\">\r\n"
                              " <ROUTE>\r\n"
                              "  C\t0\t10\r\n"
                              " </ROUTE>\r\n"
                              " <MESSUNGEN>\r\n"
                              " </MESSUNGEN>\r\n"
                              " <ZAEHLUNGEN>\r\n"
                              " </ZAEHLUNGEN>\r\n"
                              "</ROUTEDATA>\r\n";

class MainWindowTest : public testing::Test {
protected:
    // The window services are registered before the form is shown, so they are in place for the
    // first click of a test.
    MainWindowTest() {
        SetWindows(&windows);
        // The process number and a running counter keep tests apart, also when several processes
        // run at once: the first test of process 4711 works in "vm-main-4711-1". A folder left
        // behind by an earlier process with the same number is removed before use.
        folder = fs::temp_directory_path() /
                 ("vm-main-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(folder);
        fs::create_directories(folder);
        form.show();
        // Clicks are aimed at positions on the screen, so the window has to be laid out first.
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    ~MainWindowTest() override {
        // This body runs before the members are destroyed, so the pointer registered in the
        // constructor is withdrawn while windows still exists.
        SetWindows(nullptr);
        fs::remove_all(folder);
    }

    // Reads the texts from the list widget and not from the document, so a comparison fails when
    // the document changed but the window did not follow.
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (int i = 0; i < form.routeList->count(); ++i)
            entries.push_back(form.routeList->item(i)->text().toStdString());
        return entries;
    }

    // Clicks the middle of the row. The event goes to the viewport because visualItemRect gives
    // viewport coordinates, so the row must lie in the visible part of the list. A row that does
    // not exist records a fatal failure, but ASSERT leaves just this helper and the calling test
    // runs on.
    void ClickRoute(int row) {
        QListWidgetItem* item = form.routeList->item(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(form.routeList->viewport(), Qt::LeftButton, {},
                          form.routeList->visualItemRect(item).center());
    }

    // Takes the rows from the panel anew at every call, so no pointer to a row is kept over a
    // change of the list.
    std::vector<std::string> RowTitles(RecordListPanel* list) const {
        std::vector<std::string> titles;
        for (RecordRow* row : list->Rows())
            titles.push_back(row->titleLabel->text().toStdString());
        return titles;
    }

    // Uses the command line's way in, which asks for no file name, so the scripted file answers
    // stay untouched. Afterwards the document's file is zwei.xml and no route is chosen; a test
    // that needs one clicks it.
    void OpenTwoRoutes() {
        const fs::path path = folder / "zwei.xml";
        WriteBytes(path, TwoRoutes);
        form.OpenCommandLineFile(path.string());
    }

    RouteEditor* Editor() const {
        return dynamic_cast<RouteEditor*>(form.Document.RouteEditorWindow());
    }

    static inline int counter = 0;
    ScriptedDialogs dialogs;
    QtWindows windows;
    MainWindow form;
    fs::path folder;
};

TEST_F(MainWindowTest, ControlsAndCaptionsAtStart) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Unbenannt[*] — Verkehrsmessung");
    EXPECT_FALSE(form.isWindowModified());
    EXPECT_EQ(form.centralWidget()->size(), QSize(782, 571));
    EXPECT_EQ(form.splitter->sizes().front(), 144);
    EXPECT_EQ(form.fileMenu->title(), "Datei");
    const QList<QAction*> entries = form.fileMenu->actions();
    ASSERT_EQ(entries.size(), 8);
    EXPECT_EQ(entries[0]->text(), "Neu");
    EXPECT_EQ(entries[1]->text(), "Öffnen");
    EXPECT_EQ(entries[2]->text(), "Speichern");
    EXPECT_EQ(entries[3]->text(), "Speichern unter...");
    EXPECT_TRUE(entries[4]->isSeparator());
    EXPECT_EQ(entries[5]->text(), "Route aus GPX importieren…");
    EXPECT_TRUE(entries[6]->isSeparator());
    EXPECT_EQ(entries[7]->text(), "Bericht…");
    EXPECT_EQ(entries[0]->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(entries[1]->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(entries[2]->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(entries[3]->shortcut(), QKeySequence("Ctrl+Shift+S"));
    EXPECT_EQ(form.routesLabel->text(), "Routen:");
    EXPECT_EQ(form.addRouteButton->text(), "Route Hinzufügen");
    EXPECT_EQ(form.deleteRouteButton->text(), "Route löschen");
    EXPECT_EQ(form.routeNameLabel->text(), "Name der Route:");
    EXPECT_EQ(form.editRouteButton->text(), "Route Bearbeiten");
    EXPECT_EQ(form.measurementList->heading->text(), "Tempoproben:");
    EXPECT_EQ(form.countList->heading->text(), "Verkehrszählungen:");
    // The route list above its buttons, as wide as both; the two record lists side by side, 6
    // pixels apart, and the route's name right of them.
    const int charWidth = form.fontMetrics().averageCharWidth();
    EXPECT_GE(form.routeList->width(), 40 * charWidth);
    EXPECT_GE(form.routeList->geometry().right(), form.deleteRouteButton->geometry().right());
    EXPECT_LT(form.routeList->geometry().bottom(), form.addRouteButton->geometry().top());
    EXPECT_GE(form.measurementsPane->width(), 40 * charWidth);
    EXPECT_EQ(form.countsPane->width(), form.measurementsPane->width());
    EXPECT_EQ(form.countsPane->x(), form.measurementsPane->geometry().right() + 1 + 6);
    EXPECT_EQ(form.measurementList->geometry(), form.measurementsPane->rect());
    EXPECT_GT(form.routeNameEdit->x(), form.countsPane->geometry().right());
    EXPECT_LE(form.routeNameEdit->geometry().right(), form.lowerPane->width() - 1);
    EXPECT_EQ(form.deleteRouteButton->x(),
              form.addRouteButton->x() + form.addRouteButton->width() + 6);
    EXPECT_EQ(form.addRouteButton->y() + form.addRouteButton->height(),
              form.upperPane->height() - 4);
    EXPECT_FALSE(form.routeNameEdit->isEnabled());
    EXPECT_FALSE(form.editRouteButton->isEnabled());
    EXPECT_FALSE(form.measurementList->addButton->isEnabled());
    EXPECT_TRUE(Entries().empty());
    // Closing at once asks nothing.
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(dialogs.Questions.empty());
}

// The title names the document's file and marks it while it is modified, as Qt shows it.
TEST_F(MainWindowTest, TheTitleNamesTheFileAndMarksChanges) {
    const auto shown = [this] { return form.windowHandle()->title().toStdString(); };
    EXPECT_EQ(shown(), "Unbenannt — Verkehrsmessung");
    EXPECT_TRUE(form.windowFilePath().isEmpty());
    QTest::mouseClick(form.addRouteButton, Qt::LeftButton);
    EXPECT_TRUE(form.isWindowModified());
    EXPECT_EQ(shown(), "Unbenannt* — Verkehrsmessung");

    const fs::path path = folder / "neu.xml";
    dialogs.SaveFileAnswers = {path.string()};
    form.saveAction->trigger();
    EXPECT_EQ(form.windowFilePath().toStdString(), path.string());
    EXPECT_EQ(form.windowTitle().toStdString(), "neu.xml[*] — Verkehrsmessung");
    EXPECT_FALSE(form.isWindowModified());
    EXPECT_EQ(shown(), "neu.xml — Verkehrsmessung");
    form.routeList->setFocus();
    ClickRoute(0);
    form.routeNameEdit->selectAll();
    QTest::keyClicks(form.routeNameEdit, "Ost");
    EXPECT_EQ(shown(), "neu.xml* — Verkehrsmessung");

    OpenTwoRoutes();
    EXPECT_EQ(form.windowFilePath().toStdString(), (folder / "zwei.xml").string());
    EXPECT_EQ(shown(), "zwei.xml — Verkehrsmessung");
    form.saveAsAction->trigger();
    EXPECT_EQ(shown(), "zwei.xml — Verkehrsmessung") << "cancelled";
    dialogs.Answers = {TAnswer::Yes};
    form.newAction->trigger();
    EXPECT_EQ(shown(), "Unbenannt — Verkehrsmessung");
}

// The number in a new name follows the count of routes present, not the highest number used. With
// three routes the names end in 0, 1 and 2; after one is deleted two remain, so the next is again
// "NeueRoute 2". Names may therefore occur twice and cannot identify a route.
TEST_F(MainWindowTest, ThreeNewRoutesAndTheNameAfterADeletion) {
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(form.addRouteButton, Qt::LeftButton);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"NeueRoute 0", "NeueRoute 1", "NeueRoute 2"}));
    ClickRoute(0);
    // The answer has to be in place before the click, since the question is asked and answered
    // while the click is being handled.
    dialogs.Answers = {TAnswer::Yes};
    QTest::mouseClick(form.deleteRouteButton, Qt::LeftButton);
    QTest::mouseClick(form.addRouteButton, Qt::LeftButton);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"NeueRoute 1", "NeueRoute 2", "NeueRoute 2"}));
}

TEST_F(MainWindowTest, ChoosingShowsTheRouteAndRenamingFollowsTheTyping) {
    OpenTwoRoutes();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Nord", "Süd"}));
    EXPECT_FALSE(form.Document.Modified());
    ClickRoute(0);
    EXPECT_EQ(form.routeNameEdit->text(), "Nord");
    EXPECT_TRUE(form.routeNameEdit->isEnabled());
    EXPECT_TRUE(form.editRouteButton->isEnabled());
    EXPECT_TRUE(form.measurementList->addButton->isEnabled());
    EXPECT_EQ(RowTitles(form.measurementList), std::vector<std::string>{"Fahrt 1"});

    form.routeNameEdit->selectAll();
    QTest::keyClicks(form.routeNameEdit, "Ost");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Ost", "Süd"}));
    EXPECT_EQ(form.Document.Routes()[0].Element->GetAttribute("title"), "Ost");

    // Choosing another route writes the records of this one back.
    QTest::mouseClick(form.measurementList->addButton, Qt::LeftButton);
    ClickRoute(1);
    EXPECT_EQ(form.routeNameEdit->text(), "Süd");
    EXPECT_TRUE(RowTitles(form.measurementList).empty());
    ClickRoute(0);
    EXPECT_EQ(RowTitles(form.measurementList), (std::vector<std::string>{"Fahrt 1", ""}));

    // The keyboard moves the choice as a click does.
    form.routeList->setFocus();
    QTest::keyClick(form.routeList, Qt::Key_Down);
    EXPECT_EQ(form.Document.Chosen(), 1u);
    EXPECT_EQ(form.routeNameEdit->text(), "Süd");
}

TEST_F(MainWindowTest, SaveWithoutANameAndTheShortcut) {
    QTest::mouseClick(form.addRouteButton, Qt::LeftButton);
    ClickRoute(0);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Without a file name Ctrl+S opens "Speichern unter...": cancelled, the choice stays.
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"});
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(form.routeNameEdit->text(), "NeueRoute 0");
    EXPECT_TRUE(form.Document.Modified());

    const fs::path path = folder / "neu.xml";
    dialogs.SaveFileAnswers = {path.string()};
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form.Document.FileName(), path.string());
    EXPECT_EQ(FileBytes(path).substr(0, 11), "<ROUTEDATA ");
    // The save leaves the route chosen.
    EXPECT_EQ(form.routeList->selectedItems().size(), 1);
    EXPECT_TRUE(form.routeNameEdit->isEnabled());
    EXPECT_EQ(form.routeNameEdit->text(), "NeueRoute 0");
    EXPECT_FALSE(form.Document.Modified());
}

TEST_F(MainWindowTest, SaveAsOntoAnExistingFileAnsweredNoChangesNothing) {
    OpenTwoRoutes();
    ClickRoute(1);
    const fs::path existing = folder / "da.xml";
    WriteBytes(existing, "alt");
    dialogs.SaveFileAnswers = {existing.string()};
    dialogs.Answers = {TAnswer::No};
    form.saveAsAction->trigger();
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"});
    EXPECT_EQ(FileBytes(existing), "alt");
    EXPECT_EQ(form.Document.FileName(), (folder / "zwei.xml").string());
    EXPECT_EQ(form.Document.Chosen(), 1u);
    EXPECT_EQ(form.routeNameEdit->text(), "Süd");
    EXPECT_TRUE(form.Document.Modified());
}

// Merely choosing routes loses nothing; a record added is asked about.
TEST_F(MainWindowTest, CloseAsksOnlyWhenSomethingWouldBeLost) {
    OpenTwoRoutes();
    ClickRoute(1);
    ClickRoute(0);
    EXPECT_TRUE(form.Document.FormClose());
    EXPECT_TRUE(dialogs.Questions.empty());
    QTest::mouseClick(form.measurementList->addButton, Qt::LeftButton);
    dialogs.Answers = {TAnswer::Abort};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Schließen");
    dialogs.Answers = {TAnswer::Yes};
    EXPECT_TRUE(form.close());
    // Nothing was saved.
    EXPECT_EQ(FileBytes(folder / "zwei.xml"), TwoRoutes);
}

// After the deletion no route is chosen; the remaining "Süd" does not take the place of the
// deleted one. That is why the controls are disabled and the editor, which belonged to the chosen
// route, is gone.
TEST_F(MainWindowTest, DeletingTheChosenRouteEmptiesTheListsAndClosesTheEditor) {
    OpenTwoRoutes();
    ClickRoute(0);
    QTest::mouseClick(form.editRouteButton, Qt::LeftButton);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    dialogs.Answers = {TAnswer::Yes};
    QTest::mouseClick(form.deleteRouteButton, Qt::LeftButton);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Süd"});
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(RowTitles(form.measurementList).empty());
    EXPECT_FALSE(form.routeNameEdit->isEnabled());
    EXPECT_FALSE(form.editRouteButton->isEnabled());
    EXPECT_FALSE(form.measurementList->addButton->isEnabled());
}

TEST_F(MainWindowTest, NewAndOpenWithUnsavedWorkAnsweredBothWays) {
    OpenTwoRoutes();
    const fs::path other = folder / "anders.xml";
    WriteBytes(other, "<ROUTEDATA title=\"Anders\">\r\n</ROUTEDATA>\r\n");
    ClickRoute(0);
    QTest::mouseClick(form.measurementList->addButton, Qt::LeftButton);

    dialogs.Answers = {TAnswer::Abort};
    form.newAction->trigger();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Nord", "Süd"}));
    EXPECT_EQ(form.routeNameEdit->text(), "Nord");

    dialogs.Answers = {TAnswer::Abort};
    dialogs.OpenFileAnswers = {other.string()};
    form.openAction->trigger();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Nord", "Süd"}));
    EXPECT_TRUE(dialogs.FileDialogs.empty());

    dialogs.Answers = {TAnswer::Yes};
    form.openAction->trigger();
    EXPECT_EQ(Entries(), std::vector<std::string>{"Anders"});
    EXPECT_FALSE(form.routeNameEdit->isEnabled());
    EXPECT_TRUE(RowTitles(form.measurementList).empty());

    ClickRoute(0);
    dialogs.Answers = {TAnswer::Yes};
    form.newAction->trigger();
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(form.Document.FileName().empty());
    ASSERT_EQ(dialogs.Questions.size(), 4u);
    EXPECT_EQ(dialogs.Questions[3].Caption, "Neu");
}

// A file named on the command line that does not exist: the error reaches the error dialog,
// the window shows an empty document, and a save creates the file.
TEST_F(MainWindowTest, AMissingFileFromTheCommandLineIsCreatedBySaving) {
    const fs::path path = folder / "neu.xml";
    QTimer::singleShot(0, &form, [this, path] { form.OpenCommandLineFile(path.string()); });
    QTest::qWait(20);
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_NE(dialogs.Errors[0].find(path.string()), std::string::npos) << dialogs.Errors[0];
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(form.Document.Modified());
    QTest::mouseClick(form.addRouteButton, Qt::LeftButton);
    form.saveAction->trigger();
    EXPECT_EQ(FileBytes(path).substr(0, 11), "<ROUTEDATA ");
    EXPECT_FALSE(form.Document.Modified());
}

TEST_F(MainWindowTest, TheRouteEditorAppliesOnlyValidTextAndKeepsUnappliedTextUntilAChoice) {
    OpenTwoRoutes();
    ClickRoute(0);
    QTest::mouseClick(form.editRouteButton, Qt::LeftButton);
    RouteEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Weg");
    EXPECT_EQ(editor->objectName(), "RouteEditor");
    EXPECT_EQ(editor->size(), QSize(447, 257));
    EXPECT_EQ(editor->syntaxLabel->text(), "Syntax: Name *TAB* Weg/m *TAB* Höhe ü. NN/m");
    EXPECT_EQ(editor->applyButton->text(), "Übernehmen");
    // The strip at the bottom: the syntax line left of the whole button, both in the window.
    const QRect button = editor->applyButton->geometry();
    EXPECT_GE(button.width(), editor->applyButton->sizeHint().width());
    EXPECT_LT(editor->syntaxLabel->geometry().right(), button.left());
    EXPECT_GT(button.top(), editor->textMemo->geometry().bottom());
    EXPECT_LE(button.right(), editor->width() - 1);
    EXPECT_LE(button.bottom(), editor->height() - 1);
    EXPECT_EQ(editor->textMemo->Lines(), (TLineList{"A\t0\t100", "B\t500\t120"}));

    // A faulty second line: the message names it, the route keeps its points, the memo its text.
    editor->textMemo->SetLines({"A\t0\t100", "B\t-5\t120"});
    QTest::mouseClick(editor->applyButton, Qt::LeftButton);
    EXPECT_EQ(
        dialogs.Messages,
        std::vector<std::string>{"Fehler: Der Wegpunkt \"B\" hat eine ungültige Streckenangabe!"});
    EXPECT_EQ(form.Document.Route().Points.size(), 2u);
    EXPECT_EQ(form.Document.Route().Points[1].Distance, 500.0f);
    EXPECT_EQ(editor->textMemo->Lines(), (TLineList{"A\t0\t100", "B\t-5\t120"}));

    // Typing with the Tab key, then applying.
    editor->textMemo->SetLines({});
    editor->textMemo->setFocus();
    QTest::keyClicks(editor->textMemo, "Anfang");
    QTest::keyClick(editor->textMemo, Qt::Key_Tab);
    QTest::keyClicks(editor->textMemo, "0");
    QTest::keyClick(editor->textMemo, Qt::Key_Tab);
    QTest::keyClicks(editor->textMemo, "250");
    QTest::mouseClick(editor->applyButton, Qt::LeftButton);
    ASSERT_EQ(form.Document.Route().Points.size(), 1u);
    EXPECT_EQ(form.Document.Route().Points[0].Name, "Anfang");
    EXPECT_EQ(form.Document.Route().Points[0].Altitude, 250.0f);

    // Closing only hides; the unapplied text comes back with the next "Route Bearbeiten".
    editor->textMemo->SetLines({"X\t1\t2"});
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    QTest::mouseClick(form.editRouteButton, Qt::LeftButton);
    EXPECT_EQ(Editor(), editor);
    EXPECT_EQ(editor->textMemo->Lines(), TLineList{"X\t1\t2"});

    // Choosing a route closes the editor; the next one shows the route then chosen.
    ClickRoute(1);
    EXPECT_EQ(Editor(), nullptr);
    QTest::mouseClick(form.editRouteButton, Qt::LeftButton);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->textMemo->Lines(), TLineList{"C\t0\t10"});

    // The applied text reaches the document at the next write-back.
    ClickRoute(0);
    form.Document.ChooseItem(TDocument::NoRoute);
    EXPECT_EQ(form.Document.Routes()[0].Element->FindChild("ROUTE", 0)->TextContent(true),
              TLineList{"Anfang\t0\t250"});
}

// The example document, every route chosen once and saved under a new name, gives exactly the
// bytes of tests/data/mainwindow/Beispiel.gespeichert.xml. (After an intended change of the layout,
// regenerate it with VM_REGENERATE_GOLDEN=1, see TestFiles.h.)
TEST_F(MainWindowTest, TheExampleChosenAndSavedGivesTheExpectedBytes) {
    form.OpenCommandLineFile(VM_EXAMPLES_DIR "/Beispiel.xml");
    ASSERT_GE(form.routeList->count(), 1);
    // Leaving a route writes its records back into its element. Visiting every row thus checks the
    // rewritten text of the routes, not just elements passed through as they were read.
    for (int row = 0; row < form.routeList->count(); ++row)
        ClickRoute(row);
    const fs::path saved = folder / "gespeichert.xml";
    dialogs.SaveFileAnswers = {saved.string()};
    form.saveAsAction->trigger();
    EXPECT_TRUE(dialogs.Messages.empty());
    ExpectMatchesGolden(FileBytes(saved), VM_TEST_DATA_DIR "/mainwindow/Beispiel.gespeichert.xml");
}

// A vehicle chosen in a measurement's window after a save is unsaved work, which the next save
// stores with the measurement; the other measurements are stored as before.
TEST_F(MainWindowTest, AVehicleChosenInTheWindowIsSavedWithItsMeasurement) {
    form.OpenCommandLineFile(VM_EXAMPLES_DIR "/Beispiel.xml");
    ClickRoute(0);
    const fs::path path = folder / "fahrzeug.xml";
    dialogs.SaveFileAnswers = {path.string()};
    form.saveAsAction->trigger();
    const std::string before = FileBytes(path);
    EXPECT_FALSE(form.Document.HasUnsavedWork());

    QTest::mouseClick(form.measurementList->Rows()[1]->openButton, Qt::LeftButton);
    auto* window = dynamic_cast<MeasurementWindow*>(
        form.Document.WindowOf(*form.Document.Messungen.Items()[1]));
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->vehicleButton, Qt::LeftButton);
    auto* dialog = window->findChild<VehicleDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->nameEdit->setText("Kleinbus");
    dialog->figureEdits[0]->setText("2100");
    QTest::mouseClick(dialog->buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(static_cast<TMeasurementRecord*>(form.Document.Messungen.Items()[1])->Vehicle.Name,
              "Kleinbus");
    EXPECT_TRUE(form.Document.HasUnsavedWork());

    form.saveAction->trigger();
    EXPECT_FALSE(form.Document.HasUnsavedWork());
    const std::string after = FileBytes(path);
    const std::string vehicle = "   <FAHRZEUG name=\"Kleinbus\" mass=\"2100\" frontalarea=\"2,26\" "
                                "cw=\"0,31\" rolling0=\"30\" rolling1=\"100\" rolling2=\"20\" "
                                "lowefficiency=\"0,04\" highefficiency=\"0,35\" "
                                "basedraw=\"11000\">\r\n   </FAHRZEUG>\r\n";
    // The element stands before the log of the second measurement, and nothing else changed.
    const std::size_t second = before.find("<MESSUNG title=\"2024.05.14 09:40\"");
    ASSERT_NE(second, std::string::npos);
    const std::size_t log = before.find("\r\n", second) + 2;
    EXPECT_EQ(after, before.substr(0, log) + vehicle + before.substr(log));
}

// A whole count taken through the windows with the clock scripted: started, vehicles counted in
// both directions, saved in the middle (the file holds the time counted up to the save, and the
// count goes on in its open window), counted on and saved again.
TEST_F(MainWindowTest, ACountSavedInTheMiddleGoesOnAndTheNextSaveHoldsTheRest) {
    FixedClock clock(42183.5);
    OpenTwoRoutes();
    ClickRoute(1);
    QTest::mouseClick(form.countList->addButton, Qt::LeftButton);
    QTest::mouseClick(form.countList->Rows()[0]->openButton, Qt::LeftButton);
    ASSERT_EQ(form.Document.Zaehlungen.Count(), 1u);
    auto* window = dynamic_cast<CountingWindow*>(
        form.Document.WindowOf(*form.Document.Zaehlungen.Items().front()));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    QTest::mouseClick(window->startStopButton, Qt::LeftButton);
    EXPECT_EQ(window->startStopButton->text(), "Messung Stoppen");
    EXPECT_EQ(form.countList->Rows()[0]->titleLabel->text(), "2015.06.28 12:00");
    QTest::mouseClick(window->leftButtons[1], Qt::LeftButton); // a car with the route
    QTest::mouseClick(window->leftButtons[1], Qt::LeftButton);
    QTest::mouseClick(window->directionButton, Qt::LeftButton); // the route now runs right
    QTest::mouseClick(window->leftButtons[4], Qt::LeftButton);  // a lorry against it
    EXPECT_EQ(window->totalLabel->text(), "3");

    clock.Time += 90.5 / 86400.0;
    const fs::path path = folder / "zaehlung.xml";
    dialogs.SaveFileAnswers = {path.string()};
    form.saveAsAction->trigger();
    const std::string saved = FileBytes(path);
    EXPECT_NE(saved.find("<ZAEHLUNG title=\"2015.06.28 12:00\" start=\"42183,5\" duration=\"90\">"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("PKW\t2\t0"), std::string::npos);
    EXPECT_NE(saved.find("LKW\t0\t1"), std::string::npos);
    // And the moment of every vehicle so far.
    EXPECT_NE(saved.find("   <ZEITPUNKTE>\r\n    0\tPKW\tmit\r\n    0\tPKW\tmit\r\n"
                         "    0\tLKW\tgegen\r\n   </ZEITPUNKTE>\r\n  </ZAEHLUNG>"),
              std::string::npos)
        << saved;
    // The route stays chosen, the window open, the count running.
    EXPECT_EQ(form.Document.Chosen(), 1u);
    ASSERT_EQ(form.Document.WindowOf(*form.Document.Zaehlungen.Items().front()), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->startStopButton->text(), "Messung Stoppen");
    EXPECT_FALSE(form.Document.Modified());

    QTest::mouseClick(window->leftButtons[4], Qt::LeftButton); // another lorry against it
    clock.Time += 30.0 / 86400.0;
    QTest::mouseClick(window->startStopButton, Qt::LeftButton);
    EXPECT_TRUE(form.Document.HasUnsavedWork());
    form.saveAction->trigger();
    const std::string again = FileBytes(path);
    EXPECT_NE(again.find("duration=\"120\""), std::string::npos) << again;
    EXPECT_NE(again.find("LKW\t0\t2"), std::string::npos) << again;
    EXPECT_NE(again.find("    0\tLKW\tgegen\r\n    90\tLKW\tgegen\r\n   </ZEITPUNKTE>"),
              std::string::npos)
        << again;
    EXPECT_FALSE(form.Document.HasUnsavedWork());
}

// The windows of the program tell the document's recovery record of their live work: what a
// main window that goes without a word (as in a crash) leaves restores what a save would have
// written.
TEST_F(MainWindowTest, TheRecordWindowsKeepTheRecoveryRecordOfTheirLiveWork) {
    FixedClock clock(42183.5);
    const fs::path path = folder / "zwei.xml";
    WriteBytes(path, TwoRoutes);
    const std::string state = (folder / "state").string();
    TLineList expected;
    {
        MainWindow program;
        program.Document.SetRecoveryFolder(state);
        program.OpenCommandLineFile(path.string());
        program.Document.ChooseRoute(0);
        QTest::mouseClick(program.measurementList->Rows()[0]->openButton, Qt::LeftButton);
        auto* measurement = dynamic_cast<MeasurementWindow*>(
            program.Document.WindowOf(*program.Document.Messungen.Items().front()));
        ASSERT_NE(measurement, nullptr);
        QTest::mouseClick(measurement->startButton, Qt::LeftButton);
        QTest::mouseClick(measurement->reachWaypointButton, Qt::LeftButton);
        clock.Time += 12.0 / 86400.0;
        QTest::keyClicks(measurement->speedEdit, "48");
        QTest::keyClick(measurement->speedEdit, Qt::Key_Return);
        clock.Time += 20.0 / 86400.0;
        QTest::mouseClick(measurement->reachWaypointButton, Qt::LeftButton);

        QTest::mouseClick(program.countList->addButton, Qt::LeftButton);
        QTest::mouseClick(program.countList->Rows()[0]->openButton, Qt::LeftButton);
        auto* count = dynamic_cast<CountingWindow*>(
            program.Document.WindowOf(*program.Document.Zaehlungen.Items().front()));
        ASSERT_NE(count, nullptr);
        QTest::mouseClick(count->startStopButton, Qt::LeftButton);
        clock.Time += 3.0 / 86400.0;
        QTest::mouseClick(count->leftButtons[1], Qt::LeftButton);
        QTest::mouseClick(count->rightButtons[4], Qt::LeftButton);
        EXPECT_EQ(count->totalLabel->text(), "2");
        program.Document.WriteBack();
        expected = program.Document.DocumentLines();
    }
    std::vector<TOrphanedRecord> records = FindOrphanedRecords(state);
    ASSERT_EQ(records.size(), 1u);
    const TRecoveredDocument restored = records[0].Restore();
    EXPECT_EQ(restored.Lines, expected);
    EXPECT_EQ(restored.FileName, path.string());
    EXPECT_NE(restored.Summary.find("die laufende Zählung „2015.06.28 12:00“ mit 2 Fahrzeugen"),
              std::string::npos)
        << restored.Summary;
    EXPECT_NE(restored.Summary.find("mit 3 Punkten"), std::string::npos) << restored.Summary;
    EXPECT_TRUE(dialogs.Messages.empty());
}

} // namespace

// "Route aus GPX importieren…" from the menu: the file is read on the worker while a
// window-modal progress dialog shows; then the new route is listed under the track's name,
// chosen, and its text shows in the route editor.
TEST_F(MainWindowTest, AGpxTrackBecomesANewRouteInTheEditor) {
    OpenTwoRoutes();
    const std::string track = std::string(VM_EXAMPLES_DIR) + "/gpx/cerknicko-jezero.gpx";
    dialogs.OpenFileAnswers = {track};
    QSignalSpy finished(&form, &MainWindow::GpxImportFinished);
    form.importGpxAction->trigger();
    // The route comes back through the window's event loop: until then only the dialog shows.
    ASSERT_NE(form.gpxProgress, nullptr);
    EXPECT_TRUE(form.gpxProgress->isVisible());
    EXPECT_EQ(form.gpxProgress->windowModality(), Qt::WindowModal);
    EXPECT_EQ(form.gpxProgress->windowTitle(), "Route aus GPX importieren");
    EXPECT_EQ(form.gpxProgress->labelText(), "GPX-Datei wird gelesen…");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Nord", "Süd"}));
    // The reading's progress reaches the dialog before the route does: it ends at 100 %.
    const QPointer<QProgressDialog> dialog = form.gpxProgress;
    int shownAtTheEnd = -1;
    QObject::connect(&form, &MainWindow::GpxImportFinished, &form, [&] {
        if (dialog)
            shownAtTheEnd = dialog->value();
    });
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(shownAtTheEnd, 100);
    EXPECT_EQ(form.gpxProgress, nullptr);
    const TGpxRoute expected = ReadGpxRoute(track);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Nord", "Süd", expected.Name}));
    EXPECT_EQ(form.routeList->currentRow(), 2);
    EXPECT_EQ(form.routeNameEdit->text().toStdString(), expected.Name);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Editor()->textMemo->Lines(), expected.Text);
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.Warnings.empty());
}

// "Abbrechen" of the progress dialog abandons the reading: no route, no message. A file that
// makes no route is refused with the warning icon once the worker is done.
TEST_F(MainWindowTest, AGpxImportCanBeCancelledAndARefusalWarns) {
    OpenTwoRoutes();
    const std::string track = std::string(VM_EXAMPLES_DIR) + "/gpx/cerknicko-jezero.gpx";
    const std::string notGpx = std::string(VM_TEST_DATA_DIR) + "/gpx/README.md";
    const std::string flat =
        std::string(VM_TEST_DATA_DIR) + "/gpx/cerknicko-jezero-without-elevations.gpx";
    dialogs.OpenFileAnswers = {track, notGpx, flat};
    QSignalSpy finished(&form, &MainWindow::GpxImportFinished);
    form.importGpxAction->trigger();
    ASSERT_NE(form.gpxProgress, nullptr);
    auto* cancel = form.gpxProgress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Abbrechen");
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(60000));
    EXPECT_EQ(form.gpxProgress, nullptr);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Nord", "Süd"}));
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.Warnings.empty());

    // No XML at all: refused before any reading.
    form.importGpxAction->trigger();
    EXPECT_EQ(form.gpxProgress, nullptr);
    ASSERT_EQ(dialogs.Warnings.size(), 1u);
    EXPECT_NE(dialogs.Warnings[0].find("keine gültige XML-Datei"), std::string::npos)
        << dialogs.Warnings[0];
    // Tracks without elevations: refused by the reading on the worker.
    form.importGpxAction->trigger();
    ASSERT_TRUE(finished.count() == 2 || finished.wait(60000));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Nord", "Süd"}));
    ASSERT_EQ(dialogs.Warnings.size(), 2u);
    EXPECT_NE(dialogs.Warnings[1].find("keine Höhenangaben"), std::string::npos)
        << dialogs.Warnings[1];
    EXPECT_TRUE(dialogs.Messages.empty());
}

namespace {

// Dialogs that take the keyboard while they are up, as modal dialogs do: the main window loses
// the focus to a window of their own and gets it back when they go, and keys released
// meanwhile reach that window.
class FocusTakingDialogs : public ScriptedDialogs {
public:
    explicit FocusTakingDialogs(QWidget& main) : main_(main) {}
    void ShowMessage(const std::string& text) override {
        ScriptedDialogs::ShowMessage(text);
        TakeFocus();
    }
    TAnswer Ask(const std::string& caption, const std::string& message, TButtons buttons) override {
        const TAnswer answer = ScriptedDialogs::Ask(caption, message, buttons);
        TakeFocus();
        return answer;
    }
    bool ChooseOpenFile(std::string& fileName) override {
        const bool chosen = ScriptedDialogs::ChooseOpenFile(fileName);
        TakeFocus();
        return chosen;
    }
    QWidget Box;

private:
    void TakeFocus() {
        Box.show();
        Box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Box));
        Box.hide();
        main_.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main_));
    }
    QWidget& main_;
};

// Ctrl+O pressed in the route list opens a document through dialogs that take the keyboard, so
// the keys' releases never reach the list. The route list of the new document gets the focus
// back with no route chosen; nothing of it is chosen until the user chooses, so its damaged
// count raises nothing, and the next Ctrl+O, with nothing to lose, shows the file dialog at
// once.
TEST(MainWindowDialogs, OpeningWithTheKeyboardChoosesNoRouteOfTheNewDocument) {
    QtWindows windows;
    SetWindows(&windows);
    const fs::path folder =
        fs::temp_directory_path() / ("vm-main-dialogs-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The first count is cut off right after "start=": it has no duration.
    const fs::path damaged = folder / "kaputt.xml";
    WriteBytes(damaged, "<ROUTEDATA title=\"A\">\r\n <ROUTE>\r\n </ROUTE>\r\n <ZAEHLUNGEN>\r\n"
                        "  <ZAEHLUNG title=\"x\" start=");
    {
        MainWindow form;
        FocusTakingDialogs dialogs(form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.OpenCommandLineFile(damaged.string());
        QTest::mouseClick(form.routeList->viewport(), Qt::LeftButton, {},
                          form.routeList->visualItemRect(form.routeList->item(0)).center());
        ASSERT_EQ(dialogs.Errors, std::vector<std::string>{"\"\" is an invalid integer."});
        ASSERT_TRUE(form.routeList->hasFocus());

        dialogs.Answers = {TAnswer::Yes};
        dialogs.OpenFileAnswers = {damaged.string()};
        QTest::keyPress(form.routeList, Qt::Key_Control);
        QTest::keyPress(form.routeList, Qt::Key_O, Qt::ControlModifier);
        QTest::keyRelease(&dialogs.Box, Qt::Key_O, Qt::ControlModifier);
        QTest::keyRelease(&dialogs.Box, Qt::Key_Control);
        EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"open"});
        EXPECT_EQ(form.Document.Chosen(), TDocument::NoRoute);
        EXPECT_EQ(dialogs.Errors.size(), 1u);

        const std::size_t asked = dialogs.Questions.size();
        QTest::keyPress(form.routeList, Qt::Key_Control);
        QTest::keyPress(form.routeList, Qt::Key_O, Qt::ControlModifier);
        QTest::keyRelease(&dialogs.Box, Qt::Key_O, Qt::ControlModifier);
        QTest::keyRelease(&dialogs.Box, Qt::Key_Control);
        EXPECT_EQ(dialogs.Errors.size(), 1u);
        EXPECT_EQ(dialogs.FileDialogs.size(), 2u);
        EXPECT_EQ(form.Document.Chosen(), TDocument::NoRoute);
        EXPECT_EQ(dialogs.Questions.size(), asked);
    }
    SetWindows(nullptr);
    fs::remove_all(folder);
}

} // namespace
