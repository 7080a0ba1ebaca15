#include "measurement/VehicleModel.h"

#include "measurement/Analysis.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "numerics/ParseNumber.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>

// Every step below keeps the width and the order of operations of the model as defined: which
// products run in 32 and which in 64 bits, and which way a chain is evaluated, decide the last
// bits of the figures the user compares. Every operation follows the floating-point rule of
// CheckedFloat.h.

namespace {

using C32 = Checked<float>;
using C64 = Checked<double>;

constexpr double Gravity = 9.81;     // m/s²
constexpr double AirDensity = 1.293; // kg/m³

// The smoothing window of the acceleration: offsets in s and weights 1, 3, 8, 3, 1 sixteenths.
constexpr int SmoothingTaps = 5;
constexpr double SmoothingOffsets[SmoothingTaps] = {-0.5, -0.25, 0.0, 0.25, 0.5};
constexpr double SmoothingWeights[SmoothingTaps] = {0.0625, 0.1875, 0.5, 0.1875, 0.0625};

// A curve read along increasing times through a cursor of its own (side 0 of the distance and
// the altitude is t - 0.5, side 1 is t + 0.5, one walker per smoothing tap), so that a walk along
// the time moves the cursor forward by at most a piece or two: 10,0 ns a reading against 144 ns
// for a search without a useful start (BM_SplineEvaluateIncreasing and BM_SplineEvaluateRandom
// in bench/bench_numerics.cpp).
class TCurveWalker {
public:
    explicit TCurveWalker(const PolynomD::TPolySpline* curve) : curve_(curve) {}

    // The curve at x as CurveAt reads it through this walker's cursor, with every check.
    double At(double x) { return CurveAt(curve_, x, cursor_); }

    // The same reading for the batched integral. Where x lies in the piece at the cursor, which
    // is where the piece search ends at its first probe, the piece's polynomial is evaluated at
    // once from the figures kept in the walker. Where it lies in the next piece of a curve in
    // order (see InOrder), the search would end there as well; anywhere else the search of At
    // runs. Load must have been called since the cursor last moved otherwise than through Next.
    [[gnu::always_inline]] double Next(double x) {
        if (x >= start_ && x < end_) [[likely]] {
            return Value(x - start_);
        }
        if (inOrder_ && cursor_ + 1 < curve_->PartCount()) {
            const PolynomD::TPolySplinePart& next = curve_->GetPart(cursor_ + 1);
            if (x >= next.StartX && x < next.EndX) {
                ++cursor_;
                Load();
                return Value(x - start_);
            }
        }
        const double value = At(x);
        Load();
        return value;
    }

    // The readings Next(x[k]) for k = 0 .. count - 1 in this order into out. Each run of
    // abscissae within one piece is evaluated in one loop over the piece's polynomial. False
    // where a polynomial's sum or running power is not finite: the checked form then decides
    // (the plain loop raises nothing of its own). With `ascending`, x never falls (the times of
    // an integral from a to b >= a), so a run holds every abscissa from one in the piece up to
    // the first at or beyond its end, which a search with growing steps finds.
    bool ReadInto(const double* x, double* out, int32_t count, bool ascending) {
        bool finite = true;
        int32_t k = 0;
        while (k < count) {
            int32_t end = k;
            if (!(x[k] >= start_ && x[k] < end_)) {
                // Not in the piece at the cursor: the search of Next.
            } else if (ascending) {
                end = RunEnd(x, k, count);
            } else {
                while (end < count && x[end] >= start_ && x[end] < end_) {
                    ++end;
                }
            }
            if (end == k) {
                out[k] = Next(x[k]);
                ++k;
                continue;
            }
            switch (count_) {
            case 4:
                finite = EvaluateRun<4>(x, out, k, end) && finite;
                break;
            case 3:
                finite = EvaluateRun<3>(x, out, k, end) && finite;
                break;
            case 2:
                finite = EvaluateRun<2>(x, out, k, end) && finite;
                break;
            case 1:
                finite = EvaluateRun<1>(x, out, k, end) && finite;
                break;
            default:
                for (int32_t i = k; i < end; ++i) {
                    out[i] = Value(x[i] - start_);
                }
                break;
            }
            k = end;
        }
        return finite;
    }

    // Whether the pieces of the curve follow each other in order, each starting where or after
    // the one before ends and ending where or after it starts (StartX[0] <= EndX[0] <= StartX[1]
    // <= ...). Then the piece search ends at the one piece [StartX, EndX) holding x, whichever
    // piece it starts from: every probe before that piece has EndX <= x and every probe after
    // it StartX > x, so each step keeps the piece between its bounds. Compares without raising
    // anything: a NaN bound only makes the curve not in order.
    static bool InOrder(const PolynomD::TPolySpline* curve) {
        if (curve == nullptr) {
            return false;
        }
        double previousEnd = -std::numeric_limits<double>::infinity();
        for (const PolynomD::TPolySplinePart& part : curve->Parts) {
            if (!std::islessequal(previousEnd, part.StartX) ||
                !std::islessequal(part.StartX, part.EndX)) {
                return false;
            }
            previousEnd = part.EndX;
        }
        return true;
    }
    void SetInOrder(bool inOrder) { inOrder_ = inOrder; }

