#pragma once

// The command line of verkehrsmessung-report: exit statuses, the error of a bad call, and the
// options and arguments of a command.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace report {

constexpr const char* ProgramName = "verkehrsmessung-report";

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
    // `counts`: the vehicles in intervals of this many minutes, one of the counting window's
    // lengths (--intervals); 0 for the totals. Its tables, or the totals, as CSV (--csv).
    int32_t IntervalMinutes = 0;
    // `study`: the runs against the route's order (--reverse), a row per run and segment
    // instead of the statistics (--runs), the stop threshold and the error margin in km/h
    // (--stop, --error; 0: as the study's settings in the route say).
    bool Reverse = false;
    bool Runs = false;
    double StopThreshold = 0;
    double ErrorMargin = 0;
};

// The options a command takes beyond --help.
struct TOptionSet {
    bool Tolerances = false; // --shape, --scale
    bool CurveTable = false; // --step, --causes, --csv
    bool Intervals = false;  // --intervals, --csv
    bool Study = false;      // --reverse, --runs, --csv, --stop, --error
};

// The arguments of a command split into its positional arguments and its options.
struct TArguments {
    std::vector<std::string> Positional;
    TOptions Options;
};

// Splits the arguments after the command name. An option takes its value from the next
// argument or after "=". Throws ReportError for an option the command does not take, a missing
// value, or a value out of range (the message names the command as `command`).
TArguments ParseArguments(const std::string& command, const std::vector<std::string>& arguments,
                          TOptionSet accepted);

// The line of --version: "verkehrsmessung-report 0.1", the project's version.
std::string VersionLine();

// A route or measurement number: a whole number from 0; `what` names it in the message.
int32_t IndexArgument(const std::string& what, const std::string& text);

} // namespace report
