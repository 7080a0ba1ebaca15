/*
 * Turns a parsed XML document, read from lines or from raw bytes, into the list of its top-level
 * elements, with the parser's messages collected beside them.
 */
#include "document/DocumentTree.h"

#include "xml/XmlNodeCast.h"

#include <utility>

namespace {

TDocumentTree Routes(XML::TNodes nodes, std::vector<std::string> messages) {
    TDocumentTree tree;
    tree.SyntaxMessages = std::move(messages);
    for (std::unique_ptr<XML::TNode>& node : nodes) {
        // A node that yields no element is dropped without a message, so the tree can hold fewer
        // routes than there were nodes.
        if (std::unique_ptr<XML::TElement> element = TakeElement(node))
            tree.Routes.push_back(std::move(element));
    }
    return tree;
}

} // namespace

TDocumentTree ReadDocumentTree(const TLineList& lines) {
    std::vector<std::string> messages;
    XML::TNodes nodes =
        XML::Parse(lines, [&messages](const std::string& message) { messages.push_back(message); });
    return Routes(std::move(nodes), std::move(messages));
}

TDocumentTree ReadDocumentBytes(std::string bytes) {
    std::vector<std::string> messages;
    XML::TNodes nodes = XML::ParseBytes(
        std::move(bytes), [&messages](const std::string& message) { messages.push_back(message); });
    return Routes(std::move(nodes), std::move(messages));
}
