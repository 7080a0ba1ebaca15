#pragma once

// A document file's lines or bytes read into its routes, as opening a document reads them. The
// desktop program (TDocument::OpenFile, OpenLines) and the report program read through these
// functions, so both see the same routes and the same syntax messages.

#include "files/LineList.h"
#include "xml/XmlTree.h"

#include <memory>
#include <string>
#include <vector>

struct TDocumentTree {
    // Every top-level element, in document order, whatever its name: each is a route. Text
    // between them is dropped.
    std::vector<std::unique_ptr<XML::TElement>> Routes;
    // The reader's syntax messages, in order; reading went on after each.
    std::vector<std::string> SyntaxMessages;
};

TDocumentTree ReadDocumentTree(const TLineList& lines);

// The same for the bytes of a document file, as they are read (ReadFileBytes): they become the
// tree's, and its text lines views into them.
TDocumentTree ReadDocumentBytes(std::string bytes);
