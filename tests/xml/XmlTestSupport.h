#pragma once

// Helpers of the XML tests: reading lines into an owned tree with its messages, and a compact
// text form of a tree that a failing test prints in full.

#include "xml/XmlTree.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The result of one XML::Parse, or XML::ParseBytes, with its messages.
struct ParsedDocument {
    explicit ParsedDocument(const TLineList& lines)
        : nodes(XML::Parse(lines,
                           [this](const std::string& message) { messages.push_back(message); })) {}

    // A file's bytes, read as a document is opened.
    static ParsedDocument FromBytes(std::string bytes) {
        return ParsedDocument(std::move(bytes), FileBytes{});
    }

    XML::TElement& Element(std::size_t index) const {
        return dynamic_cast<XML::TElement&>(*nodes.at(index));
    }

    std::vector<std::string> messages; // filled while `nodes` is read
    XML::TNodes nodes;

private:
    struct FileBytes {};
    ParsedDocument(std::string bytes, FileBytes)
        : nodes(XML::ParseBytes(std::move(bytes), [this](const std::string& message) {
              messages.push_back(message);
          })) {}
};

// An element as <name a="v">children</>, a text node as {line|line}; recursive, for small trees.
inline std::string Dump(const XML::TNode& node) {
    if (const auto* text = dynamic_cast<const XML::TText*>(&node)) {
        std::string out = "{";
        for (std::size_t i = 0; i < text->lines.size(); ++i) {
            out += i == 0 ? "" : "|";
            out += text->lines[i];
        }
        return out + "}";
    }
    const auto& element = dynamic_cast<const XML::TElement&>(node);
    std::string out = "<" + element.name.str();
    for (const XML::TAttribute& attribute : element.attributes)
        out += " " + attribute.name.str() + "=\"" + attribute.value + "\"";
    out += ">";
    for (const std::unique_ptr<XML::TNode>& child : element.children)
        out += Dump(*child);
    return out + "</>";
}

inline std::string Dump(const XML::TNodes& nodes) {
    std::string out;
    for (const std::unique_ptr<XML::TNode>& node : nodes)
        out += Dump(*node);
    return out;
}
