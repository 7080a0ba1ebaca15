#pragma once

// verkehrsmessung-report: reads a document file the way the desktop program reads it (the same
// reader, the same route, measurement and count records, the same analysis) without opening a
// window and without writing anything, and prints what it finds. Every command writes to the
// streams it is given, so the whole program is testable without a process.

#include "xml/XmlTree.h"

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace report {

// Exit statuses of the program.
constexpr int ExitOk = 0;
// `check` found messages; `curves` or `fit` could not analyse the measurement.
constexpr int ExitFindings = 1;
// A bad command line, a bad index, or a file that cannot be read.
constexpr int ExitUsage = 2;

// An error of the command line or of the file, with a message for the user.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The analysis settings of the measurement window's sliders, and the sampling step and the
// form of the table of `curves`.
struct TOptions {
    double ShapeTolerance = 0.1;
    double ScaleTolerance = 0.1;
    double Step = 1;
    // `curves`: the five columns of the computed power by cause (--causes); the CSV for
    // spreadsheets with the causes and the waypoint rows, as the measurement window exports it
    // (--csv).
    bool Causes = false;
    bool Csv = false;
};

// A document file read into its top-level nodes as the program opens it. Every top-level
// element is a route, whatever its name. The reader's syntax messages are kept in order.
class TReportDocument {
public:
    // Throws ReportError when the file cannot be read.
    explicit TReportDocument(const std::string& path);
    // Reads lines that are already in memory.
    explicit TReportDocument(const TLineList& lines);
    ~TReportDocument();
    TReportDocument(const TReportDocument&) = delete;
    TReportDocument& operator=(const TReportDocument&) = delete;

    std::vector<std::string> SyntaxMessages;
    std::vector<const XML::TElement*> Routes;

private:
    void Read(const TLineList& lines);
    XML::TNodes nodes_;
};

// The commands. Each needs a current route (TCurrentRouteScope) and collects the messages that
// records show through the installed dialogs (Run installs both).
void Summary(const TReportDocument& document, const TOptions& options, std::ostream& out);
// Throws ReportError for an index that does not exist; returns false (with the reason on `err`)
// when the route text fails validation or the analysis raises an error. The CSV (options.Csv)
// goes out byte for byte as the window's export writes its file: the UTF-8 byte order mark
// first and CR LF after every line, so that `curves --csv > Datei.csv` gives the same file.
bool Curves(const TReportDocument& document, int32_t route, int32_t measurement,
            const TOptions& options, std::ostream& out, std::ostream& err);
// One line per measurement, like Summary: its computed work Wrech split by cause, in J and in
// per cent of Wrech. The route's messages or the error of the analysis stand in for the figures.
void Breakdown(const TReportDocument& document, const TOptions& options, std::ostream& out);
// How well the distance fit of one measurement meets its waypoints: a line per waypoint (name,
// time, the distance from the route, the distance curve there and the difference), then, after
// an empty line, the largest difference, the number of speed readings on the speed curve and the
// root mean square of their differences from it. Throws and returns as Curves does.
bool Fit(const TReportDocument& document, int32_t route, int32_t measurement,
         const TOptions& options, std::ostream& out, std::ostream& err);
void Counts(const TReportDocument& document, std::ostream& out);
// Writes every message, one per line; returns how many there were.
std::size_t Check(const TReportDocument& document, std::ostream& out);

// The help text of --help.
std::string HelpText();

// The whole program: arguments without the program name; returns the exit status.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace report
