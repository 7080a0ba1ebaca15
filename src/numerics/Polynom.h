#pragma once

// The numerics of the analysis: one template over the float type with the not-a-number marker,
// vectors, function objects, polynomials and cubic splines. Used with T = double; the float
// instance serves only the marker of the 32-bit values that measurements store.
//
// Errors follow FloatError.h: comparisons with a NaN, divisions by zero and overflows raise
// FloatError at the places where the arithmetic would trap.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

template <typename T> class Polynom {
public:
    using TVector = std::vector<T>;

    // The not-a-number marker: the value whose bits are all set.
    static T NaN();
    // True exactly when every bit of x is set; any other NaN, infinity or number gives false.
    static bool IsNaN(T x);
    // The value text (system number text, decimal comma).
    static std::string ValueText(T x);

    class IFunction;
    class TPolynom;
    class TPolySpline;

    struct TInterpolatePoint {
        T X = 0;
        T Y = 0;
        int32_t Derivation = 0; // 0 = value sample, 1 = first-derivative sample
    };

    // One piece of a spline. Func is a polynomial in the local variable s = x - StartX (this
    // keeps every digit on long trips, where x reaches thousands of seconds).
    struct TPolySplinePart {
        TPolynom* Func = nullptr; // owned by the spline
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
};

template <typename T> class Polynom<T>::IFunction {
public:
    IFunction() = default;
    virtual ~IFunction() = default;
    IFunction(const IFunction&) = delete;
    IFunction& operator=(const IFunction&) = delete;

    virtual std::string ToString() const;
    // The value at x; the base gives the marker. Not const: a spline remembers the piece it found.
    virtual T Evaluate(T x);
    // The first derivative; raises an error in classes that do not provide it.
    virtual std::unique_ptr<IFunction> Derivative() const;
    // An antiderivative with the constant c; raises an error in classes that do not provide it.
    virtual std::unique_ptr<IFunction> Antiderivative(T c) const;

    // Trapezoid rule with n steps; steps that are the marker are left out.
    T Integrate(T a, T b, int32_t n);
    // Improves x until f(x) is close to y; raises FloatError (or fails) when it cannot.
    void Newton(T y, IFunction& derivative, T& x);
    // x in [a, b] with f(x) = y, or the marker. `derivative` may be null.
    T Solve(T y, T a, T b, IFunction* derivative = nullptr);
};

template <typename T> class Polynom<T>::TPolynom : public Polynom<T>::IFunction {
public:
    TPolynom(); // the zero polynomial

    TVector Coefficients; // lowest power first
    uint32_t Degree = 0;

    void SetCoefficient(uint32_t index, T value);
    std::string ToString() const override;
    T Evaluate(T x) override;
    std::unique_ptr<IFunction> Derivative() const override;
    std::unique_ptr<IFunction> Antiderivative(T c) const override;
};

template <typename T> class Polynom<T>::TPolySpline : public Polynom<T>::IFunction {
public:
    TPolySpline() = default;
    ~TPolySpline() override; // destroys every piece's Func, the last first

    std::vector<TPolySplinePart> Parts;
    uint32_t LastIndex = 0;

    uint32_t PartCount() const { return static_cast<uint32_t>(Parts.size()); }
    TPolySplinePart GetPart(uint32_t index) const { return Parts[index]; }

    std::string ToString() const override;
    T Evaluate(T x) override;
    std::unique_ptr<IFunction> Derivative() const override;
    std::unique_ptr<IFunction> Antiderivative(T c) const override;

    // The same as Derivative and Antiderivative, typed as splines.
    std::unique_ptr<TPolySpline> DerivativeSpline() const;
    std::unique_ptr<TPolySpline> AntiderivativeSpline(T c) const;
};

using PolynomD = Polynom<double>;
using PolynomF = Polynom<float>;

// Defined and instantiated for both widths in Polynom.cpp.
extern template class Polynom<double>;
extern template class Polynom<float>;
