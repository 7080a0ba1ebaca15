// The counting window offscreen at the end of a long count: one vehicle clicked on an arrow
// button, counted with its moment, the interval table brought up to date and the window
// repainted, after a day (24 h) of 20,000 vehicles, with intervals of 15 and of 5 minutes; and
// the same count without moments (its totals only, no table), as every count was before the
// moments were stored.
//
// Target: a vehicle within 16 ms as the median, so that counting keeps up with the traffic.
// Figures in docs/benchmarks.md.

#include "count/CountRecord.h"
#include "count/gui/CountingWindow.h"
#include "foundation/DateTime.h"
#include "foundation/Services.h"

#include "BenchCounts.h"

#include "../tests/support/SilentDialogs.h"

#include <QPushButton>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace bench_counts;

class DayClock : public IClock {
public:
    double Now() override { return Time; }
    double Time = EncodeDateTime(2024, 5, 17, 0, 0, 0, 0);
};

struct LongCount {
    LongCount(bool withMoments, int32_t minutes) {
        SetDialogs(&dialogs);
        SetClock(&clock);
        owned = CreateCountWindow(record);
        window = dynamic_cast<CountingWindow*>(owned.get());
        window->Show();
        window->Logic().StartStop();
        std::vector<TCountMoment> moments = CountDay(record);
        if (withMoments)
            record.Moments = std::move(moments);
        else
            record.Moments.reset();
        clock.Time += (Day + 0.5) / SecondsPerDay;
        window->Logic().ChooseIntervals(minutes == 15 ? 60 : 15);
        window->Logic().ChooseIntervals(minutes);
        window->repaint();
    }
    ~LongCount() {
        owned.reset();
        SetClock(nullptr);
        SetDialogs(nullptr);
    }

    SilentDialogs dialogs;
    DayClock clock;
    TCountRecord record;
    std::unique_ptr<IRecordWindow> owned;
    CountingWindow* window = nullptr;
};

void OneVehicle(benchmark::State& state, bool withMoments, int32_t minutes) {
    LongCount count(withMoments, minutes);
    for (auto _ : state) {
        QTest::mouseClick(count.window->leftButtons[1], Qt::LeftButton);
        count.window->repaint();
    }
    state.counters["vehicles"] = static_cast<double>(count.record.Total());
}

void BM_VehicleAfterADay_WithoutMoments(benchmark::State& state) {
    OneVehicle(state, false, 15);
}
void BM_VehicleAfterADay_Intervals15(benchmark::State& state) {
    OneVehicle(state, true, 15);
}
void BM_VehicleAfterADay_Intervals5(benchmark::State& state) {
    OneVehicle(state, true, 5);
}
BENCHMARK(BM_VehicleAfterADay_WithoutMoments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VehicleAfterADay_Intervals15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VehicleAfterADay_Intervals5)->Unit(benchmark::kMillisecond);

} // namespace
