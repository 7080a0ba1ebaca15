// The spline builders: SortPoints, CubicSpline (a Hermite curve through value samples) and
// SplineFromDerivatives (the distance fit: a chain of cubics whose derivative follows
// derivative samples, tuned to meet value samples). Every formula is written with Checked<T>
// (CheckedFloat.h) and keeps its order of operations; every figure of the analysis depends on
// it.

#include "numerics/Polynom.h"

#include <array>
#include <span>
#include <stdexcept>
#include <utility>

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
        TPiecePolynom func;
        func.SetCoefficient(3, c3.Value());
        func.SetCoefficient(2, c2.Value());
        func.SetCoefficient(1, m0.Value());
        func.SetCoefficient(0, y0.Value());
        spline->AppendPart(func, u.Value(), v.Value());
    }
    return spline;
}

// ---------------------------------------------------------------------------------------------
// The distance fit

namespace {

// SplineFromDerivatives in its steps. The chain is built value sample by value sample in time
// order; for each, the pieces after those kept for the previous value samples are built again
// in every try of a bisection, and the pieces of the last try are kept.
template <typename T> class DerivativeChainFit {
    using C = Checked<T>;
    using Sample = typename Polynom<T>::TInterpolatePoint;
    using TPiecePolynom = typename Polynom<T>::TPiecePolynom;
    using TPolySpline = typename Polynom<T>::TPolySpline;
    static constexpr int32_t None = -1;

public:
    // `points` sorted by X; the pieces go into `spline`.
    DerivativeChainFit(const std::vector<Sample>& points, TPolySpline& spline)
        : points_(points), count_(static_cast<int32_t>(points.size())), spline_(spline),
          anchor_(FindAnchor(points)) {}

    // Tunes the pieces up to the value sample `target`: the blend A in [0.5 - a, 0.5 + a] and
    // the scale S in [1 - b, 1 + b] are bisected together over floor(20 a + 20 b) + 1 tries.
    // Where the chain of a try passes above the sample, the upper bounds of both ranges move to
    // that try's A and S, otherwise the lower bounds do. A try that builds no piece, or only
    // the very first piece of the chain, ends the tries. The pieces of the last try are kept.
    void FitTo(const Sample& target, T a, T b) {
        C loA = C(0.5) - a;
        C hiA = C(0.5) + a;
        C loS = C(1) - b;
        C hiS = C(1) + b;
        const int64_t tries = int64_t{FloorToInt32(C(20) * a + C(20) * b)} + 1;
        int32_t end = lastDerivative_;
        for (int64_t attempt = 0; attempt < tries; ++attempt) {
            const C blend = (loA + hiA) * 0.5;
            scale_ = (loS + hiS) * 0.5;
            const Try built = BuildTry(target.X, blend, scale_);
            end = built.End;
            if (built.LastPart < 1) {
                break;
            }
            if (PassesAbove(static_cast<std::size_t>(built.LastPart), target)) {
                hiA = blend;
                hiS = scale_;
            } else {
                loA = blend;
                loS = scale_;
            }
        }
        kept_ = spline_.Parts.size();
        lastDerivative_ = end;
        keptScale_ = scale_;
    }

private:
    // A piece's coefficients while it is built, lowest power first, the first Count of them
    // in use; the piece takes them once they are complete.
    struct Coefficients {
        std::array<T, 4> Values{};
        uint32_t Count = 1;
        // As TPiecePolynom::Evaluate on these coefficients.
        T Evaluate(T x) const { return PolynomialValue(Values.data(), Count, x); }
    };

    struct Try {
        int64_t LastPart; // index of the last piece built, -1 for none
        int32_t End;      // the derivative sample at which the chain now ends, or None
    };

    // The first value sample of the sorted samples: the first piece of the chain passes
    // through it, even where it lies outside that piece.
    static int32_t FindAnchor(const std::vector<Sample>& points) {
        int32_t first = 0;
        while (first < static_cast<int32_t>(points.size()) &&
               points[static_cast<std::size_t>(first)].Derivation != 0) {
            ++first;
        }
        return first;
    }

    // One try with the blend A and the scale S: drops the pieces after the kept ones, then
    // chains a piece between each two consecutive derivative samples from the one where the
    // kept pieces end, up to the first derivative sample at or beyond `targetX` (or the last
    // derivative sample).
    Try BuildTry(T targetX, C blend, C scale) {
        DiscardPartsAfter(kept_);
        Try built{-1, lastDerivative_};
        for (int32_t v = lastDerivative_ == None ? 0 : lastDerivative_ + 1; v < count_; ++v) {
            const Sample& Q = points_[static_cast<std::size_t>(v)];
            if (Q.Derivation != 1) {
                continue;
            }
            if (built.End == None) {
                built.End = v;
                continue;
            }
            built.LastPart = static_cast<int64_t>(spline_.Parts.size());
            const Sample& P = points_[static_cast<std::size_t>(built.End)];
            // The first piece of a try starts with the scale its left neighbour was built with,
            // so the derivative has no jump at the joint.
            const C scaleP = built.End == lastDerivative_ ? keptScale_ : scale;
            Coefficients func = PieceBetween(P, scaleP, Q, scale, blend);
            SetConstant(func, static_cast<std::size_t>(built.LastPart), P.X);
            spline_.Parts.push_back(
                {TPiecePolynom(std::span<const T>(func.Values.data(), func.Count)), P.X, Q.X});
            built.End = v;
            if (C(Q.X) >= targetX) {
                break;
            }
        }
        return built;
    }

    // The piece from the derivative sample P to the derivative sample Q, with the constant 0
    // for now: the antiderivative of the quadratic through (p, dP), (xm, dm), (q, dQ), where
    // dP and dQ are the scaled samples, xm the middle and dm the middle derivative, A of the
    // way from dP to dQ when the derivative rises or stays, 1 - A of the way when it falls.
    Coefficients PieceBetween(const Sample& P, C scaleP, const Sample& Q, C scaleQ, C blend) {
        const C p = P.X;
        const C q = Q.X;
        const C xm = (q + p) * 0.5;
        const C dP = C(P.Y) * scaleP;
        const C dQ = C(Q.Y) * scaleQ;
        const C dm = (dQ - dP) >= T(0) ? dP + blend * (dQ - dP) : dP + (C(1) - blend) * (dQ - dP);

        // In the local variable s = x - p, with k1 and k2 the slopes of the chords from the
        // start to the middle and to the end, the quadratic is dP + qb s + qa s^2.
        const C h = q - p;
        const C hm = xm - p;
        const C k1 = (dm - dP) / hm;
        const C k2 = (dQ - dP) / h;
        const C qa = (k2 - k1) / (h - hm);
        const C qb = k1 - (qa * hm);
        // The coefficients as SetCoefficient(3, ...), (2, ...), (1, ...), (0, 0) on the zero
        // polynomial leave them, with the same zero tests in the same order: a zero leading
        // coefficient lowers the degree to that of the coefficients set so far, which are zero.
        Coefficients func;
        func.Values[3] = (qa / 3).Value();
        func.Count = C(func.Values[3]) == T(0) ? 1 : 4;
        func.Values[2] = (qb * 0.5).Value();
        if (func.Count == 1) {
            func.Count = C(func.Values[2]) == T(0) ? 1 : 3;
        }
        func.Values[1] = dP.Value();
        if (func.Count == 1) {
            func.Count = C(func.Values[1]) == T(0) ? 1 : 2;
        }
        func.Values[0] = 0;
        return func;
    }

    // The constant of the piece that will have index `index` and start at p: the first piece
    // of the chain passes through the anchor sample, every other piece continues its left
    // neighbour at p. It goes in as SetCoefficient(0, ...) puts it: with a zero test only where
    // it is the only coefficient, which changes nothing but raises for a NaN.
    void SetConstant(Coefficients& func, std::size_t index, C p) {
        C c0 = 0;
        if (index == 0) {
            const Sample& F = points_[static_cast<std::size_t>(anchor_)];
            c0 = C(F.Y) - func.Evaluate((C(F.X) - p).Value());
        } else {
            c0 = C(spline_.Parts[index - 1].ValueAt(p.Value())) - func.Evaluate(0);
        }
        func.Values[0] = c0.Value();
        if (func.Count == 1) {
            static_cast<void>(c0 == T(0));
        }
    }

    // Whether the piece `index` (the last one of a try), extended beyond its interval where the
    // sample lies outside it, passes above the value sample.
    bool PassesAbove(std::size_t index, const Sample& target) const {
        const C value = spline_.Parts[index].ValueAt(target.X);
        return value > target.Y;
    }

    // The pieces keep their polynomials inline and the spline's block of pieces keeps its
    // capacity, so the many tries of a wide tolerance build their pieces without allocating.
    void DiscardPartsAfter(std::size_t count) { spline_.Parts.resize(count); }

    const std::vector<Sample>& points_;
    const int32_t count_;
    TPolySpline& spline_;
    const int32_t anchor_;
    std::size_t kept_ = 0;          // pieces fitted for the value samples done so far
    int32_t lastDerivative_ = None; // derivative sample at which the kept pieces end
    C keptScale_ = 1;               // the scale the kept pieces were built with
    C scale_ = 1;                   // the scale of the latest try
};

} // namespace