    // Keeps the piece at the cursor: its range and polynomial. Without one (no curve, no piece)
    // the range is empty, so that every reading takes the search.
    void Load() {
        if (curve_ != nullptr && cursor_ < curve_->PartCount()) {
            const PolynomD::TPolySplinePart& part = curve_->GetPart(cursor_);
            start_ = part.StartX;
            end_ = part.EndX;
            coefficients_ = part.Func->Coefficients.data();
            count_ = part.Func->Coefficients.size();
        } else {
            start_ = std::numeric_limits<double>::infinity();
            end_ = -std::numeric_limits<double>::infinity();
        }
    }

    uint32_t Cursor() const { return cursor_; }
    void SetCursor(uint32_t cursor) { cursor_ = cursor; }

private:
    // The first index after `first` whose abscissa is at or beyond the end of the piece, or
    // `count`: steps of 1, 2, 4, ... past the abscissae before the end, then halving.
    int32_t RunEnd(const double* x, int32_t first, int32_t count) const {
        int32_t inside = first; // x[inside] < end_
        int32_t step = 1;
        while (count - inside > step && x[inside + step] < end_) {
            inside += step;
            step *= 2;
        }
        int32_t beyond = std::min(inside + step, count); // x[beyond] >= end_, or count
        while (beyond - inside > 1) {
            const int32_t mid = inside + (beyond - inside) / 2;
            if (x[mid] < end_) {
                inside = mid;
            } else {
                beyond = mid;
            }
        }
        return beyond;
    }

    // PolynomialValue with the usual counts written out, so that each loop is unrolled.
    [[gnu::always_inline]] double Value(double u) const {
        switch (count_) {
        case 4:
            return PolynomialValue(coefficients_, 4, u);
        case 3:
            return PolynomialValue(coefficients_, 3, u);
        case 2:
            return PolynomialValue(coefficients_, 2, u);
        case 1:
            return PolynomialValue(coefficients_, 1, u);
        default:
            return PolynomialValue(coefficients_, count_, u);
        }
    }

    // PolynomialValue's plain loop for the readings x[from .. to - 1] of the piece at the
    // cursor, whose polynomial has N coefficients; whether every sum and power was finite. The
    // test is on the exponent bits, so that the loop runs in vector registers.
    template <std::size_t N>
    bool EvaluateRun(const double* x, double* out, int32_t from, int32_t to) {
        double c[N];
        for (std::size_t i = 0; i < N; ++i) {
            c[i] = coefficients_[i];
        }
        const double start = start_;
        uint64_t notFinite = 0;
        for (int32_t k = from; k < to; ++k) {
            const double u = x[k] - start;
            double sum = 0;
            double power = 1;
            for (std::size_t i = 0; i < N; ++i) {
                sum = sum + c[i] * power;
                power = power * u;
            }
            out[k] = sum;
            notFinite |= NotFiniteBit(sum) | NotFiniteBit(power);
        }
        return notFinite == 0;
    }

    // The highest bit set exactly where x is an infinity or a NaN (every exponent bit set): one
    // more in the exponent field carries into the highest bit only from there.
    static uint64_t NotFiniteBit(double x) {
        constexpr uint64_t exponent = 0x7ff0000000000000;
        constexpr uint64_t exponentOne = 0x0010000000000000;
        constexpr uint64_t highest = 0x8000000000000000;
        return ((std::bit_cast<uint64_t>(x) & exponent) + exponentOne) & highest;
    }

    const PolynomD::TPolySpline* curve_;
    bool inOrder_ = false;
    uint32_t cursor_ = 0;
    double start_ = 0;
    double end_ = 0;
    const double* coefficients_ = nullptr;
    std::size_t count_ = 0;
};

// The curves that the model reads at one moment, each reading time through a walker of its
// own.
struct TCursors {
    explicit TCursors(const TAnalysis& analysis)
        : speed(analysis.SpeedCurve.get()),
          acceleration{TCurveWalker(analysis.AccelerationCurve.get()),
                       TCurveWalker(analysis.AccelerationCurve.get()),
                       TCurveWalker(analysis.AccelerationCurve.get()),
                       TCurveWalker(analysis.AccelerationCurve.get()),
                       TCurveWalker(analysis.AccelerationCurve.get())},
          distance{TCurveWalker(analysis.DistanceCurve.get()),
                   TCurveWalker(analysis.DistanceCurve.get())},
          altitude{TCurveWalker(analysis.AltitudeCurve.get()),
                   TCurveWalker(analysis.AltitudeCurve.get())} {}

    double Speed(double t) { return speed.At(t); }
    double Acceleration(int tap, double t) { return acceleration[tap].At(t); }
    double Distance(int side, double t) { return distance[side].At(t); }
    double Altitude(int side, double t) { return altitude[side].At(t); }

