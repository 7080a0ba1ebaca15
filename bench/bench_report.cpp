// The report of the example document (examples/Beispiel.xml: three routes, four measurements,
// four counts, three studies; 18 pages): what the reports hold (the analyses, the studies and the
// interval tables: RoutesReport), their pages in the report's font (ComposeForPrinting), the
// painting of every page with its diagrams into a PDF in memory (ReportPdfBytes), and all of it
// together as `verkehrsmessung --pdf` does it, for the example's routes once (18 pages) and twice
// (36 pages). Offscreen, with the application object the fonts need.
//
// Target: a 20-page report in under 1 s.
//
// Figures taken on 2027-01-03 on this machine (15 cores, virtual, shared with five other
// developers' builds: load average 9 to 11), RelWithDebInfo, medians of 3 repetitions, wall
// time:
//
//   what the reports hold (BM_ReportContent)                 26 ms
//   the 18 pages (BM_ReportCompose)                           0,75 ms
//   painting them into a PDF (BM_ReportPdf)                  34 ms
//   all of it, 18 pages, 156 kB (BM_ReportWhole/1)           61 ms
//   all of it, 36 pages, 299 kB (BM_ReportWhole/2)          118 ms
//
// About 3,3 ms a page: the target is met fifteen times over. The PDF writer's painting of the
// diagrams' lines and the analyses of the measurements and studies are most of it.

#include "document/DocumentTree.h"
#include "files/SafeFile.h"
#include "report/ReportContent.h"
#include "report/gui/ReportPrinter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::string ExamplePath = VM_EXAMPLES_DIR "/Beispiel.xml";

struct TExample {
    TDocumentTree Tree = ReadDocumentBytes(ReadFileBytes(ExamplePath));
    // The example's routes, `copies` times one after the other.
    std::vector<const XML::TElement*> Routes(int64_t copies = 1) const {
        std::vector<const XML::TElement*> routes;
        for (int64_t copy = 0; copy < copies; ++copy)
            for (const auto& route : Tree.Routes)
                routes.push_back(route.get());
        return routes;
    }
};

void BM_ReportContent(benchmark::State& state) {
    const TExample example;
    for (auto _ : state)
        benchmark::DoNotOptimize(RoutesReport(ExamplePath, example.Routes()));
}
BENCHMARK(BM_ReportContent)->Unit(benchmark::kMillisecond);

void BM_ReportCompose(benchmark::State& state) {
    const TExample example;
    const TReport report = RoutesReport(ExamplePath, example.Routes());
    std::size_t pages = 0;
    for (auto _ : state)
        pages = ComposeForPrinting(report).Pages.size();
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ReportCompose)->Unit(benchmark::kMillisecond);

void BM_ReportPdf(benchmark::State& state) {
    const TExample example;
    const TComposedReport composed =
        ComposeForPrinting(RoutesReport(ExamplePath, example.Routes()));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReportPdfBytes(composed));
    state.counters["pages"] = static_cast<double>(composed.Pages.size());
}
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond);

// From the document's tree to the bytes of the PDF, of the example's routes once and twice.
void BM_ReportWhole(benchmark::State& state) {
    const TExample example;
    std::size_t bytes = 0;
    std::size_t pages = 0;
    for (auto _ : state) {
        const TComposedReport composed =
            ComposeForPrinting(RoutesReport(ExamplePath, example.Routes(state.range(0))));
        pages = composed.Pages.size();
        bytes = static_cast<std::size_t>(ReportPdfBytes(composed).size());
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReportWhole)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
