// Any bytes as a document file: read from its bytes as a document is opened, walked, written and
// destroyed. Nothing may crash or leak, every syntax message has its position, the tree keeps its
// parent invariant, and reading the bytes gives what reading their lines (SplitLines) gives: the
// same messages and the same tree.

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
        std::fprintf(stderr, "fuzz_xml_reader: %s\n", what);
        std::abort();
    }
}

// Every node below the element lists it as its parent, and no node has a parent elsewhere.
void CheckParents(const XML::TElement& root) {
    std::vector<const XML::TElement*> pending{&root};
    while (!pending.empty()) {
        const XML::TElement* element = pending.back();
        pending.pop_back();
        for (const std::unique_ptr<XML::TNode>& child : element->children) {
            Check(child->parent == element, "child with a wrong parent");
            Check(child->kind == XML::ELEMENT_NODE || child->kind == XML::TEXT_NODE, "odd kind");
            if (const auto* childElement = dynamic_cast<const XML::TElement*>(child.get()))
                pending.push_back(childElement);
        }
    }
}

// The two lists hold the same trees: kinds, names, attributes and text lines alike.
void CheckSameNodes(const XML::TNodes& first, const XML::TNodes& second) {
    std::vector<std::pair<const XML::TNodes*, const XML::TNodes*>> pending{{&first, &second}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        Check(a->size() == b->size(), "child count differs");
        for (std::size_t i = 0; i < a->size(); ++i) {
            const XML::TNode& x = *(*a)[i];
            const XML::TNode& y = *(*b)[i];
            Check(x.kind == y.kind, "kind differs");
            if (const auto* text = dynamic_cast<const XML::TText*>(&x)) {
                Check(text->lines == dynamic_cast<const XML::TText&>(y).lines, "text differs");
                continue;
            }
            const auto& e = dynamic_cast<const XML::TElement&>(x);
            const auto& f = dynamic_cast<const XML::TElement&>(y);
            Check(e.name == f.name, "name differs");
            Check(e.attributes.size() == f.attributes.size(), "attribute count differs");
            for (std::size_t k = 0; k < e.attributes.size(); ++k) {
                Check(e.attributes[k].name == f.attributes[k].name, "attribute name differs");
                Check(e.attributes[k].value == f.attributes[k].value, "attribute value differs");
            }
            pending.emplace_back(&e.children, &f.children);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> messages;
    const XML::TNodes nodes =
        XML::ParseBytes(std::string(bytes), [&messages](const std::string& message) {
            // Every syntax message names its line and column; the message that the input ends
            // inside an element names the element's line instead and comes last.
            Check(messages.empty() || !XML::IsEndInsideElementMessage(messages.back()),
                  "a message after the one that the input ends inside an element");
            Check(XML::IsEndInsideElementMessage(message) ||
                      (message.ends_with(")!") && message.find(" (Zeile ") != std::string::npos),
                  "message without a position");
            messages.push_back(message);
        });
    std::vector<std::string> lineMessages;
    const XML::TNodes fromLines =
        XML::Parse(SplitLines(bytes), [&lineMessages](const std::string& message) {
            lineMessages.push_back(message);
        });
    Check(messages == lineMessages, "the bytes and their lines give other messages");
    CheckSameNodes(nodes, fromLines);
    for (const std::unique_ptr<XML::TNode>& node : nodes) {
        Check(node->parent == nullptr, "top-level node with a parent");
        if (const auto* element = dynamic_cast<const XML::TElement*>(node.get())) {
            CheckParents(*element);
            element->TextContent(true);
            const TLineList written = XML::Serialize(*element);
            Check(written.size() >= 2, "an element in fewer than two lines");
        }
    }
    return 0;
}
