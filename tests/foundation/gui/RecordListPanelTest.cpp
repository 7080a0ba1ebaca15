/*
 * Checks that a panel of rows mirrors a record list, both on screen and in the XML the list is
 * bound to. A test builds an element tree and binds it to the list, which makes records through
 * its OnCreateItem hook, so the hook has to be set before the binding. The panel then shows one
 * row per record, and the tests act on the rows' buttons or on the records and read the result
 * back from labels, geometry and painted pixels. Binding null empties the panel, and the element
 * then holds the changed titles. Removed rows are destroyed by a deferred deletion, which the
 * tests trigger by hand.
 */
#include "foundation/gui/RecordListPanel.h"

#include "ScriptedServices.h"
#include "SelectedItem.h"
#include "TitleItem.h"
#include "count/CountRecord.h"
#include "measurement/MeasurementRecord.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ElementPtr = std::unique_ptr<XML::TElement>;

// Builds one child per title, in the given order, so the position of a title is also the expected
// position of its row. The caller owns the tree; the list is handed only a raw pointer to it.
ElementPtr Collection(const std::vector<std::string>& titles, const char* childName = "ITEM") {
    ElementPtr element = XML::TElement::Create();
    element->name = "LISTE";
    for (const std::string& title : titles) {
        XML::TElement* child = element->AppendChild(XML::TElement::Create());
        child->name = childName;
        child->SetAttribute("title", title);
    }
    return element;
}

class RecordListPanelTest : public testing::Test {
protected:
    RecordListPanelTest() {
        // The requested name is ignored: whatever the children are called, the fixture's list
        // holds TitleItem records.
        records.OnCreateItem = [this](const std::string&) -> std::unique_ptr<TRecordItem> {
            return std::make_unique<TitleItem>();
        };
        records.OnOpenItem = [this](TRecordItem&) { ++opened; };
        panel.resize(300, 400);
        panel.show();
    }

    // The row texts in list order, checking that every row is placed as it should be: stacked
    // from the top of the scroll area, each directly below the one before and as wide as it.
    std::vector<std::string> RowTitles() {
        std::vector<std::string> titles;
        // Sum of the heights of the rows passed so far, which is where the next row must start:
        // with rows 22 pixels high the tops are 0, 22 and 44.
        int y = 0;
        for (RecordRow* row : panel.Rows()) {
            EXPECT_EQ(row->List, &panel);
            EXPECT_TRUE(row->isVisible());
            EXPECT_EQ(row->parentWidget(), panel.scrollArea->widget());
            EXPECT_EQ(row->geometry(),
                      QRect(0, y, panel.scrollArea->viewport()->width(), row->height()));
            titles.push_back(row->titleLabel->text().toStdString());
            y += row->height();
        }
        return titles;
    }

    // Samples one pixel 10 from the right edge at half height. The buttons end 20 pixels before
    // that edge, so the sample meets the row's own background and not a button or the title.
    static bool Painted(RecordRow* row) {
        const QImage image = row->grab().toImage();
        return image.pixelColor(row->width() - 10, row->height() / 2) == QColor(Qt::blue);
    }

    // Carries out pending deleteLater calls. No event loop runs in these tests, so without this a
    // removed row would still exist when its QPointer is checked.
    static void DestroyDeferred() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Members are destroyed in reverse order, so the panel goes before the list it was built on,
    // and the scripted dialogs outlast both.
    ScriptedDialogs dialogs;
    TRecordList records;
    RecordListPanel panel{records, nullptr};
    int opened = 0;
};

TEST_F(RecordListPanelTest, LayoutOfTheEmptyUnboundPanel) {
    EXPECT_EQ(panel.addButton->text(), "+");
    EXPECT_FALSE(panel.addButton->isEnabled());
    // A disabled button swallows the click, so no record may appear while nothing is bound.
    QTest::mouseClick(panel.addButton, Qt::LeftButton);
    EXPECT_TRUE(records.Items().empty());
    // heading at the top left, the add button at the bottom left, the scroll area between.
    EXPECT_EQ(panel.heading->pos(), QPoint(2, 2));
    // QRect's bottom is the last pixel inside: in a panel 400 high it is 397, which leaves a
    // margin of two pixels, 398 and 399.
    EXPECT_EQ(panel.addButton->geometry().bottomLeft(), QPoint(2, panel.height() - 3));
    // Two pixels stay free on every side. With a heading ending at 20 and the button starting at
    // 370, the area starts at 23 and is 345 high, so its last pixel is 367.
    EXPECT_EQ(panel.scrollArea->geometry(),
              QRect(2, panel.heading->geometry().bottom() + 3, panel.width() - 4,
                    panel.addButton->y() - 2 - (panel.heading->geometry().bottom() + 3)));
}

