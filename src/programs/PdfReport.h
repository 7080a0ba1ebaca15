#pragma once

// `verkehrsmessung --pdf AUSGABE.pdf DOKUMENT [ROUTE]`: the report of every route of a document,
// or of one route named by its number (from 0, as verkehrsmessung-report counts) or its name,
// written as PDF without a window. The document is read as the report program reads it; the PDF
// is written by the safe save, so a file that cannot be written stays as it was.

#include <iosfwd>
#include <string>
#include <vector>

// The option that selects the mode.
constexpr const char* PdfOption = "--pdf";

// Runs the mode with the arguments after "--pdf". Returns 0 when the PDF is written; 2 with a
// German message on `err` for a wrong call, a document that cannot be read, a route that does
// not exist or a file that cannot be written. Syntax messages of the document are warned of on
// `err` and do not stop the report. Needs a QApplication.
int WritePdfReport(const std::vector<std::string>& arguments, std::ostream& err);
