/*
 * Builds an XML tree by hand, binds a list to it and compares what the items show, then unbinds
 * the list and compares what the tree holds. The two title readers return plain vectors, so one
 * comparison covers number, order and text of the entries. Binding fills the items from the tree,
 * and the tree is read again only after the unbinding. A second test clicks a lone item's button.
 */
#include "measurement/Tempoprobe.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

XML::TElement* Measurement(const std::string& name, const std::string& title, TLineList log) {
    XML::TElement* element = XML::TElement::Create();
    element->name = name;
    if (!title.empty())
        element->SetAttribute("title", title);
    // Day 42183 counted from 30 December 1899 is 28 June 2015, and 0,5868055556 · 24 h is 14:05,
    // the label expected of the trip with a log.
    element->SetAttribute("start", "42183,5868055556");
    element->AppendChild(XML::TText::Create(std::move(log)));
    return element;
}

std::vector<std::string> ItemTitles(const TDataClass& list) {
    std::vector<std::string> titles;
    for (TDataItem* item = list.FirstItem; item; item = item->Next)
        titles.push_back(item->TitleLabel->text().toStdString());
    return titles;
}

std::vector<std::string> ElementTitles(const XML::TElement& element) {
    std::vector<std::string> titles;
    for (const XML::TNode* child : element.children) {
        // A text node among the children fails here, so "dazwischen" must be gone after the
        // write-back.
        EXPECT_EQ(child->kind, XML::ELEMENT_NODE);
        const auto* measurement = static_cast<const XML::TElement*>(child);
        EXPECT_EQ(measurement->name.str(), "MESSUNG");
        titles.push_back(measurement->GetAttribute("title"));
    }
    return titles;
}

} // namespace

// A measurement list bound to "MESSUNGEN" shows each stored title, or the start of a trip with
// a log, and writes the items back as "MESSUNG" elements with those titles.
TEST(Tempoprobe, ListLoadsTitlesAndWritesThemBack) {
    std::unique_ptr<XML::TElement> messungen(XML::TElement::Create());
    messungen->name = "MESSUNGEN";
    messungen->AppendChild(Measurement("MESSUNG", "Leere Fahrt", {}));
    messungen->AppendChild(XML::TText::Create({"dazwischen"}));
    messungen->AppendChild(
        Measurement("MESSUNG", "wird ersetzt", {"0\t\t\tA\t0\t250", "7,25\t12,5"}));
    messungen->AppendChild(Measurement("MESSUNG", "Ölmühle → Brücke", {}));
    // The foreign name still yields an item, but neither "fremd" nor the log reaches it: its label
    // stays empty.
    messungen->AppendChild(Measurement("ANDERS", "fremd", {"1"}));

    TDataClass list(nullptr);
    // Set before BindElement, which creates the items through it.
    list.OnCreateItem = [](const std::string&) -> TDataItem* { return new TTempoprobe(); };
    list.BindElement(messungen.get());

    EXPECT_EQ(ItemTitles(list), (std::vector<std::string>{"Leere Fahrt", "2015.06.28 14:05",
                                                          "Ölmühle → Brücke", ""}));

    // The label follows a title the record gets later.
    auto* second = static_cast<TTempoprobe*>(list.FirstItem->Next);
    second->Record.SetTitle("Umbenannt");
    EXPECT_EQ(second->TitleLabel->text().toStdString(), "Umbenannt");

    list.BindElement(nullptr);
    EXPECT_EQ(ElementTitles(*messungen),
              (std::vector<std::string>{"Leere Fahrt", "Umbenannt", "Ölmühle → Brücke", ""}));
    // With the text node gone, index 1 is the second measurement. Its short row comes back filled
    // up with tabs to six fields.
    EXPECT_EQ(static_cast<XML::TElement*>(messungen->children[1])->TextContent(false),
              (TLineList{"0\t\t\tA\t0\t250", "7,25\t12,5\t\t\t\t"}));
}

// Without a measurement window factory (no window layer) "..." leaves the item as it is.
TEST(Tempoprobe, OpenButtonWithoutWindowsDoesNothing) {
    TTempoprobe item;
    QTest::mouseClick(item.OpenButton, Qt::LeftButton);
    EXPECT_EQ(item.Record.Window, nullptr);
}
