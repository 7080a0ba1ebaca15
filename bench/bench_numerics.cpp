// Speed of the numerics the analysis rests on: spline evaluation (in walking order, as the plot
// draws a curve, and at random abscissas) and both spline builders at two sizes each to show
// that they grow linearly. The work integral has its own figures in bench_analysis.cpp.
//
// Figures for the branch-free piece search with prefetch that TPolySpline::Evaluate used
// before (it tried the last piece and its right neighbour, then bisected over all pieces
// without branches), taken on 2026-12-15 on this machine: 2 cores (AMD EPYC, virtual), shared
// with other developers' builds. Median of 10 interleaved runs of 5 repetitions each:
//
//                                         before (with it)   now (plain bisection)   now + it
//   BM_SplinePlotWalk/0, whole trip            53,3 us             23,5 us            55,9 us
//   BM_SplinePlotWalk/1, ten minutes            8,7 us             12,6 us            10,5 us
//   BM_SplineEvaluateIncreasing                 8,1 ns             10,0 ns            10,5 ns
//   BM_SplineEvaluateRandom                      93 ns              144 ns              86 ns
//
// Removed: across the whole trip the plot draws a curve twice as fast without it, zoomed in it
// saved 2 us of a curve's 12,6 (17 %), and in Analyse it bought nothing measurable
// (bench_analysis.cpp). Only random abscissas gain from it, and nothing in the program
// evaluates a curve in random order.
//
// Evaluation const, a walk keeping its place in a cursor (EvaluateAlong) instead of the spline's
// LastIndex, taken on 2027-01-03 (load average 7 to 10), medians of 3 interleaved rounds of 5
// repetitions: before, then now.
//
//   BM_SplineEvaluateIncreasing          5,59 ns    5,31 ns
//   BM_SplinePlotWalk/0, whole trip      13,4 us    13,0 us
//   BM_SplinePlotWalk/1, ten minutes      7,0 us     6,6 us
//   BM_SplineEvaluateRandom              91,0 ns    82,4 ns
//   BM_SplineFromDerivatives/7200        4,61 ms    4,31 ms
//
// BM_Integrate100000Steps is gone with the trapezoid rule, now only the tests' reference for
// the work integral (tests/support/TrapezoidRule.h); the integral's figures are in
// bench_analysis.cpp.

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
