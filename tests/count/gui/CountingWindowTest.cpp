#include "count/gui/CountingWindow.h"

#include "ScriptedServices.h"

#include "foundation/DateTime.h"
#include "foundation/gui/Memo.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Counts = std::array<int32_t, TCountRecord::EntryCount>;
using ElementPtr = std::unique_ptr<XML::TElement>;

const double Start = EncodeDateTime(2015, 6, 28, 14, 5, 30, 0);
const Counts Loaded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const TLineList ZeroText = {"Motorrad\t0\t0", "PKW\t0\t0", "Jeep\t0\t0", "Transporter\t0\t0",
                            "LKW\t0\t0"};

std::string Text(const QString& text) {
    return text.toStdString();
}

// The window of a stored count, made by the factory of the window service and shown as the
// document shows it.
class CountingWindowTest : public testing::Test {
protected:
    CountingWindowTest() {
        record.Counts = Loaded;
        record.StartTime = EncodeDateTime(2009, 7, 6, 6, 0, 17, 0);
        record.Duration = 3600;
        record.SetTitle("2009.07.06 06:00");
    }

    CountingWindow& Open() {
        if (!window)
            window = CreateCountWindow(record);
        window->Show();
        return Form();
    }

    QPushButton* Button(const char* name) {
        auto* button = window ? Form().findChild<QPushButton*>(name) : nullptr;
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }

    CountingWindow& Form() { return dynamic_cast<CountingWindow&>(*window); }

    // Replaces the whole text of an edit as the user would: select all, then type.
    static void Retype(QWidget* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    ScriptedDialogs dialogs;
    FixedClock clock{Start};
    TCountRecord record;
    // Made after the record and so destroyed before it, as the document does.
    std::unique_ptr<IRecordWindow> window;
};

TEST_F(CountingWindowTest, EveryControlHasItsNameKindAndCaption) {
    CountingWindow& form = Open();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.parentWidget(), nullptr);
    // The design size, wider where the table of intervals needs it.
    EXPECT_EQ(form.height(), 650);
    EXPECT_GE(form.width(), 871);

    struct Named {
        const char* Name;
        const char* Kind;
        const char* Caption; // nullptr: not a button or label with a fixed caption
    };
    const Named controls[] = {
        {"startStopButton", "QPushButton", "Neue Zählung starten"},
        {"memo", "Memo", nullptr},
        {"applyButton", "QPushButton", "Übernehmen"},
        {"dateEdit", "QDateEdit", nullptr},
        {"hourEdit", "QSpinBox", nullptr},
        {"minuteEdit", "QSpinBox", nullptr},
        {"durationLabel", "QLabel", "Dauer: "},
        {"durationEdit", "QLineEdit", nullptr},
        {"secondsLabel", "QLabel", "s"},
        {"totalCaptionLabel", "QLabel", "Gesamt:"},
        {"totalLabel", "QLabel", "55"},
        {"directionLabel", "QLabel", "Richtung der Route:"},
        {"directionButton", "QPushButton", "←"},
        {"classPanel", "QFrame", nullptr},
        {"motorcycleLeftButton", "QPushButton", "←"},
        {"carLeftButton", "QPushButton", "←"},
        {"jeepLeftButton", "QPushButton", "←"},
        {"vanLeftButton", "QPushButton", "←"},
        {"truckLeftButton", "QPushButton", "←"},
        {"motorcycleLabel", "QLabel", "Motorrad"},
        {"carLabel", "QLabel", "PKW"},
        {"jeepLabel", "QLabel", "Jeep"},
        {"vanLabel", "QLabel", "Transporter/Bus"},
        {"truckLabel", "QLabel", "LKW"},
        {"motorcycleRightButton", "QPushButton", "→"},
        {"carRightButton", "QPushButton", "→"},
        {"jeepRightButton", "QPushButton", "→"},
        {"vanRightButton", "QPushButton", "→"},
        {"truckRightButton", "QPushButton", "→"},
        {"intervalLabel", "QLabel", "Intervall:"},
        {"intervalBox", "QComboBox", nullptr},
        {"intervalNoteLabel", "QLabel", nullptr},
        {"intervalTable", "QTableWidget", nullptr},
        {"intervalFiguresLabel", "QLabel", nullptr},
    };
    for (const Named& c : controls) {
        auto* widget = form.findChild<QWidget*>(c.Name);
        ASSERT_NE(widget, nullptr) << c.Name;
        EXPECT_STREQ(widget->metaObject()->className(), c.Kind) << c.Name;
        if (!c.Caption)
            continue;
        if (auto* button = qobject_cast<QPushButton*>(widget))
            EXPECT_EQ(Text(button->text()), c.Caption) << c.Name;
        else
            EXPECT_EQ(Text(qobject_cast<QLabel*>(widget)->text()), c.Caption) << c.Name;
    }
    EXPECT_EQ(Text(form.windowTitle()), "2009.07.06 06:00");

