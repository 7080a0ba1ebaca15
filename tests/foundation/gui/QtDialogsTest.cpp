// The confirmation dialog of the program with each set of buttons: the buttons it offers and
// the answer each one gives, clicked as a user clicks them. The names of "Ja", "Nein" and
// "Abbrechen" come from Qt's German translation, when it is installed; "Verwerfen" is the
// program's own.

#include "foundation/gui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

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
