// The work integral in blocks. The integral takes the trapezoid steps in blocks of BlockSize
// abscissae. Each block runs first in the plain form (PowerFormula.h): every curve reading of
// the block into arrays, one curve after the other, then the model's arithmetic over the arrays
// and the trapezoid steps, with the operations of the checked form in the same order and width.
// The processor's status flags tell afterwards whether an operation of the block divided by
// zero, overflowed or was invalid; the rule's comparisons are tested for a NaN by the form. When
// either happened, or a reading raised an error, the block runs again from its start in the
// checked form, which raises the error at its step, or gives the block's steps as always where
// the plain form only feared one (it computes on where the checked form ends). So a block
// without a flag gives every figure of the checked form bit for bit, and a flag costs one block
// of the checked form.
//
// Why reading the flags is sound here: GCC ignores `#pragma STDC FENV_ACCESS ON` (clang honours
// it, so it is set below for clang) and assumes that nobody reads the flags, so it may move
// arithmetic across the calls that clear and test them, or drop an operation whose result is
// unused. Neither can hide a fault: the plain steps run in a function that is never inlined and
// never analysed across calls (VM_OUT_OF_LINE), so all their operations happen between the
// clear and the test, and every operation that the checked form makes feeds a stored result.
// The operands are readings, never constants that could be folded at compile time;
// -ffp-contract=off keeps every product and sum its own rounded, flag-setting operation; and a
// spurious flag (the plain form computing with harmless operands) only costs a checked block.
//
// The plain form runs several steps at once in the lanes of processor vectors (TLanesForm):
// 8 with AVX-512, 4 with AVX2, 2 with SSE2, found once at run time, each wider form in a
// function compiled for its instructions with everything inlined into it, called from within
// PlainSteps. A vector operation rounds every lane as the scalar one rounds its operands and
// sets the same status flags, so the lanes keep the rule: a lane beyond the block computes with
// a copy of the block's last step (PadLanes), and both branches of a choice run, on the
// operands of their step: neither can hide a flag, at worst they raise one for nothing.
#if defined(__clang__)
#pragma STDC FENV_ACCESS ON
#endif

// The lanes of AVX2 and AVX-512 pass in registers only within the functions compiled for them
// (PlainStepsAvx2, PlainStepsAvx512), into which everything is inlined; GCC notes the ABI of
// the wider vectors wherever a function of this file could take one.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "measurement/WorkIntegral.h"

#include "measurement/Analysis.h"
#include "measurement/CurveWalker.h"
#include "measurement/PowerFormula.h"
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/Polynom.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

using namespace power_formula;
using work_integral::TCurveWalker;

namespace {

using C64 = Checked<double>;
using P64 = Plain<double>;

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

// The trapezoid step between the powers (or shares) `left` and `right`.
template <typename F64>
[[gnu::always_inline]] inline F64 TrapezoidStep(F64 left, F64 right, double h) {
    return (left + right) * 0.5 * h;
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
    double ClimbDistance[BlockSize]; // the climb distance at each of them
    double ClimbSlope[BlockSize];
    double AltitudeAfter[BlockSize];
    double AltitudeBefore[BlockSize];
    double Slope[BlockSize];
    int32_t Missing[BlockSize]; // not 0 where the altitude is missing and the distance known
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
    TWorkIntegral(const TAnalysis& analysis, double a, double b, int32_t n, TCauses causes,
                  int32_t lanes)
        : analysis_(analysis), model_(analysis.Vehicle), curves_(analysis), a_(a), b_(b), n_(n),
          causes_(causes), lanes_(lanes) {}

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

    // The power at the abscissa a + i * h, computed afresh from a, i and h as the rule does,
    // and while the causes are integrated its split into `shares`.
    double PowerAtStep(int32_t i, TCauseShares& shares) {
        const double t = StepTime<TCheckedForm>(a_, i, h_).Value();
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
            const C64 t = TrapezoidStep(left, rightPower, h_);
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
            const C64 step = TrapezoidStep(C64(leftCauses_[cause]), C64(right[cause]), h_);
            sumCauses_[cause] = (C64(sumCauses_[cause]) + step).Value();
        }
    }

