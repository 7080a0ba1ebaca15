#include "measurement/PowerModel.h"

#include "measurement/Analysis.h"
#include "measurement/PowerFormula.h"
#include "numerics/CheckedFloat.h"

#include <cstdint>
#include <optional>

using namespace power_formula;

namespace {

// The curves of an analysis read at one moment through the pieces of a cursor: one per curve
// (a walk along the time: the readings of one moment lie close together, so each finds its
// piece where the one before ended), or one per curve and time read (each reading from a cursor
// of its own, as the work integral's walkers read).
class TCurveCursors {
public:
    enum TLayout { PerCurve, PerReading };
    TCurveCursors(const TAnalysis& analysis, TCursor& cursor, TLayout layout)
        : analysis_(analysis), pieces_(cursor.Pieces), perReading_(layout == PerReading) {}
    double Speed(double t) { return CurveAt(analysis_.SpeedCurve.get(), t, pieces_[0]); }
    double Acceleration(int tap, double t) {
        return CurveAt(analysis_.AccelerationCurve.get(), t, pieces_[perReading_ ? 1 + tap : 1]);
    }
    double Distance(int side, double t) {
        return CurveAt(analysis_.DistanceCurve.get(), t,
                       pieces_[perReading_ ? 1 + SmoothingTaps + side : 2]);
    }
    double Altitude(int side, double t) {
        return CurveAt(analysis_.AltitudeCurve.get(), t,
                       pieces_[perReading_ ? 3 + SmoothingTaps + side : 3]);
    }

private:
    static_assert(TCursor::Count >= 5 + SmoothingTaps);
    const TAnalysis& analysis_;
    uint32_t* pieces_;
    bool perReading_;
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
    TCurveCursors curves(Analysis, cursor, TCurveCursors::PerCurve);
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
    TCurveCursors curves(analysis, cursor, TCurveCursors::PerReading);
    TCauseShares shares;
    PowerAt(analysis.Vehicle, t, curves, &shares);
    return shares;
}

std::optional<TModelInputs> ModelInputsAt(const TAnalysis& analysis, double t) {
    TCursor cursor;
    TCurveCursors curves(analysis, cursor, TCurveCursors::PerReading);
    std::optional<TModelInputs> inputs;
    PowerAt(analysis.Vehicle, t, curves, nullptr, nullptr, &inputs);
    return inputs;
}
