// The program's dialog service: the buttons each question offers and the answer each one
// gives, clicked as a user clicks them. The question before unsaved work is lost offers "Ja",
// "Speichern" and "Abbrechen", with "Abbrechen" the default; "Verwerfen" of the recovery question
// is the program's own name.

#include "foundation/gui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
