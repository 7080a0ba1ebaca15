/*
 * Drives a TDataClass list through binding, adding, selecting, deleting and unbinding, and
 * compares both the widget chain and the XML tree with what is expected. Collection builds a bound
 * element, the fixture's factory turns its child elements into TitleItem rows, and BindElement
 * with another element or null writes the rows back. Between those two calls the tree keeps its
 * old children, so the tests check the chain first and the tree after the write-back. The elements
 * stay owned by the test and are declared before they are bound. Questions and errors land in the
 * scripted dialogs of the fixture, whose answers must be set before the click that asks.
 */
#include "app/DataClasses.h"

#include "ScriptedServices.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using ElementPtr = std::unique_ptr<XML::TElement>;

// A record kind of its own: it keeps the "title" of its element and fails to read an element
// marked with "fail", as a record whose stored number cannot be converted does.
class TitleItem : public TDataItem {
public:
    // The counter is borrowed and may be null, in which case opening the item counts nothing.
    explicit TitleItem(int* opened = nullptr) : opened_(opened) {}

    void Open() override {
        if (opened_)
            ++*opened_;
    }
    // Builds a new element from the title alone. Nothing else of the element once loaded is
    // carried over, so a "fail" mark or a foreign tag name is lost when a record passes through an
    // item, which later tests use to tell a kept element from a rewritten one.
    XML::TElement* SaveToXML() override {
        XML::TElement* element = XML::TElement::Create();
        element->name = "ITEM";
        element->SetAttribute("title", Title);
        return element;
    }
    // Throws before the title or label is touched. Any non-empty "fail" value triggers it, since
    // GetAttribute gives an empty string for a missing attribute.
    void LoadFromXML(const XML::TElement& element) override {
        if (!element.GetAttribute("fail").empty())
            throw std::runtime_error("\"x\" is an invalid integer");
        Title = element.GetAttribute("title");
        TitleLabel->setText(QString::fromStdString(Title));
    }

    std::string Title;

private:
    int* opened_;
};

// Returns a detached element as a raw pointer; the caller has to attach it to a parent, which then
// owns it, or destroy it.
XML::TElement* ItemElement(const std::string& title, const char* name = "ITEM") {
    XML::TElement* element = XML::TElement::Create();
    element->name = name;
    element->SetAttribute("title", title);
    return element;
}

// A collection element with one child element per title, text nodes between them.
ElementPtr Collection(const std::vector<std::string>& titles) {
    // Each title adds two children, so the element for title i stands at index 2 * i + 1: for
    // {"a", "b"} the children are text, a, text, b. The tests count on this when they expect 4 or
    // 6 children or pick one by index.
    ElementPtr element(XML::TElement::Create());
    element->name = "MESSUNGEN";
    element->SetAttribute("keep", "yes");
    for (const std::string& title : titles) {
        element->AppendChild(XML::TText::Create({"between"}));
        element->AppendChild(ItemElement(title));
    }
    return element;
}

// The titles of the child elements; every child must be an element.
std::vector<std::string> ChildTitles(const XML::TElement& element) {
    std::vector<std::string> titles;
    for (const XML::TNode* node : element.children) {
        // EXPECT_EQ lets the test run on after a mismatch, so the check below is still needed to
        // keep the cast away from text nodes.
        EXPECT_EQ(node->kind, XML::ELEMENT_NODE);
        if (node->kind == XML::ELEMENT_NODE)
            titles.push_back(static_cast<const XML::TElement*>(node)->GetAttribute("title"));
    }
    return titles;
}

// Gives each test a shown list with a factory that logs the names it is asked for and makes items
// that count into `opened`.
class DataClassTest : public testing::Test {
protected:
    DataClassTest() {
        list.resize(300, 400);
        list.OnCreateItem = [this](const std::string& name) -> TDataItem* {
            names.push_back(name);
            return new TitleItem(&opened);
        };
        // A child widget reports itself visible only when its ancestors are shown, and Chain
        // checks isVisible on the items.
        list.show();
    }

