#include "measurement/EnergyBreakdown.h"

#include "measurement/WorkIntegral.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/NumberText.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>

float TEnergyBreakdown::Joules(TCause cause) const {
    return NarrowToSingle(Energy[cause]);
}

double TEnergyBreakdown::Percent(TCause cause) const {
    if (Wrech == 0.0f || PolynomD::IsNaN(Energy[cause]))
        return PolynomD::NaN();
    return (Checked<double>(Energy[cause]) / static_cast<double>(Wrech) * 100.0).Value();
}

TEnergyBreakdown EnergyBreakdown(const TAnalysis& analysis, const std::vector<TMeasurePoint>& log) {
    RequireAnalysis(&analysis);
    TEnergyBreakdown breakdown;
    breakdown.Wrech = analysis.Wrech;
    const TLogTimeRange range = WorkTimeRange(log);
    // An empty log: no trip, so no work of any cause (as Wrech is 0).
    if (range.First > range.Last)
        return breakdown;
    // The analysis took the work by cause with Wrech; a log of another time range is integrated
    // afresh.
    const auto same = [](float x, float y) {
        return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y);
    };
    if (same(range.First, analysis.WorkRange.First) && same(range.Last, analysis.WorkRange.Last)) {
        if (analysis.WorkByCauseError)
            std::rethrow_exception(analysis.WorkByCauseError);
        breakdown.Energy = analysis.WorkByCause;
        return breakdown;
    }
    breakdown.Energy = IntegratePowerShares(analysis, static_cast<double>(range.First),
                                            static_cast<double>(range.Last), WorkIntegrationSteps);
    return breakdown;
}

std::string PercentText(double percent) {
    if (PolynomD::IsNaN(percent))
        return "";
    // Rounded to a tenth; a small negative share that rounds to zero reads 0, not -0.
    const double tenths = std::round((Checked<double>(percent) * 10.0).Value());
    return FormatFloat(tenths / 10.0 + 0.0) + " %";
}