    EXPECT_TRUE(form.dateEdit->calendarPopup());
    EXPECT_EQ(form.dateEdit->displayFormat(), "dd.MM.yyyy");
    // The least value of each start field is its empty field.
    EXPECT_EQ(form.hourEdit->minimum(), -1);
    EXPECT_EQ(form.hourEdit->maximum(), 23);
    EXPECT_EQ(form.minuteEdit->minimum(), -1);
    EXPECT_EQ(form.minuteEdit->maximum(), 59);
    EXPECT_EQ(form.dateEdit->minimumDate(), QDate(99, 12, 31));
    for (const QAbstractSpinBox* field : std::initializer_list<const QAbstractSpinBox*>{
             form.dateEdit, form.hourEdit, form.minuteEdit})
        EXPECT_EQ(field->specialValueText(), " ");
    EXPECT_EQ(form.memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_DOUBLE_EQ(form.memo->tabStopDistance(),
                     12.5 * QFontMetricsF(form.memo->font()).averageCharWidth());

    // The filled time fields of the stored count.
    EXPECT_EQ(Text(form.dateEdit->text()), "06.07.2009");
    EXPECT_EQ(form.hourEdit->value(), 6);
    EXPECT_EQ(form.minuteEdit->value(), 0);
    EXPECT_EQ(Text(form.durationEdit->text()), "3600");
    EXPECT_EQ(form.memo->Lines(), record.BuildText());
}

// "Arial Black" where installed, else the black weight of the default sans font.
TEST_F(CountingWindowTest, ArrowButtonsAndClassLabelsUseTheHeavyFont) {
    CountingWindow& form = Open();
    const auto heavy = [](const QFont& font) {
        return font.family() == "Arial Black" || font.weight() == QFont::Black;
    };
    std::vector<QPushButton*> arrows = {form.directionButton};
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        arrows.push_back(form.leftButtons[k]);
        arrows.push_back(form.rightButtons[k]);
        EXPECT_EQ(form.classLabels[k]->font().pixelSize(), 23);
        EXPECT_TRUE(heavy(form.classLabels[k]->font()));
    }
    for (QPushButton* button : arrows) {
        EXPECT_EQ(button->font().pixelSize(), 27) << Text(button->objectName());
        EXPECT_TRUE(heavy(button->font())) << Text(button->objectName());
    }
}

// Each class row of the panel, top to bottom in class order: the left button at the panel's
// left edge, the centred label, the right button at its right edge. The panel reaches the
// window's right edge and the interval area below it, which reaches the bottom, at any size.
TEST_F(CountingWindowTest, ClassRowsFillThePanelAtAnySize) {
    CountingWindow& form = Open();
    for (const QSize size : {QSize(871, 650), QSize(871, 551), QSize(1100, 800)}) {
        form.resize(size);
        const QRect panel = form.classPanel->geometry();
        EXPECT_LE(size.width() - 1 - panel.right(), 10);
        const int intervalTop = form.intervalBox->geometry().top();
        EXPECT_GT(intervalTop, panel.bottom());
        EXPECT_LE(intervalTop - 1 - panel.bottom(), 20);
        EXPECT_GT(intervalTop, form.totalLabel->geometry().bottom());
        EXPECT_LE(size.height() - 1 - form.intervalFiguresLabel->geometry().bottom(), 10);
        // The table, or the note in its place while the count has no moments.
        const QWidget* table = form.intervalTable;
        if (form.intervalTable->isHidden())
            table = form.intervalNoteLabel;
        EXPECT_LT(table->geometry().bottom(), form.intervalFiguresLabel->geometry().top());
        EXPECT_LE(size.width() - 1 - table->geometry().right(), 10);
        EXPECT_GE(table->height(), 100);
        EXPECT_GT(panel.left(), form.memo->geometry().right());
        EXPECT_GT(panel.top(), form.directionButton->geometry().bottom());
        int previousTop = -1;
        for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
            const QRect left = form.leftButtons[k]->geometry();
            const QRect label = form.classLabels[k]->geometry();
            const QRect right = form.rightButtons[k]->geometry();
            EXPECT_EQ(form.leftButtons[k]->parentWidget(), form.classPanel);
            EXPECT_LE(left.left(), 5);
            EXPECT_GE(right.right(), panel.width() - 6);
            EXPECT_GT(label.left(), left.right());
            EXPECT_LT(label.right(), right.left());
            EXPECT_NEAR(label.center().x(), panel.width() / 2, 1) << k;
            EXPECT_TRUE(form.classLabels[k]->alignment() & Qt::AlignHCenter);
            EXPECT_GT(left.top(), previousTop);
            previousTop = left.bottom();
        }
        EXPECT_LE(previousTop, panel.height());
        EXPECT_LT(form.applyButton->geometry().bottom(), form.dateEdit->geometry().top());
        EXPECT_LT(form.memo->geometry().bottom(), form.applyButton->geometry().top());
        EXPECT_EQ(form.applyButton->geometry().right(), form.memo->geometry().right());
    }
}

TEST_F(CountingWindowTest, ArrowsBeforeTheFirstStartChangeNothing) {
    CountingWindow& form = Open();
    const TLineList shown = form.memo->Lines();
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        QTest::mouseClick(form.leftButtons[k], Qt::LeftButton);
        QTest::mouseClick(form.rightButtons[k], Qt::LeftButton);
    }
    EXPECT_EQ(record.Counts, Loaded);
    EXPECT_EQ(form.memo->Lines(), shown);
    EXPECT_EQ(Text(form.totalLabel->text()), "55");
    EXPECT_EQ(Text(form.startStopButton->text()), "Neue Zählung starten");
}

