// The main function of the benchmarks of windows: the application object the widgets need,
// offscreen, around Google Benchmark's own run.

#include "foundation/gui/VmApplication.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VmApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