    // The same steps in the plain form; false where the checked form must decide (a reading
    // raised an error, or the rule would compare a NaN). Sets the status flags of the
    // operations made. Never inlined, so that every operation of the block happens before the
    // caller reads the flags; the forms in lanes wider than SSE2 run in functions compiled for
    // the instructions they need, all called from here.
    VM_OUT_OF_LINE bool PlainSteps(int32_t first, int32_t last) {
        switch (lanes_) {
        case 8:
            return PlainStepsAvx512(first, last);
        case 4:
            return PlainStepsAvx2(first, last);
        case 2:
            return PlainStepsIn<TLanesForm<2>>(first, last);
        default:
            return PlainStepsIn<TPlainForm>(first, last);
        }
    }

    [[gnu::target("avx512f"), gnu::flatten]] bool PlainStepsAvx512(int32_t first, int32_t last) {
        return PlainStepsIn<TLanesForm<8>>(first, last);
    }
    [[gnu::target("avx2"), gnu::flatten]] bool PlainStepsAvx2(int32_t first, int32_t last) {
        return PlainStepsIn<TLanesForm<4>>(first, last);
    }

    template <typename Form>
    [[gnu::always_inline]] inline bool PlainStepsIn(int32_t first, int32_t last) {
        try {
            return PlainStepsOrThrow<Form>(first, last);
        } catch (const FloatError&) {
            return false;
        }
    }

    // Copies the last of the `count` values into the rest of the last group of `lanes`, so that
    // the lanes beyond the block compute with a step's harmless operands.
    template <typename T> static void PadLanes(T* values, int32_t count, int lanes) {
        for (int32_t k = count; k % lanes != 0; ++k) {
            values[k] = values[count - 1];
        }
    }

