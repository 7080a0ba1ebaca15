#pragma once

// The computed work of a measurement split by cause: acceleration, climbing, rolling
// resistance, air drag and the base draw, each integrated over the log's time range exactly as
// the analysis integrates Wrech, and each as a share of Wrech.

#include "measurement/Analysis.h"
#include "measurement/VehicleModel.h"

#include <string>

struct TEnergyBreakdown {
    // J per cause; Energy.Total is the computed work before it is narrowed into Wrech.
    TCauseShares Energy;
    // The analysis's Wrech, which the shares refer to.
    float Wrech = 0;

    // The energy of a cause in the 32-bit width of Wrech.
    float Joules(TCause cause) const;
    // Its share of Wrech in per cent; the marker when Wrech is 0 (no trip, no work).
    double Percent(TCause cause) const;
};

// The breakdown of an analysis of `log`: the trapezoid rule over WorkTimeRange of the log with
// WorkIntegrationSteps steps, the steps where the computed power is missing left out as for
// Wrech. The analysis took it in the pass of Wrech (TAnalysis::WorkByCause); it is integrated
// here only for a log of another time range. Raises the error of a failed analysis
// (RequireAnalysis), or the error of the split by cause, and nothing else of its own.
TEnergyBreakdown EnergyBreakdown(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log);

// A share in per cent as the measurement window shows it: rounded to a tenth, with the number
// text of the system and " %", for example "12,3 %"; empty for the marker.
std::string PercentText(double percent);
