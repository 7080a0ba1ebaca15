// The cost of one event of the recovery journal: a vehicle counted, its line appended to the
// journal and synced to the disk (fdatasync) before Append returns, as the counting window
// takes it. Goal: at most 1 ms median on the machine's disk. The journal is written in a folder
// under the working directory (the build folder, on the disk; /tmp may be memory), or under
// VM_BENCH_FOLDER when that is set. Each iteration is timed alone; the counters give the median
// and the 99th percentile in microseconds. Figures in docs/benchmarks.md.

#include "recovery/RecoveryRecord.h"

#include "foundation/DateTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::filesystem::path BenchFolder() {
    const char* folder = std::getenv("VM_BENCH_FOLDER");
    return std::filesystem::path(folder && *folder ? folder : ".") / "bench-recovery-state";
}

void BM_JournalEvent(benchmark::State& state) {
    const std::filesystem::path folder = BenchFolder();
    std::filesystem::remove_all(folder);
    const double start = EncodeDateTime(2024, 5, 17, 6, 30, 0, 0);
    std::vector<double> microseconds;
    {
        TRecoveryJournal journal(folder.string(), "/home/zaehler/Zaehlungen.xml");
        TCountRecord count;
        count.StartCount(start);
        journal.Append(CountStartEvent({0, 0}, count), start);
        int32_t vehicle = 0;
        for (auto _ : state) {
            const double now = start + vehicle / SecondsPerDay;
            const int32_t vehicleClass = vehicle % TCountRecord::ClassCount;
            const auto begin = std::chrono::steady_clock::now();
            count.CountVehicleAt(vehicleClass, vehicle % 2 == 0, now);
            journal.Append(VehicleEvent({0, 0}, count, vehicleClass, vehicle % 2 == 0, now), now);
            const auto end = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(end - begin).count();
            state.SetIterationTime(seconds);
            microseconds.push_back(seconds * 1e6);
            ++vehicle;
        }
        journal.Discard();
    }
    std::filesystem::remove_all(folder);
    std::sort(microseconds.begin(), microseconds.end());
    if (!microseconds.empty()) {
        state.counters["median_us"] = microseconds[microseconds.size() / 2];
        state.counters["p99_us"] = microseconds[microseconds.size() * 99 / 100];
    }
}
BENCHMARK(BM_JournalEvent)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
