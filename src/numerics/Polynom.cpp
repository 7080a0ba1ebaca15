// The polynomial part of the numerics: the value text, the function objects' common operations
// (Newton, Solve) and TPolynom. Every formula is written with Checked<T>
// (CheckedFloat.h), which raises the floating-point errors of the system and keeps the order of
// operations as written; every figure of the analysis depends on that order.

#include "numerics/Polynom.h"

#include "numerics/NumberText.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

namespace {

// A Newton iteration that cannot get on, or that does not settle; Solve turns it into the
// marker like any other error of the iteration.
constexpr const char* kNewtonFailed = "Newton iteration does not converge";
constexpr int kNewtonMaxSteps = 1000;

// The rules of a polynomial written once for both stores of coefficients, TPolynom's vector
// and TPiecePolynom's inline array.

// Sets a coefficient, growing the degree up to it; a zero leading coefficient lowers the degree
// to the highest non-zero one. The zero tests compare, so a NaN here raises the
// invalid-operation error.
template <typename T, typename Store> void SetCoefficientOf(Store& c, uint32_t index, T value) {
    if (index + std::size_t{1} > c.size()) {
        c.resize(static_cast<std::size_t>(index) + 1, T(0));
    }
    c[index] = value;
    if (index + std::size_t{1} == c.size() && Checked<T>(value) == T(0)) {
        while (c.size() > 1 && Checked<T>(c.back()) == T(0)) {
            c.pop_back();
        }
    }
}

// Every coefficient highest power first, each with its sign and its power.
template <typename T> std::string PolynomText(std::span<const T> c) {
    std::string text;
    for (std::size_t i = c.size(); i-- > 0;) {
        if (Checked<T>(c[i]) < T(0)) {
            text += " - ";
            text += Polynom<T>::ValueText(-c[i]);
        } else {
            text += " + ";
            text += Polynom<T>::ValueText(c[i]);
        }
        text += " X^";
        text += std::to_string(i);
    }
    return text;
}

// The derivative of c into the zero polynomial `result`, highest power first.
template <typename T, typename Result> void DerivativeInto(std::span<const T> c, Result& result) {
    for (uint32_t i = static_cast<uint32_t>(c.size()) - 1; i >= 1; --i) {
        result.SetCoefficient(i - 1, (Checked<T>(static_cast<T>(i)) * c[i]).Value());
    }
}

// The antiderivative of c with the constant `constant` into the zero polynomial `result`,
// highest power first.
template <typename T, typename Result>
void AntiderivativeInto(std::span<const T> c, T constant, Result& result) {
    for (uint32_t i = static_cast<uint32_t>(c.size()); i-- > 0;) {
        result.SetCoefficient(i + 1, (Checked<T>(c[i]) / static_cast<T>(i + 1)).Value());
    }
    result.SetCoefficient(0, constant);
}

} // namespace

template <typename T> std::string Polynom<T>::ValueText(T x) {
    return FormatFloat(x);
}

// ---------------------------------------------------------------------------------------------
// IFunction

template <typename T> T Polynom<T>::IFunction::EvaluateAlong(T x, TCursor&) const {
    return Evaluate(x);
}

template <typename T>
void Polynom<T>::IFunction::Newton(T y, const IFunction& derivative, T& x) const {
    using C = Checked<T>;
    // The iterates stay close to each other: each function keeps its place in a cursor.
    TCursor cursor;
    TCursor derivativeCursor;
    C e = C(EvaluateAlong(x, cursor)) - y;
    // A value that is no number fails this comparison with the invalid-operation error.
    for (int step = 0; e * e > C(1e-8); ++step) {
        if (step == kNewtonMaxSteps) {
            throw std::runtime_error(kNewtonFailed);
        }
        const C s = -e / derivative.EvaluateAlong(x, derivativeCursor);
        C c = 1;
        C next = x;
        C eNext = e;
        for (;;) {
            next = C(x) + c * s;
            eNext = C(EvaluateAlong(next.Value(), cursor)) - y;
            if ((C(1) - C(0.001) * c) * (e * e) >= eNext * eNext) {
                break;
            }
            c = c * 0.5;
        }
        // Once c * s no longer moves x, the test above accepts the unchanged x; repeating from
        // there would never end, so the iteration has failed.
        if (next == x) {
            throw std::runtime_error(kNewtonFailed);
        }
        x = next.Value();
        e = eNext;
    }
}

