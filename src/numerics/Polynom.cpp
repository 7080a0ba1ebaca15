// The polynomial part of the numerics: the value text, the function objects' common operations
// (Newton, Solve) and TPolynom. Every formula is written with Checked<T>
// (CheckedFloat.h), which raises the floating-point errors of the system and keeps the order of
// operations as written; every figure of the analysis depends on that order.

#include "numerics/Polynom.h"

#include "numerics/NumberText.h"

#include <stdexcept>
#include <utility>

namespace {

// A Newton iteration that cannot get on, or that does not settle; Solve turns it into the
// marker like any other error of the iteration.
constexpr const char* kNewtonFailed = "Newton iteration does not converge";
constexpr int kNewtonMaxSteps = 1000;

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
    if (index > Degree()) {
        coefficients_.resize(static_cast<std::size_t>(index) + 1, T(0));
    }
    coefficients_[index] = value;
    // The zero tests compare, so a NaN here raises the invalid-operation error.
    if (index == Degree() && Checked<T>(value) == T(0)) {
        while (Degree() > 0 && Checked<T>(coefficients_.back()) == T(0)) {
            coefficients_.pop_back();
        }
    }
}

template <typename T> void Polynom<T>::TPolynom::Reset() {
    coefficients_.assign(1, T(0));
}

template <typename T> std::string Polynom<T>::TPolynom::ToString() const {
    std::string text;
    for (std::size_t i = coefficients_.size(); i-- > 0;) {
        const T c = coefficients_[i];
        if (Checked<T>(c) < T(0)) {
            text += " - ";
            text += ValueText(-c);
        } else {
            text += " + ";
            text += ValueText(c);
        }
        text += " X^";
        text += std::to_string(i);
    }
    return text;
}

template <typename T> T Polynom<T>::TPolynom::Evaluate(T x) const {
    return PolynomialValue(coefficients_.data(), coefficients_.size(), x);
}

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolynom> Polynom<T>::TPolynom::DerivativePolynom() const {
    auto result = std::make_unique<TPolynom>();
    const TVector& c = coefficients_;
    for (uint32_t i = static_cast<uint32_t>(c.size()) - 1; i >= 1; --i) {
        result->SetCoefficient(i - 1, (Checked<T>(static_cast<T>(i)) * c[i]).Value());
    }
    return result;
}

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolynom>
Polynom<T>::TPolynom::AntiderivativePolynom(T constant) const {
    auto result = std::make_unique<TPolynom>();
    const TVector& c = coefficients_;
    for (uint32_t i = static_cast<uint32_t>(c.size()); i-- > 0;) {
        result->SetCoefficient(i + 1, (Checked<T>(c[i]) / static_cast<T>(i + 1)).Value());
    }
    result->SetCoefficient(0, constant);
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
