#include "measurement/VehicleModel.h"

#include "numerics/FloatError.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <system_error>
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

// A spline's part ranges in one flat table, each with a direct pointer to its polynomial's
// coefficients, for the inner loop of the work integral. Built once per integral and only read
// afterwards, so the cursors of several threads can share it; valid while the spline lives.
class FlatSpline {
public:
    struct Part {
        double StartX;
        double EndX;
        const double* Coefficients; // the constant one first
        std::size_t Count;
    };

    explicit FlatSpline(const PolynomD::TPolySpline* spline) {
        if (spline == nullptr)
            return;
        Parts.reserve(spline->Parts.size());
        for (const auto& part : spline->Parts)
            Parts.push_back({part.StartX, part.EndX, part.Func->Coefficients.data(),
                             part.Func->Coefficients.size()});
    }

    std::vector<Part> Parts;
};

// A part index that follows x without touching the spline: it steps to the neighbouring part
// when x crosses a joint and searches only when x jumps. It finds the part that
// TPolySpline::Evaluate finds: the last one starting at or before x, so a joint belongs to the
// right-hand part; x beyond the last part's right end, or before the first part, has none.
class PartCursor {
public:
    static constexpr std::ptrdiff_t None = -1;

    explicit PartCursor(const std::vector<FlatSpline::Part>& parts) : parts_(&parts) {}

    [[gnu::always_inline]] std::ptrdiff_t Locate(double x) {
        const auto& parts = *parts_;
        const std::size_t n = parts.size();
        if (n == 0)
            return None;
        std::size_t k = index_;
        if (x < parts[k].StartX) {
            if (k > 0 && x >= parts[k - 1].StartX)
                k = k - 1;
            else if (!Search(x, k))
                return None;
        } else if (k + 1 < n && x >= parts[k + 1].StartX) {
            if (k + 2 >= n || x < parts[k + 2].StartX)
                k = k + 1;
            else
                Search(x, k);
        }
        index_ = k;
        if (x > parts[k].EndX)
            return None;
        return static_cast<std::ptrdiff_t>(k);
    }

private:
    bool Search(double x, std::size_t& k) const {
        const auto& parts = *parts_;
        const auto after = std::upper_bound(
            parts.begin(), parts.end(), x,
            [](double value, const FlatSpline::Part& part) { return value < part.StartX; });
        if (after == parts.begin())
            return false;
        k = static_cast<std::size_t>(after - parts.begin()) - 1;
        return true;
    }

    const std::vector<FlatSpline::Part>* parts_;
    std::size_t index_ = 0;
};

// The polynomial sum of TPolynom::Evaluate: from the lowest power up with a running power, the
// last power computed too. Sum and power stay non-finite once an operation overflows, so one
// test at the end finds it. With the count known the loop unrolls.
template <std::size_t Count>
[[gnu::always_inline]] inline double PolynomialSum(const double* coefficient, std::size_t count,
                                                   double local) {
    const std::size_t n = Count > 0 ? Count : count;
    double sum = 0;
    double power = 1;
    for (std::size_t i = 0; i < n; ++i) {
        sum = sum + coefficient[i] * power;
        power = power * local;
    }
    if (!std::isfinite(sum) || !std::isfinite(power)) [[unlikely]]
        RaiseNonFinite(HUGE_VAL); // finite coefficients: only an overflow gets here
    return sum;
}

// Part k of a spline at x, or the marker for no part: TPolySplinePart::ValueAt and
// TPolynom::Evaluate inline, so the value is the same bit for bit.
[[gnu::always_inline]] inline double EvaluatePart(const FlatSpline& spline, std::ptrdiff_t k,
                                                  double x) {
    if (k == PartCursor::None)
        return PolynomD::NaN();
    const FlatSpline::Part& part = spline.Parts[static_cast<std::size_t>(k)];
    const double local = Finite(x - part.StartX);
    // The splines of the analysis have pieces of degree 3 and their derivatives.
    switch (part.Count) {
    case 1:
        return PolynomialSum<1>(part.Coefficients, 1, local);
    case 2:
        return PolynomialSum<2>(part.Coefficients, 2, local);
    case 3:
        return PolynomialSum<3>(part.Coefficients, 3, local);
    case 4:
        return PolynomialSum<4>(part.Coefficients, 4, local);
    default:
        return PolynomialSum<0>(part.Coefficients, part.Count, local);
    }
}

