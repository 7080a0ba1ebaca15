// The node model: ownership, child and attribute lists, lookups and the text of a subtree.

#include "xml/xmlUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the order in which nodes are destroyed.
std::vector<std::string>* destroyedLog = nullptr;

// A text node that writes its label to the log when it is destroyed. The label is its only line,
// so front() has something to return as long as a test does not empty the lines.
class LoggedText : public XML::TText {
public:
    explicit LoggedText(std::string label) : XML::TText({label}) {}
    // The lines belong to the base class, which is destroyed after this body, so they can still be
    // read. A null log means that nobody is recording.
    ~LoggedText() override {
        if (destroyedLog != nullptr)
            destroyedLog->push_back(lines.front());
    }
};

// Does the same for elements, with the name as the label; the parent in the test is a plain
// element and therefore stays out of the log.
class LoggedElement : public XML::TElement {
public:
    explicit LoggedElement(std::string label) { name = label; }
    ~LoggedElement() override {
        if (destroyedLog != nullptr)
            destroyedLog->push_back(name.str());
    }
};

// Returns a plain pointer that the caller must look after: either a unique_ptr takes it, as for
// the roots in these tests, or AppendChild hands it to a parent.
XML::TElement* NewElement(std::string_view name) {
    XML::TElement* element = XML::TElement::Create();
    element->name = name;
    return element;
}

// Goes by the real type of each child and not by its kind; a child that is no element is listed as
// "#text".
std::vector<std::string> ChildNames(const XML::TElement& element) {
    std::vector<std::string> names;
    for (const XML::TNode* child : element.children) {
        if (const auto* e = dynamic_cast<const XML::TElement*>(child))
            names.push_back(e->name.str());
        else
            names.push_back("#text");
    }
    return names;
}

// Returns the names in list order, which makes visible where SetAttribute put an entry.
std::vector<std::string> AttributeNames(const XML::TElement& element) {
    std::vector<std::string> names;
    for (const XML::TAttribute& attribute : element.attributes)
        names.push_back(attribute.name.str());
    return names;
}

TEST(XmlModel, NewNodesAreEmptyAndDetached) {
    // Create hands out a plain pointer, so the test wraps it at once to have the detached node
    // freed at the end.
    std::unique_ptr<XML::TElement> element(XML::TElement::Create());
    EXPECT_EQ(element->kind, 1);
    EXPECT_EQ(element->parent, nullptr);
    EXPECT_TRUE(element->name.empty());
    EXPECT_TRUE(element->children.empty());
    EXPECT_TRUE(element->attributes.empty());
    // Neither a missing child nor an empty search name is an error; the result is simply null.
    EXPECT_EQ(element->FindChild("", 0), nullptr);
    EXPECT_TRUE(element->TextContent(true).empty());
    EXPECT_TRUE(element->TextContent(false).empty());

    std::unique_ptr<XML::TText> text(XML::TText::Create({}));
    EXPECT_EQ(text->kind, 3);
    EXPECT_EQ(text->parent, nullptr);
    EXPECT_TRUE(text->lines.empty());
}