template <typename T>
T Polynom<T>::IFunction::Solve(T y, T a, T b, const IFunction& derivative) const {
    using C = Checked<T>;
    T x = ((C(a) + b) * 0.5).Value();
    try {
        Newton(y, derivative, x);
        if (C(x) < a || C(x) > b) {
            return NaN();
        }
        return x;
    } catch (const std::exception&) {
        // Whatever ends the iteration (division by a zero derivative, a value that is no
        // number, an overflow, no progress) means there is no solution to give.
        return NaN();
    }
}

template <typename T> T Polynom<T>::IDifferentiable::Solve(T y, T a, T b) const {
    return IFunction::Solve(y, a, b, *Derivative());
}

// ---------------------------------------------------------------------------------------------
// TPolynom

template <typename T> Polynom<T>::TPolynom::TPolynom() : coefficients_{0} {}

template <typename T>
Polynom<T>::TPolynom::TPolynom(TVector coefficients) : coefficients_(std::move(coefficients)) {}

template <typename T> void Polynom<T>::TPolynom::SetCoefficient(uint32_t index, T value) {
    SetCoefficientOf(coefficients_, index, value);
}

template <typename T> void Polynom<T>::TPolynom::Reset() {
    coefficients_.assign(1, T(0));
}

template <typename T> std::string Polynom<T>::TPolynom::ToString() const {
    return PolynomText<T>(coefficients_);
}

template <typename T> T Polynom<T>::TPolynom::Evaluate(T x) const {
    return PolynomialValue(coefficients_.data(), coefficients_.size(), x);
}

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolynom> Polynom<T>::TPolynom::DerivativePolynom() const {
    auto result = std::make_unique<TPolynom>();
    DerivativeInto<T>(coefficients_, *result);
    return result;
}

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolynom>
Polynom<T>::TPolynom::AntiderivativePolynom(T constant) const {
    auto result = std::make_unique<TPolynom>();
    AntiderivativeInto<T>(coefficients_, constant, *result);
    return result;
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IDifferentiable> Polynom<T>::TPolynom::Derivative() const {
    return DerivativePolynom();
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IDifferentiable>
Polynom<T>::TPolynom::Antiderivative(T c) const {
    return AntiderivativePolynom(c);
}

// ---------------------------------------------------------------------------------------------
// TPiecePolynom

template <typename T> Polynom<T>::TPiecePolynom::TPiecePolynom(std::span<const T> coefficients) {
    if (coefficients.empty()) {
        throw std::length_error("a polynomial has at least one coefficient");
    }
    store_.resize(coefficients.size(), T(0));
    std::copy(coefficients.begin(), coefficients.end(), store_.Values.begin());
}

template <typename T> void Polynom<T>::TPiecePolynom::Store::resize(std::size_t count, T value) {
    if (count > Capacity) {
        throw std::length_error("a spline piece holds at most five coefficients");
    }
    for (std::size_t i = Count; i < count; ++i) {
        Values[i] = value;
    }
    Count = static_cast<uint32_t>(count);
}

template <typename T> void Polynom<T>::TPiecePolynom::SetCoefficient(uint32_t index, T value) {
    SetCoefficientOf(store_, index, value);
}

template <typename T> void Polynom<T>::TPiecePolynom::Reset() {
    store_.Values[0] = T(0);
    store_.Count = 1;
}

template <typename T> std::string Polynom<T>::TPiecePolynom::ToString() const {
    return PolynomText<T>(Coefficients());
}

template <typename T>
typename Polynom<T>::TPiecePolynom Polynom<T>::TPiecePolynom::DerivativePolynom() const {
    TPiecePolynom result;
    DerivativeInto<T>(Coefficients(), result);
    return result;
}

template <typename T>
typename Polynom<T>::TPiecePolynom
Polynom<T>::TPiecePolynom::AntiderivativePolynom(T constant) const {
    TPiecePolynom result;
    AntiderivativeInto<T>(Coefficients(), constant, result);
    return result;
}

// The members defined here for the analysis's width, and the marker for both widths (the float
// marker is that of the 32-bit values measurements store); PolySpline.cpp and SplineBuilders.cpp
// instantiate theirs.
template double Polynom<double>::NaN();
template float Polynom<float>::NaN();
template bool Polynom<double>::IsNaN(double);
template bool Polynom<float>::IsNaN(float);
template std::string Polynom<double>::ValueText(double);
template class Polynom<double>::IFunction;
template class Polynom<double>::IDifferentiable;
template class Polynom<double>::TPolynom;
template class Polynom<double>::TPiecePolynom;
