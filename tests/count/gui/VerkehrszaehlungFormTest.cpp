/*
 * Drives the window of a traffic count through simulated mouse clicks and key presses and compares
 * what the window shows with what its record holds. The fixture builds a stored count, lets the
 * record's Open create the window through a scripted window service, and sets the time by hand
 * through a fixed clock. Button1 starts and stops a count, the arrow buttons and keys raise
 * entries of the record's counters, and Button2 applies the edited fields and the memo. The record
 * owns the window, so the tests read results from both sides without passing anything between
 * them. A test has to open the record before it can reach the form or its buttons.
 */
#include "count/gui/VerkehrszaehlungForm.h"

#include "ScriptedServices.h"
#include "ScriptedWindows.h"

#include "foundation/DateTime.h"
#include "foundation/gui/Memo.h"
#include "count/gui/CountWindow.h"

#include <QApplication>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Counts = std::array<int32_t, CountRecord::EntryCount>;
using ElementPtr = std::unique_ptr<XML::TElement>;

// The 30 seconds matter: a started count keeps them in its start time, while the title and the
// time fields stop at the minute.
const double Start = EncodeDateTime(2015, 6, 28, 14, 5, 30, 0);
// Two neighbouring entries belong to each class, first with the route and then against it:
// Motorrad has entries 0 and 1, PKW 2 and 3, up to LKW with 8 and 9. All values differ, so a
// swapped entry shows up, and their sum is the total of 55 expected in LabelGes.
const Counts Loaded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// The memo's form of ten zero counters: one line per class, with the name, the count with the
// route and the count against it, separated by tabs.
const TLineList ZeroText = {"Motorrad\t0\t0", "PKW\t0\t0", "Jeep\t0\t0", "Transporter\t0\t0",
                            "LKW\t0\t0"};

// Converts to UTF-8, so that umlauts and arrows compare equal to the literals in this source and a
// failed check prints readable text.
std::string Text(const QString& text) {
    return text.toStdString();
}

// The window of a stored count, made by the record's Open through the window service as in the
// program.
class CountingWindow : public testing::Test {
protected:
    CountingWindow() {
        // The factory must be in place before a record is opened, since Open gets its window from
        // it. It receives the record by reference, so it serves the fixture's record as well as
        // one a test makes itself.
        windows.CountWindow = [](CountRecord& item) { return CreateCountWindow(item); };
        record.Counts = Loaded;
        // The 17 seconds have no field in the window. An apply that takes the time fields
        // therefore leaves a trace even when nobody edited them: the start becomes 06:00:00.
        record.StartTime = EncodeDateTime(2009, 7, 6, 6, 0, 17, 0);
        record.Duration = 3600;
        record.SetTitle("2009.07.06 06:00");
    }

    // The cast to a reference throws std::bad_cast if the service made another kind of window,
    // which ends the test at once. The returned reference is valid as long as the record keeps its
    // window.
    TVerkehrszaehlungForm& Open() {
        record.Open();
        return dynamic_cast<TVerkehrszaehlungForm&>(*record.Window);
    }

    // Looks the button up by its object name, so a renamed control fails here with its name in the
    // message. EXPECT is used because the ASSERT macros return without a value and cannot stand in
    // a function that returns a pointer.
    QPushButton* Button(const char* name) {
        auto* button = record.Window ? Form().findChild<QPushButton*>(name) : nullptr;
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }

    TVerkehrszaehlungForm& Form() { return dynamic_cast<TVerkehrszaehlungForm&>(*record.Window); }

    // Replaces the whole text of an edit as the user would: select all, then type.
    static void Retype(QWidget* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // Members are destroyed in reverse order, so the record and the window it owns go first, while
    // the scripted dialogs, clock and windows still exist. Keep the record last.
    ScriptedDialogs dialogs;
    FixedClock clock{Start};
    ScriptedWindows windows;
    CountRecord record;
};

TEST_F(CountingWindow, EveryControlHasItsNameKindAndCaption) {
    TVerkehrszaehlungForm& form = Open();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.parentWidget(), nullptr);
    EXPECT_EQ(form.size(), QSize(871, 551));