// An empty value acts as a toggle: it removes a name that exists and adds one that does not. Code
// that sets a possibly empty value twice therefore ends up without the attribute.
TEST(XmlModel, SetAttributeAddsOverwritesInPlaceAndRemoves) {
    std::unique_ptr<XML::TElement> element(XML::TElement::Create());
    // Reading a missing attribute gives an empty string and does not add the name, as the list
    // after the next calls shows.
    EXPECT_EQ(element->GetAttribute("title"), "");

    element->SetAttribute("a", "1");
    element->SetAttribute("b", "2");
    element->SetAttribute("c", "3");
    // Overwriting keeps the position, so the order stays a, b, c.
    element->SetAttribute("b", "neu");
    EXPECT_EQ(AttributeNames(*element), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(element->GetAttribute("b"), "neu");

    // The empty value on a missing name adds the name with an empty value; again removes it.
    element->SetAttribute("leer", "");
    EXPECT_EQ(AttributeNames(*element), (std::vector<std::string>{"a", "b", "c", "leer"}));
    EXPECT_EQ(element->GetAttribute("leer"), "");
    element->SetAttribute("leer", "");
    EXPECT_EQ(AttributeNames(*element), (std::vector<std::string>{"a", "b", "c"}));

    element->SetAttribute("a", "");
    EXPECT_EQ(AttributeNames(*element), (std::vector<std::string>{"b", "c"}));
    // Names compare case-sensitively.
    EXPECT_EQ(element->GetAttribute("B"), "");
}

// Only direct children that are elements and bear exactly this name are numbered, starting from 0.
// The text node "X" and the X below Y are there to be passed over.
TEST(XmlModel, FindChildCountsOnlyElementsOfTheExactName) {
    std::unique_ptr<XML::TElement> parent(NewElement("P"));
    XML::TElement* firstX = NewElement("X");
    XML::TElement* y = NewElement("Y");
    XML::TElement* secondX = NewElement("X");
    // From here on the parent owns the node. The local pointers are kept only to compare them with
    // the results of the search.
    parent->AppendChild(firstX);
    parent->AppendChild(XML::TText::Create({"X"}));
    parent->AppendChild(y);
    parent->AppendChild(secondX);
    y->AppendChild(NewElement("X")); // not a direct child of P

    struct Case {
        const char* name;
        int32_t index;
        XML::TElement* expected;
    };
    // X has two matches, so index 2 is the first one out of range; it gives null just as -1 does.
    const Case cases[] = {
        {"X", 0, firstX}, {"X", 1, secondX}, {"X", 2, nullptr},  {"x", 0, nullptr},
        {"Y", 0, y},      {"Y", 1, nullptr}, {"X", -1, nullptr}, {"", 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parent->FindChild(c.name, c.index), c.expected) << c.name << " " << c.index;
}

// The limit applies to element names and attribute names alike, and to the name passed to a search
// as well as to the stored one.
TEST(XmlModel, NamesAreCutTo255BytesWhenStoredAndWhenSearched) {
    const std::string longName(300, 'n');
    const std::string cut(255, 'n');
    std::unique_ptr<XML::TElement> parent(NewElement(longName));
    EXPECT_EQ(parent->name.str(), cut);

    XML::TElement* child = NewElement(longName);
    parent->AppendChild(child);
    EXPECT_EQ(parent->FindChild(longName, 0), child);
    EXPECT_EQ(parent->FindChild(cut, 0), child);

    parent->SetAttribute(longName, "v");
    EXPECT_EQ(parent->attributes.front().name.str(), cut);
    // "anders" starts after byte 255 and is cut off before the comparison, so this finds the value
    // set under the longer name.
    EXPECT_EQ(parent->GetAttribute(cut + "anders"), "v");
}

// A node is in one child list at most. AppendChild takes it out of the old list first; if it
// stayed in both, both parents would destroy it.
TEST(XmlModel, AppendChildTakesTheNodeFromItsParent) {
    std::unique_ptr<XML::TElement> first(NewElement("first"));
    std::unique_ptr<XML::TElement> second(NewElement("second"));
    XML::TElement* a = NewElement("a");
    XML::TElement* b = NewElement("b");
    first->AppendChild(a);
    first->AppendChild(b);

    // No RemoveChild is needed beforehand: the call changes first, second and the node's parent
    // pointer together.
    second->AppendChild(a);
    EXPECT_EQ(ChildNames(*first), (std::vector<std::string>{"b"}));
    EXPECT_EQ(ChildNames(*second), (std::vector<std::string>{"a"}));
    EXPECT_EQ(a->parent, second.get());

    // Appending a child again moves it to the end.
    first->AppendChild(NewElement("c"));
    // The parent is the same before and after. The node leaves its place at the front and is added
    // behind c, so it does not appear twice.
    first->AppendChild(b);
    EXPECT_EQ(ChildNames(*first), (std::vector<std::string>{"c", "b"}));
}

// After the removal the parent no longer frees the node, so whoever calls RemoveChild has to take
// care of it.
TEST(XmlModel, RemoveChildDetachesWithoutDestroying) {
    std::unique_ptr<XML::TElement> parent(NewElement("P"));
    XML::TElement* a = NewElement("a");
    XML::TElement* b = NewElement("b");
    parent->AppendChild(a);
    parent->AppendChild(b);

    std::unique_ptr<XML::TElement> stranger(NewElement("s"));
    // The stranger stays with its own unique_ptr; the child list must come out of the call
    // unchanged.
    parent->RemoveChild(stranger.get()); // not a child: nothing happens
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"a", "b"}));

    parent->RemoveChild(a);
    // Takes over the node that the parent has just given up; without this owner it would leak.
    std::unique_ptr<XML::TElement> removed(a);
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"b"}));
    // The removed node no longer refers to its former parent, so it may outlive it.
    EXPECT_EQ(a->parent, nullptr);
    // With the parent destroyed, reading the name below shows that the node was not freed along
    // with it.
    parent.reset();
    EXPECT_EQ(a->name.str(), "a");
}

// The destructor of an attached node takes it out of its parent's list. Otherwise the parent would
// keep a dangling pointer and free the node a second time.
TEST(XmlModel, DestroyingAnAttachedNodeLeavesItsParentFirst) {
    std::unique_ptr<XML::TElement> parent(NewElement("P"));
    parent->AppendChild(NewElement("a"));
    XML::TElement* middle = NewElement("b");
    parent->AppendChild(middle);
    middle->AppendChild(XML::TText::Create({"weg"}));
    parent->AppendChild(NewElement("c"));

    // Deletes from the middle of the list, so the entries on both sides have to close up; the text
    // below the node goes with it.
    delete middle;
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"a", "c"}));
}