// The four curves that the model reads, flattened. The distance curve and its two derivatives
// have the same parts (a derivative keeps the part ranges); when they do, one lookup serves all
// three at the same time.
struct FlatCurves {
    explicit FlatCurves(const MeasurementRecord& record)
        : Speed(record.SpeedCurve.get()), Acceleration(record.AccelerationCurve.get()),
          Distance(record.DistanceCurve.get()), Altitude(record.AltitudeCurve.get()),
          SharedMotionParts(SameRanges(Distance, Speed) && SameRanges(Distance, Acceleration)) {}

    FlatSpline Speed, Acceleration, Distance, Altitude;
    bool SharedMotionParts;

private:
    static bool SameRanges(const FlatSpline& a, const FlatSpline& b) {
        return std::equal(a.Parts.begin(), a.Parts.end(), b.Parts.begin(), b.Parts.end(),
                          [](const FlatSpline::Part& p, const FlatSpline::Part& q) {
                              return p.StartX == q.StartX && p.EndX == q.EndX;
                          });
    }
};

// The curves through one cursor for each time the model reads, so every cursor moves forward
// with the integration variable.
class CursorCurves {
public:
    explicit CursorCurves(const FlatCurves& curves)
        : curves_(curves),
          speed_(curves.Speed.Parts), acceleration_{PartCursor(curves.Acceleration.Parts),
                                                    PartCursor(curves.Acceleration.Parts),
                                                    PartCursor(curves.Acceleration.Parts),
                                                    PartCursor(curves.Acceleration.Parts),
                                                    PartCursor(curves.Acceleration.Parts)},
          distance_{PartCursor(curves.Distance.Parts), PartCursor(curves.Distance.Parts)},
          altitude_{PartCursor(curves.Altitude.Parts), PartCursor(curves.Altitude.Parts)} {}
    double Speed(double t) { return EvaluatePart(curves_.Speed, speed_.Locate(t), t); }
    double Acceleration(int tap, double t) {
        return EvaluatePart(curves_.Acceleration, acceleration_[tap].Locate(t), t);
    }
    double Distance(int side, double t) {
        return EvaluatePart(curves_.Distance, distance_[side].Locate(t), t);
    }
    double Altitude(int side, double t) {
        return EvaluatePart(curves_.Altitude, altitude_[side].Locate(t), t);
    }

private:
    const FlatCurves& curves_;
    PartCursor speed_;
    PartCursor acceleration_[SmoothingTaps];
    PartCursor distance_[2];
    PartCursor altitude_[2];
};

// The same for curves whose distance, speed and acceleration share their parts: the part found
// for an acceleration tap also serves the speed at t (tap 2) and the distances at t - 0.5 and
// t + 0.5 (taps 0 and 4), which the model reads at exactly those times.
class SharedMotionCurves {
public:
    explicit SharedMotionCurves(const FlatCurves& curves)
        : curves_(curves), taps_{PartCursor(curves.Acceleration.Parts),
                                 PartCursor(curves.Acceleration.Parts),
                                 PartCursor(curves.Acceleration.Parts),
                                 PartCursor(curves.Acceleration.Parts),
                                 PartCursor(curves.Acceleration.Parts)},
          altitude_{PartCursor(curves.Altitude.Parts), PartCursor(curves.Altitude.Parts)} {}
    double Speed(double t) { return EvaluatePart(curves_.Speed, Locate(2, t), t); }
    double Acceleration(int tap, double t) {
        return EvaluatePart(curves_.Acceleration, Locate(tap, t), t);
    }
    double Distance(int side, double t) {
        return EvaluatePart(curves_.Distance, Locate(side == 0 ? 0 : SmoothingTaps - 1, t), t);
    }
    double Altitude(int side, double t) {
        return EvaluatePart(curves_.Altitude, altitude_[side].Locate(t), t);
    }

private:
    [[gnu::always_inline]] std::ptrdiff_t Locate(int tap, double x) {
        if (x != lastX_[tap]) {
            lastX_[tap] = x;
            lastPart_[tap] = taps_[tap].Locate(x);
        }
        return lastPart_[tap];
    }

