#include "document/DocumentTree.h"

#include "xml/XmlNodeCast.h"

#include <utility>

TDocumentTree ReadDocumentTree(const TLineList& lines) {
    TDocumentTree tree;
    XML::TNodes nodes = XML::Parse(
        lines, [&tree](const std::string& message) { tree.SyntaxMessages.push_back(message); });
    for (std::unique_ptr<XML::TNode>& node : nodes) {
        if (std::unique_ptr<XML::TElement> element = TakeElement(node))
            tree.Routes.push_back(std::move(element));
    }
    return tree;
}
