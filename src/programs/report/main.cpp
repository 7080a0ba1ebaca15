// verkehrsmessung-report: the command-line report on a document file (see Report.h).
#include "programs/report/ReportCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return report::Run(arguments, std::cout, std::cerr);
}
