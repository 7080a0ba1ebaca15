#pragma once

// The arithmetic of the power model, written once over its form and shared by the power at one
// moment (PowerModel.cpp) and the work integral's blocks (WorkIntegral.cpp). TCheckedForm
// computes with Checked<T>, raises at the operation and ends where the model has no value;
// TPlainForm computes with Plain<T>, goes on with harmless operands where the checked form ends,
// and records what the checked form would have raised at a comparison (a NaN compared), leaving
// the rest to the processor's status flags. TLanesForm<N> is the plain form at N steps at once,
// one step in each lane of a processor vector. All forms make the same operations in the same
// order and widths: which products run in 32 and which in 64 bits decides the last bits of the
// figures the user compares. A choice between two values (Choose) takes one branch in the
// scalar forms and both in the lanes, which then keep the chosen value lane by lane: the
// branches are operations on harmless operands, so the only cost of the extra branch is a
// status flag that sends a block to the checked form for nothing.

#include "measurement/PowerModel.h"
#include "measurement/VehicleModel.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/Polynom.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>

namespace power_formula {

constexpr double Gravity = 9.81;     // m/s²
constexpr double AirDensity = 1.293; // kg/m³

// The smoothing window of the acceleration: offsets in s and weights 1, 3, 8, 3, 1 sixteenths.
constexpr int SmoothingTaps = 5;
constexpr double SmoothingOffsets[SmoothingTaps] = {-0.5, -0.25, 0.0, 0.25, 0.5};
constexpr double SmoothingWeights[SmoothingTaps] = {0.0625, 0.1875, 0.5, 0.1875, 0.0625};

struct TCheckedForm {
    using F32 = Checked<float>;
    using F64 = Checked<double>;

    // The comparisons of the rule, which raise the invalid operation for a NaN.
    static bool IsZero(F32 x) { return x == 0.0f; }
    static bool IsZero(F64 x) { return x == 0.0; }
    static bool IsNegative(F32 x) { return x < 0.0f; }
    // True where the computation ends because the model has no value there.
    static bool Ends(bool noValue) { return noValue; }
    static F32 Narrow(F64 x) { return NarrowToSingle(x.Value()); }
    static F64 Widen(F32 x) { return static_cast<double>(x.Value()); }
    static bool IsMarker(F32 x) { return PolynomF::IsNaN(x.Value()); }
    // A reading that may be the marker, with the marker as 0 (the reading adds nothing).
    static F64 MarkerAsZero(double x) { return PolynomD::IsNaN(x) ? 0.0 : x; }
};

struct TPlainForm {
    using F32 = Plain<float>;
    using F64 = Plain<double>;

    bool IsZero(F32 x) {
        comparedNaN = comparedNaN | std::isnan(x.Value());
        return x.Value() == 0.0f;
    }
    bool IsZero(F64 x) {
        comparedNaN = comparedNaN | std::isnan(x.Value());
        return x.Value() == 0.0;
    }
    bool IsNegative(F32 x) {
        comparedNaN = comparedNaN | std::isnan(x.Value());
        return std::isless(x.Value(), 0.0f);
    }
    // Never ends: the value is chosen at the end from `ended`.
    bool Ends(bool noValue) {
        ended = ended | noValue;
        return false;
    }
    // A finite value beyond the 32-bit range becomes an infinity and sets the overflow flag.
    static F32 Narrow(F64 x) { return static_cast<float>(x.Value()); }
    static F64 Widen(F32 x) { return static_cast<double>(x.Value()); }
    static bool IsMarker(F32 x) { return PolynomF::IsNaN(x.Value()); }
    static F64 MarkerAsZero(F64 x) { return PolynomD::IsNaN(x.Value()) ? F64(0.0) : x; }
    // One step at a time.
    static constexpr int Lanes = 1;
    static F64 Load(const double* from) { return *from; }
    static void Store(F64 x, double* to) { *to = x.Value(); }
    static bool LoadMask(const int32_t* from) { return *from != 0; }
    // Where the step had ended already, where it ends, and whether a step so far compared a
    // NaN.
    void Begin(bool endedBefore) { ended = endedBefore; }
    bool Ended() const { return ended; }
    bool ComparedNaN() const { return comparedNaN; }

