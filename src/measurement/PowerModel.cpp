#include "measurement/PowerModel.h"

#include "measurement/Analysis.h"
#include "measurement/PowerFormula.h"
#include "numerics/CheckedFloat.h"

#include <cstdint>
#include <optional>

using namespace power_formula;

namespace {

// The curves of an analysis read at one moment, each reading through a cursor of its own that
// starts at the first piece.
class TCurveCursors {
public:
    explicit TCurveCursors(const TAnalysis& analysis) : analysis_(analysis) {}
    double Speed(double t) { return CurveAt(analysis_.SpeedCurve.get(), t, speed_); }
    double Acceleration(int tap, double t) {
        return CurveAt(analysis_.AccelerationCurve.get(), t, acceleration_[tap]);
    }
    double Distance(int side, double t) {
        return CurveAt(analysis_.DistanceCurve.get(), t, distance_[side]);
    }
    double Altitude(int side, double t) {
        return CurveAt(analysis_.AltitudeCurve.get(), t, altitude_[side]);
    }

private:
    const TAnalysis& analysis_;
    uint32_t speed_ = 0;
    uint32_t acceleration_[SmoothingTaps] = {};
    uint32_t distance_[2] = {};
    uint32_t altitude_[2] = {};
};

// The same readings through the curves' own Evaluate, which moves each spline's LastIndex.
class TAnalysisCurves {
public:
    explicit TAnalysisCurves(const TAnalysis& analysis) : analysis_(analysis) {}
    double Speed(double t) { return At(analysis_.SpeedCurve.get(), t); }
    double Acceleration(int, double t) { return At(analysis_.AccelerationCurve.get(), t); }
    double Distance(int, double t) { return At(analysis_.DistanceCurve.get(), t); }
    double Altitude(int, double t) { return At(analysis_.AltitudeCurve.get(), t); }

private:
    static double At(PolynomD::TPolySpline* curve, double t) {
        return curve ? curve->Evaluate(t) : PolynomD::NaN();
    }
    const TAnalysis& analysis_;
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

double TEffectivePower::Evaluate(double t) {
    TAnalysisCurves curves(Analysis);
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
    TCurveCursors curves(analysis);
    TCauseShares shares;
    PowerAt(analysis.Vehicle, t, curves, &shares);
    return shares;
}

std::optional<TModelInputs> ModelInputsAt(const TAnalysis& analysis, double t) {
    TCurveCursors curves(analysis);
    std::optional<TModelInputs> inputs;
    PowerAt(analysis.Vehicle, t, curves, nullptr, nullptr, &inputs);
    return inputs;
}
