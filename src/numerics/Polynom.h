#pragma once

// The numerics of the analysis: one template over the float type with the not-a-number marker,
// vectors, function objects, polynomials and cubic splines. Used with T = double; the float
// instance serves only the marker of the 32-bit values that measurements store.
//
// Where to find what:
//   Polynom.cpp        the value text, IFunction (Newton, Solve), IDifferentiable,
//                      TPolynom and TPiecePolynom (the rules of both written once)
//   PolySpline.cpp     TPolySpline: its pieces, evaluation, derivative and antiderivative
//   SplineBuilders.cpp SortPoints, CubicSpline, SplineFromDerivatives
//   this header        the marker test, the polynomial value and the piece search, inline
//                      because the work integral's inner loop uses them as they are
//
// Every formula follows the floating-point rule of CheckedFloat.h.

#include "numerics/CheckedFloat.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

template <typename T> class Polynom {
public:
    using TVector = std::vector<T>;

    // The not-a-number marker: the value whose bits are all set.
    static T NaN() { return std::bit_cast<T>(~Bits{0}); }
    // True exactly when every bit of x is set; any other NaN, infinity or number gives false.
    // It compares bit patterns, never values: a value comparison with a NaN is an invalid
    // operation, and it would take NaNs of other bit patterns for the marker.
    static bool IsNaN(T x) { return std::bit_cast<Bits>(x) == ~Bits{0}; }
    // The value text (system number text, decimal comma).
    static std::string ValueText(T x);

    class IFunction;
    class IDifferentiable;
    class TPolynom;
    class TPiecePolynom;
    class TPolySpline;

    struct TInterpolatePoint {
        T X = 0;
        T Y = 0;
        int32_t Derivation = 0; // 0 = value sample, 1 = first-derivative sample
    };

    // One piece of a spline. Func is a polynomial in the local variable s = x - StartX (this
    // keeps every digit on long trips, where x reaches thousands of seconds). Its coefficients
    // lie in the piece itself, so a spline's pieces fill one block of memory.
    struct TPolySplinePart {
        TPiecePolynom Func;
        T StartX = 0;
        T EndX = 0;
        // Func at the absolute abscissa x, that is at x - StartX.
        T ValueAt(T x) const;
    };

    // Sorts the records lo..hi by X in place (Hoare quicksort, middle pivot, not stable).
    static void SortPoints(std::vector<TInterpolatePoint>& points, int32_t lo, int32_t hi);
    // Hermite spline through value samples; sorts `points` in place.
    static std::unique_ptr<TPolySpline> CubicSpline(std::vector<TInterpolatePoint>& points);
    // Chain of cubics fitted to derivative samples and anchored to value samples, with the blend
    // tolerance a and the scale tolerance b; sorts `points` in place.
    static std::unique_ptr<TPolySpline>
    SplineFromDerivatives(std::vector<TInterpolatePoint>& points, T a, T b);

    Polynom() = delete;

private:
    using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
    static_assert(sizeof(T) == sizeof(Bits));
};

// Where a walk along functions stands between evaluations: the pieces at which their searches
// ended, one for a spline and one per curve and time read for the computed power. A walk with
// growing x then finds each piece at the first probe.
struct TCursor {
    static constexpr std::size_t Count = 16;
    uint32_t Pieces[Count] = {};
};

// A function of one variable. Evaluation changes nothing: a walk keeps its place in a cursor.
template <typename T> class Polynom<T>::IFunction {
public:
    IFunction() = default;
    virtual ~IFunction() = default;
    IFunction(const IFunction&) = delete;
    IFunction& operator=(const IFunction&) = delete;

    // The value at x.
    virtual T Evaluate(T x) const = 0;
    // The value at x, the searches starting where `cursor` says and leaving it where they ended;
    // the same value as Evaluate (for splines whose pieces follow each other in order).
    virtual T EvaluateAlong(T x, TCursor& cursor) const;

    // Improves x until f(x) is close to y; raises FloatError (or fails) when it cannot.
    void Newton(T y, const IFunction& derivative, T& x) const;
    // x in [a, b] with f(x) = y, or the marker.
    T Solve(T y, T a, T b, const IFunction& derivative) const;
};

// A function with a derivative and an antiderivative of its own kind: polynomials and splines.
template <typename T> class Polynom<T>::IDifferentiable : public Polynom<T>::IFunction {
public:
    virtual std::string ToString() const = 0;
    virtual std::unique_ptr<IDifferentiable> Derivative() const = 0;
    // An antiderivative with the constant c.
    virtual std::unique_ptr<IDifferentiable> Antiderivative(T c) const = 0;

    using IFunction::Solve;
    // Solve with the function's own derivative.
    T Solve(T y, T a, T b) const;
};

