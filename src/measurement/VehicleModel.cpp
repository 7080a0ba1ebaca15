#include "measurement/VehicleModel.h"

#include "numerics/FloatError.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

// Every step below keeps the width and the order of operations of the model as defined: which
// products run in 32 and which in 64 bits, and which way a chain is evaluated, decide the last
// bits of the figures the user compares. The floating-point traps of the system (overflow,
// division by zero, invalid operation) are explicit checks.

namespace {

constexpr double Gravity = 9.81;     // m/s²
constexpr double AirDensity = 1.293; // kg/m³
constexpr float BaseDraw = 11000.0f; // W drawn at any time

// The smoothing window of the acceleration: offsets in s and weights 1, 3, 8, 3, 1 sixteenths.
constexpr int SmoothingTaps = 5;
constexpr double SmoothingOffsets[SmoothingTaps] = {-0.5, -0.25, 0.0, 0.25, 0.5};
constexpr double SmoothingWeights[SmoothingTaps] = {0.0625, 0.1875, 0.5, 0.1875, 0.0625};

// Raises the error of a non-finite result of arithmetic on finite operands: infinite means the
// operation overflowed; a NaN can only have come from an infinity met earlier (or from a NaN
// operand, where the trapping arithmetic reports an invalid operation).
template <typename F> [[noreturn, gnu::noinline, gnu::cold]] void RaiseNonFinite(F x) {
    throw FloatError(std::isnan(x) ? FloatError::Kind::InvalidOperation
                                   : FloatError::Kind::Overflow);
}

template <typename F> inline F Finite(F x) {
    if (!std::isfinite(x)) [[unlikely]]
        RaiseNonFinite(x);
    return x;
}

[[noreturn, gnu::noinline, gnu::cold]] void RaiseDivisionByZero(bool zeroByZero) {
    throw FloatError(zeroByZero ? FloatError::Kind::InvalidOperation
                                : FloatError::Kind::DivisionByZero);
}

// n / d with the traps of a division: 0 / 0 is an invalid operation, x / 0 a division by zero.
template <typename F> inline F Divide(F n, F d) {
    if (d == 0) [[unlikely]]
        RaiseDivisionByZero(n == 0);
    return Finite(n / d);
}

// The not-a-number marker test of the 64-bit curve values, inline for the inner loop.
inline bool IsMarker(double x) {
    return std::bit_cast<uint64_t>(x) == ~uint64_t{0};
}

float DefaultDragCoefficient(float) {
    return 0.31f;
}

// 35 N at standstill, falling towards 30 N.
float DefaultRollingResistance(float v) {
    return Finite(Divide(100.0f, 20.0f + v) + 30.0f);
}

float DefaultInputPower(float force, float v, float a) {
    // Braking draws no traction power. (A NaN force fails this comparison as the trapping
    // arithmetic would.)
    if (std::isnan(force))
        throw FloatError(FloatError::Kind::InvalidOperation);
    if (force < 0)
        force = 0;
    // The load share of the acceleration. At exactly -2 m/s² it has no value; the power is then
    // missing rather than an error (see DefaultVehicle).
    const float loadBase = 2.0f + a;
    if (loadBase == 0)
        return PolynomF::NaN();
    const float r = Divide(a, loadBase);
    // c, the share of the low efficiency: sums in 32 bits, divisions, products and the final
    // sum in 64 bits, then narrowed.
    const float speedSquaredBase = Finite(v * v + 60.0f);
    const float speedBase = 11.0f + v;
    const double c64 = Divide(48.0, static_cast<double>(speedSquaredBase)) +
                       Finite((Divide(8.8, static_cast<double>(speedBase)) + 0.2) * r) * 0.3;
    const float c = NarrowToSingle(Finite(c64));
    // Efficiency between 4 % (c = 1) and 35 % (c = 0).
    const double eta64 =
        static_cast<double>(c) * 0.04 + static_cast<double>(Finite(1.0f - c)) * 0.35;
    const float eta = NarrowToSingle(Finite(eta64));
    if (eta == 0)
        return PolynomF::NaN();
    return Finite(Finite(Finite(Divide(1.0f, eta) * force) * v) + BaseDraw);
}

// The curves that the model reads at one moment, as the record's own splines (their Evaluate
// moves each spline's LastIndex).
class RecordCurves {
public:
    explicit RecordCurves(MeasurementRecord& record) : record_(record) {}
    double Speed(double t) { return At(record_.SpeedCurve.get(), t); }
    double Acceleration(int, double t) { return At(record_.AccelerationCurve.get(), t); }
    double Distance(int, double t) { return At(record_.DistanceCurve.get(), t); }
    double Altitude(int, double t) { return At(record_.AltitudeCurve.get(), t); }

private:
    static double At(PolynomD::TPolySpline* curve, double t) {
        return curve ? curve->Evaluate(t) : PolynomD::NaN();
    }
    MeasurementRecord& record_;
};

// A spline's parts copied into one flat table, ranges and coefficients side by side, for the
// inner loop of the work integral. Built once per integral and only read afterwards, so the
// cursors of several threads can share it.
class FlatSpline {
public:
    struct Part {
        double StartX;
        double EndX;
        uint32_t First; // index of the constant coefficient in Coefficients
        uint32_t Count;
    };