    // The titles along the chain, checking the links, the owner and the placement: stacked
    // from the top of the scroll area, each directly below the one before and as wide as it.
    std::vector<std::string> Chain() {
        std::vector<std::string> titles;
        TDataItem* previous = nullptr;
        int y = 0;
        // `y` adds up the heights of the items passed so far: with rows 20 high the third is
        // expected at 40. Calling this after a deletion therefore also proves that the rows below
        // moved up.
        for (TDataItem* item = list.FirstItem; item; item = item->Next) {
            EXPECT_EQ(item->Prev, previous);
            EXPECT_EQ(item->List, &list);
            EXPECT_TRUE(item->isVisible());
            EXPECT_EQ(item->parentWidget(), list.ScrollArea->widget());
            EXPECT_EQ(item->geometry(),
                      QRect(0, y, list.ScrollArea->viewport()->width(), item->height()));
            // The cast holds because the factories in these tests make no other kind of item.
            titles.push_back(static_cast<TitleItem*>(item)->Title);
            y += item->height();
            previous = item;
        }
        // Covers the empty list too: the loop then leaves `previous` null, and LastItem has to be
        // null as well.
        EXPECT_EQ(list.LastItem, previous);
        return titles;
    }

    // Follows the Next links from the head; `index` must be less than the number of items.
    TDataItem* At(int index) {
        TDataItem* item = list.FirstItem;
        for (int i = 0; i < index; ++i)
            item = item->Next;
        return item;
    }

    // Samples one pixel 10 from the right edge at half height. The delete button ends 20 pixels
    // before that edge, so the sample hits the bare panel and no button or label.
    static bool Highlighted(TDataItem* item) {
        const QImage image = item->grab().toImage();
        return image.pixelColor(item->width() - 10, item->height() / 2) == QColor(Qt::blue);
    }

    // Qt runs deleteLater only from an event loop, and the tests do not run one. This delivers the
    // pending deletions for all objects, so a test decides when a deferred item goes.
    static void DestroyDeferred() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ScriptedDialogs dialogs;
    TDataClass list{nullptr};
    std::vector<std::string> names;
    int opened = 0;
};

TEST_F(DataClassTest, StartsUnboundAndEmptyWithAddDisabled) {
    EXPECT_EQ(list.AddButton->text(), "+");
    EXPECT_FALSE(list.AddButton->isEnabled());
    // Clicking the disabled button must not create an item while no element is bound.
    QTest::mouseClick(list.AddButton, Qt::LeftButton);
    EXPECT_EQ(list.FirstItem, nullptr);
    EXPECT_EQ(list.LastItem, nullptr);
    // Layout: heading at the top left, the add button at the bottom left, the scroll area
    // between them.
    EXPECT_EQ(list.Heading->pos(), QPoint(2, 2));
    // QRect::bottom is the last row inside the rectangle, so height - 3 leaves two rows free: in a
    // list 400 high the button ends at 397, with 398 and 399 below it.
    EXPECT_EQ(list.AddButton->geometry().bottomLeft(), QPoint(2, list.height() - 3));
    EXPECT_EQ(list.ScrollArea->geometry(),
              QRect(2, list.Heading->geometry().bottom() + 3, list.width() - 4,
                    list.AddButton->y() - 2 - (list.Heading->geometry().bottom() + 3)));
}

TEST_F(DataClassTest, BindingMakesOneItemPerChildElementInDocumentOrder) {
    ElementPtr element = Collection({"a", "b", "c"});
    list.BindElement(element.get());
    EXPECT_EQ(Chain(), (std::vector<std::string>{"a", "b", "c"}));
    // The names are all alike, so this shows one factory call per element and none for the text
    // nodes, but not the order of the calls.
    EXPECT_EQ(names, (std::vector<std::string>{"ITEM", "ITEM", "ITEM"}));
    EXPECT_EQ(At(1)->TitleLabel->text(), "b");
    EXPECT_EQ(At(0)->OpenButton->text(), "...");
    EXPECT_EQ(At(0)->DeleteButton->text(), "-");
    EXPECT_TRUE(list.AddButton->isEnabled());
}

