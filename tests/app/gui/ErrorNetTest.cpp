#include "ScriptedServices.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

// An error raised in the handler of a user action ends that action and reaches the error
// dialog, with a full stop added; the program then goes on.
TEST(ErrorNet, ErrorInAClickHandlerIsShownAndTheProgramGoesOn) {
    ScriptedDialogs dialogs;
    QPushButton button("Los");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        throw std::runtime_error("Floating point overflow");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(dialogs.Errors.size(), 2u);
    EXPECT_EQ(dialogs.Errors[0], "Floating point overflow.");
}