    explicit FlatSpline(const PolynomD::TPolySpline* spline) {
        if (spline == nullptr)
            return;
        Parts.reserve(spline->Parts.size());
        for (const auto& part : spline->Parts) {
            const auto& coefficients = part.Func->Coefficients;
            Parts.push_back({part.StartX, part.EndX, static_cast<uint32_t>(Coefficients.size()),
                             static_cast<uint32_t>(coefficients.size())});
            Coefficients.insert(Coefficients.end(), coefficients.begin(), coefficients.end());
        }
    }

    std::vector<Part> Parts;
    std::vector<double> Coefficients;
};

// Reads a spline at times that move forward in small steps without touching the spline: it
// keeps its own part index, steps to the neighbouring part when the time crosses a joint and
// searches only when it jumps. It finds the part that TPolySpline::Evaluate finds (the last one
// starting at or before x; a joint belongs to the right-hand part, the last part's right end
// to the last part) and evaluates it the same way, so the values are the same bit for bit.
class SplineCursor {
public:
    explicit SplineCursor(const FlatSpline& spline) : spline_(&spline) {}

    double Evaluate(double x) {
        const auto& parts = spline_->Parts;
        const std::size_t n = parts.size();
        if (n == 0)
            return PolynomD::NaN();
        std::size_t k = index_;
        if (x < parts[k].StartX) {
            if (k > 0 && x >= parts[k - 1].StartX)
                k = k - 1;
            else if (!Search(x, k))
                return PolynomD::NaN();
        } else if (k + 1 < n && x >= parts[k + 1].StartX) {
            if (k + 2 >= n || x < parts[k + 2].StartX)
                k = k + 1;
            else
                Search(x, k);
        }
        index_ = k;
        const FlatSpline::Part& part = parts[k];
        if (x > part.EndX)
            return PolynomD::NaN();
        // TPolySplinePart::ValueAt and TPolynom::Evaluate, inline: the local variable, then the
        // sum from the lowest power up with a running power, in that order. Sum and power stay
        // non-finite once an operation overflows, so one test at the end finds it.
        const double local = Finite(x - part.StartX);
        const double* coefficient = spline_->Coefficients.data() + part.First;
        double sum = 0;
        double power = 1;
        for (uint32_t i = 0; i < part.Count; ++i) {
            sum = sum + coefficient[i] * power;
            power = power * local;
        }
        if (!std::isfinite(sum) || !std::isfinite(power)) [[unlikely]]
            RaiseNonFinite(HUGE_VAL); // finite coefficients: only an overflow gets here
        return sum;
    }

private:
    // The last part whose StartX is at or before x; false when x lies before the first part.
    bool Search(double x, std::size_t& k) const {
        const auto& parts = spline_->Parts;
        const auto after = std::upper_bound(
            parts.begin(), parts.end(), x,
            [](double value, const FlatSpline::Part& part) { return value < part.StartX; });
        if (after == parts.begin())
            return false;
        k = static_cast<std::size_t>(after - parts.begin()) - 1;
        return true;
    }

