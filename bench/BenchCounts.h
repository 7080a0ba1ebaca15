#pragma once

// A day's count for the benchmarks of counts: 20,000 vehicles over 24 hours, as one busy road
// gives, at random seconds and of random classes and directions (the same every run).

#include "count/CountRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench_counts {

constexpr int Vehicles = 20000;
constexpr int32_t Day = 86400;

// `vehicles` moments at random seconds of `duration` in time order; each raises its counter of
// `record`. By default the day's count.
inline std::vector<TCountMoment> CountDay(TCountRecord& record, int32_t vehicles = Vehicles,
                                          int32_t duration = Day, unsigned seed = 17) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> second(0, duration - 1);
    std::uniform_int_distribution<int32_t> entry(0, TCountRecord::EntryCount - 1);
    std::vector<TCountMoment> moments(static_cast<std::size_t>(vehicles));
    for (TCountMoment& moment : moments)
        moment = {second(random), entry(random)};
    std::sort(moments.begin(), moments.end(),
              [](const TCountMoment& a, const TCountMoment& b) { return a.Second < b.Second; });
    for (const TCountMoment& moment : moments)
        ++record.Counts[static_cast<std::size_t>(moment.Entry)];
    return moments;
}

} // namespace bench_counts
