// The node model: ownership, child and attribute lists, lookups and the text of a subtree.

#include "xml/XmlTree.h"

#include "xml/XmlNodeCast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the order in which nodes are destroyed.
std::vector<std::string>* destroyedLog = nullptr;

// A text node that leaves a trace when it is freed. The constructor always stores exactly one
// line, the label, which is what lets the destructor call front() without checking for an empty
// list.
class LoggedText : public XML::TText {
public:
    explicit LoggedText(std::string label) : XML::TText({label}) {}
    // This body runs before the base class part is destroyed, so the lines can still be read here.
    // While destroyedLog is null nothing is recorded, which leaves nodes freed outside a logging
    // test without effect.
    ~LoggedText() override {
        if (destroyedLog != nullptr)
            destroyedLog->emplace_back(lines.front());
    }
};

// The element counterpart of LoggedText: its name doubles as the label, so a test that renames
// such a node also changes what is logged.
class LoggedElement : public XML::TElement {
public:
    explicit LoggedElement(std::string label) { name = label; }
    ~LoggedElement() override {
        if (destroyedLog != nullptr)
            destroyedLog->push_back(name.str());
    }
};

// The element comes back without a parent and owned by the caller; handing it to AppendChild with
// a move or as a temporary passes the ownership on.
std::unique_ptr<XML::TElement> NewElement(std::string_view name) {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = name;
    return element;
}

// Lists the direct children in order. The real type decides, not the kind field, and whatever is
// not an element shows up as "#text".
std::vector<std::string> ChildNames(const XML::TElement& element) {
    std::vector<std::string> names;
    for (const std::unique_ptr<XML::TNode>& child : element.children) {
        if (const auto* e = dynamic_cast<const XML::TElement*>(child.get()))
            names.push_back(e->name.str());
        else
            names.push_back("#text");
    }
    return names;
}

// Keeps the order of the attribute list, so a test can tell an overwrite in place from a removal
// followed by an addition.
std::vector<std::string> AttributeNames(const XML::TElement& element) {
    std::vector<std::string> names;
    for (const XML::TAttribute& attribute : element.attributes)
        names.push_back(attribute.name.str());
    return names;
}

TEST(XmlModel, NewNodesAreEmptyAndDetached) {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    EXPECT_EQ(element->kind, 1);
    EXPECT_EQ(element->parent, nullptr);
    EXPECT_TRUE(element->name.empty());
    EXPECT_TRUE(element->children.empty());
    EXPECT_TRUE(element->attributes.empty());
    // The element's own name is empty too, yet a search for the empty name finds nothing: the
    // element itself is not a candidate.
    EXPECT_EQ(element->FindChild("", 0), nullptr);
    EXPECT_TRUE(element->TextContent(true).empty());
    EXPECT_TRUE(element->TextContent(false).empty());

    std::unique_ptr<XML::TText> text = XML::TText::Create({});
    EXPECT_EQ(text->kind, 3);
    EXPECT_EQ(text->parent, nullptr);
    EXPECT_TRUE(text->lines.empty());
}

