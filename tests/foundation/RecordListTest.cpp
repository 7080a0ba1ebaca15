#include "foundation/RecordList.h"

#include "ScriptedServices.h"
#include "SelectedItem.h"
#include "TitleItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ElementPtr = std::unique_ptr<XML::TElement>;

std::unique_ptr<XML::TElement> ItemElement(const std::string& title, const char* name = "ITEM") {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = name;
    element->SetAttribute("title", title);
    return element;
}

// A collection element with one child element per title, text nodes between them.
ElementPtr Collection(const std::vector<std::string>& titles) {
    ElementPtr element = XML::TElement::Create();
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
    for (const std::unique_ptr<XML::TNode>& node : element.children) {
        EXPECT_EQ(node->kind, XML::ELEMENT_NODE);
        if (node->kind == XML::ELEMENT_NODE)
            titles.push_back(static_cast<const XML::TElement*>(node.get())->GetAttribute("title"));
    }
    return titles;
}

// Records what the list tells its view.
class LoggingView : public IRecordListView {
public:
    void ItemInserted(TRecordItem& item) override { Log.push_back("+" + item.Title()); }
    void ItemUnlinked(TRecordItem& item) override { Log.push_back("-" + item.Title()); }
    void HighlightChanged(TRecordItem& item, bool selected) override {
        Log.push_back((selected ? "*" : "/") + item.Title());
    }
    void BindingChanged(bool bound) override { Log.push_back(bound ? "bound" : "unbound"); }
    std::vector<std::string> Log;
};

class RecordListTest : public testing::Test {
protected:
    RecordListTest() {
        list.OnCreateItem = [this](const std::string& name) -> std::unique_ptr<TRecordItem> {
            names.push_back(name);
            return std::make_unique<TitleItem>(&destroyed);
        };
        list.OnOpenItem = [this](TRecordItem& item) { hooks.push_back("open " + item.Title()); };
        list.OnWriteBackItem = [this](TRecordItem& item) {
            hooks.push_back("write " + item.Title());
        };
        list.OnDestroyItem = [this](TRecordItem& item) {
            hooks.push_back("destroy " + item.Title());
        };
        list.View = &view;
    }

    // The titles in list order.
    std::vector<std::string> Chain() {
        std::vector<std::string> titles;
        for (const TRecordItem* item : list.Items())
            titles.push_back(item->Title());
        return titles;
    }

    TRecordItem* At(int index) { return list.Items().at(static_cast<std::size_t>(index)); }

    ScriptedDialogs dialogs;
    LoggingView view;
    std::vector<std::string> names;
    // What the hooks heard, in order: "open T", "write T", "destroy T".
    std::vector<std::string> hooks;
    int destroyed = 0;
    // Last, so that it goes first: its items tell the hooks and the counter as they go.
    TRecordList list;
};

TEST_F(RecordListTest, StartsUnboundAndEmpty) {
    EXPECT_FALSE(list.CanAdd());
    EXPECT_TRUE(list.Items().empty());
    EXPECT_EQ(SelectedItem(list), nullptr);
}

