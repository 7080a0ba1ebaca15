#include "measurement/VehicleModel.h"

#include "measurement/Analysis.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"

#include <cstdint>

// Every step below keeps the width and the order of operations of the model as defined: which
// products run in 32 and which in 64 bits, and which way a chain is evaluated, decide the last
// bits of the figures the user compares. Every operation follows the floating-point rule of
// CheckedFloat.h.

namespace {

using C32 = Checked<float>;
using C64 = Checked<double>;

constexpr double Gravity = 9.81;     // m/s²
constexpr double AirDensity = 1.293; // kg/m³
constexpr float BaseDraw = 11000.0f; // W drawn at any time

// The smoothing window of the acceleration: offsets in s and weights 1, 3, 8, 3, 1 sixteenths.
constexpr int SmoothingTaps = 5;
constexpr double SmoothingOffsets[SmoothingTaps] = {-0.5, -0.25, 0.0, 0.25, 0.5};
constexpr double SmoothingWeights[SmoothingTaps] = {0.0625, 0.1875, 0.5, 0.1875, 0.0625};

float DefaultDragCoefficient(float) {
    return 0.31f;
}

// 35 N at standstill, falling towards 30 N.
float DefaultRollingResistance(float v) {
    return (C32(100.0f) / (C32(20.0f) + v) + 30.0f).Value();
}

float DefaultInputPower(float force, float v, float a) {
    // Braking draws no traction power.
    if (C32(force) < 0.0f) {
        force = 0;
    }
    // The load share of the acceleration. At exactly -2 m/s² it has no value; the power is then
    // missing rather than an error (see DefaultVehicle).
    const C32 loadBase = C32(2.0f) + a;
    if (loadBase == 0.0f) {
        return PolynomF::NaN();
    }
    const C32 r = C32(a) / loadBase;
    // c, the share of the low efficiency: sums in 32 bits, divisions, products and the final
    // sum in 64 bits, then narrowed.
    const C32 speedSquaredBase = C32(v) * v + 60.0f;
    const C32 speedBase = C32(11.0f) + v;
    const C64 c64 = C64(48.0) / static_cast<double>(speedSquaredBase.Value()) +
                    (C64(8.8) / static_cast<double>(speedBase.Value()) + 0.2) *
                        static_cast<double>(r.Value()) * 0.3;
    const float c = NarrowToSingle(c64.Value());
    // Efficiency between 4 % (c = 1) and 35 % (c = 0).
    const C64 eta64 = C64(static_cast<double>(c)) * 0.04 +
                      C64(static_cast<double>((C32(1.0f) - c).Value())) * 0.35;
    const float eta = NarrowToSingle(eta64.Value());
    if (C32(eta) == 0.0f) {
        return PolynomF::NaN();
    }
    return (C32(1.0f) / eta * force * v + BaseDraw).Value();
}

// The curves that the model reads at one moment. Each reading time has its own cursor into its
// curve (side 0 of the distance and the altitude is t - 0.5, side 1 is t + 0.5), so that a walk
// along the time moves every cursor forward by at most a piece or two: 10,0 ns a reading
// against 144 ns for a search without a useful start (BM_SplineEvaluateIncreasing and
// BM_SplineEvaluateRandom in bench/bench_numerics.cpp).
class TCursors {
public:
    explicit TCursors(const TAnalysis& analysis)
        : speedCurve_(analysis.SpeedCurve.get()),
          accelerationCurve_(analysis.AccelerationCurve.get()),
          distanceCurve_(analysis.DistanceCurve.get()),
          altitudeCurve_(analysis.AltitudeCurve.get()) {}