    struct Named {
        const char* Name;
        const char* Kind;
        const char* Caption; // nullptr: not a button or label with a fixed caption
    };
    // The first column is the object name that findChild searches for, and that Click uses in the
    // other tests. A label whose text depends on the record, such as LabelGes, is listed with the
    // value the fixture's counters give it.
    const Named controls[] = {
        {"Button1", "QPushButton", "Neue Zählung starten"},
        {"Memo1", "TMemo", nullptr},
        {"Button2", "QPushButton", "Übernehmen"},
        {"DateEdit1", "QDateEdit", nullptr},
        {"SpinEdit1", "QSpinBox", nullptr},
        {"SpinEdit2", "QSpinBox", nullptr},
        {"Label8", "QLabel", "Dauer: "},
        {"Edit1", "QLineEdit", nullptr},
        {"Label9", "QLabel", "s"},
        {"Label7", "QLabel", "Gesamt:"},
        {"LabelGes", "QLabel", "55"},
        {"Label6", "QLabel", "Richtung der Route:"},
        {"ButRichtung", "QPushButton", "←"},
        {"Panel1", "QFrame", nullptr},
        {"ButMotoradL", "QPushButton", "←"},
        {"ButPKWL", "QPushButton", "←"},
        {"ButJeepL", "QPushButton", "←"},
        {"ButTransporterL", "QPushButton", "←"},
        {"ButLKWL", "QPushButton", "←"},
        {"Label1", "QLabel", "Motorrad"},
        {"Label2", "QLabel", "PKW"},
        {"Label3", "QLabel", "Jeep"},
        {"Label4", "QLabel", "Transporter/Bus"},
        {"Label5", "QLabel", "LKW"},
        {"ButMotoradR", "QPushButton", "→"},
        {"ButPKWR", "QPushButton", "→"},
        {"ButJeepR", "QPushButton", "→"},
        {"ButTransporterR", "QPushButton", "→"},
        {"ButLKWR", "QPushButton", "→"},
    };
    for (const Named& c : controls) {
        auto* widget = form.findChild<QWidget*>(c.Name);
        // A missing control stops the test here, because the checks below dereference the pointer.
        ASSERT_NE(widget, nullptr) << c.Name;
        // className gives the most derived class that has its own meta-object, so Memo1 must be a
        // TMemo and not merely the text edit it is built on.
        EXPECT_STREQ(widget->metaObject()->className(), c.Kind) << c.Name;
        if (!c.Caption)
            continue;
        if (auto* button = qobject_cast<QPushButton*>(widget))
            EXPECT_EQ(Text(button->text()), c.Caption) << c.Name;
        else
            EXPECT_EQ(Text(qobject_cast<QLabel*>(widget)->text()), c.Caption) << c.Name;
    }
    EXPECT_EQ(Text(form.windowTitle()), "2009.07.06 06:00");