    const FlatSpline* spline_;
    std::size_t index_ = 0;
};

// The four curves that the model reads, flattened.
struct FlatCurves {
    explicit FlatCurves(const MeasurementRecord& record)
        : Speed(record.SpeedCurve.get()), Acceleration(record.AccelerationCurve.get()),
          Distance(record.DistanceCurve.get()), Altitude(record.AltitudeCurve.get()) {}
    FlatSpline Speed, Acceleration, Distance, Altitude;
};

// The curves through one cursor for each time the model reads, so every cursor moves forward
// with the integration variable.
class CursorCurves {
public:
    explicit CursorCurves(const FlatCurves& curves)
        : speed_(curves.Speed), acceleration_{SplineCursor(curves.Acceleration),
                                              SplineCursor(curves.Acceleration),
                                              SplineCursor(curves.Acceleration),
                                              SplineCursor(curves.Acceleration),
                                              SplineCursor(curves.Acceleration)},
          distance_{SplineCursor(curves.Distance), SplineCursor(curves.Distance)},
          altitude_{SplineCursor(curves.Altitude), SplineCursor(curves.Altitude)} {}
    double Speed(double t) { return speed_.Evaluate(t); }
    double Acceleration(int tap, double t) { return acceleration_[tap].Evaluate(t); }
    double Distance(int side, double t) { return distance_[side].Evaluate(t); }
    double Altitude(int side, double t) { return altitude_[side].Evaluate(t); }

private:
    SplineCursor speed_;
    SplineCursor acceleration_[SmoothingTaps];
    SplineCursor distance_[2];
    SplineCursor altitude_[2];
};

// The drawn power at t from the curves as `curves` reads them (side 0 is t - 0.5, side 1 is
// t + 0.5), or the 64-bit marker.
template <typename Curves> double PowerAt(const TVehicleModel& m, double t, Curves& curves) {
    // A missing speed counts as standstill.
    double v = curves.Speed(t);
    if (IsMarker(v))
        v = 0;

    // Smoothed acceleration; missing values are left out.
    double a = 0;
    for (int tap = 0; tap < SmoothingTaps; ++tap) {
        const double value = curves.Acceleration(tap, t + SmoothingOffsets[tap]);
        if (!IsMarker(value))
            a = a + SmoothingWeights[tap] * value;
    }

    // Slope over the second around t: rise per metre of road. A missing distance makes it 0, a
    // missing altitude where the distance is known makes the whole power missing.
    double slope = 0;
    const double distanceAfter = curves.Distance(1, t + 0.5);
    const double distanceBefore = curves.Distance(0, t - 0.5);
    if (!IsMarker(distanceAfter) && !IsMarker(distanceBefore)) {
        const double ds = Finite(distanceAfter - distanceBefore);
        if (ds != 0) {
            const double altitudeAfter = curves.Altitude(1, t + 0.5);
            const double altitudeBefore = curves.Altitude(0, t - 0.5);
            if (IsMarker(altitudeAfter) || IsMarker(altitudeBefore))
                return PolynomD::NaN();
            slope = Divide(Finite(altitudeAfter - altitudeBefore), ds);
        }
    }

    // Traction force: inertia, climbing, rolling resistance.
    const double mass = m.Mass;
    double force = Finite(mass * a);
    if (slope != 0)
        force = Finite((mass * Gravity) * slope + force);
    const float v32 = NarrowToSingle(v);
    force = Finite(static_cast<double>(m.RollingResistance(v32)) + force);

    // Air drag: the 32-bit factor, then density and the 64-bit speed squared.
    const float dragFactor = (m.DragCoefficient(v32) * m.FrontalArea) * 0.5f;
    const double drag = Finite(((static_cast<double>(dragFactor) * AirDensity) * v) * v);

    const float power =
        m.InputPower(NarrowToSingle(Finite(force + drag)), v32, NarrowToSingle(Finite(a)));
    // The 32-bit marker widened is not the 64-bit marker; translate it.
    if (std::bit_cast<uint32_t>(power) == ~uint32_t{0})
        return PolynomD::NaN();
    return power;
}

const TVehicleModel& ModelOf(const MeasurementRecord& record) {
    return record.Model ? *record.Model : DefaultVehicle;
}

} // namespace

const TVehicleModel DefaultVehicle = {1400.0f, 2.26f, DefaultDragCoefficient,
                                      DefaultRollingResistance, DefaultInputPower};

double MeasurementRecord::TEffectivePower::Evaluate(double t) {
    RecordCurves curves(Owner);
    return PowerAt(ModelOf(Owner), t, curves);
}

double MeasurementRecord::TEffectivePower::IntegrateExactly(double a, double b, int32_t n,
                                                            int32_t threads) const {
    if (n < 1)
        return 0;
    const double h = Finite(b - a) / n;
    const TVehicleModel& model = ModelOf(Owner);

    // f at every abscissa a + i * h, i = 0..n. Integrate computes each abscissa afresh in this
    // form and evaluates every inner one twice with the same result; here it is evaluated once.
    const std::size_t count = static_cast<std::size_t>(n) + 1;
    std::vector<double> values(count);
    const FlatCurves flat(Owner);
    auto fill = [&](std::size_t from, std::size_t to) {
        CursorCurves curves(flat);
        for (std::size_t i = from; i < to; ++i)
            values[i] = PowerAt(model, a + static_cast<double>(i) * h, curves);
    };

    const std::size_t blocks =
        std::clamp<std::size_t>(threads < 1 ? 1 : static_cast<std::size_t>(threads), 1, count);
    if (blocks == 1) {
        fill(0, count);
    } else {
        // Contiguous blocks; an error ends its block, and the error of the earliest block is the
        // one the sequential evaluation would have met first.
        std::vector<std::exception_ptr> errors(blocks);
        std::vector<std::thread> workers;
        workers.reserve(blocks - 1);
        auto run = [&](std::size_t block) {
            try {
                fill(count * block / blocks, count * (block + 1) / blocks);
            } catch (...) {
                errors[block] = std::current_exception();
            }
        };
        for (std::size_t block = 1; block < blocks; ++block)
            workers.emplace_back(run, block);
        run(0);
        for (auto& worker : workers)
            worker.join();
        for (const auto& error : errors)
            if (error)
                std::rethrow_exception(error);
    }

    // The steps in order; a step touching a missing value is left out.
    double sum = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (IsMarker(values[i - 1]) || IsMarker(values[i]))
            continue;
        const double step = ((values[i - 1] + values[i]) * 0.5) * h;
        sum = Finite(sum + step);
    }
    return sum;
}