TEST_F(CountingWindowTest, TheDirectionButtonDecidesWhichEntryAPkwButtonRaises) {
    CountingWindow& form = Open();
    Click("startStopButton");
    Click("carLeftButton");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 0}));
    Click("directionButton");
    EXPECT_EQ(Text(form.directionButton->text()), "→");
    Click("carLeftButton");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 1}));
    Click("carRightButton");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 2, 1}));
    EXPECT_EQ(form.memo->Lines()[1], "PKW\t2\t1");
    EXPECT_EQ(Text(form.totalLabel->text()), "3");
    Click("directionButton");
    EXPECT_EQ(Text(form.directionButton->text()), "←");
    Click("truckRightButton");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 2, 1, 0, 0, 0, 0, 0, 1}));
}

TEST_F(CountingWindowTest, StartingClearsTheCountersAndSetsTheTitle) {
    CountingWindow& form = Open();
    Click("startStopButton");
    EXPECT_TRUE(form.Logic().Counting());
    EXPECT_EQ(record.Counts, Counts{});
    EXPECT_EQ(form.memo->Lines(), ZeroText);
    EXPECT_EQ(Text(form.totalLabel->text()), "0");
    EXPECT_EQ(record.StartTime, Start);
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(Text(form.startStopButton->text()), "Messung Stoppen");
    EXPECT_EQ(Text(form.dateEdit->text()), "28.06.2015");
    EXPECT_EQ(form.hourEdit->value(), 14);
    EXPECT_EQ(form.minuteEdit->value(), 5);
    EXPECT_EQ(Text(form.durationEdit->text()), "0");

    // The memo takes no typing while the count runs.
    EXPECT_TRUE(form.memo->isReadOnly());
    form.memo->setFocus();
    QTest::keyClicks(form.memo, "LKW");
    EXPECT_EQ(form.memo->Lines(), ZeroText);
}

TEST_F(CountingWindowTest, ACountStopped90AndAHalfSecondsAfterItsStartLasts90) {
    CountingWindow& form = Open();
    Click("startStopButton");
    Click("jeepLeftButton");
    clock.Time = Start + 90.5 / SecondsPerDay;
    Click("startStopButton");
    EXPECT_FALSE(form.Logic().Counting());
    EXPECT_EQ(record.Duration, 90);
    EXPECT_EQ(Text(form.durationEdit->text()), "90");
    EXPECT_EQ(Text(form.startStopButton->text()), "Neue Messung Starten");
    EXPECT_FALSE(form.memo->isReadOnly());
    EXPECT_EQ(record.Counts, (Counts{0, 0, 0, 0, 1}));
    EXPECT_EQ(Text(form.totalLabel->text()), "1");
    // After the stop the arrows count nothing.
    Click("jeepLeftButton");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 0, 0, 1}));
}

TEST_F(CountingWindowTest, ApplyingDateHourAndMinuteSetsStartTitleAndCaption) {
    CountingWindow& form = Open();
    form.dateEdit->setFocus();
    form.dateEdit->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(form.dateEdit, "28062015");
    Retype(form.hourEdit, "14");
    Retype(form.minuteEdit, "5");
    EXPECT_EQ(Text(form.dateEdit->text()), "28.06.2015");
    Click("applyButton");
    EXPECT_EQ(record.StartTime, EncodeDateTime(2015, 6, 28, 14, 5, 0, 0));
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(Text(form.windowTitle()), "2015.06.28 14:05");
    EXPECT_EQ(record.Duration, 3600);
    EXPECT_EQ(record.Counts, Loaded);
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(CountingWindowTest, ACountTextTypedWhileIdleReplacesTheCounters) {
    CountingWindow& form = Open();
    form.memo->setFocus();
    QTest::keyClick(form.memo, Qt::Key_A, Qt::ControlModifier);
    for (const char* line : {"PKW\t3\t4\n", "LKW\tx\t1\n", "jeep\t5"}) {
        for (const char* c = line; *c; ++c) {
            if (*c == '\t')
                QTest::keyClick(form.memo, Qt::Key_Tab);
            else if (*c == '\n')
                QTest::keyClick(form.memo, Qt::Key_Return);
            else
                QTest::keyClicks(form.memo, QString(QChar(*c)));
        }
    }
    const TLineList typed = {"PKW\t3\t4", "LKW\tx\t1", "jeep\t5"};
    EXPECT_EQ(form.memo->Lines(), typed);
    // The line with a word for a number is asked about, and passed over.
    dialogs.Answers = {TAnswer::Ignore};
    Click("applyButton");
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Ungültige Zeile");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3, 4, 5, 0}));
    EXPECT_EQ(Text(form.totalLabel->text()), "12");
    EXPECT_EQ(form.memo->Lines(), typed);
}

// Each time field, changed by the user, makes the next apply take the fields again.
TEST_F(CountingWindowTest, EveryTimeFieldMarksTheFieldsChanged) {
    CountingWindow& form = Open();
    const std::pair<QWidget*, QString> edits[] = {{form.hourEdit, "7"},
                                                  {form.minuteEdit, "31"},
                                                  {form.durationEdit, "60"},
                                                  {form.dateEdit, "1"}};
    for (const auto& [edit, text] : edits) {
        Click("applyButton");
        ASSERT_FALSE(form.Logic().TimeChanged());
        if (edit == form.dateEdit) {
            form.dateEdit->setFocus();
            form.dateEdit->setSelectedSection(QDateTimeEdit::DaySection);
            QTest::keyClick(form.dateEdit, Qt::Key_Up);
        } else {
            Retype(edit, text);
        }
        EXPECT_TRUE(form.Logic().TimeChanged()) << Text(edit->objectName());
    }
    Click("applyButton");
    EXPECT_EQ(record.StartTime, EncodeDateTime(2009, 7, 7, 7, 31, 0, 0));
    EXPECT_EQ(record.Duration, 60);
}

TEST_F(CountingWindowTest, AClosedWindowCountsOnAndOpensAgainAsItWas) {
    CountingWindow& form = Open();
    Click("startStopButton");
    Click("motorcycleRightButton");
    Retype(form.durationEdit, "999");
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());

    EXPECT_EQ(&Open(), &form);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Logic().Counting());
    EXPECT_EQ(Text(form.startStopButton->text()), "Messung Stoppen");
    EXPECT_EQ(record.Counts, (Counts{0, 1}));
    // Opening again keeps what the user typed.
    EXPECT_EQ(Text(form.durationEdit->text()), "999");
    Click("motorcycleRightButton");
    EXPECT_EQ(record.Counts, (Counts{0, 2}));
}

