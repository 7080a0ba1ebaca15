// The main window offscreen: a click on the route that holds 100 measurements of 3,600 log lines
// (the measurements read and a list row made for each), and opening the 30 MB document of 200
// routes through the window (the route list filled).
//
// Target: choosing the route within 300 ms, list rows included; opening within 1 s.

#include "BenchDocuments.h"

#include "document/gui/MainWindow.h"
#include "foundation/Services.h"
#include "routes/Route.h"

#include "../tests/support/SilentDialogs.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

void Click(MainWindow& form, int row) {
    QTest::mouseClick(form.routeList->viewport(), Qt::LeftButton, {},
                      form.routeList->visualItemRect(form.routeList->item(row)).center());
}

void BM_ClickRouteWith100Trips(benchmark::State& state) {
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    MainWindow form;
    form.show();
    form.Document.OpenLines(bench_documents::RouteWith100Trips());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        Click(form, 1);
        QCoreApplication::processEvents(); // the rows laid out and painted
        state.PauseTiming();
        Click(form, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    SetDialogs(nullptr);
}

void BM_OpenDocument30MBInTheWindow(benchmark::State& state) {
    SilentDialogs dialogs;
    SetDialogs(&dialogs);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vm-bench-gui-" + std::to_string(::getpid()) + ".xml"))
                                 .string();
    WriteDocumentLines(path, bench_documents::LargeDocument());
    MainWindow form;
    form.show();
    for (auto _ : state) {
        form.OpenCommandLineFile(path);
        QCoreApplication::processEvents();
    }
    std::remove(path.c_str());
    SetDialogs(nullptr);
}

} // namespace

BENCHMARK(BM_ClickRouteWith100Trips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenDocument30MBInTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
