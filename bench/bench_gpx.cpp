// The import of a route from a GPX file (ReadGpxRoute): a recorded track of 100,000 points with
// 1,000 wpt, most of them beside the track, as a long tour with its points of interest gives.
// Every wpt is placed where the track comes nearest to it; the target is at most 1 s for the
// whole import. Figures in docs/benchmarks.md.

#include "routes/GpxRoute.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>

namespace {

constexpr int TrackPoints = 100'000;
constexpr int Wpts = 1'000;

// A track in steps of about 10 m that wanders slowly, and wpts: seven in ten up to 80 m beside a
// point of the track, the rest anywhere in its surroundings.
std::string TourGpx() {
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> unit(0, 1);
    constexpr double MetresPerDegree = 111'320;
    std::vector<std::pair<double, double>> track;
    double lat = 46.0, lon = 14.0, heading = 0;
    std::string points;
    for (int i = 0; i < TrackPoints; ++i) {
        track.emplace_back(lat, lon);
        char line[160];
        std::snprintf(line, sizeof line,
                      "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele></trkpt>\n", lat, lon,
                      400 + 300 * std::sin(i / 3000.0) + 5 * unit(random));
        points += line;
        heading += (unit(random) - 0.5) * 0.3;
        const double step = 5 + 10 * unit(random);
        lat += step * std::cos(heading) / MetresPerDegree;
        lon +=
            step * std::sin(heading) / (MetresPerDegree * std::cos(lat * std::numbers::pi / 180));
    }
    std::string wpts;
    for (int i = 0; i < Wpts; ++i) {
        const auto& [trackLat, trackLon] =
            track[static_cast<std::size_t>(unit(random) * (TrackPoints - 1))];
        const double spread = unit(random) < 0.7 ? 80 : 5'000;
        const double north = (2 * unit(random) - 1) * spread;
        const double east = (2 * unit(random) - 1) * spread;
        char line[160];
        std::snprintf(line, sizeof line, "<wpt lat=\"%.7f\" lon=\"%.7f\"><name>W%d</name></wpt>\n",
                      trackLat + north / MetresPerDegree,
                      trackLon +
                          east / (MetresPerDegree * std::cos(trackLat * std::numbers::pi / 180)),
                      i + 1);
        wpts += line;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           wpts + "<trk><name>Tour</name><trkseg>\n" + points + "</trkseg></trk>\n</gpx>\n";
}

void BM_ReadGpxRoute_Track100000_Wpt1000(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "vm_bench_gpx_tour.gpx";
    std::ofstream(path, std::ios::binary) << TourGpx();
    std::size_t lines = 0;
    for (auto _ : state) {
        const TGpxRoute route = ReadGpxRoute(path.string());
        lines = route.Text.size();
        benchmark::DoNotOptimize(route.Text.data());
    }
    state.counters["route_lines"] = static_cast<double>(lines);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadGpxRoute_Track100000_Wpt1000)->Unit(benchmark::kMillisecond);

} // namespace
