#include "measurement/PowerModel.h"

#include "measurement/Analysis.h"
#include "measurement/PowerFormula.h"
#include "numerics/CheckedFloat.h"

#include <cstdint>
#include <optional>

using namespace power_formula;

namespace {

// The curves of an analysis read at one moment, each reading through a piece of the cursor of
// its own: the speed, the acceleration at each tap, the distance and the altitude at each side.
class TCurveCursors {
public:
    TCurveCursors(const TAnalysis& analysis, TCursor& cursor)
        : analysis_(analysis), pieces_(cursor.Pieces) {}
    double Speed(double t) { return CurveAt(analysis_.SpeedCurve.get(), t, pieces_[0]); }
    double Acceleration(int tap, double t) {
        return CurveAt(analysis_.AccelerationCurve.get(), t, pieces_[1 + tap]);
    }
    double Distance(int side, double t) {
        return CurveAt(analysis_.DistanceCurve.get(), t, pieces_[1 + SmoothingTaps + side]);
    }
    double Altitude(int side, double t) {
        return CurveAt(analysis_.AltitudeCurve.get(), t, pieces_[3 + SmoothingTaps + side]);
    }

private:
    static_assert(TCursor::Count >= 5 + SmoothingTaps);
    const TAnalysis& analysis_;
    uint32_t* pieces_;
};

} // namespace

float RollingResistance(const TVehicleModel& m, float v) {
    return RollingForce<TCheckedForm>(m, v).Value();
}

float InputPower(const TVehicleModel& m, float force, float v, float a) {
    TCheckedForm form;
    TCheckedForm::F32 perEfficiency = 1.0f;
    return DrawnPower(form, m, force, v, a, perEfficiency).Value();
}

double TEffectivePower::Evaluate(double t) const {
    TCursor cursor;
    return EvaluateAlong(t, cursor);
}

double TEffectivePower::EvaluateAlong(double t, TCursor& cursor) const {
    TCurveCursors curves(Analysis, cursor);
    return PowerAt(Analysis.Vehicle, t, curves);
}

const char* CauseName(TCause cause) {
    switch (cause) {
    case TCause::Acceleration:
        return "Beschleunigung";
    case TCause::Climbing:
        return "Steigung";
    case TCause::Rolling:
        return "Rollwiderstand";
    case TCause::Drag:
        return "Luftwiderstand";
    case TCause::Base:
        return "Grundlast";
    }
    return "";
}

TCauseShares PowerSharesAt(const TAnalysis& analysis, double t) {
    TCursor cursor;
    TCurveCursors curves(analysis, cursor);
    TCauseShares shares;
    PowerAt(analysis.Vehicle, t, curves, &shares);
    return shares;
}

std::optional<TModelInputs> ModelInputsAt(const TAnalysis& analysis, double t) {
    TCursor cursor;
    TCurveCursors curves(analysis, cursor);
    std::optional<TModelInputs> inputs;
    PowerAt(analysis.Vehicle, t, curves, nullptr, nullptr, &inputs);
    return inputs;
}