    static constexpr std::size_t Count = 1 + SmoothingTaps + 2 + 2;
    // Every walker, for saving and restoring their cursors together.
    std::array<TCurveWalker*, Count> All() {
        return {&speed,           &acceleration[0], &acceleration[1], &acceleration[2],
                &acceleration[3], &acceleration[4], &distance[0],     &distance[1],
                &altitude[0],     &altitude[1]};
    }

    TCurveWalker speed;
    TCurveWalker acceleration[SmoothingTaps];
    TCurveWalker distance[2];
    TCurveWalker altitude[2];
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
    const float base = InputPower(m, 0.0f, v32, a32);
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
//
// With `splitError` as well, an error of the split itself (not of the power) is kept there instead
// of being raised; `shares` then holds nothing of use.
template <typename Curves>
double PowerAt(const TVehicleModel& m, double t, Curves& curves, TCauseShares* shares = nullptr,
               std::exception_ptr* splitError = nullptr,
               std::optional<TModelInputs>* inputs = nullptr) {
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
    const C64 rolling = static_cast<double>(RollingResistance(m, v32));
    force = rolling + force;

    // Air drag: the 32-bit factor, then density and the 64-bit speed squared.
    const C32 dragFactor = C32(m.DragCoefficient) * m.FrontalArea * 0.5f;
    const C64 drag = C64(static_cast<double>(dragFactor.Value())) * AirDensity * v * v;

    const C64 tractionForce = force + drag;
    const float a32 = NarrowToSingle(a.Value());
    const float force32 = NarrowToSingle(tractionForce.Value());
    if (inputs) {
        *inputs = TModelInputs{force32, v32, a32};
    }
    const float power = InputPower(m, force32, v32, a32);
    // The 32-bit marker widened is not the 64-bit marker; translate it.
    if (PolynomF::IsNaN(power)) {
        return missing();
    }
    if (shares) {
        const C64 forces[4] = {inertia, climbing, rolling, drag};
        if (splitError == nullptr) {
            *shares = SplitPower(m, power, forces, tractionForce, v32, a32);
        } else {
            try {
                *shares = SplitPower(m, power, forces, tractionForce, v32, a32);
            } catch (const FloatError&) {
                *splitError = std::current_exception();
            }
        }
    }
    return static_cast<double>(power);
}

// ---------------------------------------------------------------------------------------------
// The work integral in blocks
//
// The integral takes the steps of Integrate in blocks of BlockSize abscissae. Each block runs
// first in a plain form: every curve reading of the block into arrays, one curve after the
// other, then the model's arithmetic over the arrays and the trapezoid steps, all without the
// checks of Checked<T> and with the same operations in the same order and width. The
// processor's status flags tell afterwards whether an operation of the block divided by zero,
// overflowed or was invalid; the rule's comparisons, which the plain form makes without
// raising anything, are tested for a NaN explicitly. When either happened, or a reading raised
// an error, the block runs again from its start in the checked form of PowerAt, which raises
// the error at its step, or gives the block's steps as always where the plain form only feared
// one (it also computes what the checked form leaves out, such as the model at a step whose
// altitude is missing). So a block without a flag gives every figure of the checked form bit
// for bit, and a flag costs one block of the checked form.

// A function kept out of line, and with GCC out of every interprocedural analysis too.
#if defined(__clang__)
#define VM_OUT_OF_LINE [[gnu::noinline]]
#else
#define VM_OUT_OF_LINE [[gnu::noipa]]
#endif

constexpr int32_t BlockSize = 256;
constexpr int FloatTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Keeps the caller's floating-point status flags, which the integral clears and reads.
class TFloatFlagsKept {
public:
    TFloatFlagsKept() { std::fegetexceptflag(&flags_, FE_ALL_EXCEPT); }
    ~TFloatFlagsKept() { std::fesetexceptflag(&flags_, FE_ALL_EXCEPT); }
    TFloatFlagsKept(const TFloatFlagsKept&) = delete;
    TFloatFlagsKept& operator=(const TFloatFlagsKept&) = delete;

private:
    std::fexcept_t flags_;
};

bool IsMarker32(float x) {
    return PolynomF::IsNaN(x);
}

// The arrays of one block: the abscissae, the readings and the model's inputs at each, and the
// power.
struct TBlock {
    double T[BlockSize];
    double X[BlockSize];       // the reading times of one curve
    double Reading[BlockSize]; // its readings
    double Speed[BlockSize];
    double Tap[SmoothingTaps][BlockSize]; // the acceleration at each tap's time
    double Acceleration[BlockSize];
    double DistanceAfter[BlockSize];
    double DistanceBefore[BlockSize];
    // The steps at which the altitudes are read, and their readings.
    int32_t Climb[BlockSize];
    double AltitudeAfter[BlockSize];
    double AltitudeBefore[BlockSize];
    double Slope[BlockSize];
    unsigned char Missing[BlockSize]; // the altitude is missing where the distance is known
    double Power[BlockSize];
    // The power split by cause, where the causes are integrated as well.
    double Share[CauseCount][BlockSize];
};

// What the integral does with the causes of the power: nothing (the work alone), integrate them
// and raise their errors where they arise (IntegratePowerShares), or integrate them and keep
// the first error that only they raise, going on with the work alone from there.
enum class TCauses { None, Raise, Keep };

class TWorkIntegral {
public:
    TWorkIntegral(const TAnalysis& analysis, double a, double b, int32_t n, TCauses causes)
        : analysis_(analysis), model_(analysis.Vehicle), curves_(analysis), a_(a), b_(b), n_(n),
          causes_(causes) {}

