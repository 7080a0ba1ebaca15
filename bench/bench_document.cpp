// The open document without a window: opening and saving a document of about 30 MB (200
// routes), and choosing a route that holds 100 measurements of 3,600 log lines.
//
// Targets: opening and saving the 30 MB document within 1 s each; choosing the route with 100
// measurements within 300 ms, its list rows included (bench_gui_mainwindow measures the rows).

#include "BenchDocuments.h"

#include "document/Document.h"
#include "foundation/Services.h"
#include "routes/Route.h"

#include "../tests/support/SilentDialogs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

std::string TemporaryFile(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("vm-bench-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

void BM_OpenDocumentFile_30MB(benchmark::State& state) {
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    const std::string path = TemporaryFile("open.xml");
    WriteDocumentLines(path, bench_documents::LargeDocument());
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        auto document = std::make_unique<TDocument>();
        document->FileName = path;
        document->OpenFile(false);
        benchmark::DoNotOptimize(document->Routes.size());
        state.PauseTiming(); // the destruction of the document is not what the user waits for
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes * state.iterations());
    std::remove(path.c_str());
    SetDialogs(nullptr);
}

void BM_SaveDocumentFile_30MB(benchmark::State& state) {
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    const std::string path = TemporaryFile("save.xml");
    TDocument document;
    document.OpenLines(bench_documents::LargeDocument());
    document.FileName = path;
    for (auto _ : state)
        document.Save();
    state.SetBytesProcessed(static_cast<int64_t>(std::filesystem::file_size(path)) *
                            state.iterations());
    std::remove(path.c_str());
    SetDialogs(nullptr);
}

// Choosing the full route from the empty one: every measurement is read from its element.
void BM_ChooseRouteWith100Trips(benchmark::State& state) {
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    TDocument document;
    document.OpenLines(bench_documents::RouteWith100Trips());
    for (auto _ : state) {
        document.ChooseItem(1);
        state.PauseTiming();
        document.ChooseItem(0);
        state.ResumeTiming();
    }
    SetDialogs(nullptr);
}

// Choosing the empty route from the full one: every measurement is written back.
void BM_LeaveRouteWith100Trips(benchmark::State& state) {
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    TDocument document;
    document.OpenLines(bench_documents::RouteWith100Trips());
    for (auto _ : state) {
        state.PauseTiming();
        document.ChooseItem(1);
        state.ResumeTiming();
        document.ChooseItem(0);
    }
    SetDialogs(nullptr);
}

} // namespace

BENCHMARK(BM_OpenDocumentFile_30MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveDocumentFile_30MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooseRouteWith100Trips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LeaveRouteWith100Trips)->Unit(benchmark::kMillisecond)->UseRealTime();