// The names are compared as a list after each step because GetAttribute alone cannot show whether
// an attribute exists.
TEST(XmlModel, SetAttributeAddsOverwritesInPlaceAndRemoves) {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    // A missing attribute reads as the empty string, the same result as an attribute stored with
    // an empty value.
    EXPECT_EQ(element->GetAttribute("title"), "");

    element->SetAttribute("a", "1");
    element->SetAttribute("b", "2");
    element->SetAttribute("c", "3");
    // The second value for "b" must land in the existing entry, so "b" stays between "a" and "c"
    // instead of moving to the end.
    element->SetAttribute("b", "neu");
    EXPECT_EQ(AttributeNames(*element), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(element->GetAttribute("b"), "neu");

    // The empty value on a missing name adds the name with an empty value; again removes it.
    element->SetAttribute("leer", "");
    EXPECT_EQ(AttributeNames(*element), (std::vector<std::string>{"a", "b", "c", "leer"}));
    EXPECT_EQ(element->GetAttribute("leer"), "");
    element->SetAttribute("leer", "");
    EXPECT_EQ(AttributeNames(*element), (std::vector<std::string>{"a", "b", "c"}));

    // An existing attribute goes away on the first empty value even if it held text, here "1";
    // only a missing name is added by an empty value.
    element->SetAttribute("a", "");
    EXPECT_EQ(AttributeNames(*element), (std::vector<std::string>{"b", "c"}));
    // Names compare case-sensitively.
    EXPECT_EQ(element->GetAttribute("B"), "");
}

// The index counts from 0 among the direct child elements with the wanted name, not among all
// children. With the children X, text, Y, X, the search for X with index 1 yields the fourth
// child.
TEST(XmlModel, FindChildCountsOnlyElementsOfTheExactName) {
    std::unique_ptr<XML::TElement> parent = NewElement("P");
    XML::TElement* firstX = parent->AppendChild(NewElement("X"));
    // A text node whose content equals the wanted name: it must not be counted, or index 1 would
    // no longer give the second X element.
    parent->AppendChild(XML::TText::Create({"X"}));
    XML::TElement* y = parent->AppendChild(NewElement("Y"));
    XML::TElement* secondX = parent->AppendChild(NewElement("X"));
    y->AppendChild(NewElement("X")); // not a direct child of P

    struct Case {
        const char* name;
        int32_t index;
        XML::TElement* expected;
    };
    // Besides the hits, the table covers an index past the last match, a negative index, a name in
    // the wrong case and the empty name; each of these gives null instead of failing.
    const Case cases[] = {
        {"X", 0, firstX}, {"X", 1, secondX}, {"X", 2, nullptr},  {"x", 0, nullptr},
        {"Y", 0, y},      {"Y", 1, nullptr}, {"X", -1, nullptr}, {"", 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parent->FindChild(c.name, c.index), c.expected) << c.name << " " << c.index;
}

// Storing and searching must cut in the same way. If only the stored name were cut, a search with
// the 300 bytes it was created from would miss it.
TEST(XmlModel, NamesAreCutTo255BytesWhenStoredAndWhenSearched) {
    const std::string longName(300, 'n');
    const std::string cut(255, 'n');
    std::unique_ptr<XML::TElement> parent = NewElement(longName);
    EXPECT_EQ(parent->name.str(), cut);

    XML::TElement* child = parent->AppendChild(NewElement(longName));
    EXPECT_EQ(parent->FindChild(longName, 0), child);
    EXPECT_EQ(parent->FindChild(cut, 0), child);

    parent->SetAttribute(longName, "v");
    EXPECT_EQ(parent->attributes.front().name.str(), cut);
    // The searched name has 255 + 6 = 261 bytes and differs from the stored one only after the
    // cut, so it still matches. Names that agree in their first 255 bytes are the same name.
    EXPECT_EQ(parent->GetAttribute(cut + "anders"), "v");
}

// The parent takes the ownership and the caller gets a plain pointer of the type it passed in,
// which stays usable as long as the node lives.
TEST(XmlModel, AppendChildOwnsTheNodeAndReturnsIt) {
    std::unique_ptr<XML::TElement> parent = NewElement("P");
    XML::TElement* a = parent->AppendChild(NewElement("a"));
    XML::TText* text = parent->AppendChild(XML::TText::Create({"t"}));
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"a", "#text"}));
    EXPECT_EQ(parent->children[0].get(), a);
    EXPECT_EQ(parent->children[1].get(), text);
    EXPECT_EQ(a->parent, parent.get());
    EXPECT_EQ(text->parent, parent.get());
    // A null node is refused with a null result, and the child list keeps its two entries rather
    // than gaining an empty one.
    EXPECT_EQ(parent->AppendChild(std::unique_ptr<XML::TNode>()), nullptr);
    EXPECT_EQ(parent->children.size(), 2U);
}