    // The computed work; Causes and CausesError hold the work by cause.
    double Run() {
        if (n_ < 1) {
            return 0;
        }
        const TFloatFlagsKept kept;
        h_ = ((C64(b_) - a_) / static_cast<double>(n_)).Value();
        TCauseShares first;
        left_ = PowerAtStep(0, first);
        leftCauses_ = first.Cause;
        block_ = std::make_unique<TBlock>();
        const bool speedInOrder = TCurveWalker::InOrder(analysis_.SpeedCurve.get());
        const bool accelerationInOrder = TCurveWalker::InOrder(analysis_.AccelerationCurve.get());
        const bool distanceInOrder = TCurveWalker::InOrder(analysis_.DistanceCurve.get());
        const bool altitudeInOrder = TCurveWalker::InOrder(analysis_.AltitudeCurve.get());
        curves_.speed.SetInOrder(speedInOrder);
        for (TCurveWalker& walker : curves_.acceleration) {
            walker.SetInOrder(accelerationInOrder);
        }
        for (int side = 0; side < 2; ++side) {
            curves_.distance[side].SetInOrder(distanceInOrder);
            curves_.altitude[side].SetInOrder(altitudeInOrder);
        }
        for (int64_t block = 1; block <= n_; block += BlockSize) {
            const auto from = static_cast<int32_t>(block);
            const auto to = static_cast<int32_t>(std::min<int64_t>(n_, block + BlockSize - 1));
            const TState saved = Save();
            std::feclearexcept(FloatTraps);
            const bool plain = PlainSteps(from, to);
            // The flags are read after every operation of the block: they all happen in
            // PlainSteps, which is never inlined and stores its results.
            asm volatile("" ::: "memory");
            if (!plain || std::fetestexcept(FloatTraps) != 0) {
                Restore(saved);
                CheckedSteps(from, to);
            }
        }
        return sum_;
    }

    // The work by cause, with Total the computed work; all zero without causes.
    TCauseShares Causes() const {
        TCauseShares causes;
        if (causes_ != TCauses::None) {
            causes.Cause = sumCauses_;
            causes.Total = sum_;
        }
        return causes;
    }
    // The error that only the causes raised (with TCauses::Keep), or null.
    std::exception_ptr CausesError() const { return causesError_; }

private:
    using TCauseValues = std::array<double, CauseCount>;

    struct TState {
        double Sum;
        double Left;
        TCauseValues SumCauses;
        TCauseValues LeftCauses;
        std::array<uint32_t, TCursors::Count> Cursors;
    };

    TState Save() {
        TState state{sum_, left_, sumCauses_, leftCauses_, {}};
        const auto walkers = curves_.All();
        for (std::size_t k = 0; k < walkers.size(); ++k) {
            state.Cursors[k] = walkers[k]->Cursor();
        }
        return state;
    }

    void Restore(const TState& state) {
        sum_ = state.Sum;
        left_ = state.Left;
        sumCauses_ = state.SumCauses;
        leftCauses_ = state.LeftCauses;
        const auto walkers = curves_.All();
        for (std::size_t k = 0; k < walkers.size(); ++k) {
            walkers[k]->SetCursor(state.Cursors[k]);
        }
    }

    // The power at the abscissa a + i * h, computed afresh from a, i and h as Integrate does,
    // and while the causes are integrated its split into `shares`.
    double PowerAtStep(int32_t i, TCauseShares& shares) {
        const double t = (C64(a_) + C64(static_cast<double>(i)) * h_).Value();
        if (causes_ == TCauses::None) {
            return PowerAt(model_, t, curves_);
        }
        if (causes_ == TCauses::Raise) {
            return PowerAt(model_, t, curves_, &shares);
        }
        std::exception_ptr splitError;
        const double power = PowerAt(model_, t, curves_, &shares, &splitError);
        if (splitError) {
            StopCauses(splitError);
        }
        return power;
    }

    // From here on the work alone; the causes keep their first error.
    void StopCauses(std::exception_ptr error) {
        causes_ = TCauses::None;
        causesError_ = error;
        sumCauses_ = {};
    }