TEST_F(RecordListTest, BindingMakesOneItemPerChildElementInDocumentOrder) {
    ElementPtr element = Collection({"a", "b", "c"});
    list.BindElement(element.get());
    EXPECT_EQ(Chain(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(names, (std::vector<std::string>{"ITEM", "ITEM", "ITEM"}));
    EXPECT_TRUE(list.CanAdd());
    // The view hears of each item, then once of the completed binding.
    EXPECT_EQ(view.Log, (std::vector<std::string>{"+c", "+b", "+a", "bound"}));
}

TEST_F(RecordListTest, BindingTheSameElementAgainKeepsEverything) {
    ElementPtr element = Collection({"a", "b"});
    list.BindElement(element.get());
    const std::vector<TRecordItem*> items = list.Items();
    list.Select(*items[1]);
    list.BindElement(element.get());
    EXPECT_EQ(list.Items(), items);
    EXPECT_EQ(SelectedItem(list), items[1]);
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(element->children.size(), 4u); // nothing written back
}

TEST_F(RecordListTest, UnbindingWritesOneElementPerItemAndNothingElse) {
    ElementPtr element = Collection({"a", "b", "c"});
    list.BindElement(element.get());
    At(1)->SetTitle("B2");
    list.BindElement(nullptr);
    EXPECT_EQ(ChildTitles(*element), (std::vector<std::string>{"a", "B2", "c"}));
    EXPECT_EQ(element->GetAttribute("keep"), "yes");
    EXPECT_EQ(destroyed, 3);
    // Each item's window hears of the write-back before the item is written, and of the end
    // before the item goes.
    EXPECT_EQ(hooks, (std::vector<std::string>{"write a", "write B2", "write c", "destroy a",
                                               "destroy B2", "destroy c"}));
    EXPECT_TRUE(list.Items().empty());
    EXPECT_EQ(list.Element(), nullptr);
    EXPECT_FALSE(list.CanAdd());
    EXPECT_EQ(view.Log.back(), "unbound");
}

TEST_F(RecordListTest, RebindingWritesTheOldElementBackFirst) {
    ElementPtr first = Collection({"a", "b"});
    first->AppendChild(ItemElement("other name", "FREMD"));
    ElementPtr second = Collection({"x"});
    list.BindElement(first.get());
    EXPECT_EQ(names.front(), "FREMD"); // children are read from the last
    list.BindElement(second.get());
    // Text nodes are gone; the foreign element went through an item and comes back as one.
    EXPECT_EQ(ChildTitles(*first), (std::vector<std::string>{"a", "b", "other name"}));
    EXPECT_EQ(static_cast<XML::TElement*>(first->children[2].get())->name.str(), "ITEM");
    EXPECT_EQ(Chain(), std::vector<std::string>{"x"});
}

TEST_F(RecordListTest, AddItemAppendsAnItemThatReachesTheElementAtWriteBack) {
    ElementPtr element = Collection({});
    list.BindElement(element.get());
    TRecordItem* added = list.AddItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(list.Items(), std::vector<TRecordItem*>{added});
    EXPECT_EQ(SelectedItem(list), nullptr);
    EXPECT_TRUE(hooks.empty()); // neither opened nor written
    EXPECT_TRUE(element->children.empty());

    added->SetTitle("one");
    list.AddItem()->SetTitle("two");
    list.AddItem();
    EXPECT_EQ(names, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Chain(), (std::vector<std::string>{"one", "two", ""}));

    list.BindElement(nullptr);
    EXPECT_EQ(ChildTitles(*element), (std::vector<std::string>{"one", "two", ""}));
}

TEST_F(RecordListTest, AddItemIgnoresAFactoryWithoutAnItem) {
    ElementPtr element = Collection({});
    list.BindElement(element.get());
    list.OnCreateItem = [](const std::string&) { return std::unique_ptr<TRecordItem>(); };
    EXPECT_EQ(list.AddItem(), nullptr);
    EXPECT_TRUE(list.Items().empty());
}

struct DeleteCase {
    int Index;
    std::vector<std::string> Remaining;
};

class RecordListDelete : public RecordListTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(RecordListDelete, ConfirmedDeleteUnlinksAndDestroysTheItem) {
    ElementPtr element = Collection({"a", "b", "c"});
    list.BindElement(element.get());
    dialogs.Answers = {TAnswer::Yes};
    const std::string title = At(GetParam().Index)->Title();
    EXPECT_TRUE(list.ConfirmDelete(*At(GetParam().Index)));
    EXPECT_EQ(hooks, std::vector<std::string>{"destroy " + title});

    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Löschen");
    EXPECT_EQ(dialogs.Questions[0].Message,
              "Sind Sie sicher, dass Sie die diesen Datensatz löschen möchten?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesNo);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Chain(), GetParam().Remaining);
    // The record's element stays in the document until the next write-back.
    EXPECT_EQ(element->children.size(), 6u);
    list.BindElement(nullptr);
    EXPECT_EQ(ChildTitles(*element), GetParam().Remaining);
}

INSTANTIATE_TEST_SUITE_P(EachPosition, RecordListDelete,
                         testing::Values(DeleteCase{0, {"b", "c"}}, DeleteCase{1, {"a", "c"}},
                                         DeleteCase{2, {"a", "b"}}));

TEST_F(RecordListTest, DeleteAnsweredNoOrClosedKeepsTheItemAndYesDeletes) {
    ElementPtr element = Collection({"a", "b"});
    list.BindElement(element.get());
    dialogs.Answers = {TAnswer::No};
    EXPECT_FALSE(list.ConfirmDelete(*At(0)));
    EXPECT_EQ(Chain(), (std::vector<std::string>{"a", "b"}));

    // A dialog closed without a button declines: the record stays.
    dialogs.Answers = {TAnswer::Closed};
    EXPECT_FALSE(list.ConfirmDelete(*At(0)));
    EXPECT_EQ(Chain(), (std::vector<std::string>{"a", "b"}));

    dialogs.Answers = {TAnswer::Yes};
    EXPECT_TRUE(list.ConfirmDelete(*At(0)));
    list.BindElement(nullptr);
    EXPECT_EQ(ChildTitles(*element), std::vector<std::string>{"b"});
}

TEST_F(RecordListTest, SelectionHighlightsOneItemAtATime) {
    ElementPtr element = Collection({"a", "b", "c"});
    list.BindElement(element.get());
    view.Log.clear();
    TRecordItem* first = At(0);
    TRecordItem* second = At(1);

    list.Select(*first);
    EXPECT_EQ(SelectedItem(list), first);
    list.Select(*second);
    EXPECT_EQ(SelectedItem(list), second);
    EXPECT_FALSE(list.Selected(*first));
    list.Select(*second); // again: nothing changes
    EXPECT_EQ(view.Log, (std::vector<std::string>{"*a", "/a", "*b"}));

    // Deselecting another item leaves the selection alone.
    list.Deselect(*first);
    EXPECT_EQ(SelectedItem(list), second);

    // Deleting the selected item leaves no selection.
    EXPECT_TRUE(list.ConfirmDelete(*second));
    EXPECT_EQ(SelectedItem(list), nullptr);

    // An item of no list is neither selected nor deleted.
    TitleItem stranger;
    list.Select(stranger);
    EXPECT_EQ(SelectedItem(list), nullptr);
    EXPECT_FALSE(list.ConfirmDelete(stranger));
}

TEST_F(RecordListTest, OpeningHandsTheItemToTheHook) {
    ElementPtr element = Collection({"a", "b"});
    list.BindElement(element.get());
    list.Open(*At(1));
    EXPECT_EQ(hooks, std::vector<std::string>{"open b"});
}

TEST_F(RecordListTest, DestroyingTheListDestroysItsItemsWithoutWritingBack) {
    ElementPtr element = Collection({"a", "b"});
    {
        TRecordList owned;
        owned.OnCreateItem = [this](const std::string&) -> std::unique_ptr<TRecordItem> {
            return std::make_unique<TitleItem>(&destroyed);
        };
        owned.BindElement(element.get());
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(element->children.size(), 4u);
}

// A child that cannot be read ends the bind with an error; the children not turned into items,
// the failing one included, go back unchanged and in document order before the items' elements.
TEST_F(RecordListTest, ChildrenNotReadSurviveTheWriteBack) {
    ElementPtr element = Collection({"a", "bad", "c", "d"});
    auto* firstChild = static_cast<XML::TElement*>(element->children[1].get());
    auto* failing = static_cast<XML::TElement*>(element->children[3].get());
    failing->SetAttribute("fail", "1");

    EXPECT_THROW(list.BindElement(element.get()), std::runtime_error);
    EXPECT_EQ(list.Element(), element.get());
    EXPECT_TRUE(list.CanAdd());
    EXPECT_FALSE(list.Loading());
    EXPECT_EQ(view.Log.back(), "bound");
    EXPECT_EQ(Chain(), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(list.UnreadElements(), (std::vector<XML::TElement*>{firstChild, failing}));

    list.AddItem()->SetTitle("new");
    list.BindElement(nullptr);
    EXPECT_EQ(ChildTitles(*element), (std::vector<std::string>{"a", "bad", "c", "d", "new"}));
    EXPECT_EQ(element->children[0].get(), firstChild);
    EXPECT_EQ(element->children[1].get(), failing);
    EXPECT_EQ(failing->GetAttribute("fail"), "1");
    EXPECT_TRUE(list.UnreadElements().empty());

    // Once written back, the element binds as any other (here it fails again at the same child).
    ElementPtr other = Collection({"x"});
    EXPECT_THROW(list.BindElement(element.get()), std::runtime_error);
    list.BindElement(other.get());
    EXPECT_EQ(ChildTitles(*element), (std::vector<std::string>{"a", "bad", "c", "d", "new"}));
}

} // namespace
