// The program's dialog service: the question before unsaved work is lost offers "Ja",
// "Speichern" and "Abbrechen", with "Abbrechen" the default, and each button gives its answer.

#include "foundation/gui/QtDialogs.h"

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

} // namespace