template <typename T>
std::unique_ptr<typename Polynom<T>::TPolySpline>
Polynom<T>::SplineFromDerivatives(std::vector<TInterpolatePoint>& points, T a, T b) {
    auto spline = std::make_unique<TPolySpline>();
    SortPoints(points, 0, static_cast<int32_t>(points.size()) - 1);
    // The chain has at most one piece between each two consecutive derivative samples, and
    // the tries never hold more: one block for all of them, reserved at once.
    std::size_t derivatives = 0;
    for (const TInterpolatePoint& sample : points) {
        derivatives += sample.Derivation == 1 ? 1 : 0;
    }
    if (derivatives > 1) {
        spline->Parts.reserve(derivatives - 1);
    }
    DerivativeChainFit<T> fit(points, *spline);
    for (const TInterpolatePoint& sample : points) {
        if (sample.Derivation == 0) {
            fit.FitTo(sample, a, b);
        }
    }
    return spline;
}

// The builders for the analysis's width.
template void Polynom<double>::SortPoints(std::vector<PolynomD::TInterpolatePoint>&, int32_t,
                                          int32_t);
template std::unique_ptr<PolynomD::TPolySpline>
Polynom<double>::CubicSpline(std::vector<PolynomD::TInterpolatePoint>&);
template std::unique_ptr<PolynomD::TPolySpline>
Polynom<double>::SplineFromDerivatives(std::vector<PolynomD::TInterpolatePoint>&, double, double);
