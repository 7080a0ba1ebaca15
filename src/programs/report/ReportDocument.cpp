/*
 * Fills a report document from a file or from lines in memory and prints its syntax messages on
 * request. Both constructors end in Take, which moves the parsed tree into the object, so the
 * document is complete once constructed.
 */
#include "programs/report/ReportDocument.h"

#include "files/SafeFile.h"
#include "programs/report/ReportOptions.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <string_view>
#include <utility>

namespace report {

std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

TReportDocument::TReportDocument(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const std::exception& error) {
        throw ReportError(error.what());
    }
    // Parsing stands outside the try block, so its exceptions are not turned into ReportError.
    Take(ReadDocumentBytes(std::move(bytes)));
}

TReportDocument::TReportDocument(const TLineList& lines) {
    Take(ReadDocumentTree(lines));
}

void TReportDocument::Take(TDocumentTree tree) {
    SyntaxMessages = std::move(tree.SyntaxMessages);
    routes_ = std::move(tree.Routes);
    // The public pointers borrow from routes_, so they must not outlive this object.
    for (const std::unique_ptr<XML::TElement>& route : routes_)
        Routes.push_back(route.get());
}

std::unique_ptr<TReportDocument> OpenWithWarnings(const std::string& path, std::ostream& err) {
    auto document = std::make_unique<TReportDocument>(path);
    for (const std::string& message : document->SyntaxMessages)
        err << "Warnung: " << OneLine(message) << "\n";
    return document;
}

} // namespace report
