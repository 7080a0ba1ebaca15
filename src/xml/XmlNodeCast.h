#pragma once

// What a node is, is told by its `kind`. Since `kind` is a public field, a walk also checks that
// the object really has that class before it uses it as one, and passes over the node otherwise.

#include "xml/XmlTree.h"

#include <memory>
#include <vector>

inline XML::TElement* AsElement(XML::TNode* node) {
    return node != nullptr && node->kind == XML::ELEMENT_NODE ? dynamic_cast<XML::TElement*>(node)
                                                              : nullptr;
}

inline const XML::TElement* AsElement(const XML::TNode* node) {
    return node != nullptr && node->kind == XML::ELEMENT_NODE
               ? dynamic_cast<const XML::TElement*>(node)
               : nullptr;
}

inline const XML::TText* AsText(const XML::TNode* node) {
    return node != nullptr && node->kind == XML::TEXT_NODE ? dynamic_cast<const XML::TText*>(node)
                                                           : nullptr;
}

// Takes the node over as an element when it is one (the pointer is left null), or returns null
// and leaves the node where it is.
inline std::unique_ptr<XML::TElement> TakeElement(std::unique_ptr<XML::TNode>& node) {
    XML::TElement* element = AsElement(node.get());
    if (element == nullptr)
        return nullptr;
    node.release();
    return std::unique_ptr<XML::TElement>(element);
}

// The same for a node as an owner holds it.
inline XML::TElement* AsElement(const std::unique_ptr<XML::TNode>& node) {
    return AsElement(node.get());
}

inline const XML::TText* AsText(const std::unique_ptr<XML::TNode>& node) {
    return AsText(static_cast<const XML::TNode*>(node.get()));
}

// The child elements of `parent` in their order; none without a parent.
inline std::vector<const XML::TElement*> ChildElements(const XML::TElement* parent) {
    std::vector<const XML::TElement*> elements;
    if (parent == nullptr)
        return elements;
    for (const std::unique_ptr<XML::TNode>& node : parent->children)
        if (const XML::TElement* element = AsElement(node.get()))
            elements.push_back(element);
    return elements;
}
