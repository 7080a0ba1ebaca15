// The report of the example document (examples/Beispiel.xml: three routes, four measurements,
// four counts; 20 pages): what the reports hold (the analyses, the studies and the interval
// tables: RoutesReport), their pages in the report's font (ComposeForPrinting), the painting of
// every page with its diagrams into a PDF in memory (ReportPdfBytes), and all of it together, as
// `verkehrsmessung --pdf` does it. Offscreen, with the application object the fonts need.
//
// Target: the whole 20-page report in under 1 s.
//
// Figures taken on 2027-01-03 on this machine (15 cores, virtual, shared with five other
// developers' builds: load average 9 to 10), RelWithDebInfo, medians of 3 repetitions, wall
// time:
//
//   what the reports hold (BM_ReportContent)            26 ms
//   the 20 pages (BM_ReportCompose)                      3,1 ms
//   painting them into a PDF (BM_ReportPdf)             42 ms
//   all of it (BM_ReportWhole, 167 kB of PDF)           70 ms
//
// The target is met fourteen times over; the PDF writer's painting of the diagrams' lines and
// the analyses of the measurements and studies are most of it.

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
    std::vector<const XML::TElement*> Routes() const {
        std::vector<const XML::TElement*> routes;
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

// From the document's tree to the bytes of the PDF.
void BM_ReportWhole(benchmark::State& state) {
    const TExample example;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const TComposedReport composed =
            ComposeForPrinting(RoutesReport(ExamplePath, example.Routes()));
        bytes = static_cast<std::size_t>(ReportPdfBytes(composed).size());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReportWhole)->Unit(benchmark::kMillisecond);

} // namespace
