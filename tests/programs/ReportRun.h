#pragma once

// The report program run in-process: its exit status and what it wrote to each stream.

#include "programs/report/ReportCommands.h"

#include <sstream>
#include <string>
#include <vector>

struct RunResult {
    int Status;
    std::string Out;
    std::string Err;
};

inline RunResult RunReport(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = report::Run(arguments, out, err);
    return {status, out.str(), err.str()};
}
