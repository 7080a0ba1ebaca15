#pragma once

// The computed work: the trapezoid integral of the computed power, and of its split by cause,
// over the steps of a time range, taken in blocks (WorkIntegral.cpp).

#include "measurement/PowerModel.h"

#include <cstdint>
#include <exception>
#include <vector>

// The plain form of the integral's blocks runs several steps at once in the lanes of processor
// vectors: 1 (scalar), 2 (SSE2) and, where the processor has them, 4 (AVX2) and 8 (AVX-512).
// The widths available here, narrowest first. Every width gives the same figures and raises the
// same errors; unless told otherwise (a width of WorkIntegralLaneWidths), the integral takes
// the widest.
std::vector<int32_t> WorkIntegralLaneWidths();
constexpr int32_t DefaultLaneWidth = 0;

// TEffectivePower(analysis).IntegrateExactly(a, b, n) with the given lane width.
double IntegrateWork(const TAnalysis& analysis, double a, double b, int32_t n,
                     int32_t lanes = DefaultLaneWidth);

// The trapezoid integral of every share from a to b with n steps, taken as
// TEffectivePower::IntegrateExactly takes the computed work: the same abscissae, and a step
// whose computed power is the marker is left out for every cause. Total is IntegrateExactly(a,
// b, n) bit for bit. The analysis's curves are read through cursors of their own. Raises the
// first error of the power or of its split, in the order of the steps.
TCauseShares IntegratePowerShares(const TAnalysis& analysis, double a, double b, int32_t n,
                                  int32_t lanes = DefaultLaneWidth);

// The computed work and the work by cause in one pass over the same evaluations: Work is
// IntegrateExactly(a, b, n) and Causes IntegratePowerShares(a, b, n), both bit for bit. Raises
// what IntegrateExactly raises. An error that only the split by cause raises does not end the
// work: CausesError then holds the error IntegratePowerShares raises, and Causes is zero.
struct TWorkAndCauses {
    double Work = 0;
    TCauseShares Causes;
    std::exception_ptr CausesError;
};
TWorkAndCauses IntegrateWorkAndCauses(const TAnalysis& analysis, double a, double b, int32_t n,
                                      int32_t lanes = DefaultLaneWidth);
