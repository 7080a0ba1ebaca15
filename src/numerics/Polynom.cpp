#include "numerics/Polynom.h"

#include "numerics/CheckedFloat.h"
#include "numerics/NumberText.h"

#include <bit>
#include <cmath>
#include <stdexcept>
#include <utility>

// Every formula below is written with Checked<T> (CheckedFloat.h): the operators raise the
// FloatError of the trapping arithmetic and keep the order of operations as written, which
// every figure of the analysis depends on.

namespace {

// A Newton iteration that cannot get on, or that does not settle; Solve turns it into the
// marker like any other error of the iteration.
constexpr const char* kNewtonFailed = "Newton iteration does not converge";
constexpr int kNewtonMaxSteps = 1000;

template <typename T> using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;

} // namespace

// ---------------------------------------------------------------------------------------------
// Marker and value text

template <typename T> T Polynom<T>::NaN() {
    return std::bit_cast<T>(~Bits<T>{0});
}

template <typename T> bool Polynom<T>::IsNaN(T x) {
    return std::bit_cast<Bits<T>>(x) == ~Bits<T>{0};
}

template <typename T> std::string Polynom<T>::ValueText(T x) {
    return FormatFloat(x);
}

// ---------------------------------------------------------------------------------------------
// Polynomial helpers that keep the concrete type (the spline builds its pieces with them)