    EXPECT_TRUE(form.DateEdit1->calendarPopup());
    EXPECT_EQ(form.DateEdit1->displayFormat(), "dd.MM.yyyy");
    EXPECT_EQ(form.SpinEdit1->minimum(), 0);
    EXPECT_EQ(form.SpinEdit1->maximum(), 23);
    EXPECT_EQ(form.SpinEdit2->minimum(), 0);
    EXPECT_EQ(form.SpinEdit2->maximum(), 59);
    EXPECT_EQ(form.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The tab stop is measured in average character widths of the memo's own font, so the expected
    // value follows whichever font is installed.
    EXPECT_DOUBLE_EQ(form.Memo1->tabStopDistance(),
                     12.5 * QFontMetricsF(form.Memo1->font()).averageCharWidth());

    // The filled time fields of the stored count.
    EXPECT_EQ(Text(form.DateEdit1->text()), "06.07.2009");
    EXPECT_EQ(form.SpinEdit1->value(), 6);
    EXPECT_EQ(form.SpinEdit2->value(), 0);
    EXPECT_EQ(Text(form.Edit1->text()), "3600");
    EXPECT_EQ(form.Memo1->Lines(), record.BuildText());
}

// "Arial Black" where installed, else the black weight of the default sans font.
TEST_F(CountingWindow, ArrowButtonsAndClassLabelsUseTheHeavyFont) {
    TVerkehrszaehlungForm& form = Open();
    const auto heavy = [](const QFont& font) {
        return font.family() == "Arial Black" || font.weight() == QFont::Black;
    };
    // The direction button carries an arrow as well, so it is held to the same font as the left
    // and right buttons of the classes.
    std::vector<QPushButton*> arrows = {form.ButRichtung};
    for (std::size_t k = 0; k < CountRecord::ClassCount; ++k) {
        arrows.push_back(form.LeftButtons[k]);
        arrows.push_back(form.RightButtons[k]);
        EXPECT_EQ(form.ClassLabels[k]->font().pixelSize(), 23);
        EXPECT_TRUE(heavy(form.ClassLabels[k]->font()));
    }
    for (QPushButton* button : arrows) {
        EXPECT_EQ(button->font().pixelSize(), 27) << Text(button->objectName());
        EXPECT_TRUE(heavy(button->font())) << Text(button->objectName());
    }
}

// Each class row of the panel, top to bottom in class order: the left button at the panel's
// left edge, the centred label, the right button at its right edge. The panel reaches the
// window's bottom and right edges at any size.
TEST_F(CountingWindow, ClassRowsFillThePanelAtAnySize) {
    TVerkehrszaehlungForm& form = Open();
    // The second size shows that the panel takes up the added space; the first is the size the
    // window opens with.
    for (const QSize size : {QSize(871, 551), QSize(1100, 800)}) {
        form.resize(size);
        const QRect panel = form.Panel1->geometry();
        // QRect::right() is the last column inside the rectangle, not the one after it. In a
        // window 871 wide the last column is 870, so a panel ending at column 865 leaves a gap of
        // 5.
        EXPECT_LE(size.width() - 1 - panel.right(), 10);
        EXPECT_LE(size.height() - 1 - panel.bottom(), 10);
        EXPECT_GT(panel.left(), form.Memo1->geometry().right());
        EXPECT_GT(panel.top(), form.ButRichtung->geometry().bottom());
        // Holds the bottom of the previous row's left button, so the check below also rules out
        // overlapping rows. Starting at -1 lets the first button sit at the very top of the panel.
        int previousTop = -1;
        for (std::size_t k = 0; k < CountRecord::ClassCount; ++k) {
            const QRect left = form.LeftButtons[k]->geometry();
            const QRect label = form.ClassLabels[k]->geometry();
            const QRect right = form.RightButtons[k]->geometry();
            EXPECT_EQ(form.LeftButtons[k]->parentWidget(), form.Panel1);
            EXPECT_LE(left.left(), 5);
            // The mirror of the left edge: the panel's last column is width - 1, so width - 6
            // allows the same gap of 5 pixels.
            EXPECT_GE(right.right(), panel.width() - 6);
            EXPECT_GT(label.left(), left.right());
            EXPECT_LT(label.right(), right.left());
            // Whole-pixel division can move either centre by one, hence the tolerance.
            EXPECT_NEAR(label.center().x(), panel.width() / 2, 1) << k;
            EXPECT_TRUE(form.ClassLabels[k]->alignment() & Qt::AlignHCenter);
            EXPECT_GT(left.top(), previousTop);
            previousTop = left.bottom();
        }
        EXPECT_LE(previousTop, panel.height());
        EXPECT_LT(form.Button2->geometry().bottom(), form.DateEdit1->geometry().top());
        EXPECT_LT(form.Memo1->geometry().bottom(), form.Button2->geometry().top());
        EXPECT_EQ(form.Button2->geometry().right(), form.Memo1->geometry().right());
    }
}

// A freshly opened stored count is idle, so the arrows must not alter its loaded values. Both
// buttons of each class are clicked, because one that counted would change the counters, the memo
// and the total.
TEST_F(CountingWindow, ArrowsBeforeTheFirstStartChangeNothing) {
    TVerkehrszaehlungForm& form = Open();
    const TLineList shown = form.Memo1->Lines();
    for (std::size_t k = 0; k < CountRecord::ClassCount; ++k) {
        QTest::mouseClick(form.LeftButtons[k], Qt::LeftButton);
        QTest::mouseClick(form.RightButtons[k], Qt::LeftButton);
    }
    EXPECT_EQ(record.Counts, Loaded);
    EXPECT_EQ(form.Memo1->Lines(), shown);
    EXPECT_EQ(Text(form.LabelGes->text()), "55");
    EXPECT_EQ(Text(form.Button1->text()), "Neue Zählung starten");
}

// While the direction button shows ←, a left arrow counts with the route and raises the even entry
// of its class. After the switch the sides trade places: ButPKWL raises entry 3 instead of 2, and
// ButPKWR raises entry 2. Entries already counted stay where they are.
TEST_F(CountingWindow, TheDirectionButtonDecidesWhichEntryAPkwButtonRaises) {
    TVerkehrszaehlungForm& form = Open();
    Click("Button1");
    Click("ButPKWL");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 0}));
    Click("ButRichtung");
    EXPECT_EQ(Text(form.ButRichtung->text()), "→");
    Click("ButPKWL");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 1}));
    Click("ButPKWR");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 2, 1}));
    EXPECT_EQ(form.Memo1->Lines()[1], "PKW\t2\t1");
    EXPECT_EQ(Text(form.LabelGes->text()), "3");
    Click("ButRichtung");
    EXPECT_EQ(Text(form.ButRichtung->text()), "←");
    Click("ButLKWR");
    // With the direction back at ←, the right arrow counts against the route again: LKW is class
    // 4, so its entry is 2 * 4 + 1 = 9.
    EXPECT_EQ(record.Counts, (Counts{0, 0, 2, 1, 0, 0, 0, 0, 0, 1}));
}

