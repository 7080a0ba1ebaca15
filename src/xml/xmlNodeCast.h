#pragma once

// What a node is, is told by its `kind`. Since `kind` is a public field, a walk also checks that
// the object really has that class before it uses it as one, and passes over the node otherwise.

#include "xml/xmlUtil.h"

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
