// The program's dialog service: the buttons each question offers and the answer each one
// gives, clicked as a user clicks them. The question before unsaved work is lost offers "Ja",
// "Speichern" and "Abbrechen", with "Abbrechen" the default; "Verwerfen" of the recovery question
// is the program's own name.

#include "foundation/gui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Answers the box that Ask shows as soon as it is up: records its buttons and default, then
// clicks the button with `text` (or presses Escape when it is empty).
TAnswer AskAndPress(const QString& text, std::vector<std::string>& buttons,
                    std::string& defaultButton) {
    QTimer::singleShot(0, [&, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            buttons.push_back(button->text().toStdString());
        defaultButton = box->defaultButton() ? box->defaultButton()->text().toStdString() : "";
        if (text.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text)
                button->click();
    });
    QtDialogs dialogs;
    return dialogs.Ask("Schließen", "Trotzdem Schließen?", TButtons::YesSaveAbort);
}

TEST(QtDialogs, TheUnsavedWorkQuestionOffersJaSpeichernAbbrechen) {
    const struct {
        QString Pressed;
        TAnswer Answer;
    } cases[] = {{"Ja", TAnswer::Yes},
                 {"Speichern", TAnswer::Save},
                 {"Abbrechen", TAnswer::Abort},
                 {"", TAnswer::Abort}};
    for (const auto& c : cases) {
        std::vector<std::string> buttons;
        std::string defaultButton;
        EXPECT_EQ(AskAndPress(c.Pressed, buttons, defaultButton), c.Answer)
            << c.Pressed.toStdString();
        std::sort(buttons.begin(), buttons.end());
        EXPECT_EQ(buttons, (std::vector<std::string>{"Abbrechen", "Ja", "Speichern"}));
        EXPECT_EQ(defaultButton, "Abbrechen");
    }
}

// Once the question is shown: notes its buttons and the name of its Discard button, then
// clicks `button`.
struct TShownQuestion {
    QMessageBox::StandardButtons Buttons;
    QString DiscardText;
};

void ClickWhenShown(QMessageBox::StandardButton button, TShownQuestion& shown) {
    QTimer::singleShot(0, [button, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown.Buttons = box->standardButtons();
        if (QAbstractButton* discard = box->button(QMessageBox::Discard))
            shown.DiscardText = discard->text();
        if (QAbstractButton* chosen = box->button(button))
            QTest::mouseClick(chosen, Qt::LeftButton);
        else
            box->reject();
    });
}

TEST(QtDialogs, TheRecoveryQuestionOffersJaNeinAndVerwerfen) {
    QtDialogs dialogs;
    struct TCase {
        QMessageBox::StandardButton Button;
        TAnswer Answer;
    };
    for (const TCase& test :
         {TCase{QMessageBox::Discard, TAnswer::Discard}, TCase{QMessageBox::No, TAnswer::No},
          TCase{QMessageBox::Yes, TAnswer::Yes}}) {
        SCOPED_TRACE(static_cast<int>(test.Button));
        TShownQuestion shown;
        ClickWhenShown(test.Button, shown);
        EXPECT_EQ(
            dialogs.Ask("Wiederherstellung", "Jetzt wiederherstellen?", TButtons::YesNoDiscard),
            test.Answer);
        EXPECT_EQ(shown.Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard);
        EXPECT_EQ(shown.DiscardText, "Verwerfen");
    }
}

TEST(QtDialogs, APairOfButtonsAnswersAsBefore) {
    QtDialogs dialogs;
    TShownQuestion shown;
    ClickWhenShown(QMessageBox::Abort, shown);
    EXPECT_EQ(dialogs.Ask("Schließen", "Trotzdem Schließen?", TButtons::YesAbort), TAnswer::Abort);
    EXPECT_EQ(shown.Buttons, QMessageBox::Yes | QMessageBox::Abort);
}

// A message carries the information icon, an error the warning icon; both have one OK button.
TEST(QtDialogs, AnErrorCarriesTheWarningIcon) {
    QtDialogs dialogs;
    for (const bool error : {false, true}) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            text = box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        if (error)
            dialogs.ShowError("Die Datei ist kaputt.");
        else
            dialogs.ShowMessage("Die Datei ist kaputt.");
        EXPECT_EQ(icon, error ? QMessageBox::Warning : QMessageBox::Information);
        EXPECT_EQ(text, "Die Datei ist kaputt.");
    }
}

// The file dialog of a command that reads one kind of file shows its caption and filters, the
// first one chosen, and starts in the folder given.
TEST(QtDialogs, TheFileDialogOfAnImportShowsItsCaptionFiltersAndFolder) {
    QtDialogs dialogs;
    QString caption;
    QStringList filters;
    QString selectedFilter;
    QString folder;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    std::string fileName;
    EXPECT_FALSE(dialogs.ChooseOpenFileIn("Route aus GPX importieren",
                                          {"GPX-Dateien (*.gpx)", "Alle Dateien (*)"},
                                          QDir::tempPath().toStdString(), fileName));
    EXPECT_EQ(caption, "Route aus GPX importieren");
    EXPECT_EQ(filters, (QStringList{"GPX-Dateien (*.gpx)", "Alle Dateien (*)"}));
    EXPECT_EQ(selectedFilter, "GPX-Dateien (*.gpx)");
    EXPECT_EQ(folder, QDir(QDir::tempPath()).absolutePath());
    EXPECT_TRUE(fileName.empty());
}

// The list choice shows the items with the first selected; "OK" gives the selected one, so do
// the arrow keys and Return, "Abbrechen" gives none.
TEST(QtDialogs, TheListChoiceGivesTheItemChosen) {
    QtDialogs dialogs;
    const std::vector<std::string> items = {"Hin – 3 Punkte – 1,2 km", "Rück – 4 Punkte – 1,3 km",
                                            "Extra – 2 Punkte – 0,1 km"};
    enum class TAct { Ok, OkAfterSelecting, Keys, Cancel };
    const struct {
        TAct Act;
        std::optional<std::size_t> Chosen;
    } cases[] = {
        {TAct::Ok, 0}, {TAct::OkAfterSelecting, 2}, {TAct::Keys, 1}, {TAct::Cancel, std::nullopt}};
    for (const auto& c : cases) {
        QString title;
        QStringList shown;
        int firstRow = -1;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            title = dialog->windowTitle();
            auto* list = dialog->findChild<QListWidget*>("itemList");
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(list, nullptr);
            ASSERT_NE(buttons, nullptr);
            for (int i = 0; i < list->count(); ++i)
                shown.push_back(list->item(i)->text());
            firstRow = list->currentRow();
            switch (c.Act) {
            case TAct::Ok:
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                break;
            case TAct::OkAfterSelecting:
                list->setCurrentRow(2);
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                break;
            case TAct::Keys:
                QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Return);
                break;
            case TAct::Cancel:
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                break;
            }
            // A dialog the act did not close would block the test.
            if (auto* still = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                still->reject();
        });
        EXPECT_EQ(dialogs.ChooseItem("Spur wählen", "Welche Spur?", items), c.Chosen);
        EXPECT_EQ(title, "Spur wählen");
        EXPECT_EQ(shown.size(), 3);
        EXPECT_EQ(shown.value(1).toStdString(), items[1]);
        EXPECT_EQ(firstRow, 0);
    }
}

} // namespace