TEST_F(CountingWindow, StartingClearsTheCountersAndSetsTheTitle) {
    TVerkehrszaehlungForm& form = Open();
    Click("Button1");
    EXPECT_TRUE(form.Counting());
    // An empty initialiser sets all entries to zero, so this also proves that none of the loaded
    // values survives the start.
    EXPECT_EQ(record.Counts, Counts{});
    EXPECT_EQ(form.Memo1->Lines(), ZeroText);
    EXPECT_EQ(Text(form.LabelGes->text()), "0");
    // Exact equality is intended: the start is the clock's reading as it stands, seconds included.
    EXPECT_EQ(record.StartTime, Start);
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(Text(form.Button1->text()), "Messung Stoppen");
    EXPECT_EQ(Text(form.DateEdit1->text()), "28.06.2015");
    EXPECT_EQ(form.SpinEdit1->value(), 14);
    EXPECT_EQ(form.SpinEdit2->value(), 5);
    EXPECT_EQ(Text(form.Edit1->text()), "0");

    // The memo takes no typing while the count runs.
    EXPECT_TRUE(form.Memo1->isReadOnly());
    form.Memo1->setFocus();
    QTest::keyClicks(form.Memo1, "LKW");
    EXPECT_EQ(form.Memo1->Lines(), ZeroText);
}

TEST_F(CountingWindow, ACountStopped90AndAHalfSecondsAfterItsStartLasts90) {
    TVerkehrszaehlungForm& form = Open();
    Click("Button1");
    Click("ButJeepL");
    // Date-times count in days, so seconds are divided by the length of a day. The half second
    // keeps the difference away from a whole second, where rounding in the floating-point sum
    // could make 89 out of 90.
    clock.Time = Start + 90.5 / SecondsPerDay;
    Click("Button1");
    EXPECT_FALSE(form.Counting());
    EXPECT_EQ(record.Duration, 90);
    EXPECT_EQ(Text(form.Edit1->text()), "90");
    EXPECT_EQ(Text(form.Button1->text()), "Neue Messung Starten");
    EXPECT_FALSE(form.Memo1->isReadOnly());
    EXPECT_EQ(record.Counts, (Counts{0, 0, 0, 0, 1}));
    EXPECT_EQ(Text(form.LabelGes->text()), "1");
    // After the stop the arrows count nothing.
    Click("ButJeepL");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 0, 0, 1}));
}