namespace {

template <typename T> using PolynomOf = typename Polynom<T>::TPolynom;

template <typename T> std::unique_ptr<PolynomOf<T>> DerivativeOf(const PolynomOf<T>& f) {
    auto result = std::make_unique<PolynomOf<T>>();
    const auto& c = f.Coefficients;
    for (uint32_t i = static_cast<uint32_t>(c.size()) - 1; i >= 1; --i) {
        result->SetCoefficient(i - 1, (Checked<T>(static_cast<T>(i)) * c[i]).Value());
    }
    return result;
}

template <typename T>
std::unique_ptr<PolynomOf<T>> AntiderivativeOf(const PolynomOf<T>& f, T constant) {
    auto result = std::make_unique<PolynomOf<T>>();
    const auto& c = f.Coefficients;
    for (uint32_t i = static_cast<uint32_t>(c.size()); i-- > 0;) {
        result->SetCoefficient(i + 1, (Checked<T>(c[i]) / static_cast<T>(i + 1)).Value());
    }
    result->SetCoefficient(0, constant);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// IFunction

template <typename T> std::string Polynom<T>::IFunction::ToString() const {
    return "IFunction";
}

template <typename T> T Polynom<T>::IFunction::Evaluate(T) {
    return NaN();
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IFunction> Polynom<T>::IFunction::Derivative() const {
    throw std::runtime_error("Abstract Error");
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IFunction> Polynom<T>::IFunction::Antiderivative(T) const {
    throw std::runtime_error("Abstract Error");
}

template <typename T> T Polynom<T>::IFunction::Integrate(T a, T b, int32_t n) {
    using C = Checked<T>;
    if (n < 1) {
        return 0;
    }
    const C h = (C(b) - a) / static_cast<T>(n);
    C sum = 0;
    for (int32_t i = 1; i <= n; ++i) {
        // Both abscissas afresh from a, i and h (no running sum), so every inner point is
        // evaluated twice with the same value.
        const C left = C(a) + C(static_cast<T>(i - 1)) * h;
        const C right = C(a) + C(static_cast<T>(i)) * h;
        const C fLeft = Evaluate(left.Value());
        const C fRight = Evaluate(right.Value());
        // A marker from f passes through these operations unchanged, so such a step is the
        // marker and is left out.
        const C t = (fLeft + fRight) * 0.5 * h;
        if (!IsNaN(t.Value())) {
            sum = sum + t;
        }
    }
    return sum.Value();
}

template <typename T> void Polynom<T>::IFunction::Newton(T y, IFunction& derivative, T& x) {
    using C = Checked<T>;
    C e = C(Evaluate(x)) - y;
    // A value that is no number fails this comparison with the invalid-operation error.
    for (int step = 0; e * e > C(1e-8); ++step) {
        if (step == kNewtonMaxSteps) {
            throw std::runtime_error(kNewtonFailed);
        }
        const C s = -e / derivative.Evaluate(x);
        C c = 1;
        C next = x;
        C eNext = e;
        for (;;) {
            next = C(x) + c * s;
            eNext = C(Evaluate(next.Value())) - y;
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

template <typename T> T Polynom<T>::IFunction::Solve(T y, T a, T b, IFunction* derivative) {
    using C = Checked<T>;
    std::unique_ptr<IFunction> ownDerivative;
    if (derivative == nullptr) {
        ownDerivative = Derivative();
        derivative = ownDerivative.get();
    }
    T x = ((C(a) + b) * 0.5).Value();
    try {
        Newton(y, *derivative, x);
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

// ---------------------------------------------------------------------------------------------
// TPolynom

namespace {

// The value of the polynomial with `count` coefficients (lowest power first) at x: lowest power
// first with a running power (no Horner scheme); this order is part of the result.
//
// Nothing compares here, so a NaN coefficient or x just propagates. What can trap is an
// overflow of the sum or of the running power from finite operands, including the last power,
// which the loop computes even though it is not used. The loop runs unchecked: an infinity or
// NaN met on the way can never turn finite again, so a finite sum and power prove that nothing
// trapped; otherwise the checked loop runs again and raises the error where it arose.
template <typename T> inline T EvaluateCoefficients(const T* c, std::size_t count, T x) {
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

} // namespace

template <typename T> Polynom<T>::TPolynom::TPolynom() : Coefficients{0}, Degree(0) {}

template <typename T> void Polynom<T>::TPolynom::SetCoefficient(uint32_t index, T value) {
    if (index > Degree) {
        Coefficients.resize(static_cast<std::size_t>(index) + 1, T(0));
        Degree = index;
    }
    Coefficients[index] = value;
    // The zero tests compare, so a NaN here raises the invalid-operation error.
    if (index == Degree && Checked<T>(value) == T(0)) {
        while (Degree > 0 && Checked<T>(Coefficients[Degree]) == T(0)) {
            Coefficients.pop_back();
            --Degree;
        }
    }
}

template <typename T> std::string Polynom<T>::TPolynom::ToString() const {
    std::string text;
    for (std::size_t i = Coefficients.size(); i-- > 0;) {
        const T c = Coefficients[i];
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

template <typename T> T Polynom<T>::TPolynom::Evaluate(T x) {
    return EvaluateCoefficients(Coefficients.data(), Coefficients.size(), x);
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IFunction> Polynom<T>::TPolynom::Derivative() const {
    return DerivativeOf<T>(*this);
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IFunction> Polynom<T>::TPolynom::Antiderivative(T c) const {
    return AntiderivativeOf<T>(*this, c);
}

// ---------------------------------------------------------------------------------------------
// TPolySpline

template <typename T> T Polynom<T>::TPolySplinePart::ValueAt(T x) const {
    return Func->Evaluate((Checked<T>(x) - StartX).Value());
}

namespace {

// Appends a piece and hands the polynomial's ownership to the spline.
template <typename T>
void AppendPart(typename Polynom<T>::TPolySpline& spline, std::unique_ptr<PolynomOf<T>> func,
                T startX, T endX) {
    spline.Parts.push_back({func.get(), startX, endX});
    func.release();
}

// Destroys the pieces from index `count` on, the last first.
template <typename T>
void TruncateParts(typename Polynom<T>::TPolySpline& spline, std::size_t count) {
    while (spline.Parts.size() > count) {
        delete spline.Parts.back().Func;
        spline.Parts.pop_back();
    }
}

} // namespace

template <typename T> Polynom<T>::TPolySpline::~TPolySpline() {
    TruncateParts<T>(*this, 0);
}

template <typename T> std::string Polynom<T>::TPolySpline::ToString() const {
    std::string text;
    for (const TPolySplinePart& part : Parts) {
        text += "(";
        text += ValueText(part.StartX);
        text += " | ";
        text += ValueText(part.EndX);
        text += " | ";
        text += part.Func->ToString();
        text += ") ";
    }
    return text;
}

namespace {

template <typename T> using PartOf = typename Polynom<T>::TPolySplinePart;

// The piece search of a spline, exactly as the spline defines it: bisection that starts at the
// piece `mid` where the previous search ended, so a walk with increasing x mostly finds its
// piece at the first probe. A shared end point belongs to the right-hand piece; the right end of
// the last piece still belongs to the last piece. When x lies in no piece, the search ends next
// to where it would be, and that is where the next search starts.
template <typename T>
uint32_t BisectPieces(const PartOf<T>* parts, uint32_t count, uint32_t mid, T x) {
    uint32_t lo = 0;
    uint32_t hi = count - 1;
    for (;;) {
        if (x < parts[mid].StartX) {
            if (mid == lo) {
                return mid;
            }
            hi = mid - 1;
            mid = (lo + hi) / 2;
        } else if (x >= parts[mid].EndX) {
            if (mid == hi) {
                return mid;
            }
            lo = mid + 1;
            mid = (lo + hi) / 2;
        } else {
            return mid;
        }
    }
}

// The piece with StartX <= x < EndX, or `count` when there is none. For pieces sorted by X that
// do not overlap (every builder makes them adjacent, and Derivative and Antiderivative keep
// their ranges) that piece is unique, so BisectPieces ends at the same piece on whatever path;
// this search gets there faster: first the piece of the previous call and its right neighbour
// (a walk with increasing x), then a bisection over StartX with a fixed number of steps and no
// branch on the comparisons, which random x would mispredict at every step.
template <typename T>
uint32_t FindPiece(const PartOf<T>* parts, uint32_t count, uint32_t start, T x) {
    const auto inside = [&](uint32_t i) { return x >= parts[i].StartX && x < parts[i].EndX; };
    if (inside(start)) {
        return start;
    }
    if (start + 1 < count && inside(start + 1)) {
        return start + 1;
    }
    const PartOf<T>* base = parts;
    for (uint32_t length = count; length > 1;) {
        const uint32_t half = length / 2;
        __builtin_prefetch(base + half / 2);
        __builtin_prefetch(base + half + half / 2);
        base = base[half].StartX <= x ? base + half : base;
        length -= half;
    }
    const uint32_t index = static_cast<uint32_t>(base - parts);
    return inside(index) ? index : count;
}

} // namespace

template <typename T> T Polynom<T>::TPolySpline::Evaluate(T x) {
    if (Parts.empty()) {
        return NaN();
    }
    // Every comparison of the search involves x, so a NaN x is the invalid operation of the
    // first one. The bounds of the pieces are never NaN: the builders sort their samples first,
    // and the sort compares every X. With that settled once, the search compares plain values.
    if (std::isnan(x)) {
        RaiseFloatError(FloatError::Kind::InvalidOperation);
    }
    const TPolySplinePart* parts = Parts.data();
    const uint32_t count = PartCount();
    const uint32_t start = LastIndex < count ? LastIndex : (count - 1) / 2;
    uint32_t mid = FindPiece<T>(parts, count, start, x);
    if (mid == count) {
        // Outside every piece, or at the right end of the last one.
        mid = BisectPieces<T>(parts, count, start, x);
    }
    LastIndex = mid;
    const TPolySplinePart& part = parts[mid];
    if (x < part.StartX || x > part.EndX) {
        return NaN();
    }
    // The piece's polynomial at x - StartX, as ValueAt gives it, without the virtual call.
    const T s = (Checked<T>(x) - part.StartX).Value();
    const TVector& c = part.Func->Coefficients;
    return EvaluateCoefficients(c.data(), c.size(), s);
}

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolySpline>
Polynom<T>::TPolySpline::DerivativeSpline() const {
    auto result = std::make_unique<TPolySpline>();
    result->Parts.reserve(Parts.size());
    for (const TPolySplinePart& part : Parts) {
        AppendPart<T>(*result, DerivativeOf<T>(*part.Func), part.StartX, part.EndX);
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
        AppendPart<T>(*result, AntiderivativeOf<T>(*part.Func, c), part.StartX, part.EndX);
    }
    // Each piece's constant c belongs to its own StartX; shift every piece after the first so
    // that it starts where its left neighbour ends, which makes the result continuous.
    std::vector<TPolySplinePart>& parts = result->Parts;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const C leftEnd =
            parts[i - 1].Func->Evaluate((C(parts[i].StartX) - parts[i - 1].StartX).Value());
        const C d = leftEnd - parts[i].Func->Evaluate(0);
        TPolynom& func = *parts[i].Func;
        func.SetCoefficient(0, (C(func.Coefficients[0]) + d).Value());
    }
    return result;
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IFunction> Polynom<T>::TPolySpline::Derivative() const {
    return DerivativeSpline();
}

template <typename T>
std::unique_ptr<typename Polynom<T>::IFunction> Polynom<T>::TPolySpline::Antiderivative(T c) const {
    return AntiderivativeSpline(c);
}

// ---------------------------------------------------------------------------------------------
// Sorting and the spline builders

template <typename T>
void Polynom<T>::SortPoints(std::vector<TInterpolatePoint>& points, int32_t lo, int32_t hi) {
    if (points.empty() || lo < 0 || hi >= static_cast<int32_t>(points.size()) || lo > hi) {
        return;
    }
    using C = Checked<T>;
    // Hoare partition around the middle record, exactly as the classic recursive quicksort
    // does it: records with equal X end in the order these steps give, and the derivative fit
    // depends on it. The smaller side recurses and the larger one loops, which keeps the stack
    // shallow on any input without changing the result (the two sides are independent).
    while (true) {
        const C pivot = points[static_cast<std::size_t>((lo + hi) / 2)].X;
        int32_t i = lo;
        int32_t j = hi;
        do {
            while (C(points[static_cast<std::size_t>(i)].X) < pivot) {
                ++i;
            }
            while (pivot < points[static_cast<std::size_t>(j)].X) {
                --j;
            }
            if (i <= j) {
                std::swap(points[static_cast<std::size_t>(i)], points[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        const bool sortLeft = lo < j;
        const bool sortRight = i < hi;
        if (sortLeft && sortRight) {
            if (j - lo < hi - i) {
                SortPoints(points, lo, j);
                lo = i;
            } else {
                SortPoints(points, i, hi);
                hi = j;
            }
        } else if (sortLeft) {
            hi = j;
        } else if (sortRight) {
            lo = i;
        } else {
            return;
        }
    }
}

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolySpline>
Polynom<T>::CubicSpline(std::vector<TInterpolatePoint>& points) {
    using C = Checked<T>;
    auto spline = std::make_unique<TPolySpline>();
    const std::size_t n = points.size();
    if (n < 2) {
        return spline;
    }
    SortPoints(points, 0, static_cast<int32_t>(n - 1));
    for (const TInterpolatePoint& point : points) {
        if (point.Derivation != 0) {
            throw std::runtime_error("Kubic splines cannot be calculated for derivations!");
        }
    }
    const auto X = [&](std::size_t i) { return C(points[i].X); };
    const auto Y = [&](std::size_t i) { return C(points[i].Y); };

    // Slopes: at an inner sample the two chord slopes, each weighted by the squared length of
    // the other chord, so that the shorter chord dominates; at the ends the end chord's slope.
    std::vector<C> m(n, C(0));
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const C s1 = (Y(i) - Y(i - 1)) / (X(i) - X(i - 1));
        const C s2 = (Y(i + 1) - Y(i)) / (X(i + 1) - X(i));
        const C dx1 = X(i) - X(i - 1);
        const C dy1 = Y(i) - Y(i - 1);
        const C dx2 = X(i + 1) - X(i);
        const C dy2 = Y(i + 1) - Y(i);
        const C L1 = dx1 * dx1 + dy1 * dy1;
        const C L2 = dx2 * dx2 + dy2 * dy2;
        const C w = L2 / (L1 + L2);
        m[i] = w * s1 + (C(1) - w) * s2;
    }
    m[0] = (Y(1) - Y(0)) / (X(1) - X(0));
    m[n - 1] = (Y(n - 1) - Y(n - 2)) / (X(n - 1) - X(n - 2));

    // One cubic Hermite piece per interval, in the local variable s = x - u: it takes y0 and
    // slope m0 at s = 0, y1 and slope m1 at s = h.
    spline->Parts.reserve(n - 1);
    for (std::size_t j = 0; j + 1 < n; ++j) {
        const C u = X(j);
        const C v = X(j + 1);
        const C y0 = Y(j);
        const C y1 = Y(j + 1);
        const C m0 = m[j];
        const C m1 = m[j + 1];
        const C h = v - u;
        const C d = (y1 - y0) / h;
        const C c3 = ((m0 + m1) - (C(2) * d)) / (h * h);
        const C c2 = (((C(3) * d) - (C(2) * m0)) - m1) / h;
        auto func = std::make_unique<TPolynom>();
        func->SetCoefficient(3, c3.Value());
        func->SetCoefficient(2, c2.Value());
        func->SetCoefficient(1, m0.Value());
        func->SetCoefficient(0, y0.Value());
        AppendPart<T>(*spline, std::move(func), u.Value(), v.Value());
    }
    return spline;
}

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolySpline>
Polynom<T>::SplineFromDerivatives(std::vector<TInterpolatePoint>& points, T a, T b) {
    using C = Checked<T>;
    constexpr int32_t none = -1;
    auto spline = std::make_unique<TPolySpline>();
    const int32_t n = static_cast<int32_t>(points.size());
    SortPoints(points, 0, n - 1);

    // The first value sample anchors the first piece.
    int32_t first = 0;
    while (first < n && points[static_cast<std::size_t>(first)].Derivation != 0) {
        ++first;
    }

    // Every try rebuilds the pieces after the kept ones. The polynomials of discarded pieces
    // are kept here and reused, reset to the zero polynomial, so the many tries of a wide
    // tolerance do not allocate; the result is the same as with fresh polynomials.
    std::vector<std::unique_ptr<TPolynom>> spare;
    const auto discardPartsAfter = [&](std::size_t count) {
        while (spline->Parts.size() > count) {
            spare.emplace_back(spline->Parts.back().Func);
            spline->Parts.pop_back();
        }
    };
    const auto newPolynom = [&]() {
        if (spare.empty()) {
            return std::make_unique<TPolynom>();
        }
        std::unique_ptr<TPolynom> reused = std::move(spare.back());
        spare.pop_back();
        reused->Coefficients.assign(1, T(0));
        reused->Degree = 0;
        return reused;
    };

    std::size_t kept = 0; // pieces fitted for the value samples done so far
    int32_t lastD = none; // derivative sample at which the kept pieces end
    C prevS = 1;          // the scale the kept pieces were built with
    C A = 0.5;
    C S = 1;
    for (int32_t u = 0; u < n; ++u) {
        const TInterpolatePoint U = points[static_cast<std::size_t>(u)];
        if (U.Derivation != 0) {
            continue;
        }
        C loA = C(0.5) - a;
        C hiA = C(0.5) + a;
        C loS = C(1) - b;
        C hiS = C(1) + b;
        const int64_t tries = int64_t{FloorToInt32(C(20) * a + C(20) * b)} + 1;
        int32_t Pd = lastD;
        for (int64_t attempt = 0; attempt < tries; ++attempt) {
            A = (loA + hiA) * 0.5;
            S = (loS + hiS) * 0.5;
            discardPartsAfter(kept);
            int64_t e = -1; // the last piece built in this try
            Pd = lastD;
            for (int32_t v = lastD == none ? 0 : lastD + 1; v < n; ++v) {
                const TInterpolatePoint& Q = points[static_cast<std::size_t>(v)];
                if (Q.Derivation != 1) {
                    continue;
                }
                if (Pd == none) {
                    Pd = v;
                    continue;
                }
                e = static_cast<int64_t>(spline->Parts.size());
                const TInterpolatePoint& P = points[static_cast<std::size_t>(Pd)];
                const C p = P.X;
                const C q = Q.X;
                const C xm = (q + p) * 0.5;
                const C dP = C(P.Y) * (Pd == lastD ? prevS : S);
                const C dQ = C(Q.Y) * S;
                // The middle derivative lies between the end values, A of the way from the
                // lower one.
                const C dm = (dQ - dP) >= T(0) ? dP + A * (dQ - dP) : dP + (C(1) - A) * (dQ - dP);

                // Antiderivative of the quadratic through (0, dP), (hm, dm), (h, dQ) in the
                // local variable s = x - p: with k1, k2 the slopes of the chords from the start,
                // the quadratic is dP + b s + a s^2.
                const C h = q - p;
                const C hm = xm - p;
                const C k1 = (dm - dP) / hm;
                const C k2 = (dQ - dP) / h;
                const C qa = (k2 - k1) / (h - hm);
                const C qb = k1 - (qa * hm);
                std::unique_ptr<TPolynom> func = newPolynom();
                func->SetCoefficient(3, (qa / 3).Value());
                func->SetCoefficient(2, (qb * 0.5).Value());
                func->SetCoefficient(1, dP.Value());
                func->SetCoefficient(0, 0);

                // The first piece goes through the first value sample, even when that lies
                // outside it; every other piece continues its left neighbour at p.
                C c0 = 0;
                if (e == 0) {
                    const TInterpolatePoint& F = points[static_cast<std::size_t>(first)];
                    c0 = C(F.Y) - func->Evaluate((C(F.X) - p).Value());
                } else {
                    c0 = C(spline->Parts[static_cast<std::size_t>(e - 1)].ValueAt(p.Value())) -
                         func->Evaluate(0);
                }
                func->SetCoefficient(0, c0.Value());
                AppendPart<T>(*spline, std::move(func), p.Value(), q.Value());
                Pd = v;
                if (q >= U.X) {
                    break;
                }
            }
            if (e < 1) {
                break;
            }
            // The value of the last piece at the sample, also beyond its interval.
            const C val = spline->Parts[static_cast<std::size_t>(e)].ValueAt(U.X);
            if (val > U.Y) {
                hiA = A;
                hiS = S;
            } else {
                loA = A;
                loS = S;
            }
        }
        kept = spline->Parts.size();
        lastD = Pd;
        prevS = S;
    }
    return spline;
}

template class Polynom<double>;
template class Polynom<float>;