template <typename T> class Polynom<T>::TPolynom : public Polynom<T>::IDifferentiable {
public:
    TPolynom(); // the zero polynomial
    // The polynomial with these coefficients, lowest power first, as given: nothing compared, so
    // a NaN stays, and nothing trimmed.
    explicit TPolynom(TVector coefficients);

    // Lowest power first; the degree is their count less one.
    const TVector& Coefficients() const { return coefficients_; }
    T Coefficient(uint32_t index) const { return coefficients_[index]; }
    uint32_t Degree() const { return static_cast<uint32_t>(coefficients_.size() - 1); }

    // Sets a coefficient, growing the degree up to it; a zero leading coefficient lowers the
    // degree to the highest non-zero one.
    void SetCoefficient(uint32_t index, T value);
    // The zero polynomial again, keeping the storage.
    void Reset();

    std::string ToString() const override;
    T Evaluate(T x) const override;
    std::unique_ptr<IDifferentiable> Derivative() const override;
    std::unique_ptr<IDifferentiable> Antiderivative(T c) const override;

    // The same as Derivative and Antiderivative, typed as polynomials.
    std::unique_ptr<TPolynom> DerivativePolynom() const;
    std::unique_ptr<TPolynom> AntiderivativePolynom(T c) const;

private:
    TVector coefficients_;
};

// The polynomial of a spline piece: TPolynom's rules (the same SetCoefficient, value, text,
// derivative and antiderivative, figure for figure) on at most Capacity coefficients kept
// inline, without a heap block and without a virtual call. Five coefficients hold the cubics
// the builders make and the quartics of their antiderivatives (the measured work); setting a
// coefficient beyond them raises std::length_error rather than lose it.
template <typename T> class Polynom<T>::TPiecePolynom {
public:
    static constexpr std::size_t Capacity = 5;

    TPiecePolynom() = default; // the zero polynomial
    // The polynomial with these coefficients, lowest power first, as given (nothing compared,
    // nothing trimmed); raises std::length_error for more than Capacity of them or none.
    explicit TPiecePolynom(std::span<const T> coefficients);
    // The same from a stand-alone polynomial.
    explicit TPiecePolynom(const TPolynom& polynom) : TPiecePolynom(polynom.Coefficients()) {}

    // Lowest power first; the degree is their count less one.
    std::span<const T> Coefficients() const { return {store_.Values.data(), store_.Count}; }
    T Coefficient(uint32_t index) const { return store_.Values[index]; }
    uint32_t Degree() const { return store_.Count - 1; }

    // As TPolynom::SetCoefficient.
    void SetCoefficient(uint32_t index, T value);
    // The zero polynomial again.
    void Reset();

    std::string ToString() const;
    T Evaluate(T x) const;
    TPiecePolynom DerivativePolynom() const;
    TPiecePolynom AntiderivativePolynom(T c) const;

private:
    // The coefficients as the rules shared with TPolynom use them: a vector's size, resize,
    // back and pop_back on the inline array.
    struct Store {
        std::array<T, Capacity> Values{};
        uint32_t Count = 1;

        std::size_t size() const { return Count; }
        void resize(std::size_t count, T value);
        T& operator[](std::size_t index) { return Values[index]; }
        T back() const { return Values[Count - 1]; }
        void pop_back() { --Count; }
    };
    Store store_;
};

template <typename T> class Polynom<T>::TPolySpline : public Polynom<T>::IDifferentiable {
public:
    TPolySpline() = default;
    ~TPolySpline() override;

    std::vector<TPolySplinePart> Parts;

    uint32_t PartCount() const { return static_cast<uint32_t>(Parts.size()); }
    const TPolySplinePart& GetPart(uint32_t index) const { return Parts[index]; }

    std::string ToString() const override;
    // EvaluateFrom with a cursor of its own.
    T Evaluate(T x) const override;
    // EvaluateFrom with the cursor's first piece.
    T EvaluateAlong(T x, TCursor& cursor) const override;
    std::unique_ptr<IDifferentiable> Derivative() const override;
    std::unique_ptr<IDifferentiable> Antiderivative(T c) const override;

    // The value at x, the piece search starting at `cursor` and leaving the piece where it
    // ended there; the marker outside every piece. Several cursors can walk one spline at once
    // (the work integral reads the same curve at several moments).
    T EvaluateFrom(T x, uint32_t& cursor) const;
    // The index of the piece for x as the search finds it from `cursor`, which takes that index;
    // the spline must have a piece. The rule is with its definition below.
    uint32_t FindPart(T x, uint32_t& cursor) const;

    // The same as Derivative and Antiderivative, typed as splines.
    std::unique_ptr<TPolySpline> DerivativeSpline() const;
    std::unique_ptr<TPolySpline> AntiderivativeSpline(T c) const;

    // Appends the piece [startX, endX] with the polynomial `func`.
    void AppendPart(const TPiecePolynom& func, T startX, T endX);
    // The same with a stand-alone polynomial's coefficients as they are; raises
    // std::length_error for more than TPiecePolynom::Capacity of them.
    void AppendPart(const TPolynom& func, T startX, T endX);
};