// Edits the three start fields and leaves the duration and the memo alone, so the apply must set a
// new start and keep the other values.
TEST_F(CountingWindow, ApplyingDateHourAndMinuteSetsStartTitleAndCaption) {
    TVerkehrszaehlungForm& form = Open();
    form.DateEdit1->setFocus();
    // Typing begins in the day section, and the date edit moves on when a section is full: 28,
    // then 06, then 2015.
    form.DateEdit1->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(form.DateEdit1, "28062015");
    Retype(form.SpinEdit1, "14");
    Retype(form.SpinEdit2, "5");
    EXPECT_EQ(Text(form.DateEdit1->text()), "28.06.2015");
    Click("Button2");
    // The fields hold no seconds, so the applied start falls on the full minute and the stored 17
    // seconds are gone.
    EXPECT_EQ(record.StartTime, EncodeDateTime(2015, 6, 28, 14, 5, 0, 0));
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(Text(form.windowTitle()), "2015.06.28 14:05");
    EXPECT_EQ(record.Duration, 3600);
    EXPECT_EQ(record.Counts, Loaded);
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(CountingWindow, ACountTextTypedWhileIdleReplacesTheCounters) {
    TVerkehrszaehlungForm& form = Open();
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
    // Sent key by key, because tabs and line ends must arrive as the Tab and Return keys. The last
    // line has no line end, which would add an empty fourth line to the memo.
    for (const char* line : {"PKW\t3\t4\n", "LKW\tx\t1\n", "jeep\t5"}) {
        for (const char* c = line; *c; ++c) {
            if (*c == '\t')
                QTest::keyClick(form.Memo1, Qt::Key_Tab);
            else if (*c == '\n')
                QTest::keyClick(form.Memo1, Qt::Key_Return);
            else
                QTest::keyClicks(form.Memo1, QString(QChar(*c)));
        }
    }
    const TLineList typed = {"PKW\t3\t4", "LKW\tx\t1", "jeep\t5"};
    EXPECT_EQ(form.Memo1->Lines(), typed);
    Click("Button2");
    // The PKW line fills entries 2 and 3. The LKW line is passed over as a whole because x is no
    // number, so even its valid 1 is not taken. The class name matches in lower case, and the
    // missing second number of Jeep counts as 0. Classes without a line drop to 0, which leaves 3
    // + 4 + 5 = 12.
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3, 4, 5, 0}));
    EXPECT_EQ(Text(form.LabelGes->text()), "12");
    // The apply reads the memo without rewriting it, so the unreadable line and the lower-case
    // name stay as typed.
    EXPECT_EQ(form.Memo1->Lines(), typed);
}

// Each time field, changed by the user, makes the next apply take the fields again.
TEST_F(CountingWindow, EveryTimeFieldMarksTheFieldsChanged) {
    TVerkehrszaehlungForm& form = Open();
    const std::pair<QWidget*, QString> edits[] = {
        {form.SpinEdit1, "7"}, {form.SpinEdit2, "31"}, {form.Edit1, "60"}, {form.DateEdit1, "1"}};
    for (const auto& [edit, text] : edits) {
        // Applying first clears the mark, so the one found below can come only from the field
        // edited in this round.
        Click("Button2");
        ASSERT_FALSE(form.Logic().TimeChanged);
        if (edit == form.DateEdit1) {
            form.DateEdit1->setFocus();
            form.DateEdit1->setSelectedSection(QDateTimeEdit::DaySection);
            // Steps the selected day from 6 to 7, which is the day expected in the start at the
            // end.
            QTest::keyClick(form.DateEdit1, Qt::Key_Up);
        } else {
            Retype(edit, text);
        }
        EXPECT_TRUE(form.Logic().TimeChanged) << Text(edit->objectName());
    }
    Click("Button2");
    // The edits of all four rounds add up: the values typed earlier stay in their fields while
    // later ones are applied.
    EXPECT_EQ(record.StartTime, EncodeDateTime(2009, 7, 7, 7, 31, 0, 0));
    EXPECT_EQ(record.Duration, 60);
}