// The document tells the window before it stores the record: the running count stores the time
// counted so far and goes on, and the window keeps what it shows.
TEST_F(CountingWindowTest, TheWriteBackStoresTheTimeSoFarAndTheCountGoesOn) {
    CountingWindow& form = Open();
    Click("startStopButton");
    Click("vanLeftButton");
    clock.Time = Start + 42.7 / SecondsPerDay;
    window->BeforeWriteBack();
    ElementPtr element(record.SaveToXML());
    EXPECT_EQ(element->GetAttribute("duration"), "42");
    EXPECT_EQ(element->GetAttribute("title"), "2015.06.28 14:05");
    EXPECT_TRUE(form.Logic().Counting());
    EXPECT_EQ(Text(form.startStopButton->text()), "Messung Stoppen");
    EXPECT_TRUE(form.memo->isReadOnly());
    EXPECT_EQ(Text(form.durationEdit->text()), "0");
    EXPECT_EQ(form.memo->Lines()[3], "Transporter\t1\t0");
    EXPECT_EQ(window->PendingWork(), "die Zählung \"2015.06.28 14:05\"");

    Click("vanLeftButton");
    clock.Time = Start + 60.2 / SecondsPerDay;
    Click("startStopButton");
    EXPECT_EQ(record.Duration, 60);
    EXPECT_EQ(record.Counts[6], 2);
    EXPECT_EQ(Text(form.durationEdit->text()), "60");
}

// A window shown again only comes to the front: the text typed into the memo and the edited
// fields stay, and so does what they would lose.
TEST_F(CountingWindowTest, ShowingAnOpenWindowAgainKeepsWhatTheUserTyped) {
    CountingWindow& form = Open();
    EXPECT_EQ(window->PendingWork(), "");
    form.memo->setFocus();
    QTest::keyClicks(form.memo, "x");
    const TLineList typed = form.memo->Lines();
    Retype(form.hourEdit, "9");
    EXPECT_EQ(window->PendingWork(), "der nicht übernommene Text der Zählung \"2009.07.06 06:00\"");
    record.Duration = 5;
    EXPECT_EQ(&Open(), &form);
    EXPECT_EQ(form.memo->Lines(), typed);
    EXPECT_EQ(form.hourEdit->value(), 9);
    EXPECT_EQ(Text(form.durationEdit->text()), "3600");
    EXPECT_EQ(window->PendingWork(), "der nicht übernommene Text der Zählung \"2009.07.06 06:00\"");
    // Ending it leaves the text as it is; only a running count would end.
    window->EndPendingWork();
    EXPECT_EQ(form.memo->Lines(), typed);
}

// The user agreed to close the window with a running count: it stops as "Messung Stoppen"
// stops it.
TEST_F(CountingWindowTest, EndingThePendingWorkStopsTheCount) {
    CountingWindow& form = Open();
    Click("startStopButton");
    Click("truckRightButton");
    clock.Time = Start + 33.3 / SecondsPerDay;
    window->EndPendingWork();
    EXPECT_FALSE(form.Logic().Counting());
    EXPECT_EQ(record.Duration, 33);
    EXPECT_EQ(Text(form.startStopButton->text()), "Neue Messung Starten");
    EXPECT_EQ(Text(form.durationEdit->text()), "33");
    EXPECT_FALSE(form.memo->isReadOnly());
    EXPECT_EQ(window->PendingWork(), "");
}

// The fields the window fills are no edit: a count started at 10:00:40 and applied without an
// edit keeps its start, and its stop 60 s later gives 60 s.
TEST_F(CountingWindowTest, AnApplyWithoutAnEditKeepsTheStartOfTheCount) {
    clock.Time = EncodeDateTime(2015, 6, 28, 10, 0, 40, 0);
    CountingWindow& form = Open();
    Click("startStopButton");
    EXPECT_FALSE(form.Logic().TimeChanged());
    Click("applyButton");
    EXPECT_EQ(record.StartTime, EncodeDateTime(2015, 6, 28, 10, 0, 40, 0));
    clock.Time += 60.0 / SecondsPerDay;
    Click("startStopButton");
    EXPECT_EQ(record.Duration, 60);
    EXPECT_EQ(Text(form.durationEdit->text()), "60");
}