    const FlatCurves& curves_;
    PartCursor taps_[SmoothingTaps];
    double lastX_[SmoothingTaps] = {NAN, NAN, NAN, NAN, NAN};
    std::ptrdiff_t lastPart_[SmoothingTaps] = {};
    PartCursor altitude_[2];
};

// The vehicle's functions called through the record, and the default vehicle's called directly
// so that they can be inlined into the inner loop.
struct ModelCalls {
    const TVehicleModel& Model;
    float DragCoefficient(float v) const { return Model.DragCoefficient(v); }
    float RollingResistance(float v) const { return Model.RollingResistance(v); }
    float InputPower(float f, float v, float a) const { return Model.InputPower(f, v, a); }
};

struct DefaultModelCalls {
    float DragCoefficient(float v) const { return DefaultDragCoefficient(v); }
    float RollingResistance(float v) const { return DefaultRollingResistance(v); }
    float InputPower(float f, float v, float a) const { return DefaultInputPower(f, v, a); }
};

// What the model takes from the curves at one moment.
struct TModelInputs {
    double Speed;        // m/s; 0 where the speed is missing
    double Acceleration; // smoothed, m/s²
    double Slope;        // rise per metre of road
    bool Missing;        // the altitude is missing where the distance is known
};

// The curves read at t as the model needs them (side 0 is t - 0.5, side 1 is t + 0.5).
template <typename Curves> TModelInputs ReadInputs(double t, Curves& curves) {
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
                return {v, a, 0, true};
            slope = Divide(Finite(altitudeAfter - altitudeBefore), ds);
        }
    }
    return {v, a, slope, false};
}

// The drawn power for the inputs, or the 64-bit marker.
template <typename Calls>
double ModelPower(const TVehicleModel& m, const Calls& calls, const TModelInputs& inputs) {
    if (inputs.Missing)
        return PolynomD::NaN();
    const double v = inputs.Speed;
    const double a = inputs.Acceleration;

    // Traction force: inertia, climbing, rolling resistance.
    const double mass = m.Mass;
    double force = Finite(mass * a);
    if (inputs.Slope != 0)
        force = Finite((mass * Gravity) * inputs.Slope + force);
    const float v32 = NarrowToSingle(v);
    force = Finite(static_cast<double>(calls.RollingResistance(v32)) + force);

    // Air drag: the 32-bit factor, then density and the 64-bit speed squared.
    const float dragFactor = (calls.DragCoefficient(v32) * m.FrontalArea) * 0.5f;
    const double drag = Finite(((static_cast<double>(dragFactor) * AirDensity) * v) * v);

    const float power =
        calls.InputPower(NarrowToSingle(Finite(force + drag)), v32, NarrowToSingle(Finite(a)));
    // The 32-bit marker widened is not the 64-bit marker; translate it.
    if (std::bit_cast<uint32_t>(power) == ~uint32_t{0})
        return PolynomD::NaN();
    return power;
}

// The drawn power at t from the curves as `curves` reads them, or the 64-bit marker.
template <typename Curves, typename Calls>
double PowerAt(const TVehicleModel& m, const Calls& calls, double t, Curves& curves) {
    return ModelPower(m, calls, ReadInputs(t, curves));
}

const TVehicleModel& ModelOf(const MeasurementRecord& record) {
    return record.Model ? *record.Model : DefaultVehicle;
}

} // namespace

const TVehicleModel DefaultVehicle = {1400.0f, 2.26f, DefaultDragCoefficient,
                                      DefaultRollingResistance, DefaultInputPower};

double MeasurementRecord::TEffectivePower::Evaluate(double t) {
    RecordCurves curves(Owner);
    const TVehicleModel& model = ModelOf(Owner);
    return PowerAt(model, ModelCalls{model}, t, curves);
}