TEST(XmlModel, ANodeMovesToAnotherParentThroughRemoveAndAppend) {
    std::unique_ptr<XML::TElement> first = NewElement("first");
    std::unique_ptr<XML::TElement> second = NewElement("second");
    XML::TElement* a = first->AppendChild(NewElement("a"));
    XML::TElement* b = first->AppendChild(NewElement("b"));

    // RemoveChild returns the owner and AppendChild takes it over, so the node is never without an
    // owner and keeps its address; the pointer a stays valid throughout.
    EXPECT_EQ(second->AppendChild(first->RemoveChild(a)), a);
    EXPECT_EQ(ChildNames(*first), (std::vector<std::string>{"b"}));
    EXPECT_EQ(ChildNames(*second), (std::vector<std::string>{"a"}));
    EXPECT_EQ(a->parent, second.get());

    // Taken out and appended again, a child goes to the end.
    first->AppendChild(NewElement("c"));
    // The removal is finished before the append starts: the list goes from b, c to c and then to
    // c, b.
    first->AppendChild(first->RemoveChild(b));
    EXPECT_EQ(ChildNames(*first), (std::vector<std::string>{"c", "b"}));
}

TEST(XmlModel, RemoveChildHandsOverTheNodeDetached) {
    std::unique_ptr<XML::TElement> parent = NewElement("P");
    XML::TElement* a = parent->AppendChild(NewElement("a"));
    parent->AppendChild(NewElement("b"))->AppendChild(XML::TText::Create({"weg"}));
    parent->AppendChild(NewElement("c"));

    std::unique_ptr<XML::TElement> stranger = NewElement("s");
    // The stranger still belongs to its own unique_ptr. A null result shows that no second owner
    // was made for it.
    EXPECT_EQ(parent->RemoveChild(stranger.get()), nullptr); // not a child: nothing happens
    EXPECT_EQ(parent->RemoveChild(nullptr), nullptr);
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"a", "b", "c"}));

    // A removed node that is dropped is destroyed with its subtree (checked under ASan).
    parent->RemoveChild(parent->FindChild("b", 0));
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"a", "c"}));

    // The result owns the node from here on; a is only a second way to look at it.
    std::unique_ptr<XML::TNode> removed = parent->RemoveChild(a);
    EXPECT_EQ(removed.get(), a);
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"c"}));
    // The removed node no longer refers to its former parent, so it may outlive it.
    EXPECT_EQ(a->parent, nullptr);
    parent.reset();
    EXPECT_EQ(a->name.str(), "a");
}

// The order is checked through the logging nodes. The parent is a plain element, so its own
// destruction adds no entry and exactly four are expected.
TEST(XmlModel, ClearChildrenDestroysTheSubtreeLastChildFirstAndKeepsNameAndAttributes) {
    std::vector<std::string> log;
    // The global points to a local vector, so it has to be reset before that vector goes out of
    // scope.
    destroyedLog = &log;
    {
        std::unique_ptr<XML::TElement> parent = NewElement("P");
        parent->SetAttribute("title", "bleibt");
        auto* first = parent->AppendChild(std::make_unique<LoggedElement>("first"));
        first->AppendChild(std::make_unique<LoggedText>("inner"));
        parent->AppendChild(std::make_unique<LoggedText>("middle"));
        parent->AppendChild(std::make_unique<LoggedElement>("last"));

        parent->ClearChildren();
        EXPECT_TRUE(parent->children.empty());
        EXPECT_EQ(parent->name.str(), "P");
        EXPECT_EQ(parent->GetAttribute("title"), "bleibt");
    }
    // Reset ahead of the assertion below, which may leave the test early; otherwise later logging
    // nodes would write to a vector that is gone.
    destroyedLog = nullptr;
    // Stops the test on a wrong count, since the accesses and the sort below need all four
    // entries.
    ASSERT_EQ(log.size(), 4U);
    EXPECT_EQ(log[0], "last");
    EXPECT_EQ(log[1], "middle");
    // "first" and the text inside it come last, in either order.
    std::sort(log.begin() + 2, log.end());
    EXPECT_EQ(log[2], "first");
    EXPECT_EQ(log[3], "inner");
}