TEST_F(DataClassTest, ItemRowLayout) {
    ElementPtr element = Collection({"a"});
    list.BindElement(element.get());
    TDataItem* item = list.FirstItem;
    EXPECT_EQ(item->TitleLabel->pos(), QPoint(4, 2));
    EXPECT_EQ(item->height(), item->TitleLabel->height() + 6);
    const QRect del = item->DeleteButton->geometry();
    const QRect open = item->OpenButton->geometry();
    // right() + 1 is the first column past the button, so the gaps can be compared without the
    // off-by-one of QRect.
    EXPECT_EQ(del.right() + 1, item->width() - 20);
    EXPECT_EQ(open.right() + 1, del.left() - 2);
    for (const QRect& button : {del, open}) {
        EXPECT_EQ(button.top(), 2);
        EXPECT_EQ(button.bottom() + 1, item->height() - 2);
        EXPECT_EQ(button.width(), button.height());
    }
}

TEST_F(DataClassTest, BindingTheSameElementAgainKeepsEverything) {
    ElementPtr element = Collection({"a", "b"});
    list.BindElement(element.get());
    TDataItem* first = list.FirstItem;
    TDataItem* second = list.LastItem;
    second->Select();
    // A write-back would have left two children, one per item, instead of the four that include
    // the text nodes, and would have replaced the items and the selection.
    list.BindElement(element.get());
    EXPECT_EQ(list.FirstItem, first);
    EXPECT_EQ(list.LastItem, second);
    EXPECT_EQ(list.SelectedItem, second);
    EXPECT_EQ(element->children.size(), 4u); // nothing written back
}

TEST_F(DataClassTest, UnbindingWritesOneElementPerItemAndNothingElse) {
    ElementPtr element = Collection({"a", "b", "c"});
    list.BindElement(element.get());
    QPointer<TDataItem> item = list.FirstItem;
    // Changes the item alone; the new title can reach the element only through SaveToXML.
    static_cast<TitleItem*>(At(1))->Title = "B2";
    list.BindElement(nullptr);
    EXPECT_EQ(ChildTitles(*element), (std::vector<std::string>{"a", "B2", "c"}));
    EXPECT_EQ(element->GetAttribute("keep"), "yes");
    // The item is gone without DestroyDeferred, so unbinding destroys items at once, unlike the
    // delete button.
    EXPECT_TRUE(item.isNull());
    EXPECT_EQ(list.FirstItem, nullptr);
    EXPECT_EQ(list.Element, nullptr);
    EXPECT_FALSE(list.AddButton->isEnabled());
}

TEST_F(DataClassTest, RebindingWritesTheOldElementBackFirst) {
    ElementPtr first = Collection({"a", "b"});
    // The foreign element is the last child, which makes its name the first one the factory
    // receives.
    first->AppendChild(ItemElement("other name", "FREMD"));
    ElementPtr second = Collection({"x"});
    list.BindElement(first.get());
    EXPECT_EQ(names.front(), "FREMD"); // children are read from the last
    list.BindElement(second.get());
    // Text nodes are gone; the foreign element went through an item and comes back as one.
    EXPECT_EQ(ChildTitles(*first), (std::vector<std::string>{"a", "b", "other name"}));
    // Index 2 follows from the two titles before it, since no text nodes remain. SaveToXML gives
    // the name ITEM whatever the element was called before.
    EXPECT_EQ(static_cast<XML::TElement*>(first->children[2])->name.str(), "ITEM");
    EXPECT_EQ(Chain(), std::vector<std::string>{"x"});
}

TEST_F(DataClassTest, AddButtonAppendsAnItemThatReachesTheElementAtWriteBack) {
    ElementPtr element = Collection({});
    list.BindElement(element.get());
    QTest::mouseClick(list.AddButton, Qt::LeftButton);
    ASSERT_NE(list.FirstItem, nullptr);
    EXPECT_EQ(list.FirstItem, list.LastItem);
    EXPECT_EQ(list.SelectedItem, nullptr);
    EXPECT_EQ(opened, 0);
    // Adding changes only the chain; the element stays empty until the unbind below.
    EXPECT_TRUE(element->children.empty());

    static_cast<TitleItem*>(list.FirstItem)->Title = "one";
    QTest::mouseClick(list.AddButton, Qt::LeftButton);
    static_cast<TitleItem*>(list.LastItem)->Title = "two";
    QTest::mouseClick(list.AddButton, Qt::LeftButton);
    // An added item has no element to take a name from, so the factory is called with an empty
    // one.
    EXPECT_EQ(names, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Chain(), (std::vector<std::string>{"one", "two", ""}));

    // The third item was never given a title and still yields an element; its title reads back as
    // empty.
    list.BindElement(nullptr);
    EXPECT_EQ(ChildTitles(*element), (std::vector<std::string>{"one", "two", ""}));
}

