// The measurement record's stored form at the size of real documents: 100 trips of two hours
// with a reading every 2 s (3,600 log lines each), loaded from and saved to "MESSUNG" elements,
// and the log text parsed line by line.

#include "measurement/MeasurementRecord.h"

#include "BenchDocuments.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Trips = 100;
constexpr int LinesPerTrip = 3600;

// A trip with a speed reading every 2 s and a waypoint every 2 minutes.
std::unique_ptr<TMeasurementRecord> MakeTrip(std::mt19937& random) {
    return bench_documents::MakeTrip(random, LinesPerTrip);
}

struct Document {
    std::vector<std::unique_ptr<TMeasurementRecord>> trips;
    std::vector<std::unique_ptr<XML::TElement>> elements;

    Document() {
        std::mt19937 random(7);
        for (int i = 0; i < Trips; ++i) {
            trips.push_back(MakeTrip(random));
            elements.emplace_back(trips.back()->SaveToXML());
        }
    }
};

const Document& TheDocument() {
    static const Document document;
    return document;
}

void BM_LoadFromXML_100Trips(benchmark::State& state) {
    const Document& document = TheDocument();
    for (auto _ : state) {
        for (const auto& element : document.elements) {
            TMeasurementRecord record;
            record.LoadFromXML(*element);
            benchmark::DoNotOptimize(record.Points.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * Trips * LinesPerTrip);
}
BENCHMARK(BM_LoadFromXML_100Trips)->Unit(benchmark::kMillisecond);

void BM_SaveToXML_100Trips(benchmark::State& state) {
    const Document& document = TheDocument();
    for (auto _ : state) {
        for (const auto& trip : document.trips) {
            std::unique_ptr<XML::TElement> element(trip->SaveToXML());
            benchmark::DoNotOptimize(element.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * Trips * LinesPerTrip);
}
BENCHMARK(BM_SaveToXML_100Trips)->Unit(benchmark::kMillisecond);

// Items per second are log lines per second.
void BM_ParseText(benchmark::State& state) {
    TLineList lines;
    for (const auto& trip : TheDocument().trips) {
        TLineList text = trip->BuildText();
        lines.insert(lines.end(), text.begin(), text.end());
    }
    TMeasurementRecord record;
    for (auto _ : state) {
        record.ParseText(lines);
        benchmark::DoNotOptimize(record.Points.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_ParseText)->Unit(benchmark::kMillisecond);

} // namespace
