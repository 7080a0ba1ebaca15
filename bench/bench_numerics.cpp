// Speed of the numerics the analysis rests on: spline evaluation (in walking order, as the plot
// draws a curve, and at random abscissas) and both spline builders at two sizes each to show
// that they grow linearly. Figures, and the piece search they removed, in docs/benchmarks.md.

#include "numerics/Polynom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using P = PolynomD;
using Points = std::vector<P::TInterpolatePoint>;

// Samples of a smooth curve at 0,5 s spacing starting at 1000 s.
Points CurveSamples(int count) {
    Points points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double x = 1000 + 0.5 * i;
        points.push_back({x, 20 * x + 300 * std::sin(x / 40), 0});
    }
    return points;
}

std::unique_ptr<P::TPolySpline> TenThousandPieces() {
    Points points = CurveSamples(10001);
    return P::CubicSpline(points);
}

void BM_SplineEvaluateIncreasing(benchmark::State& state) {
    auto spline = TenThousandPieces();
    const double from = spline->GetPart(0).StartX;
    const double to = spline->GetPart(spline->PartCount() - 1).EndX;
    std::vector<double> xs(100000);
    for (size_t i = 0; i < xs.size(); ++i) {
        xs[i] = from + (to - from) * static_cast<double>(i) / static_cast<double>(xs.size() - 1);
    }
    const P::IFunction& curve = *spline;
    TCursor cursor;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.EvaluateAlong(xs[i], cursor));
        if (++i == xs.size()) {
            i = 0;
        }
    }
}
BENCHMARK(BM_SplineEvaluateIncreasing);

// The walk of the measurement window's plot: one evaluation per pixel column, from left to right,
// across a curve like the distance curve of a 2-hour trip (a piece every 2 s). Argument 0: the
// whole trip in 1000 columns (several pieces per column); argument 1: ten minutes of it in 1000
// columns (several columns per piece). One iteration draws the curve once.
void BM_SplinePlotWalk(benchmark::State& state) {
    Points points;
    for (int i = 0; i <= 3600; ++i) {
        const double t = 2.0 * i;
        points.push_back({t, 14 * t + 300 * std::sin(t / 47), 0});
    }
    auto spline = P::CubicSpline(points);
    const double from = state.range(0) == 0 ? 0 : 3000;
    const double to = state.range(0) == 0 ? 7200 : 3600;
    constexpr int Columns = 1000;
    const P::IFunction& curve = *spline;
    for (auto _ : state) {
        TCursor cursor;
        for (int c = 0; c < Columns; ++c) {
            benchmark::DoNotOptimize(curve.EvaluateAlong(
                from + (to - from) * static_cast<double>(c) / (Columns - 1), cursor));
        }
    }
}
BENCHMARK(BM_SplinePlotWalk)->Arg(0)->Arg(1);

void BM_SplineEvaluateRandom(benchmark::State& state) {
    auto spline = TenThousandPieces();
    const double from = spline->GetPart(0).StartX;
    const double to = spline->GetPart(spline->PartCount() - 1).EndX;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> pick(from, to);
    std::vector<double> xs(1 << 16);
    for (double& x : xs) {
        x = pick(random);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spline->Evaluate(xs[i]));
        i = (i + 1) & (xs.size() - 1);
    }
}
BENCHMARK(BM_SplineEvaluateRandom);

void BM_CubicSpline(benchmark::State& state) {
    const Points samples = CurveSamples(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Points points = samples;
        benchmark::DoNotOptimize(P::CubicSpline(points));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CubicSpline)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A trip of the given number of seconds at a varying speed: a speed sample every 2 s and a
// distance sample every minute, fitted with the blend tolerance 0.1 and the scale tolerance 1.
void BM_SplineFromDerivatives(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    Points samples;
    for (int t = 0; t < seconds; t += 2) {
        const double speed = 20 + 5 * std::sin(t / 200.0) + ((t / 2) % 7) * 0.1;
        samples.push_back({static_cast<double>(t), speed, 1});
    }
    for (int t = 60; t <= seconds; t += 60) {
        samples.push_back(
            {static_cast<double>(t) - 0.5, 20.0 * t - 1000 * std::cos(t / 200.0) + 1000, 0});
    }
    for (auto _ : state) {
        Points points = samples;
        benchmark::DoNotOptimize(P::SplineFromDerivatives(points, 0.1, 1.0));
    }
    state.counters["derivative samples"] = static_cast<double>(seconds / 2);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SplineFromDerivatives)
    ->Arg(3600)
    ->Arg(7200)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
