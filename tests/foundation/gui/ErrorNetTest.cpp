#include "ScriptedServices.h"
#include "foundation/gui/VmApplication.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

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

// Cancel in the error dialog ends the program only once MayEnd agrees (the main window asks
// about unsaved work there); declined, the program goes on as after OK.
TEST(ErrorNet, CancelAsksMayEndAndADeclineGoesOn) {
    ScriptedDialogs dialogs;
    dialogs.GoOnAfterError = false;
    auto& application = dynamic_cast<VmApplication&>(*QCoreApplication::instance());
    int asked = 0;
    application.MayEnd = [&asked] {
        ++asked;
        return false;
    };
    QPushButton button("Los");
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("kaputt"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    application.MayEnd = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"kaputt."});
}

namespace {

// A widget whose painting fails, as a plot with a value it cannot convert would.
class FailingPainter : public QWidget {
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++Paints;
        throw std::runtime_error("Invalid floating point operation");
    }
};

} // namespace

// An error while painting reaches the error dialog once, after the painting, however often the
// widget is painted again (as it is under and after a dialog).
TEST(ErrorNet, AnErrorWhilePaintingIsShownOnceAndNeverInALoop) {
    ScriptedDialogs dialogs;
    FailingPainter widget;
    widget.resize(50, 50);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    for (int i = 0; i < 5; ++i) {
        widget.repaint();
        QTest::qWait(5);
    }
    EXPECT_GE(widget.Paints, 5);
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"Invalid floating point operation."});
}

// A repeating timer whose handler fails shows its error once, not at every tick.
TEST(ErrorNet, AnErrorInARepeatingTimerIsShownOnce) {
    ScriptedDialogs dialogs;
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        throw std::runtime_error("Floating point overflow");
    });
    timer.start(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 2000));
    timer.stop();
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"Floating point overflow."});
}

// An error raised while the error dialog is open (its own event loop runs) is not shown in a
// second dialog.
TEST(ErrorNet, NoErrorDialogOverAnErrorDialog) {
    struct NestingDialogs : ScriptedDialogs {
        bool ReportError(const std::string& text) override {
            ScriptedDialogs::ReportError(text);
            if (Errors.size() == 1)
                QTest::mouseClick(Button, Qt::LeftButton); // fails again under the dialog
            return true;
        }
        QPushButton* Button = nullptr;
    } dialogs;
    QPushButton button("Los");
    dialogs.Button = &button;
    QObject::connect(&button, &QPushButton::clicked,
                     [] { throw std::runtime_error("Floating point division by zero"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"Floating point division by zero."});
    // Once the dialog is closed, the next error is shown again.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(dialogs.Errors.size(), 2u);
}