// A typo in the count text is asked about: Abort keeps the memo text and the counts, Ignore
// passes over the line and reads the others.
TEST_F(CountingWindowTest, ALineThatWouldBePassedOverIsAskedAbout) {
    CountingWindow& form = Open();
    const TLineList typed = {"PKW\t3\t4", "Motorrad\tabc\t1"};
    form.memo->SetLines(typed);
    dialogs.Answers = {TAnswer::Abort};
    Click("applyButton");
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Ungültige Zeile");
    EXPECT_EQ(dialogs.Questions[0].Message,
              "Die Zeile 2(\"Motorrad\tabc\t1\") ist keine gültige Zählzeile. Soll diese Zeile "
              "übergangen werden?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::AbortIgnore);
    EXPECT_EQ(record.Counts, Loaded);
    EXPECT_EQ(form.memo->Lines(), typed);
    EXPECT_EQ(Text(form.totalLabel->text()), "55");

    dialogs.Answers = {TAnswer::Ignore};
    Click("applyButton");
    EXPECT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3, 4}));
    EXPECT_EQ(form.memo->Lines(), typed);
    EXPECT_EQ(Text(form.totalLabel->text()), "7");
}

// A new start over counted vehicles asks first; No keeps the count, the title and the caption.
TEST_F(CountingWindowTest, ANewStartOverCountedVehiclesAsksFirst) {
    CountingWindow& form = Open();
    dialogs.Answers = {TAnswer::No};
    Click("startStopButton");
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Neue Zählung");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesNo);
    EXPECT_FALSE(form.Logic().Counting());
    EXPECT_EQ(record.Counts, Loaded);
    EXPECT_EQ(record.Duration, 3600);
    EXPECT_EQ(Text(form.startStopButton->text()), "Neue Zählung starten");
    EXPECT_EQ(Text(form.windowTitle()), "2009.07.06 06:00");

    dialogs.Answers = {TAnswer::Yes};
    Click("startStopButton");
    EXPECT_TRUE(form.Logic().Counting());
    EXPECT_EQ(record.Counts, Counts{});
    EXPECT_EQ(Text(form.windowTitle()), "2015.06.28 14:05");
}

// "Dauer: -5" is refused with a message and changes nothing.
TEST_F(CountingWindowTest, ANegativeDurationIsRefused) {
    CountingWindow& form = Open();
    Retype(form.durationEdit, "-5");
    form.memo->SetLines({"PKW\t3\t4"});
    Click("applyButton");
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{"Die Dauer darf nicht negativ sein."});
    EXPECT_EQ(record.Duration, 3600);
    EXPECT_EQ(record.Counts, Loaded);
    EXPECT_EQ(Text(form.durationEdit->text()), "-5");
    EXPECT_TRUE(dialogs.Errors.empty());
}

// The error reaches the error net before anything changes: the start, the title, the counters
// and the total stay, and the fields still count as changed.
TEST_F(CountingWindowTest, ADurationThatIsNoNumberEndsTheApplyThroughTheErrorNet) {
    CountingWindow& form = Open();
    Retype(form.durationEdit, "abc");
    form.memo->SetLines({"PKW\t3\t4"});
    Click("applyButton");
    ASSERT_EQ(dialogs.Errors, std::vector<std::string>{"\"abc\" is an invalid integer."});
    // Only the duration was edited: the start keeps its seconds.
    EXPECT_EQ(record.StartTime, EncodeDateTime(2009, 7, 6, 6, 0, 17, 0));
    EXPECT_EQ(record.Title(), "2009.07.06 06:00");
    EXPECT_EQ(record.Duration, 3600);
    EXPECT_EQ(record.Counts, Loaded);
    EXPECT_EQ(Text(form.totalLabel->text()), "55");
    EXPECT_TRUE(form.Logic().TimeChanged());

    // With a number the apply takes the duration and the memo.
    Retype(form.durationEdit, "90");
    Click("applyButton");
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_EQ(record.Duration, 90);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3, 4}));
    EXPECT_EQ(Text(form.totalLabel->text()), "7");
}

TEST_F(CountingWindowTest, TheCaptionFollowsTheStartAndAnAppliedDate) {
    record.SetTitle("");
    CountingWindow& form = Open();
    EXPECT_EQ(Text(form.windowTitle()), "Verkehrszählung");
    Click("startStopButton");
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(Text(form.windowTitle()), "2015.06.28 14:05");
    Click("startStopButton");
    Retype(form.hourEdit, "9");
    Click("applyButton");
    EXPECT_EQ(Text(form.windowTitle()), "2015.06.28 09:05");
}

// A damaged file may hold a start outside the calendar: the window opens all the same, with the
// date-time 0 in its fields; applied unedited they leave the start, edited they give it.
TEST_F(CountingWindowTest, AStartOutsideTheCalendarOpensWithTheFieldsAtZero) {
    record.StartTime = 1e300;
    CountingWindow& form = Open();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Text(form.dateEdit->text()), "30.12.1899");
    EXPECT_EQ(form.hourEdit->value(), 0);
    EXPECT_EQ(form.minuteEdit->value(), 0);
    EXPECT_EQ(Text(form.durationEdit->text()), "3600");
    EXPECT_EQ(record.StartTime, 1e300);
    Click("applyButton");
    EXPECT_EQ(record.StartTime, 1e300);
    Retype(form.minuteEdit, "1");
    Retype(form.minuteEdit, "0");
    Click("applyButton");
    EXPECT_EQ(record.StartTime, 0);
    EXPECT_EQ(record.Title(), "1899.12.30 00:00");
    EXPECT_TRUE(dialogs.Errors.empty());
}

