// Read, write, read again, each time from a file's bytes as a document is opened: the second
// tree must be the first one as the layout carries it.
//
// What holds exactly, given the reader's rules:
// - the top-level elements (top-level text is not written), their names, their attributes with
//   names, values and order, and their child elements, in order;
// - the text as TextContent with the trim flag gives it, per element;
// - the order of elements and text among the children, where neighbouring text nodes count as
//   one: the writer puts them on consecutive lines, which the reader takes as one text node;
// - reading the written lines gives no message.
// What does not hold, and is not checked: text nodes gain indentation and a line of blanks, so
// their raw lines differ. Only trees whose element names the layout can carry are compared: an
// element left with an empty name by the input's end is written as "<>", which the reader skips.

#include "files/SafeFile.h"
#include "xml/XmlTree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_xml_roundtrip: %s\n", what);
        std::abort();
    }
}

const XML::TElement* AsElement(const std::unique_ptr<XML::TNode>& node) {
    return dynamic_cast<const XML::TElement*>(node.get());
}

// A name that the writer's start and end tags carry back to the reader unchanged.
bool IsCarryableName(std::string_view name) {
    return !name.empty() && name.front() != '/' &&
           name.find_first_of(std::string_view(" \t\r\n>\0", 6)) == std::string_view::npos;
}

bool AllNamesCarryable(const XML::TNodes& nodes) {
    std::vector<const XML::TElement*> pending;
    for (const std::unique_ptr<XML::TNode>& node : nodes) {
        if (const XML::TElement* element = AsElement(node))
            pending.push_back(element);
    }
    while (!pending.empty()) {
        const XML::TElement* element = pending.back();
        pending.pop_back();
        if (!IsCarryableName(element->name))
            return false;
        for (const std::unique_ptr<XML::TNode>& child : element->children) {
            if (const XML::TElement* childElement = AsElement(child))
                pending.push_back(childElement);
        }
    }
    return true;
}

// The kinds of the children with neighbouring text nodes taken as one: E for an element, T for
// text.
std::string ChildShape(const XML::TElement& element) {
    std::string shape;
    for (const std::unique_ptr<XML::TNode>& child : element.children) {
        const char kind = AsElement(child) != nullptr ? 'E' : 'T';
        if (kind == 'E' || shape.empty() || shape.back() != 'T')
            shape += kind;
    }
    return shape;
}

std::vector<const XML::TElement*> ChildElements(const XML::TElement& element) {
    std::vector<const XML::TElement*> elements;
    for (const std::unique_ptr<XML::TNode>& child : element.children) {
        if (const XML::TElement* childElement = AsElement(child))
            elements.push_back(childElement);
    }
    return elements;
}

void CheckSameElement(const XML::TElement& first, const XML::TElement& second) {
    std::vector<std::pair<const XML::TElement*, const XML::TElement*>> pending{{&first, &second}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        Check(a->name == b->name, "name differs");
        Check(a->attributes.size() == b->attributes.size(), "attribute count differs");
        for (std::size_t i = 0; i < a->attributes.size(); ++i) {
            Check(a->attributes[i].name == b->attributes[i].name, "attribute name differs");
            Check(a->attributes[i].value == b->attributes[i].value, "attribute value differs");
        }
        Check(ChildShape(*a) == ChildShape(*b), "children differ in kind or order");
        Check(a->TextContent(true) == b->TextContent(true), "text differs");
        const auto childrenA = ChildElements(*a);
        const auto childrenB = ChildElements(*b);
        for (std::size_t i = 0; i < childrenA.size(); ++i)
            pending.emplace_back(childrenA[i], childrenB[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const XML::TNodes first = XML::ParseBytes(std::string(bytes), nullptr);
    if (AllNamesCarryable(first)) {
        TLineList written;
        std::vector<const XML::TElement*> elements;
        for (const std::unique_ptr<XML::TNode>& node : first) {
            if (const XML::TElement* element = AsElement(node)) {
                elements.push_back(element);
                const TLineList lines = XML::Serialize(*element);
                written.insert(written.end(), lines.begin(), lines.end());
            }
        }
        std::size_t messages = 0;
        const XML::TNodes second =
            XML::ParseBytes(JoinLines(written), [&messages](const std::string&) { ++messages; });
        Check(messages == 0, "the written document gives messages");
        Check(second.size() == elements.size(), "top-level element count differs");
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const XML::TElement* element = AsElement(second[i]);
            Check(element != nullptr, "top-level text after writing");
            CheckSameElement(*elements[i], *element);
        }
    }
    return 0;
}