using PolynomD = Polynom<double>;
using PolynomF = Polynom<float>;

// ---------------------------------------------------------------------------------------------
// Inline parts

// The value at x of the polynomial with `count` coefficients, lowest power first: the sum runs
// from the lowest power up with a running power (no Horner scheme); this order is part of every
// figure. The running power goes one step beyond the last coefficient, and an overflow there
// counts like any other.
//
// Nothing compares here, so a NaN coefficient or x just passes through. The loop runs
// unchecked: an infinity or NaN met on the way never turns finite again, so a finite sum and
// power prove that nothing trapped; otherwise the checked loop runs again and raises the error
// where it arose. Against the checked loop alone this buys about a fifth of the work integral
// and a tenth of the analysis (bench_analysis, figures in docs/benchmarks.md).
template <typename T>
[[gnu::always_inline]] inline T PolynomialValue(const T* c, std::size_t count, T x) {
    T sum = 0;
    T power = 1;
    for (std::size_t i = 0; i < count; ++i) {
        sum = sum + c[i] * power;
        power = power * x;
    }
    if (std::isfinite(sum) && std::isfinite(power)) [[likely]] {
        return sum;
    }
    using C = Checked<T>;
    C checkedSum = 0;
    C checkedPower = 1;
    for (std::size_t i = 0; i < count; ++i) {
        checkedSum = checkedSum + C(c[i]) * checkedPower;
        checkedPower = checkedPower * x;
    }
    return checkedSum.Value();
}

// The piece search of a spline: a bisection that starts at the piece `cursor` where the
// previous search ended, so a walk with increasing x finds its piece at the first probe most
// of the time. A joint belongs to the right-hand piece, and the right end of the last piece
// still belongs to the last piece. When x lies in no piece the search ends next to where it
// would be; that is where the next search starts, and the caller gives the marker. Every
// comparison involves x, so a NaN x is the invalid operation of the first one.
template <typename T>
[[gnu::always_inline]] inline uint32_t Polynom<T>::TPolySpline::FindPart(T x,
                                                                         uint32_t& cursor) const {
    using C = Checked<T>;
    const TPolySplinePart* parts = Parts.data();
    const uint32_t count = PartCount();
    uint32_t lo = 0;
    uint32_t hi = count - 1;
    uint32_t mid = cursor < count ? cursor : (count - 1) / 2;
    for (;;) {
        if (C(x) < parts[mid].StartX) {
            if (mid == lo) {
                break;
            }
            hi = mid - 1;
            mid = (lo + hi) / 2;
        } else if (C(x) >= parts[mid].EndX) {
            if (mid == hi) {
                break;
            }
            lo = mid + 1;
            mid = (lo + hi) / 2;
        } else {
            break;
        }
    }
    cursor = mid;
    return mid;
}

template <typename T> inline T Polynom<T>::TPiecePolynom::Evaluate(T x) const {
    return PolynomialValue(store_.Values.data(), store_.Count, x);
}

template <typename T>
[[gnu::always_inline]] inline T Polynom<T>::TPolySpline::EvaluateFrom(T x, uint32_t& cursor) const {
    using C = Checked<T>;
    if (Parts.empty()) {
        return NaN();
    }
    const TPolySplinePart& part = Parts[FindPart(x, cursor)];
    if (C(x) < part.StartX || C(x) > part.EndX) {
        return NaN();
    }
    // The piece's polynomial at x - StartX, as ValueAt gives it, without the virtual call.
    const std::span<const T> c = part.Func.Coefficients();
    return PolynomialValue(c.data(), c.size(), (C(x) - part.StartX).Value());
}

// The members defined out of line are instantiated for double in Polynom.cpp, PolySpline.cpp
// and SplineBuilders.cpp. There is no extern template declaration of the whole
// class: with one, clang leaves out the vtables of the nested classes even where they are
// explicitly instantiated.