// Counting by keyboard: wherever the focus is in the window, 1 to 5 count with the route and
// Q W E R T against it, whatever the direction button shows; Ctrl+Z takes back the last
// vehicle. The keys are named in the arrow buttons' tooltips and in a line of help.
TEST_F(CountingWindowTest, KeysCountAndCtrlZTakesBackWhereverTheFocusIs) {
    CountingWindow& form = Open();
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(Text(form.keyHelpLabel->text()),
              "Tasten: 1–5 mit der Route, Q W E R T gegen die Route, Strg+Z nimmt das letzte "
              "Fahrzeug zurück");
    EXPECT_TRUE(form.keyHelpLabel->isVisible());
    EXPECT_GT(form.keyHelpLabel->geometry().top(), form.leftButtons[4]->geometry().bottom());
    EXPECT_EQ(Text(form.leftButtons[1]->toolTip()), "Mit der Route zählen (Taste 2)");
    EXPECT_EQ(Text(form.rightButtons[1]->toolTip()), "Gegen die Route zählen (Taste W)");

    // Before the start the keys count nothing.
    QTest::keyClick(&form, Qt::Key_1);
    EXPECT_EQ(record.Counts, Loaded);

    Click("startStopButton");
    // Digits and letters that count no class count nothing, nor does Z without Ctrl.
    for (const Qt::Key key : {Qt::Key_0, Qt::Key_6, Qt::Key_9, Qt::Key_A, Qt::Key_Y, Qt::Key_Z})
        QTest::keyClick(&form, key);
    EXPECT_EQ(record.Total(), 0);
    EXPECT_EQ(form.Logic().UndoDepth(), 0u);
    // The start button has the focus now; the window itself and an arrow button take keys too.
    QTest::keyClick(form.startStopButton, Qt::Key_2);
    QTest::keyClick(&form, Qt::Key_W);
    form.leftButtons[4]->setFocus();
    QTest::keyClick(form.leftButtons[4], Qt::Key_5);
    QTest::keyClick(form.leftButtons[4], Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(form.directionButton, Qt::Key_T);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 1, 0, 0, 0, 0, 2, 1}));
    EXPECT_EQ(form.memo->Lines(), record.BuildText());
    EXPECT_EQ(Text(form.totalLabel->text()), "5");

    // The direction button turns the arrows' tooltips, not the keys.
    Click("directionButton");
    EXPECT_EQ(Text(form.leftButtons[1]->toolTip()), "Gegen die Route zählen (Taste W)");
    EXPECT_EQ(Text(form.rightButtons[1]->toolTip()), "Mit der Route zählen (Taste 2)");
    QTest::keyClick(form.directionButton, Qt::Key_1);
    EXPECT_EQ(record.Counts, (Counts{1, 0, 1, 1, 0, 0, 0, 0, 2, 1}));

    // Ctrl+Z takes back, a vehicle at a time, also one clicked on an arrow.
    Click("jeepRightButton");
    EXPECT_EQ(record.Counts[4], 1);
    QTest::keyClick(form.directionButton, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record.Counts[4], 0);
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record.Counts[0], 0);
    EXPECT_EQ(Text(form.totalLabel->text()), "5");
    EXPECT_EQ(form.memo->Lines()[0], "Motorrad\t0\t0");

    // After the stop there is nothing left to take back.
    Click("startStopButton");
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_3);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 1, 0, 0, 0, 0, 2, 1}));
    EXPECT_EQ(form.Logic().UndoDepth(), 0u);
}

// The memo and the time fields keep their keys: a digit typed into the duration field is a
// digit, and nothing typed into the memo counts.
TEST_F(CountingWindowTest, TheMemoAndTheTimeFieldsKeepTheirKeys) {
    CountingWindow& form = Open();
    QApplication::setActiveWindow(&form);
    Click("startStopButton");
    QTest::keyClick(form.startStopButton, Qt::Key_1);
    const Counts one = {1};
    ASSERT_EQ(record.Counts, one);

    Retype(form.durationEdit, "12");
    QTest::keyClick(form.durationEdit, Qt::Key_Q);
    EXPECT_EQ(Text(form.durationEdit->text()), "12q");
    // Ctrl+Z there undoes the typing, not the vehicle.
    QTest::keyClick(form.durationEdit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Text(form.durationEdit->text()), "12q");
    EXPECT_EQ(record.Counts, one);
    Retype(form.hourEdit, "3");
    EXPECT_EQ(form.hourEdit->value(), 3);
    form.dateEdit->setFocus();
    QTest::keyClick(form.dateEdit, Qt::Key_1);

    form.memo->setFocus();
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_W, Qt::Key_5})
        QTest::keyClick(form.memo, key);
    QTest::keyClick(form.memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record.Counts, one);
    EXPECT_EQ(form.memo->Lines(), record.BuildText());

    // Back on a button, the keys count again.
    form.applyButton->setFocus();
    QTest::keyClick(form.applyButton, Qt::Key_4);
    EXPECT_EQ(record.Counts, (Counts{1, 0, 0, 0, 0, 0, 1}));

    // An apply ends what can be taken back.
    Click("applyButton");
    QTest::keyClick(form.applyButton, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record.Counts, (Counts{1, 0, 0, 0, 0, 0, 1}));
}

// The window service's object is the widget itself: destroying it closes the window.
TEST_F(CountingWindowTest, DestroyingTheWindowClosesIt) {
    QPointer<QWidget> shown = &Open();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    window.reset();
    EXPECT_TRUE(shown.isNull());
}