TEST_F(RecordListPanelTest, RowsFollowTheListAndTheAddButtonFollowsTheBinding) {
    ElementPtr element = Collection({"a", "b", "c"});
    records.BindElement(element.get());
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(panel.addButton->isEnabled());
    RecordRow* row = panel.Rows()[0];
    EXPECT_EQ(row->openButton->text(), "...");
    EXPECT_EQ(row->deleteButton->text(), "-");

    QTest::mouseClick(panel.addButton, Qt::LeftButton);
    records.Items().back()->SetTitle("neu");
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "b", "c", "neu"}));

    // A QPointer turns null when its object is destroyed, so it can tell a destroyed row from one
    // merely taken out of the list.
    QPointer<RecordRow> first = row;
    records.BindElement(nullptr);
    DestroyDeferred();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(panel.Rows().empty());
    EXPECT_FALSE(panel.addButton->isEnabled());
}

TEST_F(RecordListPanelTest, ItemRowLayout) {
    ElementPtr element = Collection({"a"});
    records.BindElement(element.get());
    RecordRow* item = panel.Rows()[0];
    EXPECT_EQ(item->titleLabel->pos(), QPoint(4, 2));
    // A line of the title's text high, the title ending before the buttons.
    const int textHeight = item->titleLabel->fontMetrics().height();
    // Six pixels over the text height leave room for square buttons with a margin of two above and
    // below: text 16 high gives a row of 22 and buttons of 18.
    EXPECT_EQ(item->height(), textHeight + 6);
    EXPECT_GE(item->titleLabel->height(), textHeight);
    EXPECT_LT(item->titleLabel->geometry().right(), item->openButton->geometry().left());
    const QRect del = item->deleteButton->geometry();
    const QRect open = item->openButton->geometry();
    // The +1 turns the inclusive right edge into the first pixel after the button. In a row 280
    // wide with buttons of 18, delete covers 242 to 259 and open 222 to 239, two pixels apart.
    EXPECT_EQ(del.right() + 1, item->width() - 20);
    EXPECT_EQ(open.right() + 1, del.left() - 2);
    for (const QRect& button : {del, open}) {
        EXPECT_EQ(button.top(), 2);
        EXPECT_EQ(button.bottom() + 1, item->height() - 2);
        EXPECT_EQ(button.width(), button.height());
    }
}

TEST_F(RecordListPanelTest, openButtonOpensTheRecord) {
    ElementPtr element = Collection({"a"});
    records.BindElement(element.get());
    QTest::mouseClick(panel.Rows()[0]->openButton, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST_F(RecordListPanelTest, deleteButtonAsksThenTheRowLeavesAtOnceAndGoesAfterTheClick) {
    ElementPtr element = Collection({"a", "b", "c"});
    records.BindElement(element.get());
    QPointer<RecordRow> middle = panel.Rows()[1];

    dialogs.Answers = {TAnswer::No};
    QTest::mouseClick(middle->deleteButton, Qt::LeftButton);
    // Run after the refusal too, so that a deletion wrongly queued by it would show up in the next
    // check.
    DestroyDeferred();
    ASSERT_FALSE(middle.isNull());
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "b", "c"}));

    dialogs.Answers = {TAnswer::Yes};
    QTest::mouseClick(middle->deleteButton, Qt::LeftButton);
    // Questions keeps growing over both clicks, so the second question is at index 1; the
    // assertion guards that access.
    ASSERT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(dialogs.Questions[1].Caption, "Löschen");
    // The click comes from a button inside the row, so the row must outlive the click's handling.
    // Until the deferred deletion it stays as a hidden object cut off from list and record.
    ASSERT_FALSE(middle.isNull());
    EXPECT_EQ(middle->List, nullptr);
    EXPECT_EQ(middle->Record, nullptr);
    EXPECT_FALSE(middle->isVisible());
    // The gap closes at once.
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "c"}));
    DestroyDeferred();
    EXPECT_TRUE(middle.isNull());
}

TEST_F(RecordListPanelTest, ClickOnARowHighlightsItAloneInBlue) {
    ElementPtr element = Collection({"a", "b", "c"});
    records.BindElement(element.get());
    RecordRow* first = panel.Rows()[0];
    RecordRow* second = panel.Rows()[1];
    // Clicks in the strip right of the buttons, so that neither open nor delete is triggered.
    const auto clickPanel = [](RecordRow* row) {
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 10, 3));
    };
    EXPECT_FALSE(Painted(first));

    clickPanel(first);
    EXPECT_EQ(SelectedItem(records), first->Record);
    EXPECT_TRUE(Painted(first));

    clickPanel(second);
    EXPECT_EQ(SelectedItem(records), second->Record);
    EXPECT_FALSE(Painted(first));
    EXPECT_TRUE(Painted(second));

    // Deleting the selected row leaves no highlight.
    QTest::mouseClick(second->deleteButton, Qt::LeftButton);
    // The selection becomes empty and does not pass to a neighbouring row.
    EXPECT_EQ(SelectedItem(records), nullptr);
    for (RecordRow* row : panel.Rows())
        EXPECT_FALSE(Painted(row));
    DestroyDeferred();
}

