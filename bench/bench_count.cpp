// The moments of a long count: a day (24 h) of 20,000 vehicles, as one busy road gives, in
// intervals of 5, 15 and 60 minutes (IntervalTable, what the counting window builds after every
// vehicle and the report prints), and the count saved to and loaded from its element. Then a
// count of 2 million moments (a hundred such days in one count): loaded from the element the
// reader makes of its file, and the report's `counts --intervals 15` on that file, in-process,
// the file read and parsed included. Figures in docs/benchmarks.md.

#include "count/CountIntervals.h"
#include "count/CountRecord.h"
#include "files/SafeFile.h"
#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "programs/report/ReportCommands.h"

#include "BenchCounts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace bench_counts;

// A day's count: moments spread over the day in time order, their counters raised.
void FillDayCount(TCountRecord& record) {
    record.StartCount(EncodeDateTime(2024, 5, 17, 0, 0, 0, 0));
    record.Moments = CountDay(record);
    record.Duration = Day;
}

void BM_IntervalTable_Day20000(benchmark::State& state) {
    TCountRecord record;
    FillDayCount(record);
    const auto minutes = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const TIntervalTable table = IntervalTable(record, record.Duration, minutes);
        benchmark::DoNotOptimize(table.Rows.data());
    }
    state.SetItemsProcessed(state.iterations() * Vehicles);
}
BENCHMARK(BM_IntervalTable_Day20000)->Arg(5)->Arg(15)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_SaveToXML_Day20000(benchmark::State& state) {
    TCountRecord record;
    FillDayCount(record);
    for (auto _ : state) {
        const std::unique_ptr<XML::TElement> element = record.SaveToXML();
        benchmark::DoNotOptimize(element.get());
    }
    state.SetItemsProcessed(state.iterations() * Vehicles);
}
BENCHMARK(BM_SaveToXML_Day20000)->Unit(benchmark::kMillisecond);

void BM_LoadFromXML_Day20000(benchmark::State& state) {
    TCountRecord record;
    FillDayCount(record);
    const std::unique_ptr<XML::TElement> element = record.SaveToXML();
    for (auto _ : state) {
        TCountRecord loaded;
        loaded.LoadFromXML(*element);
        benchmark::DoNotOptimize(loaded.Moments->data());
    }
    state.SetItemsProcessed(state.iterations() * Vehicles);
}
BENCHMARK(BM_LoadFromXML_Day20000)->Unit(benchmark::kMillisecond);

// The long count: 2 million vehicles over 100 days, at random seconds and of random classes and
// directions, in time order.
constexpr int LongCountVehicles = 2'000'000;
constexpr int32_t LongCountDuration = 100 * Day;

// The file of a document of one route whose only count is the long one, as the program saves
// it; made once, in a directory of its own under the system's temporary directory, removed when
// the program ends.
class LongCountFile {
public:
    LongCountFile() {
        directory_ = std::filesystem::temp_directory_path() /
                     ("vm-bench-count-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        Path = (directory_ / "Zaehlung.xml").string();
        TCountRecord record;
        record.StartCount(EncodeDateTime(2024, 5, 17, 0, 0, 0, 0));
        record.Moments = CountDay(record, LongCountVehicles, LongCountDuration, 19);
        record.Duration = LongCountDuration;
        std::unique_ptr<XML::TElement> route = XML::TElement::Create();
        route->name = DocumentLayout::RouteElement;
        route->SetAttribute(DocumentLayout::TitleAttribute, "Zählstelle");
        XML::TElement* counts = route->AppendChild(XML::TElement::Create());
        counts->name = DocumentLayout::CountListElement;
        counts->AppendChild(record.SaveToXML());
        std::string bytes;
        XML::SerializeBytes(*route, bytes);
        WriteFileBytes(Path, bytes);
        FileBytes = bytes.size();
    }
    ~LongCountFile() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    LongCountFile(const LongCountFile&) = delete;
    LongCountFile& operator=(const LongCountFile&) = delete;

    std::string Path;
    std::size_t FileBytes = 0;

private:
    std::filesystem::path directory_;
};

const LongCountFile& GetLongCountFile() {
    static const LongCountFile file;
    return file;
}

// The count element of the long count as opening its file makes it: lines that view the file.
void BM_LoadFromXML_TwoMillionMoments(benchmark::State& state) {
    const XML::TNodes nodes = XML::ParseBytes(ReadFileBytes(GetLongCountFile().Path), nullptr);
    const XML::TElement& route = static_cast<const XML::TElement&>(*nodes.at(0));
    const XML::TElement& count = *route.FindChild(DocumentLayout::CountListElement, 0)
                                      ->FindChild(DocumentLayout::CountElement, 0);
    for (auto _ : state) {
        TCountRecord loaded;
        loaded.LoadFromXML(count);
        benchmark::DoNotOptimize(loaded.Moments->data());
        if (loaded.Moments->size() != LongCountVehicles)
            state.SkipWithError("the count lost moments");
    }
    state.SetItemsProcessed(state.iterations() * LongCountVehicles);
}
BENCHMARK(BM_LoadFromXML_TwoMillionMoments)->Unit(benchmark::kMillisecond);

// `verkehrsmessung-report counts FILE --intervals 15` on the long count's file: reading and
// parsing the file, loading the count, its interval table and the printed text.
void BM_ReportCountIntervals_TwoMillionMoments(benchmark::State& state) {
    const LongCountFile& file = GetLongCountFile();
    const std::vector<std::string> arguments{"counts", file.Path, "--intervals", "15"};
    std::size_t printed = 0;
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        if (report::Run(arguments, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
        printed = out.str().size();
    }
    state.SetItemsProcessed(state.iterations() * LongCountVehicles);
    state.counters["file_MB"] = static_cast<double>(file.FileBytes) / 1e6;
    state.counters["printed_kB"] = static_cast<double>(printed) / 1e3;
}
BENCHMARK(BM_ReportCountIntervals_TwoMillionMoments)->Unit(benchmark::kMillisecond);

} // namespace