// A key counts once per press, whether the platform marks its repeats or not: presses without
// a release in between count once, a release lets it count again, and so does the loss of the
// window's activation.
TEST_F(CountingWindowTest, AHeldKeyCountsOnce) {
    CountingWindow& form = Open();
    QApplication::setActiveWindow(&form);
    dialogs.Answers = {TAnswer::Yes};
    Click("startStopButton");
    QWidget* target = form.startStopButton;
    QTest::keyPress(target, Qt::Key_2);
    QTest::keyPress(target, Qt::Key_2);
    QTest::keyPress(target, Qt::Key_2);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1}));
    // Repeats marked as such, releases included, change nothing.
    for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
        QKeyEvent repeat(type, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"), true);
        QApplication::sendEvent(target, &repeat);
    }
    QTest::keyPress(target, Qt::Key_2);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1}));
    QTest::keyRelease(target, Qt::Key_2);
    QTest::keyPress(target, Qt::Key_2);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 2}));

    // A key released while the memo has the focus counts again at its next press.
    form.memo->setFocus();
    QTest::keyRelease(form.memo, Qt::Key_2);
    target->setFocus();
    QTest::keyPress(target, Qt::Key_2);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3}));

    // The window loses the keyboard: every key counts as released.
    QTest::keyPress(target, Qt::Key_Q);
    QTest::keyPress(target, Qt::Key_Q);
    EXPECT_EQ(record.Counts, (Counts{0, 1, 3}));
    QEvent deactivate(QEvent::ActivationChange);
    QApplication::setActiveWindow(nullptr);
    QApplication::sendEvent(&form, &deactivate);
    QTest::keyPress(target, Qt::Key_Q);
    QTest::keyPress(target, Qt::Key_2);
    EXPECT_EQ(record.Counts, (Counts{0, 2, 4}));
}

// Every heading of the table of intervals fits its column, each of its lines as the header's
// font measures it, at the window's first size and at the narrowest and a wider one; the
// columns fill the table without a horizontal scroll bar. The window opens wide enough for the
// table that a count's start brings.
TEST_F(CountingWindowTest, EveryIntervalHeadingFitsItsColumn) {
    CountingWindow& form = Open();
    const QSize opened = form.size();
    Click("startStopButton");
    ASSERT_FALSE(form.intervalTable->isHidden());
    EXPECT_EQ(form.size(), opened) << "the window opened wide enough for the table";
    QHeaderView* header = form.intervalTable->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (const QSize size : {form.size(), QSize(300, 400), QSize(1300, 700)}) {
        form.resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(header->count(), 12);
        int columns = 0;
        for (int c = 0; c < header->count(); ++c) {
            const QString heading = form.intervalTable->horizontalHeaderItem(c)->text();
            for (const QString& line : heading.split(QLatin1Char('\n')))
                EXPECT_LE(header->fontMetrics().horizontalAdvance(line) + 2 * margin,
                          header->sectionSize(c))
                    << Text(line) << " at " << form.width();
            columns += header->sectionSize(c);
        }
        EXPECT_LE(columns, form.intervalTable->viewport()->width()) << form.width();
        EXPECT_FALSE(form.intervalTable->horizontalScrollBar()->isVisible()) << form.width();
        EXPECT_LE(form.intervalTable->geometry().right(), form.width() - 1);
    }
}