    // The steps first..last of IntegratePowerShares in its order, checked: the work's step,
    // then each cause's; a step whose work is the marker is left out for every cause.
    void CheckedSteps(int32_t first, int32_t last) {
        C64 sum = sum_;
        C64 left = left_;
        for (int32_t i = first; i <= last; ++i) {
            TCauseShares right;
            const C64 rightPower = PowerAtStep(i, right);
            const C64 t = (left + rightPower) * 0.5 * h_;
            if (!PolynomD::IsNaN(t.Value())) {
                sum = sum + t;
                if (causes_ == TCauses::Raise) {
                    AddCauseSteps(right.Cause);
                } else if (causes_ == TCauses::Keep) {
                    try {
                        AddCauseSteps(right.Cause);
                    } catch (const FloatError&) {
                        StopCauses(std::current_exception());
                    }
                }
            }
            left = rightPower;
            leftCauses_ = right.Cause;
        }
        sum_ = sum.Value();
        left_ = left.Value();
    }

    void AddCauseSteps(const TCauseValues& right) {
        for (std::size_t cause = 0; cause < CauseCount; ++cause) {
            const C64 step = (C64(leftCauses_[cause]) + right[cause]) * 0.5 * h_;
            sumCauses_[cause] = (C64(sumCauses_[cause]) + step).Value();
        }
    }

    // The same steps in the plain form; false where the checked form must decide (a reading
    // raised an error, or the rule would compare a NaN). Sets the status flags of the
    // operations made. Never inlined, so that every operation of the block happens before the
    // caller reads the flags.
    VM_OUT_OF_LINE bool PlainSteps(int32_t first, int32_t last) {
        try {
            return PlainStepsOrThrow(first, last);
        } catch (const FloatError&) {
            return false;
        }
    }

    bool PlainStepsOrThrow(int32_t first, int32_t last) {
        TBlock& block = *block_;
        const int32_t count = last - first + 1;
        // From a to b >= a the abscissae a + i · h never fall (rounding keeps the order), and
        // so neither do the times read at a fixed offset from them.
        const bool ascending = std::isgreaterequal(h_, 0.0);
        for (TCurveWalker* walker : curves_.All()) {
            walker->Load();
        }
        for (int32_t k = 0; k < count; ++k) {
            block.T[k] = a_ + static_cast<double>(first + k) * h_;
        }
        bool finite = true;
        // A missing speed counts as standstill.
        finite = curves_.speed.ReadInto(block.T, block.Reading, count, ascending) && finite;
        for (int32_t k = 0; k < count; ++k) {
            const double v = block.Reading[k];
            block.Speed[k] = PolynomD::IsNaN(v) ? 0.0 : v;
        }
        // Smoothed acceleration: the readings of every tap, then the sum in the order of the
        // taps; missing values are left out. A missing value adds weight · +0 = +0, which leaves
        // the sum as it is: the sum starts at +0 and is never -0 (an exact zero of a sum is +0,
        // and +0 + -0 is +0), so the sum needs no branch and runs in vector registers.
        for (int tap = 0; tap < SmoothingTaps; ++tap) {
            const double offset = SmoothingOffsets[tap];
            for (int32_t k = 0; k < count; ++k) {
                block.X[k] = block.T[k] + offset;
            }
            finite =
                curves_.acceleration[tap].ReadInto(block.X, block.Tap[tap], count, ascending) &&
                finite;
        }
        for (int32_t k = 0; k < count; ++k) {
            double a = 0;
            for (int tap = 0; tap < SmoothingTaps; ++tap) {
                const double value = block.Tap[tap][k];
                const double counted = PolynomD::IsNaN(value) ? 0.0 : value;
                a = a + SmoothingWeights[tap] * counted;
            }
            block.Acceleration[k] = a;
        }
        // Slope over the second around t. The altitudes are read only at the steps where
        // PowerAt reads them, so that their walkers see the same times.
        for (int32_t k = 0; k < count; ++k) {
            block.X[k] = block.T[k] + 0.5;
        }
        finite =
            curves_.distance[1].ReadInto(block.X, block.DistanceAfter, count, ascending) && finite;
        for (int32_t k = 0; k < count; ++k) {
            block.X[k] = block.T[k] - 0.5;
        }
        finite =
            curves_.distance[0].ReadInto(block.X, block.DistanceBefore, count, ascending) && finite;
        int32_t climbs = 0;
        for (int32_t k = 0; k < count; ++k) {
            const double distanceAfter = block.DistanceAfter[k];
            const double distanceBefore = block.DistanceBefore[k];
            block.Slope[k] = 0;
            block.Missing[k] = 0;
            if (!PolynomD::IsNaN(distanceAfter) && !PolynomD::IsNaN(distanceBefore)) {
                const double ds = distanceAfter - distanceBefore;
                if (std::isnan(ds)) {
                    return false;
                }
                if (!(ds == 0.0)) {
                    block.Climb[climbs] = k;
                    block.X[climbs] = block.T[k] + 0.5;
                    block.Slope[k] = ds;
                    ++climbs;
                }
            }
        }
        finite =
            curves_.altitude[1].ReadInto(block.X, block.AltitudeAfter, climbs, ascending) && finite;
        for (int32_t j = 0; j < climbs; ++j) {
            block.X[j] = block.T[block.Climb[j]] - 0.5;
        }
        finite = curves_.altitude[0].ReadInto(block.X, block.AltitudeBefore, climbs, ascending) &&
                 finite;
        for (int32_t j = 0; j < climbs; ++j) {
            const int32_t k = block.Climb[j];
            const double altitudeAfter = block.AltitudeAfter[j];
            const double altitudeBefore = block.AltitudeBefore[j];
            if (PolynomD::IsNaN(altitudeAfter) || PolynomD::IsNaN(altitudeBefore)) {
                block.Slope[k] = 0;
                block.Missing[k] = 1;
            } else {
                block.Slope[k] = (altitudeAfter - altitudeBefore) / block.Slope[k];
            }
        }
        if (!finite) {
            return false;
        }
        if (!(causes_ == TCauses::None ? PlainModel<false>(count) : PlainModel<true>(count))) {
            return false;
        }
        // The trapezoid steps: the work's, and each cause's where the work's step counts. The
        // causes' sums run side by side, so that their additions overlap.
        double sum = sum_;
        double left = left_;
        if (causes_ == TCauses::None) {
            for (int32_t k = 0; k < count; ++k) {
                const double right = block.Power[k];
                const double t = (left + right) * 0.5 * h_;
                if (!PolynomD::IsNaN(t)) {
                    sum = sum + t;
                }
                left = right;
            }
        } else {
            TCauseValues causeSum = sumCauses_;
            TCauseValues causeLeft = leftCauses_;
            for (int32_t k = 0; k < count; ++k) {
                const double right = block.Power[k];
                const double t = (left + right) * 0.5 * h_;
                if (!PolynomD::IsNaN(t)) {
                    sum = sum + t;
                    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
                        causeSum[cause] =
                            causeSum[cause] + (causeLeft[cause] + block.Share[cause][k]) * 0.5 * h_;
                    }
                }
                left = right;
                for (std::size_t cause = 0; cause < CauseCount; ++cause) {
                    causeLeft[cause] = block.Share[cause][k];
                }
            }
            sumCauses_ = causeSum;
            leftCauses_ = causeLeft;
        }
        sum_ = sum;
        left_ = left;
        return true;
    }