// Trimming works on both ends of each line, and a line with nothing left is dropped. Seven lines
// become five: the two blanks and the empty line vanish, while the space inside "a b" stays.
TEST(XmlModel, TextContentWithTrimCutsSpacesAndLineBreaksButKeepsTabs) {
    std::unique_ptr<XML::TElement> element = NewElement("E");
    element->AppendChild(
        XML::TText::Create({"Wort", "   zweites", "  ", "x", "\t", "\r a b \n", ""}));
    EXPECT_EQ(element->TextContent(true), (TLineList{"Wort", "zweites", "x", "\t", "a b"}));
    // Without trimming each line comes back unchanged, including the empty one at the end.
    EXPECT_EQ(element->TextContent(false),
              (TLineList{"Wort", "   zweites", "  ", "x", "\t", "\r a b \n", ""}));
}

// Text is collected depth first: the lines of K and of G inside it come between the two text nodes
// that surround K.
TEST(XmlModel, TextContentFollowsDocumentOrderThroughChildElements) {
    std::unique_ptr<XML::TElement> element = NewElement("E");
    element->AppendChild(XML::TText::Create({"eins"}));
    std::unique_ptr<XML::TElement> child = NewElement("K");
    child->AppendChild(XML::TText::Create({"zwei"}));
    std::unique_ptr<XML::TElement> grandChild = NewElement("G");
    grandChild->AppendChild(XML::TText::Create({"drei"}));
    // The tree is built from the inside out, because child is null once it has been moved into
    // element.
    child->AppendChild(std::move(grandChild));
    element->AppendChild(std::move(child));
    element->AppendChild(XML::TText::Create({"vier"}));
    EXPECT_EQ(element->TextContent(true), (TLineList{"eins", "zwei", "drei", "vier"}));
}

// A node counts only if its kind and its real type agree. One node here has an unknown kind, the
// other a kind that does not fit its type, and neither may be cast blindly or visited.
TEST(XmlModel, WalksPassOverNodesOfAnyOtherKind) {
    std::unique_ptr<XML::TElement> element = NewElement("E");
    XML::TElement* odd = element->AppendChild(NewElement("X"));
    odd->AppendChild(XML::TText::Create({"versteckt"}));
    // 7 is neither the 1 of elements nor the 3 of text nodes, so the walk skips this element and
    // the text below it as well.
    odd->kind = 7;
    XML::TText* oddText = element->AppendChild(XML::TText::Create({"auch versteckt"}));
    oddText->kind = 1; // claims to be an element, but is none
    element->AppendChild(XML::TText::Create({"sichtbar"}));

    EXPECT_EQ(element->FindChild("X", 0), nullptr);
    EXPECT_EQ(element->TextContent(true), (TLineList{"sichtbar"}));
    // The writer follows the same rule as the lookups: no tag, no text and no blank line stands
    // for a skipped node.
    EXPECT_EQ(XML::Serialize(*element), (TLineList{"<E>", " sichtbar", "</E>"}));
    // Destruction still frees both odd nodes with their subtrees (checked under ASan).
}

// The argument is the owning pointer itself. It is emptied only on success, so a caller can try a
// node and still own it if it is no element.
TEST(XmlModel, TakeElementTakesOnlyElements) {
    std::unique_ptr<XML::TNode> element = NewElement("a");
    std::unique_ptr<XML::TNode> text = XML::TText::Create({"t"});
    XML::TNode* const textNode = text.get();

    EXPECT_EQ(TakeElement(text), nullptr);
    EXPECT_EQ(text.get(), textNode); // left where it was

    // The address is noted before the call because element no longer holds it afterwards.
    const XML::TNode* const elementNode = element.get();
    const std::unique_ptr<XML::TElement> taken = TakeElement(element);
    EXPECT_EQ(taken.get(), elementNode);
    EXPECT_EQ(element, nullptr);
}

} // namespace
