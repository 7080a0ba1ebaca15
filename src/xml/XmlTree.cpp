// The node model: ownership, child and attribute lists, lookups and the text of a subtree.
// The reader lives in XmlReader.cpp and the writer in XmlWriter.cpp.

#include "xml/XmlTree.h"

#include "xml/XmlNodeCast.h"

#include <algorithm>
#include <utility>

namespace {

// Names are compared as stored: a searched name longer than a short string is cut the same way.
std::string_view ShortName(std::string_view name) {
    return name.substr(0, TShortString::MaxLength);
}

} // namespace

XML::TElement::~TElement() {
    ClearChildren();
}

void XML::TElement::Adopt(std::unique_ptr<TNode> node) {
    if (node == nullptr)
        return;
    node->parent = this;
    children.push_back(std::move(node));
}

std::unique_ptr<XML::TNode> XML::TElement::RemoveChild(TNode* node) {
    const auto found =
        std::find_if(children.begin(), children.end(),
                     [node](const std::unique_ptr<TNode>& child) { return child.get() == node; });
    if (found == children.end())
        return nullptr;
    std::unique_ptr<TNode> removed = std::move(*found);
    children.erase(found);
    // A node out of the list must not keep pointing at this element: it may outlive it.
    removed->parent = nullptr;
    return removed;
}

void XML::TElement::ClearChildren() {
    // The whole subtree is moved into a work list and each node destroyed once it has no
    // children left, so a million levels of nesting need no deeper call stack than one level.
    // Direct children go last first.
    TNodes pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        std::unique_ptr<TNode> node = std::move(pending.back());
        pending.pop_back();
        if (auto* element = dynamic_cast<TElement*>(node.get())) {
            for (std::unique_ptr<TNode>& child : element->children)
                pending.push_back(std::move(child));
            element->children.clear();
        }
        // `node` is destroyed here, childless.
    }
}

std::string XML::TElement::GetAttribute(std::string_view attributeName) const {
    const std::string_view key = ShortName(attributeName);
    for (const TAttribute& attribute : attributes) {
        if (std::string_view(attribute.name) == key)
            return attribute.value;
    }
    return std::string();
}

void XML::TElement::SetAttribute(std::string_view attributeName, std::string_view value) {
    const std::string_view key = ShortName(attributeName);
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [key](const TAttribute& a) { return a.name.str() == key; });
    if (found == attributes.end()) {
        attributes.push_back(TAttribute{TShortString(key), std::string(value)});
    } else if (!value.empty()) {
        found->value.assign(value);
    } else {
        attributes.erase(found);
    }
}

XML::TElement* XML::TElement::FindChild(std::string_view childName, int32_t index) const {
    if (index < 0)
        return nullptr;
    const std::string_view key = ShortName(childName);
    for (const std::unique_ptr<TNode>& child : children) {
        TElement* element = AsElement(child.get());
        if (element == nullptr || element->name.str() != key)
            continue;
        if (index == 0)
            return element;
        --index;
    }
    return nullptr;
}

TLineList XML::TElement::TextContent(bool trim) const {
    TLineList result;
    // Depth-first in document order with an explicit stack of (element, next child) so that the
    // depth of the tree never becomes depth of the call stack.
    std::vector<std::pair<const TElement*, std::size_t>> stack;
    stack.emplace_back(this, 0);
    while (!stack.empty()) {
        auto& [element, next] = stack.back();
        if (next == element->children.size()) {
            stack.pop_back();
            continue;
        }
        const TNode* child = element->children[next++].get();
        if (const TElement* childElement = AsElement(child)) {
            stack.emplace_back(childElement, 0);
        } else if (const TText* text = AsText(child)) {
            for (const std::string_view line : text->lines) {
                if (!trim) {
                    result.emplace_back(line);
                    continue;
                }
                const std::string_view kept = TrimmedLine(line);
                if (!kept.empty())
                    result.emplace_back(kept);
            }
        }
    }
    return result;
}

std::size_t XML::TTextLines::TotalSize() const {
    // Line i of the ends ends at words_[i + 1] and begins gap_ bytes after the end before it, the
    // first at 0: together they run to the last end less a gap for each line after the first.
    if (source_ && form_ == TForm::Ends && count_ > 0)
        return words_[count_] - (count_ - 1) * std::size_t{gap_};
    std::size_t total = 0;
    for (const std::string_view line : *this)
        total += line.size();
    return total;
}

TLineList XML::TTextLines::ToLineList() const {
    if (!source_)
        return owned_;
    TLineList lines;
    lines.reserve(count_);
    for (const std::string_view line : *this)
        lines.emplace_back(line);
    return lines;
}

bool operator==(const XML::TTextLines& a, const XML::TTextLines& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const XML::TTextLines& a, const TLineList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](std::string_view x, const std::string& y) { return x == y; });
}