TEST(XmlModel, ClearChildrenDestroysTheSubtreeLastChildFirstAndKeepsNameAndAttributes) {
    std::vector<std::string> log;
    // Nodes report to this local vector only while the pointer is set. It is cleared again after
    // the block, before the vector ends.
    destroyedLog = &log;
    {
        std::unique_ptr<XML::TElement> parent(NewElement("P"));
        parent->SetAttribute("title", "bleibt");
        // Made with new because Create returns plain elements; each node is freed by the parent it
        // is appended to.
        auto* first = new LoggedElement("first");
        first->AppendChild(new LoggedText("inner"));
        parent->AppendChild(first);
        parent->AppendChild(new LoggedText("middle"));
        parent->AppendChild(new LoggedElement("last"));

        // Works from the back of the list: last, then middle, then first with its text. The
        // attributes and the name of the parent are not touched.
        parent->ClearChildren();
        EXPECT_TRUE(parent->children.empty());
        EXPECT_EQ(parent->name.str(), "P");
        EXPECT_EQ(parent->GetAttribute("title"), "bleibt");
    }
    destroyedLog = nullptr;
    // Has to hold before the entries are read by index and the last two are sorted.
    ASSERT_EQ(log.size(), 4U);
    EXPECT_EQ(log[0], "last");
    EXPECT_EQ(log[1], "middle");
    // "first" and the text inside it come last, in either order.
    std::sort(log.begin() + 2, log.end());
    EXPECT_EQ(log[2], "first");
    EXPECT_EQ(log[3], "inner");
}

TEST(XmlModel, TextContentWithTrimCutsSpacesAndLineBreaksButKeepsTabs) {
    std::unique_ptr<XML::TElement> element(NewElement("E"));
    element->AppendChild(
        XML::TText::Create({"Wort", "   zweites", "  ", "x", "\t", "\r a b \n", ""}));
    // Spaces, carriage returns and line feeds are cut at both ends and lines left empty are
    // omitted. "\r a b \n" becomes "a b", while the line with the single tab remains because a tab
    // is not trimmed.
    EXPECT_EQ(element->TextContent(true), (TLineList{"Wort", "zweites", "x", "\t", "a b"}));
    EXPECT_EQ(element->TextContent(false),
              (TLineList{"Wort", "   zweites", "  ", "x", "\t", "\r a b \n", ""}));
}

// The result is one flat list in which the depth of a line is lost; only its place in the document
// counts.
TEST(XmlModel, TextContentFollowsDocumentOrderThroughChildElements) {
    std::unique_ptr<XML::TElement> element(NewElement("E"));
    element->AppendChild(XML::TText::Create({"eins"}));
    XML::TElement* child = NewElement("K");
    child->AppendChild(XML::TText::Create({"zwei"}));
    XML::TElement* grandChild = NewElement("G");
    grandChild->AppendChild(XML::TText::Create({"drei"}));
    child->AppendChild(grandChild);
    element->AppendChild(child);
    element->AppendChild(XML::TText::Create({"vier"}));
    EXPECT_EQ(element->TextContent(true), (TLineList{"eins", "zwei", "drei", "vier"}));
}

// AppendChild takes nodes of any kind, so the walks have to sort them out. They need both a known
// kind and a matching type before they use a node.
TEST(XmlModel, WalksPassOverNodesOfAnyOtherKind) {
    std::unique_ptr<XML::TElement> element(NewElement("E"));
    XML::TElement* odd = NewElement("X");
    odd->AppendChild(XML::TText::Create({"versteckt"}));
    odd->kind = 7;
    XML::TText* oddText = XML::TText::Create({"auch versteckt"});
    // Trusting the kind alone would treat this text node as an element and read members that it
    // does not have.
    oddText->kind = 1; // claims to be an element, but is none
    element->AppendChild(odd);
    element->AppendChild(oddText);
    element->AppendChild(XML::TText::Create({"sichtbar"}));

    EXPECT_EQ(element->FindChild("X", 0), nullptr);
    EXPECT_EQ(element->TextContent(true), (TLineList{"sichtbar"}));
    // Only the ordinary text node is written; the odd element is left out together with its
    // content.
    EXPECT_EQ(XML::Serialize(*element), (TLineList{"<E>", " sichtbar", "</E>"}));
    // Destruction still frees both odd nodes with their subtrees (checked under ASan).
}

// The array holds plain pointers and frees nothing by itself, so a list of top-level nodes has to
// go through DestroyNodes.
TEST(XmlModel, DestroyNodesDestroysEveryNodeAndEmptiesTheArray) {
    XML::TNodes nodes{NewElement("a"), XML::TText::Create({"t"}), NewElement("b")};
    // The cast is valid because the first entry was created as an element just above. Its child is
    // not in the array and is freed through its parent.
    static_cast<XML::TElement*>(nodes[0])->AppendChild(NewElement("c"));
    XML::DestroyNodes(nodes);
    // The array must be empty afterwards, as its pointers would otherwise refer to destroyed
    // nodes.
    EXPECT_TRUE(nodes.empty());
}

} // namespace