// The table of intervals follows the count: the note while the count has totals only, then the
// rows of the moments as vehicles are counted (a click on the table or the box leaves the keys
// to the window), Ctrl+Z taking the last vehicle out of its row, and the length chosen in the
// box.
TEST_F(CountingWindowTest, TheIntervalTableFollowsTheCountCtrlZAndTheLengthChosen) {
    CountingWindow& form = Open();
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(Text(form.intervalNoteLabel->text()), NoMomentsNote);
    EXPECT_TRUE(form.intervalTable->isHidden());
    // The note takes the table's place, room enough for its lines: below the length box, across
    // the window, above the figures.
    const QRect note = form.intervalNoteLabel->geometry();
    EXPECT_GT(note.top(), form.intervalBox->geometry().bottom());
    EXPECT_EQ(note.left(), form.intervalLabel->geometry().left());
    EXPECT_LE(form.width() - 1 - note.right(), 10);
    EXPECT_LT(note.bottom(), form.intervalFiguresLabel->geometry().top());
    EXPECT_GE(note.height(), 3 * form.intervalNoteLabel->fontMetrics().lineSpacing());
    EXPECT_EQ(Text(form.intervalFiguresLabel->text()), "");
    ASSERT_EQ(form.intervalBox->count(), 4);
    EXPECT_EQ(Text(form.intervalBox->itemText(0)), "5 min");
    EXPECT_EQ(Text(form.intervalBox->itemText(3)), "60 min");
    EXPECT_EQ(Text(form.intervalBox->currentText()), "15 min");

    const auto at = [&](double seconds) { clock.Time = Start + seconds / SecondsPerDay; };
    Click("startStopButton");
    EXPECT_FALSE(form.intervalTable->isHidden());
    EXPECT_EQ(Text(form.intervalNoteLabel->text()), "");
    EXPECT_LT(form.intervalNoteLabel->geometry().bottom(), form.intervalTable->geometry().top());
    EXPECT_EQ(form.intervalTable->columnCount(), 12);
    EXPECT_EQ(Text(form.intervalTable->horizontalHeaderItem(0)->text()), "Beginn");
    EXPECT_EQ(Text(form.intervalTable->horizontalHeaderItem(3)->text()), "PKW\nmit");
    EXPECT_EQ(Text(form.intervalTable->horizontalHeaderItem(11)->text()), "Summe");

    at(100.5);
    QTest::keyClick(form.startStopButton, Qt::Key_2);
    at(950.5);
    Click("truckLeftButton"); // a lorry with the route, in the second interval
    QTest::mouseClick(form.intervalTable->viewport(), Qt::LeftButton);
    QTest::mouseClick(form.intervalBox, Qt::LeftButton);
    form.intervalBox->hidePopup();
    EXPECT_NE(QApplication::focusWidget(), form.intervalTable);
    EXPECT_NE(QApplication::focusWidget(), form.intervalBox);
    at(1000.5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    EXPECT_EQ(record.Counts, (Counts{0, 1, 1, 0, 0, 0, 0, 0, 1}));

    const auto cell = [&](int row, int column) {
        const QTableWidgetItem* item = form.intervalTable->item(row, column);
        return item ? Text(item->text()) : std::string("(none)");
    };
    ASSERT_EQ(form.intervalTable->rowCount(), 3);
    EXPECT_EQ(cell(0, 0), "14:05:30");
    EXPECT_EQ(cell(0, 3), "1");
    EXPECT_EQ(cell(0, 11), "1");
    EXPECT_EQ(cell(1, 0), "14:20:30");
    EXPECT_EQ(cell(1, 2), "1");
    EXPECT_EQ(cell(1, 9), "1");
    EXPECT_EQ(cell(1, 11), "2");
    EXPECT_EQ(cell(2, 0), "Summe");
    EXPECT_EQ(cell(2, 11), "3");
    EXPECT_TRUE(form.intervalTable->item(2, 11)->font().bold());
    EXPECT_FALSE(form.intervalTable->item(1, 11)->font().bold());
    EXPECT_TRUE(Text(form.intervalFiguresLabel->text()).starts_with("Verkehrsstärke: "));

    // Ctrl+Z takes the last vehicle, and its moment, out of its row.
    at(1010.5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(record.Moments, (std::vector<TCountMoment>{{100, 2}, {950, 8}}));
    EXPECT_EQ(cell(1, 2), "0");
    EXPECT_EQ(cell(1, 11), "1");
    EXPECT_EQ(cell(2, 11), "2");

    // 60 minutes: one interval and the sum; 5 minutes: four intervals so far.
    form.intervalBox->setCurrentIndex(3);
    EXPECT_EQ(form.Logic().IntervalMinutes(), 60);
    ASSERT_EQ(form.intervalTable->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), "14:05:30");
    EXPECT_EQ(cell(0, 11), "2");
    EXPECT_TRUE(form.intervalTable->item(1, 11)->font().bold());
    EXPECT_FALSE(form.intervalTable->item(0, 11)->font().bold());
    form.intervalBox->setCurrentIndex(0);
    EXPECT_EQ(form.Logic().IntervalMinutes(), 5);
    EXPECT_EQ(form.intervalTable->rowCount(), 5);
    EXPECT_EQ(cell(3, 0), "14:20:30");
    EXPECT_EQ(cell(3, 9), "1");

    // Totals typed by hand: the note says that the moments no longer cover them.
    at(1100.5);
    Click("startStopButton");
    form.memo->setFocus();
    QTest::keyClick(form.memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form.memo, Qt::Key_Return);
    QTest::keyClicks(form.memo, "Motorrad");
    QTest::keyClick(form.memo, Qt::Key_Tab);
    QTest::keyClicks(form.memo, "4");
    Click("applyButton");
    EXPECT_EQ(record.Counts[0], 4);
    EXPECT_TRUE(Text(form.intervalNoteLabel->text()).starts_with("Die Summen wurden von Hand"));
    EXPECT_FALSE(form.intervalTable->isHidden());
    EXPECT_EQ(record.Moments->size(), 2u);
}

} // namespace

namespace {

// A new count never started shows empty start fields and no note about totals typed by hand;
// the start fills them, and an apply of the untouched fields leaves the start unset.
TEST_F(CountingWindowTest, ANewCountShowsEmptyStartFieldsUntilItStarts) {
    record.Counts = {};
    record.StartTime = 0;
    record.Duration = 0;
    record.SetTitle("");
    CountingWindow& form = Open();
    EXPECT_EQ(Text(form.dateEdit->text()), " ");
    EXPECT_EQ(Text(form.hourEdit->text()), " ");
    EXPECT_EQ(Text(form.minuteEdit->text()), " ");
    EXPECT_EQ(Text(form.durationEdit->text()), "0");
    EXPECT_EQ(Text(form.intervalNoteLabel->text()), "");
    Click("applyButton");
    EXPECT_EQ(record.StartTime, 0);
    EXPECT_EQ(Text(form.dateEdit->text()), " ");

    Click("startStopButton");
    EXPECT_EQ(Text(form.dateEdit->text()), "28.06.2015");
    EXPECT_EQ(Text(form.hourEdit->text()), "14");
    EXPECT_EQ(Text(form.minuteEdit->text()), "5");
    EXPECT_EQ(Text(form.intervalNoteLabel->text()), "");
    EXPECT_TRUE(dialogs.Errors.empty());
}

} // namespace