    // PowerAt's arithmetic from the readings on (with RollingResistance and InputPower of the
    // analysis's vehicle), and SplitPower's where the causes are integrated, in the same
    // operations; where the checked form returns early the plain form computes on with
    // harmless operands and chooses the marker or zero at the end.
    template <bool Split> bool PlainModel(int32_t count) {
        TBlock& block = *block_;
        const TVehicleModel& f = model_;
        const double mass = static_cast<double>(f.Mass);
        const double weight = mass * Gravity;
        const float dragFactor = f.DragCoefficient * f.FrontalArea * 0.5f;
        const double marker = PolynomD::NaN();
        // The values that the checked form compares; a NaN among them is its invalid
        // operation.
        bool comparedNaN = false;
        for (int32_t k = 0; k < count; ++k) {
            const double v = block.Speed[k];
            const double a = block.Acceleration[k];
            const double slope = block.Slope[k];
            const double inertia = mass * a;
            const bool level = slope == 0.0;
            const double climbing = level ? 0.0 : weight * slope;
            double force = level ? inertia : climbing + inertia;
            const float v32 = static_cast<float>(v);
            const float rollingForce = f.RollingScale / (f.RollingOffset + v32) + f.RollingBase;
            const double rolling = static_cast<double>(rollingForce);
            force = rolling + force;
            const double drag = static_cast<double>(dragFactor) * AirDensity * v * v;
            const double tractionForce = force + drag;
            const float a32 = static_cast<float>(a);
            const float force32 = static_cast<float>(tractionForce);

            // InputPower(f, force32, v32, a32); its comparisons are quiet here.
            const float traction = std::isless(force32, 0.0f) ? 0.0f : force32;
            const float loadBase = 2.0f + a32;
            const bool noLoadShare = loadBase == 0.0f;
            const float r = a32 / (noLoadShare ? 1.0f : loadBase);
            const float speedSquaredBase = v32 * v32 + 60.0f;
            const float speedBase = 11.0f + v32;
            const double c64 =
                48.0 / static_cast<double>(speedSquaredBase) +
                (8.8 / static_cast<double>(speedBase) + 0.2) * static_cast<double>(r) * 0.3;
            const float c = static_cast<float>(c64);
            const double eta64 = static_cast<double>(c) * f.LowEfficiency +
                                 static_cast<double>(1.0f - c) * f.HighEfficiency;
            const float eta = static_cast<float>(eta64);
            const bool noEfficiency = eta == 0.0f;
            const float perEfficiency = 1.0f / (noEfficiency ? 1.0f : eta);
            const float power = perEfficiency * traction * v32 + f.BaseDraw;

            comparedNaN = comparedNaN || std::isnan(slope) || std::isnan(force32) ||
                          std::isnan(loadBase) || std::isnan(eta);
            const bool missing =
                block.Missing[k] != 0 || noLoadShare || noEfficiency || IsMarker32(power);
            block.Power[k] = missing ? marker : static_cast<double>(power);
            if (!Split) {
                continue;
            }
            // SplitPower: InputPower(f, 0, v32, a32) is the base, with the same efficiency.
            const float base = perEfficiency * 0.0f * v32 + f.BaseDraw;
            const double baseShare = static_cast<double>(base);
            const double tractionPower = static_cast<double>(power) - baseShare;
            const bool noTraction = tractionPower == 0.0 || tractionForce == 0.0;
            const double perNewton = tractionPower / (noTraction ? 1.0 : tractionForce);
            comparedNaN = comparedNaN || std::isnan(tractionPower) ||
                          (tractionPower != 0.0 && std::isnan(tractionForce));
            const bool noShares = missing || IsMarker32(base);
            const double forces[4] = {inertia, climbing, rolling, drag};
            for (std::size_t cause = 0; cause < 4; ++cause) {
                const double share = noTraction ? 0.0 : forces[cause] * perNewton;
                block.Share[cause][k] = noShares ? marker : share;
            }
            block.Share[static_cast<std::size_t>(TCause::Base)][k] = noShares ? marker : baseShare;
        }
        return !comparedNaN;
    }

