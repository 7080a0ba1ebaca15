// Any bytes as a GPX file, imported as a route. Nothing may crash; a refusal names the file, and
// a route text read from it is one that TRoute takes over without a message and builds back
// line for line.

#include "ScriptedServices.h"
#include "routes/GpxRoute.h"
#include "routes/Route.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

void Check(bool condition, const char* what, const std::string& detail = {}) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_gpx_route: %s %s\n", what, detail.c_str());
        std::abort();
    }
}

// One file per fuzzing process, rewritten for every input.
const std::string& InputPath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("fuzz_gpx_route_" + std::to_string(getpid()) + ".gpx"))
                                        .string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = InputPath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TGpxRoute route;
    try {
        route = ReadGpxRoute(path);
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        Check(message.find("\"" + path + "\"") != std::string::npos,
              "refusal without the file:", message);
        return 0;
    }
    ScriptedDialogs dialogs;
    TRoute parsed;
    Check(parsed.ParseText(route.Text), "route text refused");
    Check(dialogs.Messages.empty(), "message while taking the route text over");
    Check(parsed.Points.size() >= 2, "fewer than two points");
    const TLineList rebuilt = parsed.BuildText();
    Check(rebuilt.size() == route.Text.size(), "line count changed");
    for (std::size_t i = 0; i < rebuilt.size(); ++i)
        Check(rebuilt[i] == route.Text[i], "line changed:", route.Text[i] + " -> " + rebuilt[i]);
    return 0;
}