    bool ended = false;       // where the checked form would have ended
    bool comparedNaN = false; // where the checked form would have raised at a comparison
};

// Vectors wider than the processor's default pass in registers only where the function is
// compiled for the wider instructions; the work integral inlines every function here into those.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The plain form in N lanes: lane i is the step of TPlainForm with the inputs of lane i, and
// its records are kept lane by lane, in the width of the values compared.
template <int N> struct TLanesForm {
    using F32 = PlainLanes<float, N>;
    using F64 = PlainLanes<double, N>;
    using Mask32 = PlainLaneMask<4, N>;
    using Mask64 = PlainLaneMask<8, N>;

    Mask32 IsZero(F32 x) {
        comparedNaN32 = comparedNaN32 | IsNaN(x.Value());
        return Mask32(x.Value() == 0.0f);
    }
    Mask64 IsZero(F64 x) {
        comparedNaN64 = comparedNaN64 | IsNaN(x.Value());
        return Mask64(x.Value() == 0.0);
    }
    // The ordered comparison may set the invalid flag for a NaN, which is recorded anyway.
    Mask32 IsNegative(F32 x) {
        comparedNaN32 = comparedNaN32 | IsNaN(x.Value());
        return Mask32(x.Value() < 0.0f);
    }
    // The model ends only at 32-bit values.
    bool Ends(Mask32 noValue) {
        ended = ended | noValue;
        return false;
    }
    static F32 Narrow(F64 x) {
        return F32(__builtin_convertvector(x.Value(), typename F32::Vector));
    }
    static F64 Widen(F32 x) {
        return F64(__builtin_convertvector(x.Value(), typename F64::Vector));
    }
    static Mask32 IsMarker(F32 x) {
        return Mask32(std::bit_cast<typename Mask32::Vector>(x.Value()) ==
                      ~typename Mask32::Vector{});
    }
    static Mask64 IsMarker(F64 x) {
        return Mask64(std::bit_cast<typename Mask64::Vector>(x.Value()) ==
                      ~typename Mask64::Vector{});
    }
    static F64 MarkerAsZero(F64 x) {
        return F64(IsMarker(x).Bits() ? typename F64::Vector{} : x.Value());
    }
    // N values from memory into the lanes, and back.
    static constexpr int Lanes = N;
    static Mask32 LoadMask(const int32_t* from) {
        typename Mask32::Vector lanes;
        std::memcpy(&lanes, from, sizeof(lanes));
        return Mask32(lanes != 0);
    }
    static F64 Load(const double* from) {
        typename F64::Vector lanes;
        std::memcpy(&lanes, from, sizeof(lanes));
        return F64(lanes);
    }
    static void Store(F64 x, double* to) {
        const typename F64::Vector lanes = x.Value();
        std::memcpy(to, &lanes, sizeof(lanes));
    }

    void Begin(Mask32 endedBefore) { ended = endedBefore; }
    Mask64 Ended() const { return ended.template As<8>(); }
    bool ComparedNaN() const { return (comparedNaN32.template As<8>() | comparedNaN64).Any(); }

private:
    static Mask32 IsNaN(typename F32::Vector x) { return Mask32(x != x); }
    static Mask64 IsNaN(typename F64::Vector x) { return Mask64(x != x); }

    Mask32 ended{false};         // where the checked form would have ended
    Mask32 comparedNaN32{false}; // where the checked form would have raised at a comparison
    Mask64 comparedNaN64{false};
};

// `then()` where `condition` holds, else `otherwise()`: in the scalar forms only the chosen
// branch runs.
template <typename Then, typename Otherwise>
[[gnu::always_inline]] inline auto Choose(bool condition, Then&& then, Otherwise&& otherwise) {
    return condition ? then() : otherwise();
}
// In lanes both run, and each lane keeps the value its condition chooses.
template <int Bytes, int N, typename Then, typename Otherwise>
[[gnu::always_inline]] inline auto Choose(PlainLaneMask<Bytes, N> condition, Then&& then,
                                          Otherwise&& otherwise) {
    using Value = decltype(then());
    const auto chosen = then().Value();
    const auto other = otherwise().Value();
    return Value(condition.Bits() ? chosen : other);
}

#pragma GCC diagnostic pop

template <typename Form> typename Form::F64 Widen(typename Form::F32 x) {
    return Form::Widen(x);
}

inline bool IsMarker(float x) {
    return PolynomF::IsNaN(x);
}

// The abscissa a + i · h of the integral's step i, afresh from a, i and h.
template <typename Form>
[[gnu::always_inline]] inline typename Form::F64 StepTime(double a, int32_t i, double h) {
    using F64 = typename Form::F64;
    return F64(a) + F64(static_cast<double>(i)) * h;
}

// The smoothed acceleration from the readings at the taps' times t + SmoothingOffsets[tap].
// A missing reading adds weight · +0 = +0, which leaves the sum as it is: the sum starts at +0
// and is never -0 (an exact zero of a sum is +0, and +0 + -0 is +0), so the plain form needs no
// branch, and the checked form cannot raise at it.
template <typename Form, typename Reading>
[[gnu::always_inline]] inline typename Form::F64
SmoothedAcceleration(const Reading (&readings)[SmoothingTaps]) {
    using F64 = typename Form::F64;
    F64 a = 0.0;
    for (int tap = 0; tap < SmoothingTaps; ++tap) {
        a = a + F64(SmoothingWeights[tap]) * Form::MarkerAsZero(readings[tap]);
    }
    return a;
}

// The distance over the second around t, or zero where the slope is level: a missing distance
// makes it zero, and no altitude is read then.
template <typename Form>
[[gnu::always_inline]] inline typename Form::F64 ClimbDistance(Form& form, double distanceAfter,
                                                               double distanceBefore) {
    using F64 = typename Form::F64;
    if (PolynomD::IsNaN(distanceAfter) || PolynomD::IsNaN(distanceBefore)) {
        return 0.0;
    }
    const F64 ds = F64(distanceAfter) - distanceBefore;
    return form.IsZero(ds) ? F64(0.0) : ds;
}

// The slope, rise per metre of road, over a climb distance that is not zero. Where an altitude
// is missing (AltitudeMissing) the power is missing, like a missing altitude.
template <typename Form>
[[gnu::always_inline]] inline typename Form::F64
Slope(typename Form::F64 ds, typename Form::F64 altitudeAfter, typename Form::F64 altitudeBefore) {
    using F64 = typename Form::F64;
    return (F64(altitudeAfter) - altitudeBefore) / ds;
}

inline bool AltitudeMissing(double altitudeAfter, double altitudeBefore) {
    return PolynomD::IsNaN(altitudeAfter) || PolynomD::IsNaN(altitudeBefore);
}

template <typename Form>
typename Form::F32 RollingForce(const TVehicleModel& m, typename Form::F32 v) {
    using F32 = typename Form::F32;
    return F32(m.RollingScale) / (F32(m.RollingOffset) + v) + m.RollingBase;
}

// The power drawn for the traction force `force` at the speed v and the smoothed acceleration
// a (see InputPower), and 1 / η into perEfficiency; the marker where the efficiency has no value
// (Ends).
template <typename Form>
[[gnu::always_inline]] inline typename Form::F32
DrawnPower(Form& form, const TVehicleModel& m, typename Form::F32 force, typename Form::F32 v,
           typename Form::F32 a, typename Form::F32& perEfficiency) {
    using F32 = typename Form::F32;
    using F64 = typename Form::F64;
    const F32 marker = PolynomF::NaN();
    // Braking draws no traction power.
    const F32 traction = Choose(
        form.IsNegative(force), [] { return F32(0.0f); }, [&] { return force; });
    // The load share of the acceleration, which has no value at exactly -2 m/s².
    const F32 loadBase = F32(2.0f) + a;
    const auto noLoadShare = form.IsZero(loadBase);
    if (form.Ends(noLoadShare)) {
        return marker;
    }
    const F32 r = a / Choose(
                          noLoadShare, [] { return F32(1.0f); }, [&] { return loadBase; });
    // c, the share of the low efficiency: sums in 32 bits, divisions, products and the final
    // sum in 64 bits, then narrowed.
    const F32 speedSquaredBase = v * v + 60.0f;
    const F32 speedBase = F32(11.0f) + v;
    const F64 c64 = F64(48.0) / Widen<Form>(speedSquaredBase) +
                    (F64(8.8) / Widen<Form>(speedBase) + 0.2) * Widen<Form>(r) * 0.3;
    const F32 c = Form::Narrow(c64);
    // The efficiency, from the high one (c = 0) towards the low one (c = 1).
    const F64 eta64 =
        Widen<Form>(c) * m.LowEfficiency + Widen<Form>(F32(1.0f) - c) * m.HighEfficiency;
    const F32 eta = Form::Narrow(eta64);
    const auto noEfficiency = form.IsZero(eta);
    if (form.Ends(noEfficiency)) {
        return marker;
    }
    perEfficiency = F32(1.0f) / Choose(
                                    noEfficiency, [] { return F32(1.0f); }, [&] { return eta; });
    return perEfficiency * traction * v + m.BaseDraw;
}

// What the model computes at one moment, kept for the split by cause.
template <typename Form> struct TModelStep {
    typename Form::F32 Power = 0.0f;                     // the marker where the model has no value
    typename Form::F32 PerEfficiency = 1.0f;             // 1 / η
    typename Form::F64 Forces[4] = {0.0, 0.0, 0.0, 0.0}; // inertia, climbing, rolling, drag
    typename Form::F64 TractionForce = 0.0;
    typename Form::F32 Force = 0.0f; // the traction force, the speed and the acceleration as
    typename Form::F32 Speed = 0.0f; // the model is given them
    typename Form::F32 Acceleration = 0.0f;
};

// The traction force from the speed v, the smoothed acceleration a and the slope, and the power
// drawn for it: the marker where the model gives none (the plain form: where it ends, or where
// the power is the marker).
template <typename Form>
[[gnu::always_inline]] inline TModelStep<Form> ModelStep(Form& form, const TVehicleModel& m,
                                                         typename Form::F64 v, typename Form::F64 a,
                                                         typename Form::F64 slope) {
    using F32 = typename Form::F32;
    using F64 = typename Form::F64;
    TModelStep<Form> step;
    // Inertia and climbing; the sum runs in the model's order.
    const F64 mass = static_cast<double>(m.Mass);
    const F64 inertia = mass * a;
    const auto level = form.IsZero(slope);
    const F64 climbing = Choose(
        level, [] { return F64(0.0); }, [&] { return (mass * Gravity) * slope; });
    F64 force = Choose(
        level, [&] { return inertia; }, [&] { return climbing + inertia; });
    const F32 v32 = Form::Narrow(v);
    const F64 rolling = Widen<Form>(RollingForce<Form>(m, v32));
    force = rolling + force;
    // Air drag: the 32-bit factor, then density and the 64-bit speed squared.
    const F32 dragFactor = F32(m.DragCoefficient) * m.FrontalArea * 0.5f;
    const F64 drag = Widen<Form>(dragFactor) * AirDensity * v * v;
    step.TractionForce = force + drag;
    step.Forces[0] = inertia;
    step.Forces[1] = climbing;
    step.Forces[2] = rolling;
    step.Forces[3] = drag;
    step.Speed = v32;
    step.Acceleration = Form::Narrow(a);
    step.Force = Form::Narrow(step.TractionForce);
    step.Power = DrawnPower(form, m, step.Force, v32, step.Acceleration, step.PerEfficiency);
    return step;
}

// The step's power split by cause into shares (see PowerSharesAt); false where the shares are
// missing (Ends). The base share is what the model draws at zero force, the power that no force
// causes: with the same efficiency, 1 / η · 0 · v + the base draw.
template <typename Form>
[[gnu::always_inline]] inline bool SplitStep(Form& form, const TVehicleModel& m,
                                             const TModelStep<Form>& step,
                                             typename Form::F64 (&shares)[CauseCount]) {
    using F32 = typename Form::F32;
    using F64 = typename Form::F64;
    const F32 base = step.PerEfficiency * 0.0f * step.Speed + m.BaseDraw;
    if (form.Ends(Form::IsMarker(base))) {
        return false;
    }
    shares[static_cast<std::size_t>(TCause::Base)] = Widen<Form>(base);
    // The traction power and, per newton of traction force, the speed over the efficiency. No
    // traction power (braking, standing, no force at all) leaves every traction share at 0.
    const F64 traction = Widen<Form>(step.Power) - Widen<Form>(base);
    const auto noTraction = form.IsZero(traction) || form.IsZero(step.TractionForce);
    const F64 perNewton =
        traction / Choose(
                       noTraction, [] { return F64(1.0); }, [&] { return step.TractionForce; });
    for (std::size_t cause = 0; cause < 4; ++cause) {
        shares[cause] = Choose(
            noTraction, [] { return F64(0.0); }, [&] { return step.Forces[cause] * perNewton; });
    }
    return true;
}

// The drawn power at t in the checked form, the curves read through `curves` (Speed(t),
// Acceleration(tap, t), Distance(side, t), Altitude(side, t); side 0 at t - 0.5, side 1 at
// t + 0.5), or the 64-bit marker. With `shares`, its split by cause as well; with `splitError`
// too, an error of the split itself (not of the power) is kept there instead of being raised,
// and `shares` then holds nothing of use. With `inputs`, what the model was given.
template <typename Curves>
double PowerAt(const TVehicleModel& m, double t, Curves& curves, TCauseShares* shares = nullptr,
               std::exception_ptr* splitError = nullptr,
               std::optional<TModelInputs>* inputs = nullptr) {
    using Form = TCheckedForm;
    using F64 = Form::F64;
    Form form;
    const auto missing = [shares] {
        if (shares) {
            shares->Cause.fill(PolynomD::NaN());
            shares->Total = PolynomD::NaN();
        }
        return PolynomD::NaN();
    };

    // A missing speed counts as standstill.
    const double speed = curves.Speed(t);
    const F64 v = PolynomD::IsNaN(speed) ? 0.0 : speed;

    double taps[SmoothingTaps];
    for (int tap = 0; tap < SmoothingTaps; ++tap) {
        taps[tap] = curves.Acceleration(tap, (F64(t) + SmoothingOffsets[tap]).Value());
    }
    const F64 a = SmoothedAcceleration<Form>(taps);

    const double after = (F64(t) + 0.5).Value();
    const double before = (F64(t) - 0.5).Value();
    const double distanceAfter = curves.Distance(1, after);
    const double distanceBefore = curves.Distance(0, before);
    const F64 ds = ClimbDistance(form, distanceAfter, distanceBefore);
    F64 slope = 0.0;
    if (!(ds.Value() == 0.0)) {
        const double altitudeAfter = curves.Altitude(1, after);
        const double altitudeBefore = curves.Altitude(0, before);
        if (AltitudeMissing(altitudeAfter, altitudeBefore)) {
            return missing();
        }
        slope = Slope<Form>(ds, altitudeAfter, altitudeBefore);
    }

    const TModelStep<Form> step = ModelStep(form, m, v, a, slope);
    if (inputs) {
        *inputs = TModelInputs{step.Force.Value(), step.Speed.Value(), step.Acceleration.Value()};
    }
    if (IsMarker(step.Power.Value())) {
        return missing();
    }
    const double power = static_cast<double>(step.Power.Value());
    if (shares) {
        const auto split = [&] {
            F64 values[CauseCount] = {0.0, 0.0, 0.0, 0.0, 0.0};
            shares->Total = power;
            if (!SplitStep(form, m, step, values)) {
                shares->Cause.fill(PolynomD::NaN());
                return;
            }
            for (std::size_t cause = 0; cause < CauseCount; ++cause) {
                shares->Cause[cause] = values[cause].Value();
            }
        };
        if (splitError == nullptr) {
            split();
        } else {
            try {
                split();
            } catch (const FloatError&) {
                *splitError = std::current_exception();
            }
        }
    }
    return power;
}

} // namespace power_formula
