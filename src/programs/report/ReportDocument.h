#pragma once

// The document a report command reads: the routes of a document file, read as the desktop
// program opens it (ReadDocumentTree), with the reader's syntax messages.

#include "document/DocumentTree.h"
#include "files/LineList.h"
#include "xml/XmlTree.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace report {

class TReportDocument {
public:
    // Throws ReportError when the file cannot be read.
    explicit TReportDocument(const std::string& path);
    // Reads lines that are already in memory.
    explicit TReportDocument(const TLineList& lines);

    // The reader's messages in order, and every top-level element as a route.
    std::vector<std::string> SyntaxMessages;
    std::vector<const XML::TElement*> Routes;

private:
    void Take(TDocumentTree tree);
    std::vector<std::unique_ptr<XML::TElement>> routes_;
};

// A text as one line of its own: line breaks become blanks, tabs stay.
std::string OneLine(std::string_view text);

// Reads the document of a command that reads on after syntax messages, and warns of each on
// `err`, one line each.
std::unique_ptr<TReportDocument> OpenWithWarnings(const std::string& path, std::ostream& err);

} // namespace report
