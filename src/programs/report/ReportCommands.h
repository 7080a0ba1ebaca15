#pragma once

// The commands of verkehrsmessung-report as one table: name, usage line, help text and the
// function that runs it. The help of --help, the usage in the message of a wrong call, the
// number of arguments and the options each command takes all come from this table.

#include "programs/report/ReportOptions.h"

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace report {

struct TCommand {
    // The command's name, its first argument.
    const char* Name;
    // The call after the program name: the name, the arguments in capitals (the file first),
    // then the options in brackets. The arguments before the first bracket are the ones the
    // command expects; "--shape" in it means --shape and --scale, "--step" the options of the
    // curve table (--step, --causes, --csv), "--intervals" those of the counts (--intervals,
    // --csv), "--reverse" those of the study (--reverse, --runs, --csv, --stop, --error).
    const char* Usage;
    // What the command prints, lines without indentation, each ending in a line break.
    const char* Help;
    // Runs the command on its positional arguments; returns the exit status.
    int (*Run)(const std::vector<std::string>& positional, const TOptions& options,
               std::ostream& out, std::ostream& err);

    // The number of positional arguments that Usage names.
    std::size_t ArgumentCount() const;
    // The options that Usage names.
    TOptionSet Options() const;
};

// The commands in the order of the help.
std::span<const TCommand> Commands();

// The help text of --help.
std::string HelpText();

// The whole program: arguments without the program name; returns the exit status.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace report
