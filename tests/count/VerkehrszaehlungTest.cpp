/*
 * Tests how a traffic count moves between its XML element, the list item that shows it and the
 * list that holds the items. Stored elements are built in code, loaded into items or bound to a
 * list, and compared as flat strings after they have been written back. The list tests bind an
 * element, act through simulated clicks, and unbind with a null element before they examine the
 * document.
 */
#include "count/Verkehrszaehlung.h"

#include "ScriptedServices.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ElementPtr = std::unique_ptr<XML::TElement>;

// Returns a raw pointer that the caller must place, either in an ElementPtr or under a parent with
// AppendChild. The ten tab-separated numbers add up to 37, with -9 included to cover a negative
// value.
XML::TElement* StoredCount(const std::string& title, const std::string& duration) {
    XML::TElement* element = XML::TElement::Create();
    element->name = "ZAEHLUNG";
    element->SetAttribute("title", title);
    element->SetAttribute("start", "42183,5868055556");
    element->SetAttribute("duration", duration);
    element->AppendChild(XML::TText::Create(
        {"Motorrad\t1\t2", "PKW\t3\t4", "Jeep\t5\t6", "Transporter\t7\t8", "LKW\t-9\t10"}));
    return element;
}

// Everything a count element carries: name, attributes in order and text lines.
std::string Describe(const XML::TElement& element) {
    std::string text = element.name.str();
    for (const XML::TAttribute& attribute : element.attributes)
        text += " " + attribute.name.str() + "=" + attribute.value;
    for (const XML::TNode* node : element.children) {
        EXPECT_EQ(node->kind, XML::TEXT_NODE);
        // EXPECT_EQ does not stop the test, so this check keeps the cast from being applied to
        // another kind of node.
        if (node->kind == XML::TEXT_NODE)
            for (const std::string& line : static_cast<const XML::TText*>(node)->lines)
                text += "|" + line;
    }
    return text;
}

TEST(Verkehrszaehlung, ElementToItemToElementKeepsEverything) {
    ElementPtr stored(StoredCount("2015.06.28 14:05", "-30"));
    TVerkehrszaehlung item;
    item.LoadFromXML(*stored);
    EXPECT_EQ(item.TitleLabel->text(), "2015.06.28 14:05");
    EXPECT_EQ(item.Record.Total(), 37);
    ElementPtr saved(item.SaveToXML());
    EXPECT_EQ(Describe(*saved), Describe(*stored));
}

TEST(Verkehrszaehlung, NewItemShowsNoTitle) {
    TVerkehrszaehlung item;
    EXPECT_EQ(item.TitleLabel->text(), "");
    // The title must follow the record without a further call on the item. Day 42183 counted from
    // 30 December 1899 is 28 June 2015, and 0.5868055556 of 24 hours is 14:05.
    item.Record.StartCount(42183.5868055556);
    EXPECT_EQ(item.TitleLabel->text(), "2015.06.28 14:05");
}

// The count list of a route: a stored count whose duration cannot be read ends the choice of
// the route with the error shown, and it goes back into the document unchanged.
TEST(Verkehrszaehlung, UnreadableCountSurvivesInTheCountList) {
    ScriptedDialogs dialogs;
    ElementPtr counts(XML::TElement::Create());
    counts->name = "ZAEHLUNGEN";
    counts->AppendChild(StoredCount("erste", "60"));
    counts->AppendChild(StoredCount("kaputt", "1,5"));
    counts->AppendChild(StoredCount("dritte", "90"));
    // Kept as text, not as pointers, so the later comparison does not depend on what binding does
    // to the elements.
    const std::string broken = Describe(*static_cast<XML::TElement*>(counts->children[1]));
    const std::string first = Describe(*static_cast<XML::TElement*>(counts->children[0]));

    TDataClass list(nullptr);
    list.OnCreateItem = [](const std::string&) -> TDataItem* { return new TVerkehrszaehlung; };
    list.show();
    QPushButton choose("Route");
    QObject::connect(&choose, &QPushButton::clicked, [&] { list.BindElement(counts.get()); });
    choose.show();
    QTest::mouseClick(&choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"\"1,5\" is an invalid integer."});
    ASSERT_NE(list.FirstItem, nullptr);
    // One item remains, made from the last child; "erste" has none, although it stands before the
    // unreadable count.
    EXPECT_EQ(list.FirstItem, list.LastItem);
    EXPECT_EQ(list.FirstItem->TitleLabel->text(), "dritte");

    list.BindElement(nullptr);
    ASSERT_EQ(counts->children.size(), 3u);
    EXPECT_EQ(Describe(*static_cast<XML::TElement*>(counts->children[0])), first);
    EXPECT_EQ(Describe(*static_cast<XML::TElement*>(counts->children[1])), broken);
    // Only the title is compared here, because this is the count that was loaded into an item.
    EXPECT_EQ(static_cast<XML::TElement*>(counts->children[2])->GetAttribute("title"), "dritte");
}

// A stand-in for the counting window, to see that the item's "..." button reaches it.
int windowsShown = 0;
// Counts calls in a variable outside the class, so the total covers every window the factory
// makes.
class ShownWindow : public ICountWindow {
public:
    bool Counting() const override { return false; }
    void StartStop() override {}
    const TLineList& MemoLines() const override { return memo; }
    void SetMemoLines(const TLineList& lines) override { memo = lines; }
    void ShowTimeFields() override {}
    void Show() override { ++windowsShown; }
    TLineList memo;
};

TEST(Verkehrszaehlung, OpenButtonShowsTheCountingWindow) {
    CountRecord::WindowFactory = [](CountRecord&) -> std::unique_ptr<ICountWindow> {
        return std::make_unique<ShownWindow>();
    };
    ElementPtr counts(XML::TElement::Create());
    counts->name = "ZAEHLUNGEN";
    TDataClass list(nullptr);
    list.OnCreateItem = [](const std::string&) -> TDataItem* { return new TVerkehrszaehlung; };
    list.show();
    list.BindElement(counts.get());
    QTest::mouseClick(list.AddButton, Qt::LeftButton);
    QTest::mouseClick(list.FirstItem->OpenButton, Qt::LeftButton);
    QTest::mouseClick(list.FirstItem->OpenButton, Qt::LeftButton);
    EXPECT_EQ(windowsShown, 2);
    EXPECT_NE(static_cast<TVerkehrszaehlung*>(list.FirstItem)->Record.Window, nullptr);
    list.BindElement(nullptr);
    // The factory is shared by all records, so it is reset before the ASSERT below, which could
    // leave the test early.
    CountRecord::WindowFactory = nullptr;
    ASSERT_EQ(counts->children.size(), 1u);
    // An added item that never counted is saved with an empty title, zero start and duration, and
    // all five vehicle lines at zero.
    EXPECT_EQ(Describe(*static_cast<XML::TElement*>(counts->children[0])),
              "ZAEHLUNG title= start=0 duration=0|Motorrad\t0\t0|PKW\t0\t0|Jeep\t0\t0|"
              "Transporter\t0\t0|LKW\t0\t0");
}

} // namespace
