// The open document without a window: opening and saving a document of about 30 MB (200
// routes), and choosing a route that holds 100 measurements of 3,600 log lines.
//
// Targets: opening and saving the 30 MB document within 1 s each; choosing the route with 100
// measurements within 300 ms, its list rows included (bench_gui_mainwindow measures the rows).
// The tree of the open 30 MB document at most 60 MB (twice the file), and its first opening in a
// fresh process within 0.4 s. Figures in docs/benchmarks.md.
//
// BM_DocumentTreeMemory_30MB counts the heap that the open document holds (mallinfo2: the bytes
// in use in the heap's arenas and in its mapped blocks, after opening less before), the file's
// bytes that the tree keeps included. BM_FirstOpenInFreshProcess_30MB starts this program anew
// for every iteration (VM_BENCH_OPEN_ONCE names the file): the new process opens the document
// once, as the desktop program opens a file from its command line, measures that opening and
// the page faults it took, and ends; the time is the child's opening alone. The file has just
// been written, so it is in the page cache: the figure is that of a file read recently, not of a
// cold disk.

#include "BenchDocuments.h"

#include "document/Document.h"
#include "foundation/Services.h"
#include "routes/Route.h"

#include "../tests/support/SilentDialogs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* OpenOnceVariable = "VM_BENCH_OPEN_ONCE";

// The peak of the process's resident memory in kB (VmHWM: that of this program, whereas the
// peak that getrusage reports may be that of the parent that started it).
long PeakResidentKB() {
    const std::string status = ReadFileBytes("/proc/self/status");
    const std::size_t at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

// In a process started for BM_FirstOpenInFreshProcess_30MB: opens the document once, prints the
// seconds it took, the page faults, the peak resident size in kB and the number of routes, and
// ends the process before any benchmark is set up.
const bool openedOnce = [] {
    const char* path = std::getenv(OpenOnceVariable);
    if (path == nullptr)
        return false;
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    TDocument document;
    document.OpenFile(path);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("%.6f %ld %ld %zu\n", seconds.count(), after.ru_minflt - before.ru_minflt,
                PeakResidentKB(), document.Routes().size());
    std::fflush(stdout);
    std::_Exit(0);
}();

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
        document->OpenFile(path);
        benchmark::DoNotOptimize(document->Routes().size());
        state.PauseTiming(); // the destruction of the document is not what the user waits for
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes * state.iterations());
    std::remove(path.c_str());
    SetDialogs(nullptr);
}

// The heap in use: the arenas' blocks in use and the mapped blocks.
double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void BM_DocumentTreeMemory_30MB(benchmark::State& state) {
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    const std::string path = TemporaryFile("memory.xml");
    WriteDocumentLines(path, bench_documents::LargeDocument());
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    double held = 0;
    for (auto _ : state) {
        auto document = std::make_unique<TDocument>();
        const double before = HeapInUse();
        document->OpenFile(path);
        held = HeapInUse() - before;
        benchmark::DoNotOptimize(document->Routes().size());
    }
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["tree_MB"] = held / 1e6;
    state.counters["tree_per_file"] = held / bytes;
    std::remove(path.c_str());
    SetDialogs(nullptr);
}

void BM_FirstOpenInFreshProcess_30MB(benchmark::State& state) {
    const std::string path = TemporaryFile("fresh.xml");
    WriteDocumentLines(path, bench_documents::LargeDocument());
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    const std::string assignment = std::string(OpenOnceVariable) + "=" + path;
    std::vector<char*> environment{const_cast<char*>(assignment.c_str())};
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment.push_back(*variable);
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* arguments[] = {program, nullptr};
    double faults = 0;
    double residentMB = 0;
    for (auto _ : state) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        pid_t child = 0;
        const int spawned =
            posix_spawn(&child, program, &actions, nullptr, arguments, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        std::string output;
        char buffer[256];
        for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<std::size_t>(count));
        ::close(pipeEnds[0]);
        int status = 0;
        if (spawned == 0)
            ::waitpid(child, &status, 0);
        double seconds = 0;
        long childFaults = 0;
        long maxResidentKB = 0;
        std::size_t routes = 0;
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::sscanf(output.c_str(), "%lf %ld %ld %zu", &seconds, &childFaults, &maxResidentKB,
                        &routes) != 4 ||
            routes != 200) {
            state.SkipWithError("the child process did not open the document");
            break;
        }
        state.SetIterationTime(seconds);
        faults = static_cast<double>(childFaults);
        residentMB = static_cast<double>(maxResidentKB) / 1e3;
    }
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["page_faults"] = faults;
    state.counters["peak_RSS_MB"] = residentMB;
    std::remove(path.c_str());
}

void BM_SaveDocumentFile_30MB(benchmark::State& state) {
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    const std::string path = TemporaryFile("save.xml");
    TDocument document;
    document.OpenLines(bench_documents::LargeDocument());
    document.SaveAs(path); // names the file that every Save below writes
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
BENCHMARK(BM_DocumentTreeMemory_30MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpenInFreshProcess_30MB)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_SaveDocumentFile_30MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooseRouteWith100Trips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LeaveRouteWith100Trips)->Unit(benchmark::kMillisecond)->UseRealTime();
