// TPolySpline: a sorted chain of polynomial pieces, its evaluation (the piece search is inline in
// Polynom.h), text, derivative and antiderivative. The builders that make splines from samples
// are in SplineBuilders.cpp.

#include "numerics/Polynom.h"

template <typename T> T Polynom<T>::TPolySplinePart::ValueAt(T x) const {
    return Func.Evaluate((Checked<T>(x) - StartX).Value());
}

template <typename T> Polynom<T>::TPolySpline::~TPolySpline() = default;

template <typename T>
void Polynom<T>::TPolySpline::AppendPart(const TPiecePolynom& func, T startX, T endX) {
    Parts.push_back({func, startX, endX});
}

template <typename T>
void Polynom<T>::TPolySpline::AppendPart(const TPolynom& func, T startX, T endX) {
    AppendPart(TPiecePolynom(func), startX, endX);
}

template <typename T> std::string Polynom<T>::TPolySpline::ToString() const {
    std::string text;
    for (const TPolySplinePart& part : Parts) {
        text += "(";
        text += ValueText(part.StartX);
        text += " | ";
        text += ValueText(part.EndX);
        text += " | ";
        text += part.Func.ToString();
        text += ") ";
    }
    return text;
}

template <typename T> T Polynom<T>::TPolySpline::Evaluate(T x) const {
    uint32_t cursor = 0;
    return EvaluateFrom(x, cursor);
}

template <typename T> T Polynom<T>::TPolySpline::EvaluateAlong(T x, TCursor& cursor) const {
    return EvaluateFrom(x, cursor.Pieces[0]);
}

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolySpline>
Polynom<T>::TPolySpline::DerivativeSpline() const {
    auto result = std::make_unique<TPolySpline>();
    result->Parts.reserve(Parts.size());
    for (const TPolySplinePart& part : Parts) {
        result->AppendPart(part.Func.DerivativePolynom(), part.StartX, part.EndX);
    }
    return result;
}

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolySpline>
Polynom<T>::TPolySpline::AntiderivativeSpline(T c) const {
    using C = Checked<T>;
    auto result = std::make_unique<TPolySpline>();
    result->Parts.reserve(Parts.size());
    for (const TPolySplinePart& part : Parts) {
        result->AppendPart(part.Func.AntiderivativePolynom(c), part.StartX, part.EndX);
    }
    // Each piece's constant c belongs to its own StartX; shift every piece after the first so
    // that it starts where its left neighbour ends, which makes the result continuous.
    std::vector<TPolySplinePart>& parts = result->Parts;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const C leftEnd =
            parts[i - 1].Func.Evaluate((C(parts[i].StartX) - parts[i - 1].StartX).Value());
        const C d = leftEnd - parts[i].Func.Evaluate(0);
        TPiecePolynom& func = parts[i].Func;
        func.SetCoefficient(0, (C(func.Coefficient(0)) + d).Value());
    }
    return result;
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IDifferentiable> Polynom<T>::TPolySpline::Derivative() const {
    return DerivativeSpline();
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IDifferentiable>
Polynom<T>::TPolySpline::Antiderivative(T c) const {
    return AntiderivativeSpline(c);
}

template struct Polynom<double>::TPolySplinePart;
template class Polynom<double>::TPolySpline;