// Closing hides the window but neither destroys it nor ends the count. The 999 typed into the
// duration field is never applied, so it shows whether reopening fills the fields afresh.
TEST_F(CountingWindow, AClosedWindowCountsOnAndOpensAgainAsItWas) {
    TVerkehrszaehlungForm& form = Open();
    Click("Button1");
    Click("ButMotoradR");
    Retype(form.Edit1, "999");
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    // Everything below uses the form reference, so the test stops here if closing took the window
    // away from its record.
    ASSERT_EQ(record.Window.get(), &form);

    record.Open();
    EXPECT_EQ(record.Window.get(), &form);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Counting());
    EXPECT_EQ(Text(form.Button1->text()), "Messung Stoppen");
    EXPECT_EQ(record.Counts, (Counts{0, 1}));
    // Opening again refills the time fields.
    EXPECT_EQ(Text(form.Edit1->text()), "0");
    Click("ButMotoradR");
    EXPECT_EQ(record.Counts, (Counts{0, 2}));
}

TEST_F(CountingWindow, SavingWhileCountingStopsTheCount) {
    TVerkehrszaehlungForm& form = Open();
    Click("Button1");
    Click("ButTransporterL");
    // 42.7 seconds are stored as 42: the duration is cut to whole seconds, where rounding would
    // give 43.
    clock.Time = Start + 42.7 / SecondsPerDay;
    // Writing the record is what ends the count. The duration has to be fixed before it goes into
    // the element, and the window follows with its caption, its duration field and its memo.
    ElementPtr element(record.SaveToXML());
    EXPECT_EQ(element->GetAttribute("duration"), "42");
    EXPECT_EQ(element->GetAttribute("title"), "2015.06.28 14:05");
    EXPECT_FALSE(form.Counting());
    EXPECT_EQ(Text(form.Button1->text()), "Neue Messung Starten");
    EXPECT_FALSE(form.Memo1->isReadOnly());
    EXPECT_EQ(Text(form.Edit1->text()), "42");
    EXPECT_EQ(form.Memo1->Lines()[3], "Transporter\t1\t0");
}

// The error reaches the error net; the start and the title are set by then, the caption, the
// counters and the total are not, and the fields no longer count as changed.
TEST_F(CountingWindow, ADurationThatIsNoNumberEndsTheApplyThroughTheErrorNet) {
    TVerkehrszaehlungForm& form = Open();
    Retype(form.Edit1, "abc");
    form.Memo1->SetLines({"PKW\t3\t4"});
    Click("Button2");
    ASSERT_EQ(dialogs.Errors, std::vector<std::string>{"\"abc\" is an invalid integer."});
    // The lost 17 seconds prove that the start was already written when the duration failed. The
    // title cannot show this, since it reads the same before and after.
    EXPECT_EQ(record.StartTime, EncodeDateTime(2009, 7, 6, 6, 0, 0, 0));
    EXPECT_EQ(record.Title(), "2009.07.06 06:00");
    EXPECT_EQ(record.Duration, 3600);
    EXPECT_EQ(record.Counts, Loaded);
    EXPECT_EQ(Text(form.LabelGes->text()), "55");
    // The mark is cleared although the apply failed, so the next one does not read the duration
    // field again and cannot fail on the same text.
    EXPECT_FALSE(form.Logic().TimeChanged);

    // The same apply again reads only the memo.
    Click("Button2");
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    // With the time fields skipped, the apply gets as far as the memo: the PKW line gives 3 and 4,
    // the loaded values of the other classes become 0, and the total is 7.
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3, 4}));
    EXPECT_EQ(Text(form.LabelGes->text()), "7");
}

TEST_F(CountingWindow, TheCaptionChangesOnlyWithAnApply) {
    record.SetTitle("");
    TVerkehrszaehlungForm& form = Open();
    EXPECT_EQ(Text(form.windowTitle()), "Verkehrszählung");
    Click("Button1");
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    // The start has given the record a new title, but the caption waits for Button2. Stopping the
    // count does not refresh it either.
    EXPECT_EQ(Text(form.windowTitle()), "Verkehrszählung");
    Click("Button1");
    Click("Button2");
    EXPECT_EQ(Text(form.windowTitle()), "2015.06.28 14:05");
}

