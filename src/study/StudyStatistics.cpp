/*
 * Computes the figures of a sample and, from the mean speeds of the runs, the number of runs a
 * study needs. RunsNeededVerdict joins the parts: SampleStatistics gives the spread, RunsNeeded
 * searches the number with the quantiles of StudentT975, and the result is put into words. The
 * functions share no state. A figure that cannot be computed is NaN, which callers have to expect.
 */
#include "study/StudyStatistics.h"

#include "numerics/NumberText.h"
#include "numerics/Polynom.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

// The values must already be sorted. For {10, 20, 40} and p = 0.85 the rank is 2 · 0.85 = 1.7, so
// the result is 20 + 0.7 · (40 − 20) = 34.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return PolynomD::NaN();
    const double rank = static_cast<double>(sorted.size() - 1) * p;
    const std::size_t below = static_cast<std::size_t>(std::floor(rank));
    // At p = 1, or with a single value, there is no neighbour above to interpolate towards.
    if (below + 1 >= sorted.size())
        return sorted.back();
    const double fraction = rank - static_cast<double>(below);
    return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

// Takes the values by copy, so the sorting that Percentile needs leaves the caller's order alone.
TSampleStatistics SampleStatistics(std::vector<double> values) {
    TSampleStatistics s;
    s.Count = values.size();
    const double nan = PolynomD::NaN();
    if (values.empty()) {
        s.Mean = s.Median = s.Min = s.Max = s.StdDev = s.P85 = s.P95 = s.BufferIndex = nan;
        return s;
    }
    std::sort(values.begin(), values.end());
    const double n = static_cast<double>(values.size());
    double sum = 0;
    for (const double v : values)
        sum += v;
    s.Mean = sum / n;
    double squares = 0;
    for (const double v : values)
        squares += (v - s.Mean) * (v - s.Mean);
    // With one value n − 1 is 0 and the division would have no meaning.
    s.StdDev = values.size() > 1 ? std::sqrt(squares / (n - 1)) : nan;
    s.Min = values.front();
    s.Max = values.back();
    s.Median = Percentile(values, 0.5);
    s.P85 = Percentile(values, 0.85);
    s.P95 = Percentile(values, 0.95);
    s.BufferIndex = s.Mean != 0 ? (s.P95 - s.Mean) / s.Mean : nan;
    return s;
}

double StudentT975(double freedom) {
    return boost::math::quantile(boost::math::students_t_distribution<double>(freedom), 0.975);
}

int64_t RunsNeeded(double standardDeviation, double margin) {
    const double ratio = standardDeviation / margin;
    // t(0,975; n − 1) exceeds the normal quantile for every n, so no n at or below
    // (z · s / E)² meets the condition: the search starts above it and needs few steps.
    const double z = boost::math::quantile(boost::math::normal_distribution<double>(), 0.975);
    // For s = 5 and a margin of 2 the ratio is 2.5 and the bound floor(24.009) = 24; the search
    // then rejects 24, 25 and 26 and returns 27, where the right side is about 26.4.
    const double lower = std::floor(z * ratio * z * ratio);
    // Written as a negation so that NaN and infinity end here too, before the conversion to an
    // integer that could not hold them.
    if (!(lower < 1e15))
        return std::numeric_limits<int64_t>::max();
    // Starting at 2 or above keeps the degrees of freedom at 1 or more.
    int64_t n = std::max<int64_t>(2, static_cast<int64_t>(lower));
    for (;; ++n) {
        const double t = StudentT975(static_cast<double>(n - 1));
        if (static_cast<double>(n) >= t * ratio * t * ratio)
            return n;
    }
}

TRunsNeededVerdict RunsNeededVerdict(const std::vector<double>& meanSpeeds, double margin) {
    TRunsNeededVerdict verdict;
    verdict.Runs = meanSpeeds.size();
    verdict.Margin = margin;
    // Needed and Verdict stay empty here and Enough stays false; the standard deviation would be
    // NaN.
    if (meanSpeeds.size() < 2) {
        verdict.Text = NoSpreadText;
        return verdict;
    }
    const TSampleStatistics statistics = SampleStatistics(meanSpeeds);
    const int64_t needed = RunsNeeded(statistics.StdDev, margin);
    verdict.Needed = needed;
    verdict.Text = "Benötigte Fahrten: " + std::to_string(needed) + " (±" +
                   FormatFloat(static_cast<float>(margin)) + " km/h, 95 %)";
    const int64_t runs = static_cast<int64_t>(meanSpeeds.size());
    verdict.Enough = runs >= needed;
    verdict.Verdict = verdict.Enough ? "Die " + std::to_string(runs) + " Fahrten reichen aus."
                      : needed - runs == 1
                          ? std::string("Es fehlt noch 1 Fahrt.")
                          : "Es fehlen noch " + std::to_string(needed - runs) + " Fahrten.";
    return verdict;
}