    double Speed(double t) { return CurveAt(speedCurve_, t, speed_); }
    double Acceleration(int tap, double t) {
        return CurveAt(accelerationCurve_, t, acceleration_[tap]);
    }
    double Distance(int side, double t) { return CurveAt(distanceCurve_, t, distance_[side]); }
    double Altitude(int side, double t) { return CurveAt(altitudeCurve_, t, altitude_[side]); }

private:
    const PolynomD::TPolySpline* speedCurve_;
    const PolynomD::TPolySpline* accelerationCurve_;
    const PolynomD::TPolySpline* distanceCurve_;
    const PolynomD::TPolySpline* altitudeCurve_;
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

// The computed power split by cause (see PowerSharesAt) from the figures of one moment: the
// power the model gave, the forces of the four traction causes and their 64-bit sum before it
// was narrowed for the model, and the speed and acceleration the model was given.
TCauseShares SplitPower(const TVehicleModel& m, float power, const C64 (&forces)[4],
                        C64 tractionForce, float v32, float a32) {
    TCauseShares shares;
    shares.Total = static_cast<double>(power);
    // What the model draws without any traction force. For the default vehicle this is the
    // base draw exactly; for any model it is the power that no force causes.
    const float base = m.InputPower(0.0f, v32, a32);
    if (PolynomF::IsNaN(base)) {
        shares.Cause.fill(PolynomD::NaN());
        return shares;
    }
    shares[TCause::Base] = static_cast<double>(base);
    // The traction power and, per newton of traction force, the speed over the efficiency. No
    // traction power (braking, standing, no force at all) leaves every traction share at 0.
    const C64 traction = C64(static_cast<double>(power)) - static_cast<double>(base);
    if (traction == 0.0 || tractionForce == 0.0) {
        return shares;
    }
    const C64 perNewton = traction / tractionForce;
    for (std::size_t cause = 0; cause < 4; ++cause) {
        shares.Cause[cause] = (forces[cause] * perNewton).Value();
    }
    return shares;
}

// The drawn power at t from the curves as `curves` reads them, or the 64-bit marker. With
// `shares`, the same power split by cause goes there as well; the power itself is computed the
// same way with or without it.
template <typename Curves>
double PowerAt(const TVehicleModel& m, double t, Curves& curves, TCauseShares* shares = nullptr) {
    // A missing value of the power is a missing value of every share.
    const auto missing = [shares] {
        if (shares) {
            shares->Cause.fill(PolynomD::NaN());
            shares->Total = PolynomD::NaN();
        }
        return PolynomD::NaN();
    };

    // A missing speed counts as standstill.
    C64 v = curves.Speed(t);
    if (PolynomD::IsNaN(v.Value())) {
        v = 0;
    }

    // Smoothed acceleration; missing values are left out.
    C64 a = 0;
    for (int tap = 0; tap < SmoothingTaps; ++tap) {
        const double value = curves.Acceleration(tap, (C64(t) + SmoothingOffsets[tap]).Value());
        if (!PolynomD::IsNaN(value)) {
            a = a + C64(SmoothingWeights[tap]) * value;
        }
    }

    // Slope over the second around t: rise per metre of road. A missing distance makes it 0, a
    // missing altitude where the distance is known makes the whole power missing.
    C64 slope = 0;
    const double after = (C64(t) + 0.5).Value();
    const double before = (C64(t) - 0.5).Value();
    const double distanceAfter = curves.Distance(1, after);
    const double distanceBefore = curves.Distance(0, before);
    if (!PolynomD::IsNaN(distanceAfter) && !PolynomD::IsNaN(distanceBefore)) {
        const C64 ds = C64(distanceAfter) - distanceBefore;
        if (!(ds == 0.0)) {
            const double altitudeAfter = curves.Altitude(1, after);
            const double altitudeBefore = curves.Altitude(0, before);
            if (PolynomD::IsNaN(altitudeAfter) || PolynomD::IsNaN(altitudeBefore)) {
                return missing();
            }
            slope = (C64(altitudeAfter) - altitudeBefore) / ds;
        }
    }

    // Traction force: inertia, climbing, rolling resistance. Each force is kept for the split
    // by cause; the sum runs in the model's order.
    const C64 mass = static_cast<double>(m.Mass);
    const C64 inertia = mass * a;
    C64 climbing = 0;
    C64 force = inertia;
    if (!(slope == 0.0)) {
        climbing = (mass * Gravity) * slope;
        force = climbing + force;
    }
    const float v32 = NarrowToSingle(v.Value());
    const C64 rolling = static_cast<double>(m.RollingResistance(v32));
    force = rolling + force;

    // Air drag: the 32-bit factor, then density and the 64-bit speed squared.
    const C32 dragFactor = C32(m.DragCoefficient(v32)) * m.FrontalArea * 0.5f;
    const C64 drag = C64(static_cast<double>(dragFactor.Value())) * AirDensity * v * v;

    const C64 tractionForce = force + drag;
    const float a32 = NarrowToSingle(a.Value());
    const float power = m.InputPower(NarrowToSingle(tractionForce.Value()), v32, a32);
    // The 32-bit marker widened is not the 64-bit marker; translate it.
    if (PolynomF::IsNaN(power)) {
        return missing();
    }
    if (shares) {
        const C64 forces[4] = {inertia, climbing, rolling, drag};
        *shares = SplitPower(m, power, forces, tractionForce, v32, a32);
    }
    return static_cast<double>(power);
}

} // namespace

const TVehicleModel DefaultVehicle = {1400.0f, 2.26f, DefaultDragCoefficient,
                                      DefaultRollingResistance, DefaultInputPower};

double TEffectivePower::Evaluate(double t) {
    TAnalysisCurves curves(Analysis);
    return PowerAt(Analysis.Vehicle, t, curves);
}

double TEffectivePower::IntegrateExactly(double a, double b, int32_t n) const {
    using C = C64;
    if (n < 1) {
        return 0;
    }
    const C h = (C(b) - a) / static_cast<double>(n);
    const TVehicleModel& model = Analysis.Vehicle;
    TCursors curves(Analysis);
    // The value at the abscissa a + i * h, computed afresh from a, i and h as Integrate does.
    const auto powerAt = [&](int32_t i) {
        return PowerAt(model, (C(a) + C(static_cast<double>(i)) * h).Value(), curves);
    };
    // The steps of Integrate in its order; a step that is the marker is left out.
    C sum = 0;
    C left = powerAt(0);
    for (int32_t i = 1; i <= n; ++i) {
        const C right = powerAt(i);
        const C t = (left + right) * 0.5 * h;
        if (!PolynomD::IsNaN(t.Value())) {
            sum = sum + t;
        }
        left = right;
    }
    return sum.Value();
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
    TCursors curves(analysis);
    TCauseShares shares;
    PowerAt(analysis.Vehicle, t, curves, &shares);
    return shares;
}

TCauseShares IntegratePowerShares(const TAnalysis& analysis, double a, double b, int32_t n) {
    using C = C64;
    TCauseShares sum;
    if (n < 1) {
        return sum;
    }
    const C h = (C(b) - a) / static_cast<double>(n);
    const TVehicleModel& model = analysis.Vehicle;
    TCursors curves(analysis);
    // The shares at the abscissa a + i * h, computed as IntegrateExactly computes the power.
    const auto sharesAt = [&](int32_t i) {
        TCauseShares shares;
        PowerAt(model, (C(a) + C(static_cast<double>(i)) * h).Value(), curves, &shares);
        return shares;
    };
    TCauseShares left = sharesAt(0);
    for (int32_t i = 1; i <= n; ++i) {
        const TCauseShares right = sharesAt(i);
        // The step of the computed work decides for every cause whether the step counts.
        const C total = (C(left.Total) + right.Total) * 0.5 * h;
        if (!PolynomD::IsNaN(total.Value())) {
            sum.Total = (C(sum.Total) + total).Value();
            for (std::size_t cause = 0; cause < CauseCount; ++cause) {
                const C step = (C(left.Cause[cause]) + right.Cause[cause]) * 0.5 * h;
                sum.Cause[cause] = (C(sum.Cause[cause]) + step).Value();
            }
        }
        left = right;
    }
    return sum;
}