// A damaged file may hold a start outside the calendar: the window opens all the same, with the
// date-time 0 in its fields, and applying them gives that start.
TEST_F(CountingWindow, AStartOutsideTheCalendarOpensWithTheFieldsAtZero) {
    // A finite number, but far beyond any date that can be split into year, month and day.
    record.StartTime = 1e300;
    TVerkehrszaehlungForm& form = Open();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Text(form.DateEdit1->text()), "30.12.1899");
    EXPECT_EQ(form.SpinEdit1->value(), 0);
    EXPECT_EQ(form.SpinEdit2->value(), 0);
    EXPECT_EQ(Text(form.Edit1->text()), "3600");
    // Filling the fields does not write back, so opening a damaged count leaves its stored start
    // untouched.
    EXPECT_EQ(record.StartTime, 1e300);
    Click("Button2");
    // No field was edited, yet the start is replaced: after opening, the fields count as changed,
    // and the first apply takes them.
    EXPECT_EQ(record.StartTime, 0);
    EXPECT_EQ(record.Title(), "1899.12.30 00:00");
    EXPECT_TRUE(dialogs.Errors.empty());
}

// Counting by keyboard: wherever the focus is in the window, 1 to 5 count with the route and
// Q W E R T against it, whatever the direction button shows; Ctrl+Z takes back the last
// vehicle. The keys are named in the arrow buttons' tooltips and in a line of help.
TEST_F(CountingWindow, KeysCountAndCtrlZTakesBackWhereverTheFocusIs) {
    TVerkehrszaehlungForm& form = Open();
    // Keyboard focus and window shortcuts depend on the window being active, which showing it does
    // not guarantee in a test run.
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(Text(form.LabelTasten->text()),
              "Tasten: 1–5 mit der Route, Q W E R T gegen die Route, Strg+Z nimmt das letzte "
              "Fahrzeug zurück");
    EXPECT_TRUE(form.LabelTasten->isVisible());
    EXPECT_GT(form.LabelTasten->geometry().top(), form.LeftButtons[4]->geometry().bottom());
    EXPECT_EQ(Text(form.LeftButtons[1]->toolTip()), "Mit der Route zählen (Taste 2)");
    EXPECT_EQ(Text(form.RightButtons[1]->toolTip()), "Gegen die Route zählen (Taste W)");

    // Before the start the keys count nothing.
    QTest::keyClick(&form, Qt::Key_1);
    EXPECT_EQ(record.Counts, Loaded);

    Click("Button1");
    // The start button has the focus now; the window itself and an arrow button take keys too.
    QTest::keyClick(form.Button1, Qt::Key_2);
    QTest::keyClick(&form, Qt::Key_W);
    form.LeftButtons[4]->setFocus();
    QTest::keyClick(form.LeftButtons[4], Qt::Key_5);
    // A digit from the numeric keypad arrives with an extra modifier and must count like the one
    // in the top row.
    QTest::keyClick(form.LeftButtons[4], Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(form.ButRichtung, Qt::Key_T);
    // Key 2 gives entry 2 and W entry 3, the two directions of PKW. The two presses of 5 give
    // entry 8 its 2, and T gives entry 9. Together that makes the total of 5.
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 1, 0, 0, 0, 0, 2, 1}));
    EXPECT_EQ(form.Memo1->Lines(), record.BuildText());
    EXPECT_EQ(Text(form.LabelGes->text()), "5");

    // The direction button turns the arrows' tooltips, not the keys.
    Click("ButRichtung");
    EXPECT_EQ(Text(form.LeftButtons[1]->toolTip()), "Gegen die Route zählen (Taste W)");
    EXPECT_EQ(Text(form.RightButtons[1]->toolTip()), "Mit der Route zählen (Taste 2)");
    QTest::keyClick(form.ButRichtung, Qt::Key_1);
    // Key 1 still raises entry 0, with the route, although the direction button has been turned.
    EXPECT_EQ(record.Counts, (Counts{1, 0, 1, 1, 0, 0, 0, 0, 2, 1}));

    // Ctrl+Z takes back, a vehicle at a time, also one clicked on an arrow.
    Click("ButJeepR");
    // With the direction turned, the right arrow counts with the route, so Jeep's entry 4 rises
    // and not entry 5.
    EXPECT_EQ(record.Counts[4], 1);
    QTest::keyClick(form.ButRichtung, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record.Counts[4], 0);
    // The second step goes back past the click to the vehicle counted with key 1, which shows that
    // clicks and keys share one history.
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record.Counts[0], 0);
    EXPECT_EQ(Text(form.LabelGes->text()), "5");
    EXPECT_EQ(form.Memo1->Lines()[0], "Motorrad\t0\t0");

    // After the stop there is nothing left to take back.
    Click("Button1");
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_3);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 1, 0, 0, 0, 0, 2, 1}));
    // The history is emptied by the stop, so Ctrl+Z cannot alter a finished count.
    EXPECT_EQ(form.Logic().UndoDepth(), 0u);
}