double MeasurementRecord::TEffectivePower::IntegrateExactly(double a, double b, int32_t n,
                                                            int32_t threads) const {
    if (n < 1)
        return 0;
    const double h = Finite(b - a) / n;
    const TVehicleModel& model = ModelOf(Owner);
    const FlatCurves flat(Owner);
    const bool defaultCalls = model.DragCoefficient == DefaultDragCoefficient &&
                              model.RollingResistance == DefaultRollingResistance &&
                              model.InputPower == DefaultInputPower;

    // Hands `body` the function (from, to, sink) that calls sink(i, f(a + i * h)) for i from
    // `from` to `to` in order, with cursors of its own. Integrate computes each abscissa afresh
    // in this form and evaluates every inner one twice with the same result; here each is
    // evaluated once. The points go in small batches, first all curve readings, then the model
    // for all of them: short loops of independent points keep the processor busier. Any error
    // in a batch makes it run again point by point, so the error raised is the one that the
    // point-by-point evaluation meets first.
    auto withPower = [&](auto&& body) {
        auto run = [&]<typename Curves>(Curves curves, const auto& calls) {
            body([&](std::size_t from, std::size_t to, auto&& sink) {
                constexpr std::size_t Batch = 16;
                TModelInputs inputs[Batch];
                double values[Batch];
                for (std::size_t first = from; first < to; first += Batch) {
                    const std::size_t size = std::min(Batch, to - first);
                    try {
                        for (std::size_t k = 0; k < size; ++k)
                            inputs[k] = ReadInputs(a + static_cast<double>(first + k) * h, curves);
                        for (std::size_t k = 0; k < size; ++k)
                            values[k] = ModelPower(model, calls, inputs[k]);
                    } catch (...) {
                        for (std::size_t k = 0; k < size; ++k)
                            values[k] = PowerAt(model, calls,
                                                a + static_cast<double>(first + k) * h, curves);
                    }
                    for (std::size_t k = 0; k < size; ++k)
                        sink(first + k, values[k]);
                }
            });
        };
        if (flat.SharedMotionParts && defaultCalls)
            run(SharedMotionCurves(flat), DefaultModelCalls{});
        else if (flat.SharedMotionParts)
            run(SharedMotionCurves(flat), ModelCalls{model});
        else if (defaultCalls)
            run(CursorCurves(flat), DefaultModelCalls{});
        else
            run(CursorCurves(flat), ModelCalls{model});
    };
    // The step from the value at i - 1 to the value at i, added in order; a step touching a
    // missing value is left out.
    double sum = 0;
    auto addStep = [&](double left, double right) {
        if (!IsMarker(left) && !IsMarker(right))
            sum = Finite(sum + ((left + right) * 0.5) * h);
    };

    const std::size_t count = static_cast<std::size_t>(n) + 1;
    const std::size_t blocks =
        std::clamp<std::size_t>(threads < 1 ? 1 : static_cast<std::size_t>(threads), 1, count);
    auto blockStart = [&](std::size_t block) { return count * block / blocks; };

    // The first block runs here and adds its steps as it goes. The others run at the same time
    // in threads of their own and keep their values (in a buffer that this thread reuses, so
    // repeated runs do not fault in fresh pages), which are added afterwards in order. An error
    // ends its block; the error of the earliest block is the one the sequential evaluation meets
    // first.
    static thread_local std::vector<double> buffer;
    if (blocks > 1 && buffer.size() < count)
        buffer.resize(count);
    // The workers reach this thread's buffer through the pointer, not through the name.
    double* const stored = buffer.data();
    std::vector<std::exception_ptr> errors(blocks);
    auto storeBlock = [&](std::size_t block) {
        try {
            withPower([&](auto&& evaluate) {
                evaluate(blockStart(block), blockStart(block + 1),
                         [&](std::size_t i, double value) { stored[i] = value; });
            });
        } catch (...) {
            errors[block] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(blocks - 1);
    for (std::size_t block = 1; block < blocks; ++block) {
        try {
            workers.emplace_back(storeBlock, block);
        } catch (const std::system_error&) {
            storeBlock(block); // no thread to be had: this one does the block itself
        }
    }
    double last = 0;
    try {
        withPower([&](auto&& evaluate) {
            evaluate(0, blockStart(1), [&](std::size_t i, double value) {
                if (i > 0)
                    addStep(last, value);
                last = value;
            });
        });
    } catch (...) {
        errors[0] = std::current_exception();
    }
    for (auto& worker : workers)
        worker.join();
    for (const auto& error : errors)
        if (error)
            std::rethrow_exception(error);
    for (std::size_t i = blockStart(1); i < count; ++i) {
        addStep(last, stored[i]);
        last = stored[i];
    }
    return sum;
}