    const TAnalysis& analysis_;
    const TVehicleModel& model_;
    TCursors curves_;
    double a_;
    double b_;
    int32_t n_;
    TCauses causes_;
    double h_ = 0;
    double sum_ = 0;
    double left_ = 0;
    TCauseValues sumCauses_{};
    TCauseValues leftCauses_{};
    std::exception_ptr causesError_;
    std::unique_ptr<TBlock> block_;
};

} // namespace

const TVehicleModel DefaultVehicle;

float RollingResistance(const TVehicleModel& m, float v) {
    return (C32(m.RollingScale) / (C32(m.RollingOffset) + v) + m.RollingBase).Value();
}

float InputPower(const TVehicleModel& m, float force, float v, float a) {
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
    // The efficiency, from the high one (c = 0) towards the low one (c = 1).
    const C64 eta64 = C64(static_cast<double>(c)) * m.LowEfficiency +
                      C64(static_cast<double>((C32(1.0f) - c).Value())) * m.HighEfficiency;
    const float eta = NarrowToSingle(eta64.Value());
    if (C32(eta) == 0.0f) {
        return PolynomF::NaN();
    }
    return (C32(1.0f) / eta * force * v + m.BaseDraw).Value();
}

double TEffectivePower::Evaluate(double t) {
    TAnalysisCurves curves(Analysis);
    return PowerAt(Analysis.Vehicle, t, curves);
}

double TEffectivePower::IntegrateExactly(double a, double b, int32_t n) const {
    return TWorkIntegral(Analysis, a, b, n, TCauses::None).Run();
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
    TWorkIntegral integral(analysis, a, b, n, TCauses::Raise);
    integral.Run();
    return integral.Causes();
}

TWorkAndCauses IntegrateWorkAndCauses(const TAnalysis& analysis, double a, double b, int32_t n) {
    TWorkIntegral integral(analysis, a, b, n, TCauses::Keep);
    TWorkAndCauses result;
    result.Work = integral.Run();
    result.Causes = integral.Causes();
    result.CausesError = integral.CausesError();
    return result;
}

std::optional<TModelInputs> ModelInputsAt(const TAnalysis& analysis, double t) {
    TCursors curves(analysis);
    std::optional<TModelInputs> inputs;
    PowerAt(analysis.Vehicle, t, curves, nullptr, nullptr, &inputs);
    return inputs;
}

const char* VehicleFigureLabel(TVehicleFigure figure) {
    switch (figure) {
    case TVehicleFigure::Mass:
        return "Masse (kg)";
    case TVehicleFigure::FrontalArea:
        return "Stirnfläche (m²)";
    case TVehicleFigure::DragCoefficient:
        return "Luftwiderstandsbeiwert cw";
    case TVehicleFigure::RollingBase:
        return "Rollwiderstand c0 (N)";
    case TVehicleFigure::RollingScale:
        return "Rollwiderstand c1 (N·m/s)";
    case TVehicleFigure::RollingOffset:
        return "Rollwiderstand c2 (m/s)";
    case TVehicleFigure::LowEfficiency:
        return "Kleinster Wirkungsgrad";
    case TVehicleFigure::HighEfficiency:
        return "Größter Wirkungsgrad";
    case TVehicleFigure::BaseDraw:
        return "Grundlast (W)";
    }
    return "";
}