TEST_F(DataClassTest, AddItemIgnoresAFactoryWithoutAnItem) {
    ElementPtr element = Collection({});
    list.BindElement(element.get());
    // Replaces the fixture's factory; a null result must leave the chain as it was.
    list.OnCreateItem = [](const std::string&) -> TDataItem* { return nullptr; };
    QTest::mouseClick(list.AddButton, Qt::LeftButton);
    EXPECT_EQ(list.FirstItem, nullptr);
}

TEST_F(DataClassTest, OpenButtonOpensTheItem) {
    ElementPtr element = Collection({"a"});
    list.BindElement(element.get());
    QTest::mouseClick(list.FirstItem->OpenButton, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// A position to delete from the items a, b and c, and the titles expected to stay.
struct DeleteCase {
    int Index;
    std::vector<std::string> Remaining;
};

class DataClassDelete : public DataClassTest, public testing::WithParamInterface<DeleteCase> {};

// Runs for the head, the middle and the tail, since each relinks the chain differently: the first
// moves FirstItem, the last moves LastItem, and the middle one joins its neighbours.
TEST_P(DataClassDelete, ConfirmedDeleteUnlinksAtOnceAndDestroysAfterTheClick) {
    ElementPtr element = Collection({"a", "b", "c"});
    list.BindElement(element.get());
    QPointer<TDataItem> item = At(GetParam().Index);
    dialogs.Answers = {TAnswer::Yes};
    QTest::mouseClick(item->DeleteButton, Qt::LeftButton);

    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Löschen");
    EXPECT_EQ(dialogs.Questions[0].Message,
              "Sind Sie sicher, dass Sie die diesen Datensatz löschen möchten?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesNo);
    // The item must outlive the click, because its own button is still delivering the signal;
    // destroying it there would destroy the sender.
    ASSERT_FALSE(item.isNull());
    EXPECT_EQ(item->List, nullptr);
    EXPECT_FALSE(item->isVisible());
    EXPECT_EQ(Chain(), GetParam().Remaining);

    DestroyDeferred();
    EXPECT_TRUE(item.isNull());
    // The record's element stays in the document until the next write-back.
    EXPECT_EQ(element->children.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(EachPosition, DataClassDelete,
                         testing::Values(DeleteCase{0, {"b", "c"}}, DeleteCase{1, {"a", "c"}},
                                         DeleteCase{2, {"a", "b"}}));

// The same item is asked about twice, so the second half also shows that a refusal leaves it
// deletable.
TEST_F(DataClassTest, DeleteAnsweredNoKeepsTheItemAndAnyOtherAnswerDeletes) {
    ElementPtr element = Collection({"a", "b"});
    list.BindElement(element.get());
    QPointer<TDataItem> first = list.FirstItem;
    dialogs.Answers = {TAnswer::No};
    QTest::mouseClick(first->DeleteButton, Qt::LeftButton);
    DestroyDeferred();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(Chain(), (std::vector<std::string>{"a", "b"}));

    // The dialog closed without a button counts as consent.
    dialogs.Answers = {TAnswer::Closed};
    QTest::mouseClick(first->DeleteButton, Qt::LeftButton);
    DestroyDeferred();
    EXPECT_TRUE(first.isNull());
    list.BindElement(nullptr);
    // Only now does the element of the deleted record leave the tree, as no item is left to write
    // it.
    EXPECT_EQ(ChildTitles(*element), std::vector<std::string>{"b"});
}

TEST_F(DataClassTest, SelectionHighlightsOneItemAtATime) {
    ElementPtr element = Collection({"a", "b", "c"});
    list.BindElement(element.get());
    TDataItem* first = At(0);
    TDataItem* second = At(1);
    // Clicks the panel itself, to the right of the delete button; a click on a button would open
    // or delete the item.
    const auto clickPanel = [](TDataItem* item) {
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(item->width() - 10, 3));
    };
    EXPECT_FALSE(Highlighted(first));

    clickPanel(first);
    EXPECT_EQ(list.SelectedItem, first);
    EXPECT_TRUE(Highlighted(first));

    clickPanel(second);
    EXPECT_EQ(list.SelectedItem, second);
    EXPECT_FALSE(Highlighted(first));
    EXPECT_TRUE(Highlighted(second));

    // A second click on the selected item must not toggle the selection off.
    clickPanel(second);
    EXPECT_EQ(list.SelectedItem, second);
    EXPECT_TRUE(Highlighted(second));

    // Deleting the selected item leaves no selection.
    QTest::mouseClick(second->DeleteButton, Qt::LeftButton);
    EXPECT_EQ(list.SelectedItem, nullptr);
    EXPECT_FALSE(Highlighted(At(0)));
    EXPECT_FALSE(Highlighted(At(1)));
    DestroyDeferred();
}

TEST_F(DataClassTest, DestroyingTheListDestroysItsItemsWithoutWritingBack) {
    ElementPtr element = Collection({"a", "b"});
    // A list of its own, so that it can be destroyed inside the test while still bound.
    auto owned = std::make_unique<TDataClass>(nullptr);
    owned->OnCreateItem = [](const std::string&) -> TDataItem* { return new TitleItem; };
    owned->BindElement(element.get());
    QPointer<TDataItem> item = owned->LastItem;
    owned.reset();
    EXPECT_TRUE(item.isNull());
    // Two text nodes and two elements are still there; a write-back would have left two children.
    EXPECT_EQ(element->children.size(), 4u);
}

// A child that cannot be read ends the bind with an error, which the error net shows; the
// children not turned into items, the failing one included, go back unchanged and in document
// order before the items' elements.
TEST_F(DataClassTest, ChildrenNotReadSurviveTheWriteBack) {
    // Children are read from the last: d and c become items, "bad" throws and "a" is never
    // reached. In the tree "a" is at index 1 and "bad" at index 3.
    ElementPtr element = Collection({"a", "bad", "c", "d"});
    auto* firstChild = static_cast<XML::TElement*>(element->children[1]);
    auto* failing = static_cast<XML::TElement*>(element->children[3]);
    failing->SetAttribute("fail", "1");

    QPushButton choose("Route");
    // The bind runs inside a click so that its exception arises during Qt's event delivery, where
    // the test cannot catch it and it has to show up as a dialog error.
    QObject::connect(&choose, &QPushButton::clicked, [&] { list.BindElement(element.get()); });
    choose.show();
    QTest::mouseClick(&choose, Qt::LeftButton);
    // The thrown text has no full stop; the one shown ends with it.
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"\"x\" is an invalid integer."});

    // The failed bind still leaves the list bound and usable, which the added item below relies
    // on.
    EXPECT_EQ(list.Element, element.get());
    EXPECT_TRUE(list.AddButton->isEnabled());
    EXPECT_EQ(Chain(), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(list.UnreadElements(), (std::vector<XML::TElement*>{firstChild, failing}));

    QTest::mouseClick(list.AddButton, Qt::LeftButton);
    static_cast<TitleItem*>(list.LastItem)->Title = "new";
    list.BindElement(nullptr);
    EXPECT_EQ(ChildTitles(*element), (std::vector<std::string>{"a", "bad", "c", "d", "new"}));
    // Compares pointers: the unread elements are the same objects as before, moved from indexes 1
    // and 3 to 0 and 1 because the text nodes are gone.
    EXPECT_EQ(element->children[0], firstChild);
    EXPECT_EQ(element->children[1], failing);
    // An element written by SaveToXML would lack this mark, so its presence shows that no item
    // replaced it.
    EXPECT_EQ(failing->GetAttribute("fail"), "1");
    EXPECT_TRUE(list.UnreadElements().empty());

    // Once written back, the element binds as any other (here it fails again at the same child).
    ElementPtr other = Collection({"x"});
    // Called directly this time, so the exception reaches the test itself. By then "new", "d" and
    // "c" have been read.
    EXPECT_THROW(list.BindElement(element.get()), std::runtime_error);
    // Binding another element writes the half-read one back again, and the five titles must come
    // out in the same order.
    list.BindElement(other.get());
    EXPECT_EQ(ChildTitles(*element), (std::vector<std::string>{"a", "bad", "c", "d", "new"}));
}

} // namespace