// The memo and the time fields keep their keys: a digit typed into the duration field is a
// digit, and nothing typed into the memo counts.
TEST_F(CountingWindow, TheMemoAndTheTimeFieldsKeepTheirKeys) {
    TVerkehrszaehlungForm& form = Open();
    QApplication::setActiveWindow(&form);
    Click("Button1");
    QTest::keyClick(form.Button1, Qt::Key_1);
    const Counts one = {1};
    ASSERT_EQ(record.Counts, one);

    // Both digits are counting keys elsewhere in the window, as is the Q that follows, so a key
    // that slipped through would change the counters.
    Retype(form.Edit1, "12");
    QTest::keyClick(form.Edit1, Qt::Key_Q);
    EXPECT_EQ(Text(form.Edit1->text()), "12q");
    // Ctrl+Z there undoes the typing, not the vehicle.
    QTest::keyClick(form.Edit1, Qt::Key_Z, Qt::ControlModifier);
    // How much typing one undo removes is up to the line edit, so the test asks only that the text
    // has changed.
    EXPECT_NE(Text(form.Edit1->text()), "12q");
    EXPECT_EQ(record.Counts, one);
    Retype(form.SpinEdit1, "3");
    EXPECT_EQ(form.SpinEdit1->value(), 3);
    form.DateEdit1->setFocus();
    QTest::keyClick(form.DateEdit1, Qt::Key_1);

    form.Memo1->setFocus();
    // The memo is read-only while the count runs, so these keys do not edit it either. They must
    // end there and not be passed on to the window as vehicles.
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_W, Qt::Key_5})
        QTest::keyClick(form.Memo1, key);
    QTest::keyClick(form.Memo1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record.Counts, one);
    EXPECT_EQ(form.Memo1->Lines(), record.BuildText());

    // Back on a button, the keys count again.
    form.Button2->setFocus();
    QTest::keyClick(form.Button2, Qt::Key_4);
    // Key 4 stands for Transporter, class 3, and raises its entry with the route, 2 * 3 = 6.
    EXPECT_EQ(record.Counts, (Counts{1, 0, 0, 0, 0, 0, 1}));

    // An apply ends what can be taken back.
    Click("Button2");
    QTest::keyClick(form.Button2, Qt::Key_Z, Qt::ControlModifier);
    // The vehicle counted with key 4 stays, because the apply in between has emptied the history.
    EXPECT_EQ(record.Counts, (Counts{1, 0, 0, 0, 0, 0, 1}));
}

TEST_F(CountingWindow, TheRecordDestroysItsWindow) {
    auto item = std::make_unique<CountRecord>();
    item->Open();
    // A QPointer turns null when its object is destroyed, so the check after the reset does not
    // touch freed memory.
    QPointer<QWidget> window = dynamic_cast<QWidget*>(item->Window.get());
    // Without this check a failed cast would leave the pointer null from the beginning, and the
    // last expectation would pass without proving anything.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    item.reset();
    EXPECT_TRUE(window.isNull());
}

} // namespace
