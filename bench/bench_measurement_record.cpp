// The measurement record's stored form at the size of real documents: 100 trips of two hours
// with a reading every 2 s (3,600 log lines each), loaded from and saved to "MESSUNG" elements,
// and the log text parsed line by line.

#include "measurement/MeasurementRecord.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Trips = 100;
constexpr int LinesPerTrip = 3600;

// A trip with a speed reading every 2 s and a waypoint every 2 minutes.
std::unique_ptr<MeasurementRecord> MakeTrip(std::mt19937& random) {
    std::uniform_real_distribution<float> speed(8.0f, 33.0f);
    std::uniform_real_distribution<float> power(-20000.0f, 60000.0f);
    auto trip = std::make_unique<MeasurementRecord>();
    trip->StartTime = 45000.0 + static_cast<double>(random() % 100000) / 7.0;
    float distance = 0;
    for (int i = 0; i < LinesPerTrip; ++i) {
        TMeasurePoint point;
        point.Time = 2.0f * static_cast<float>(i) + 0.137f;
        point.Speed = speed(random);
        distance += 2.0f * point.Speed;
        if (i % 10 == 0)
            point.Power = power(random);
        if (i % 60 == 0) {
            point.Name = "Messpunkt " + std::to_string(i / 60) + " Brücke";
            point.Distance = distance;
            point.Altitude = 250.0f + static_cast<float>(i % 700) / 3.0f;
        }
        trip->Points.push_back(point);
    }
    trip->UpdateTitle();
    return trip;
}

struct Document {
    std::vector<std::unique_ptr<MeasurementRecord>> trips;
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
            MeasurementRecord record;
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
    MeasurementRecord record;
    for (auto _ : state) {
        record.ParseText(lines);
        benchmark::DoNotOptimize(record.Points.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_ParseText)->Unit(benchmark::kMillisecond);

} // namespace