// Both kinds of record show their title in the same row, always as plain text, and the row
// follows a title the record gets later.
TEST(RecordRows, TitlesOfBothKindsShowAsTheyStand) {
    ScriptedDialogs dialogs;
    for (const char* kind : {"MESSUNG", "ZAEHLUNG"}) {
        TRecordList records;
        records.OnCreateItem = [kind](const std::string&) -> std::unique_ptr<TRecordItem> {
            if (std::string(kind) == "MESSUNG")
                return std::make_unique<TMeasurementRecord>();
            return std::make_unique<TCountRecord>();
        };
        RecordListPanel panel(records, nullptr);
        panel.show();
        ElementPtr element = Collection({"<b>x</b>", "Ölmühle → Brücke"}, kind);
        for (const std::unique_ptr<XML::TNode>& child : element->children)
            static_cast<XML::TElement*>(child.get())->SetAttribute("duration", "0");
        records.BindElement(element.get());

        const std::vector<RecordRow*> rows = panel.Rows();
        ASSERT_EQ(rows.size(), 2u) << kind;
        EXPECT_EQ(rows[0]->titleLabel->text().toStdString(), "<b>x</b>") << kind;
        // The text alone proves little, since a label returns its markup unchanged even when it
        // renders it. Only the format shows that the tags appear literally.
        EXPECT_EQ(rows[0]->titleLabel->textFormat(), Qt::PlainText) << kind;
        EXPECT_EQ(rows[1]->titleLabel->text().toStdString(), "Ölmühle → Brücke") << kind;

        // Renames through the record and not the label, so the row has to pick up the change by
        // itself.
        rows[1]->Record->SetTitle("Umbenannt");
        EXPECT_EQ(rows[1]->titleLabel->text().toStdString(), "Umbenannt") << kind;
        records.BindElement(nullptr);
        EXPECT_EQ(static_cast<XML::TElement*>(element->children[1].get())->GetAttribute("title"),
                  "Umbenannt")
            << kind;
    }
}

std::unique_ptr<XML::TElement> Measurement(const std::string& name, const std::string& title,
                                           TLineList log) {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = name;
    // An empty title leaves the attribute out altogether.
    if (!title.empty())
        element->SetAttribute("title", title);
    // A count of days with a decimal comma: 42183 is 28 June 2015, and 0,5868055556 of a day is
    // 14:05, the text expected for the row with a log.
    element->SetAttribute("start", "42183,5868055556");
    element->AppendChild(XML::TText::Create(std::move(log)));
    return element;
}

// A measurement list bound to "MESSUNGEN" shows each stored title, or the start of a trip with
// a log, and writes the records back as "MESSUNG" elements with those titles.
TEST(RecordRows, MeasurementListLoadsTitlesAndWritesThemBack) {
    std::unique_ptr<XML::TElement> messungen = XML::TElement::Create();
    messungen->name = "MESSUNGEN";
    messungen->AppendChild(Measurement("MESSUNG", "Leere Fahrt", {}));
    // Loose text between the elements, which must not produce a row.
    messungen->AppendChild(XML::TText::Create({"dazwischen"}));
    messungen->AppendChild(
        Measurement("MESSUNG", "wird ersetzt", {"0\t\t\tA\t0\t250", "7,25\t12,5"}));
    messungen->AppendChild(Measurement("MESSUNG", "Ölmühle → Brücke", {}));
    messungen->AppendChild(Measurement("ANDERS", "fremd", {"1"}));

    TRecordList records;
    records.OnCreateItem = [](const std::string&) -> std::unique_ptr<TRecordItem> {
        return std::make_unique<TMeasurementRecord>();
    };
    RecordListPanel panel(records, nullptr);
    records.BindElement(messungen.get());

    std::vector<std::string> titles;
    for (RecordRow* row : panel.Rows())
        titles.push_back(row->titleLabel->text().toStdString());
    // Five children give four rows. The element named ANDERS does get a row, but neither its title
    // nor its start appears there.
    EXPECT_EQ(titles, (std::vector<std::string>{"Leere Fahrt", "2015.06.28 14:05",
                                                "Ölmühle → Brücke", ""}));

    records.Items()[1]->SetTitle("Umbenannt");
    records.BindElement(nullptr);
    std::vector<std::string> stored;
    for (const std::unique_ptr<XML::TNode>& child : messungen->children) {
        // The cast is unchecked and relies on the rewritten list holding elements only, the loose
        // text being gone.
        const auto* measurement = static_cast<const XML::TElement*>(child.get());
        EXPECT_EQ(measurement->name.str(), "MESSUNG");
        stored.push_back(measurement->GetAttribute("title"));
    }
    EXPECT_EQ(stored,
              (std::vector<std::string>{"Leere Fahrt", "Umbenannt", "Ölmühle → Brücke", ""}));
    // With the text gone, index 1 is the renamed record. Its log lines come back with six
    // tab-separated fields each, so the line of two values gains four tabs.
    EXPECT_EQ(static_cast<XML::TElement*>(messungen->children[1].get())->TextContent(false),
              (TLineList{"0\t\t\tA\t0\t250", "7,25\t12,5\t\t\t\t"}));
}

} // namespace