    template <typename Form> bool PlainStepsOrThrow(int32_t first, int32_t last) {
        using F64 = typename Form::F64;
        constexpr int Lanes = Form::Lanes;
        TBlock& block = *block_;
        const int32_t count = last - first + 1;
        // From a to b >= a the abscissae a + i · h never fall (rounding keeps the order), and
        // so neither do the times read at a fixed offset from them.
        const bool ascending = std::isgreaterequal(h_, 0.0);
        for (TCurveWalker* walker : curves_.All()) {
            walker->Load();
        }
        for (int32_t k = 0; k < count; ++k) {
            block.T[k] = StepTime<TPlainForm>(a_, first + k, h_).Value();
        }
        PadLanes(block.T, count, Lanes);
        bool finite = true;
        // A missing speed counts as standstill.
        finite = curves_.speed.ReadInto<Lanes>(block.T, block.Reading, count, ascending) && finite;
        PadLanes(block.Reading, count, Lanes);
        for (int32_t k = 0; k < count; k += Lanes) {
            Form::Store(Form::MarkerAsZero(Form::Load(&block.Reading[k])), &block.Speed[k]);
        }
        // Smoothed acceleration: the readings of every tap, then the sum in the order of the
        // taps, without a branch (SmoothedAcceleration), so that it runs in vector registers.
        for (int tap = 0; tap < SmoothingTaps; ++tap) {
            const double offset = SmoothingOffsets[tap];
            for (int32_t k = 0; k < count; k += Lanes) {
                Form::Store(Form::Load(&block.T[k]) + offset, &block.X[k]);
            }
            finite = curves_.acceleration[tap].ReadInto<Lanes>(block.X, block.Tap[tap], count,
                                                               ascending) &&
                     finite;
            PadLanes(block.Tap[tap], count, Lanes);
        }
        for (int32_t k = 0; k < count; k += Lanes) {
            F64 taps[SmoothingTaps] = {0.0, 0.0, 0.0, 0.0, 0.0};
            for (int tap = 0; tap < SmoothingTaps; ++tap) {
                taps[tap] = Form::Load(&block.Tap[tap][k]);
            }
            Form::Store(SmoothedAcceleration<Form>(taps), &block.Acceleration[k]);
        }
        // Slope over the second around t. The altitudes are read only at the steps where
        // PowerAt reads them, so that their walkers see the same times.
        for (int32_t k = 0; k < count; k += Lanes) {
            Form::Store(Form::Load(&block.T[k]) + 0.5, &block.X[k]);
        }
        finite =
            curves_.distance[1].ReadInto<Lanes>(block.X, block.DistanceAfter, count, ascending) &&
            finite;
        for (int32_t k = 0; k < count; k += Lanes) {
            Form::Store(Form::Load(&block.T[k]) - 0.5, &block.X[k]);
        }
        finite =
            curves_.distance[0].ReadInto<Lanes>(block.X, block.DistanceBefore, count, ascending) &&
            finite;
        int32_t climbs = 0;
        for (int32_t k = 0; k < count; ++k) {
            TPlainForm form;
            const double ds =
                ClimbDistance(form, block.DistanceAfter[k], block.DistanceBefore[k]).Value();
            if (form.comparedNaN) {
                return false;
            }
            block.Slope[k] = ds;
            block.Missing[k] = 0;
            if (!(ds == 0.0)) {
                block.Climb[climbs] = k;
                block.ClimbDistance[climbs] = ds;
                block.X[climbs] = block.T[k] + 0.5;
                ++climbs;
            }
        }
        finite =
            curves_.altitude[1].ReadInto<Lanes>(block.X, block.AltitudeAfter, climbs, ascending) &&
            finite;
        for (int32_t j = 0; j < climbs; ++j) {
            block.X[j] = block.T[block.Climb[j]] - 0.5;
        }
        finite =
            curves_.altitude[0].ReadInto<Lanes>(block.X, block.AltitudeBefore, climbs, ascending) &&
            finite;
        // The slopes in lanes: where an altitude is missing, the marker only passes through
        // the operations, which raises no flag, and the slope is not taken.
        if (climbs > 0) {
            PadLanes(block.ClimbDistance, climbs, Lanes);
            PadLanes(block.AltitudeAfter, climbs, Lanes);
            PadLanes(block.AltitudeBefore, climbs, Lanes);
        }
        for (int32_t j = 0; j < climbs; j += Lanes) {
            Form::Store(Slope<Form>(Form::Load(&block.ClimbDistance[j]),
                                    Form::Load(&block.AltitudeAfter[j]),
                                    Form::Load(&block.AltitudeBefore[j])),
                        &block.ClimbSlope[j]);
        }
        for (int32_t j = 0; j < climbs; ++j) {
            const int32_t k = block.Climb[j];
            if (AltitudeMissing(block.AltitudeAfter[j], block.AltitudeBefore[j])) {
                block.Slope[k] = 0;
                block.Missing[k] = 1;
            } else {
                block.Slope[k] = block.ClimbSlope[j];
            }
        }
        if (!finite) {
            return false;
        }
        PadLanes(block.Speed, count, Lanes);
        PadLanes(block.Acceleration, count, Lanes);
        PadLanes(block.Slope, count, Lanes);
        PadLanes(block.Missing, count, Lanes);
        if (!(causes_ == TCauses::None ? PlainModel<Form, false>(count)
                                       : PlainModel<Form, true>(count))) {
            return false;
        }
        // The trapezoid steps: the work's, and each cause's where the work's step counts. The
        // causes' sums run side by side, so that their additions overlap.
        double sum = sum_;
        double left = left_;
        if (causes_ == TCauses::None) {
            for (int32_t k = 0; k < count; ++k) {
                const double right = block.Power[k];
                const double t = TrapezoidStep<P64>(left, right, h_).Value();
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
                const double t = TrapezoidStep<P64>(left, right, h_).Value();
                if (!PolynomD::IsNaN(t)) {
                    sum = sum + t;
                    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
                        causeSum[cause] =
                            causeSum[cause] +
                            TrapezoidStep<P64>(causeLeft[cause], block.Share[cause][k], h_).Value();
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

    // The model over the block's inputs in the plain form (ModelStep, and SplitStep where the
    // causes are integrated), Form::Lanes steps at a time; false where a compared value was a
    // NaN. Where the checked form ends, the step's power (or shares) become the marker.
    template <typename Form, bool Split> bool PlainModel(int32_t count) {
        using F64 = typename Form::F64;
        TBlock& block = *block_;
        const F64 marker = PolynomD::NaN();
        // The records of comparisons gather over the block; where a step ended, per step.
        Form form;
        Form splitForm;
        for (int32_t k = 0; k < count; k += Form::Lanes) {
            form.Begin(Form::LoadMask(&block.Missing[k]));
            const TModelStep<Form> step =
                ModelStep(form, model_, Form::Load(&block.Speed[k]),
                          Form::Load(&block.Acceleration[k]), Form::Load(&block.Slope[k]));
            form.Ends(Form::IsMarker(step.Power));
            const auto ended = form.Ended();
            Form::Store(Choose(
                            ended, [&] { return marker; }, [&] { return Widen<Form>(step.Power); }),
                        &block.Power[k]);
            if constexpr (Split) {
                splitForm.Begin(Form::LoadMask(&block.Missing[k]));
                F64 shares[CauseCount] = {0.0, 0.0, 0.0, 0.0, 0.0};
                SplitStep(splitForm, model_, step, shares);
                const auto noShares = ended || splitForm.Ended();
                for (std::size_t cause = 0; cause < CauseCount; ++cause) {
                    Form::Store(
                        Choose(
                            noShares, [&] { return marker; }, [&] { return shares[cause]; }),
                        &block.Share[cause][k]);
                }
            }
        }
        return !form.ComparedNaN() && !splitForm.ComparedNaN();
    }

    const TAnalysis& analysis_;
    const TVehicleModel& model_;
    TCursors curves_;
    double a_;
    double b_;
    int32_t n_;
    TCauses causes_;
    int32_t lanes_;
    double h_ = 0;
    double sum_ = 0;
    double left_ = 0;
    TCauseValues sumCauses_{};
    TCauseValues leftCauses_{};
    std::exception_ptr causesError_;
    std::unique_ptr<TBlock> block_;
};

// The widest lanes that the processor runs, found once: AVX-512 and AVX2 where the processor
// and the system have them, and SSE2, which every 64-bit x86 processor has.
int32_t WidestLanes() {
    static const int32_t widest = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) {
            return 8;
        }
        if (__builtin_cpu_supports("avx2")) {
            return 4;
        }
        return 2;
    }();
    return widest;
}

// The lanes asked for where the processor runs them, else the widest.
int32_t LanesToRun(int32_t lanes) {
    if (lanes >= 1 && lanes <= WidestLanes() && std::has_single_bit(static_cast<uint32_t>(lanes))) {
        return lanes;
    }
    return WidestLanes();
}

} // namespace

std::vector<int32_t> WorkIntegralLaneWidths() {
    std::vector<int32_t> widths;
    for (int32_t lanes = 1; lanes <= WidestLanes(); lanes *= 2) {
        widths.push_back(lanes);
    }
    return widths;
}

double TEffectivePower::IntegrateExactly(double a, double b, int32_t n) const {
    return IntegrateWork(Analysis, a, b, n);
}

double IntegrateWork(const TAnalysis& analysis, double a, double b, int32_t n, int32_t lanes) {
    return TWorkIntegral(analysis, a, b, n, TCauses::None, LanesToRun(lanes)).Run();
}

TCauseShares IntegratePowerShares(const TAnalysis& analysis, double a, double b, int32_t n,
                                  int32_t lanes) {
    TWorkIntegral integral(analysis, a, b, n, TCauses::Raise, LanesToRun(lanes));
    integral.Run();
    return integral.Causes();
}

TWorkAndCauses IntegrateWorkAndCauses(const TAnalysis& analysis, double a, double b, int32_t n,
                                      int32_t lanes) {
    TWorkIntegral integral(analysis, a, b, n, TCauses::Keep, LanesToRun(lanes));
    TWorkAndCauses result;
    result.Work = integral.Run();
    result.Causes = integral.Causes();
    result.CausesError = integral.CausesError();
    return result;
}