namespace {

// The figures of a vehicle in the dialog's order, each in its own width.
struct TFigureField {
    TVehicleFigure Figure;
    float TVehicleModel::*Single;
    double TVehicleModel::*Double;
};
constexpr TFigureField FigureFields[VehicleFigureCount] = {
    {TVehicleFigure::Mass, &TVehicleModel::Mass, nullptr},
    {TVehicleFigure::FrontalArea, &TVehicleModel::FrontalArea, nullptr},
    {TVehicleFigure::DragCoefficient, &TVehicleModel::DragCoefficient, nullptr},
    {TVehicleFigure::RollingBase, &TVehicleModel::RollingBase, nullptr},
    {TVehicleFigure::RollingScale, &TVehicleModel::RollingScale, nullptr},
    {TVehicleFigure::RollingOffset, &TVehicleModel::RollingOffset, nullptr},
    {TVehicleFigure::LowEfficiency, nullptr, &TVehicleModel::LowEfficiency},
    {TVehicleFigure::HighEfficiency, nullptr, &TVehicleModel::HighEfficiency},
    {TVehicleFigure::BaseDraw, &TVehicleModel::BaseDraw, nullptr},
};

std::string FieldMessage(const char* label, const std::string& problem) {
    return std::string(label) + ": " + problem;
}

std::string FigureMessage(TVehicleFigure figure, const std::string& problem) {
    return FieldMessage(VehicleFigureLabel(figure), problem);
}

// The text without its leading and trailing blanks (spaces and tabs).
std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return "";
    }
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

} // namespace

TVehicleTexts VehicleTexts(const TVehicleModel& vehicle) {
    TVehicleTexts texts;
    texts.Name = vehicle.Name;
    for (const TFigureField& field : FigureFields) {
        texts[field.Figure] =
            field.Single ? FormatFloat(vehicle.*field.Single) : FormatFloat(vehicle.*field.Double);
    }
    return texts;
}

std::string VehicleFault(const TVehicleModel& vehicle) {
    using F = TVehicleFigure;
    const std::string positive = "Der Wert muss größer als 0 sein.";
    const std::string notNegative = "Der Wert darf nicht negativ sein.";
    const std::string efficiency = "Der Wert muss größer als 0 und höchstens 1 sein.";
    // Written as "not within" so that a NaN, which no text gives, is refused as well.
    const auto above0 = [](double x) { return std::isgreater(x, 0.0); };
    const auto atLeast0 = [](double x) { return std::isgreaterequal(x, 0.0); };
    const auto fraction = [](double x) {
        return std::isgreater(x, 0.0) && std::islessequal(x, 1.0);
    };
    if (Trimmed(vehicle.Name).empty()) {
        return FieldMessage(VehicleNameLabel, "Das Feld ist leer.");
    }
    if (!above0(static_cast<double>(vehicle.Mass))) {
        return FigureMessage(F::Mass, positive);
    }
    if (!atLeast0(static_cast<double>(vehicle.FrontalArea))) {
        return FigureMessage(F::FrontalArea, notNegative);
    }
    if (!atLeast0(static_cast<double>(vehicle.DragCoefficient))) {
        return FigureMessage(F::DragCoefficient, notNegative);
    }
    if (!atLeast0(static_cast<double>(vehicle.RollingBase))) {
        return FigureMessage(F::RollingBase, notNegative);
    }
    if (!atLeast0(static_cast<double>(vehicle.RollingScale))) {
        return FigureMessage(F::RollingScale, notNegative);
    }
    if (!above0(static_cast<double>(vehicle.RollingOffset))) {
        return FigureMessage(F::RollingOffset, positive);
    }
    if (!fraction(vehicle.LowEfficiency)) {
        return FigureMessage(F::LowEfficiency, efficiency);
    }
    if (!fraction(vehicle.HighEfficiency)) {
        return FigureMessage(F::HighEfficiency, efficiency);
    }
    if (vehicle.LowEfficiency > vehicle.HighEfficiency) {
        return FigureMessage(F::LowEfficiency,
                             "Der Wert darf nicht größer sein als der größte Wirkungsgrad.");
    }
    if (!atLeast0(static_cast<double>(vehicle.BaseDraw))) {
        return FigureMessage(F::BaseDraw, notNegative);
    }
    return "";
}

std::string VehicleFromTexts(const TVehicleTexts& texts, TVehicleModel& vehicle) {
    TVehicleModel read;
    read.Name = Trimmed(texts.Name);
    if (read.Name.empty()) {
        return FieldMessage(VehicleNameLabel, "Das Feld ist leer.");
    }
    for (const TFigureField& field : FigureFields) {
        const std::string text = Trimmed(texts[field.Figure]);
        if (text.empty()) {
            return FigureMessage(field.Figure, "Das Feld ist leer.");
        }
        const std::string notANumber = "\"" + text + "\" ist keine gültige Zahl.";
        double value = 0;
        try {
            value = ParseNumber(text, PolynomD::NaN());
            if (PolynomD::IsNaN(value)) {
                return FigureMessage(field.Figure, notANumber);
            }
            if (field.Single) {
                read.*field.Single = NarrowToSingle(value);
            } else {
                read.*field.Double = value;
            }
        } catch (const FloatError&) {
            return FigureMessage(field.Figure,
                                 "\"" + text + "\" liegt außerhalb des Zahlenbereichs.");
        } catch (const ConversionError&) {
            return FigureMessage(field.Figure, notANumber);
        }
    }
    std::string fault = VehicleFault(read);
    if (fault.empty()) {
        vehicle = std::move(read);
    }
    return fault;
}
