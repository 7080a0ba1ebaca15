#pragma once

// The statistics of a study across its runs: the figures of a sample (mean, median, extremes,
// spread, percentiles, buffer index) and the number of runs needed for a mean speed within a
// margin at 95 % confidence.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The figures of a sample. Every figure of an empty sample is NaN, and the standard deviation
// of a sample of one (it has no spread to estimate).
struct TSampleStatistics {
    std::size_t Count = 0;
    double Mean = 0;
    double Median = 0;
    double Min = 0;
    double Max = 0;
    double StdDev = 0; // sample standard deviation (n − 1)
    double P85 = 0;
    double P95 = 0;
    double BufferIndex = 0; // (P95 − mean) / mean, a fraction
};

TSampleStatistics SampleStatistics(std::vector<double> values);

// The p-quantile of sorted values by linear interpolation between order statistics at rank
// (n − 1)·p counted from 0, as PERZENTIL.INKL (PERCENTILE.INC) of a spreadsheet; 0 <= p <= 1.
// NaN for no values.
double Percentile(const std::vector<double>& sorted, double p);

// The 97,5 % quantile of Student's t distribution with `freedom` degrees of freedom (>= 1):
// the factor of a two-sided 95 % confidence interval.
double StudentT975(double freedom);

// The number of runs needed for the mean of a speed to lie within ±margin at 95 % confidence:
// the smallest n >= 2 with n >= (t(0,975; n − 1) · s / margin)², s the sample standard
// deviation. s = 0 needs 2 runs.
int64_t RunsNeeded(double standardDeviation, double margin);

// What the study says about its number of runs, the same text in the window and the report.
struct TRunsNeededVerdict {
    std::size_t Runs = 0;          // the runs whose mean speed of the whole route is known
    std::optional<int64_t> Needed; // none with fewer than 2 runs
    double Margin = 0;
    // "Benötigte Fahrten: N (±E km/h, 95 %)", or that no spread can be estimated yet.
    std::string Text;
    // Whether the runs suffice: "Die N Fahrten reichen aus." or "Es fehlen noch K Fahrten.";
    // empty with fewer than 2 runs.
    std::string Verdict;
    bool Enough = false;
};

// From the mean speeds of the runs over the whole route.
TRunsNeededVerdict RunsNeededVerdict(const std::vector<double>& meanSpeeds, double margin);

// The text with fewer than 2 runs.
constexpr const char* NoSpreadText =
    "Mit weniger als zwei Fahrten lässt sich noch keine Streuung schätzen.";
