// Any bytes as a document file: split into lines, read, walked, written and destroyed. Nothing
// may crash or leak, every message has its position, and the tree keeps its parent invariant.

#include "files/SafeFile.h"
#include "xml/XmlTree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TLineList lines = SplitLines(bytes);
    const XML::TNodes nodes = XML::Parse(lines, [](const std::string& message) {
        Check(message.ends_with(")!") && message.find(" (Zeile ") != std::string::npos,
              "message without a position");
    });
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
