#pragma once

// TCurveWalker: a curve of the analysis read along increasing times, one reading or a whole
// block of them at a time, for the work integral (WorkIntegral.cpp).

#include "measurement/Analysis.h"
#include "numerics/CheckedFloat.h"
#include "numerics/Polynom.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace work_integral {

// A curve read along increasing times through a cursor of its own (side 0 of the distance and
// the altitude is t - 0.5, side 1 is t + 0.5, one walker per smoothing tap), so that a walk along
// the time moves the cursor forward by at most a piece or two: 10,0 ns a reading against 144 ns
// for a search without a useful start (BM_SplineEvaluateIncreasing and BM_SplineEvaluateRandom
// in bench/bench_numerics.cpp).
class TCurveWalker {
public:
    explicit TCurveWalker(const PolynomD::TPolySpline* curve) : curve_(curve) {}

    // The curve at x as CurveAt reads it through this walker's cursor, with every check.
    double At(double x) { return CurveAt(curve_, x, cursor_); }

    // The same reading for the batched integral. Where x lies in the piece at the cursor, which
    // is where the piece search ends at its first probe, the piece's polynomial is evaluated at
    // once from the figures kept in the walker. Where it lies in the next piece of a curve in
    // order (see InOrder), the search would end there as well; anywhere else the search of At
    // runs. Load must have been called since the cursor last moved otherwise than through Next.
    [[gnu::always_inline]] double Next(double x) {
        if (x >= start_ && x < end_) [[likely]] {
            return Value(x - start_);
        }
        if (inOrder_ && cursor_ + 1 < curve_->PartCount()) {
            const PolynomD::TPolySplinePart& next = curve_->GetPart(cursor_ + 1);
            if (x >= next.StartX && x < next.EndX) {
                ++cursor_;
                Load();
                return Value(x - start_);
            }
        }
        const double value = At(x);
        Load();
        return value;
    }

    // The readings Next(x[k]) for k = 0 .. count - 1 in this order into out. Each run of
    // abscissae within one piece is evaluated in one loop over the piece's polynomial. False
    // where a polynomial's sum or running power is not finite: the checked form then decides
    // (the plain loop raises nothing of its own). With `ascending`, x never falls (the times of
    // an integral from a to b >= a), so a run holds every abscissa from one in the piece up to
    // the first at or beyond its end, which a search with growing steps finds. The polynomial
    // runs at `Lanes` abscissae at once in the lanes of a processor vector, each lane with the
    // operations of the loop of one.
    template <int Lanes = 1>
    bool ReadInto(const double* x, double* out, int32_t count, bool ascending) {
        TNotFinite<Lanes> notFinite;
        int32_t k = 0;
        while (k < count) {
            int32_t end = k;
            if (!(x[k] >= start_ && x[k] < end_)) {
                // In the next piece of a curve in order, where Next would move, the run starts
                // there; anywhere else the search of Next.
                if (inOrder_ && cursor_ + 1 < curve_->PartCount()) {
                    const PolynomD::TPolySplinePart& next = curve_->GetPart(cursor_ + 1);
                    if (x[k] >= next.StartX && x[k] < next.EndX) {
                        ++cursor_;
                        Load();
                        continue;
                    }
                }
            } else if (ascending) {
                end = RunEnd(x, k, count);
            } else {
                while (end < count && x[end] >= start_ && x[end] < end_) {
                    ++end;
                }
            }
            if (end == k) {
                out[k] = Next(x[k]);
                ++k;
                continue;
            }
            switch (count_) {
            case 4:
                EvaluateRun<4>(x, out, k, end, notFinite);
                break;
            case 3:
                EvaluateRun<3>(x, out, k, end, notFinite);
                break;
            case 2:
                EvaluateRun<2>(x, out, k, end, notFinite);
                break;
            case 1:
                EvaluateRun<1>(x, out, k, end, notFinite);
                break;
            default:
                for (int32_t i = k; i < end; ++i) {
                    out[i] = Value(x[i] - start_);
                }
                break;
            }
            k = end;
        }
        return !notFinite.Any();
    }

    // Whether the pieces of the curve follow each other in order, each starting where or after
    // the one before ends and ending where or after it starts (StartX[0] <= EndX[0] <= StartX[1]
    // <= ...). Then the piece search ends at the one piece [StartX, EndX) holding x, whichever
    // piece it starts from: every probe before that piece has EndX <= x and every probe after
    // it StartX > x, so each step keeps the piece between its bounds. Compares without raising
    // anything: a NaN bound only makes the curve not in order.
    static bool InOrder(const PolynomD::TPolySpline* curve) {
        if (curve == nullptr) {
            return false;
        }
        double previousEnd = -std::numeric_limits<double>::infinity();
        for (const PolynomD::TPolySplinePart& part : curve->Parts) {
            if (!std::islessequal(previousEnd, part.StartX) ||
                !std::islessequal(part.StartX, part.EndX)) {
                return false;
            }
            previousEnd = part.EndX;
        }
        return true;
    }
    void SetInOrder(bool inOrder) { inOrder_ = inOrder; }

    // Keeps the piece at the cursor: its range and polynomial. Without one (no curve, no piece)
    // the range is empty, so that every reading takes the search.
    void Load() {
        if (curve_ != nullptr && cursor_ < curve_->PartCount()) {
            const PolynomD::TPolySplinePart& part = curve_->GetPart(cursor_);
            start_ = part.StartX;
            end_ = part.EndX;
            coefficients_ = part.Func.Coefficients().data();
            count_ = part.Func.Coefficients().size();
        } else {
            start_ = std::numeric_limits<double>::infinity();
            end_ = -std::numeric_limits<double>::infinity();
        }
    }

    uint32_t Cursor() const { return cursor_; }
    void SetCursor(uint32_t cursor) { cursor_ = cursor; }

private:
    // The first index after `first` whose abscissa is at or beyond the end of the piece, or
    // `count`. The runs of pieces of about the same length are about as long as the run
    // before, so the search starts there and moves a few indices; failing that, steps of 1, 2,
    // 4, ... past the abscissae before the end, then halving.
    int32_t RunEnd(const double* x, int32_t first, int32_t count) {
        constexpr int32_t moves = 4;
        int32_t end = std::clamp(first + runLength_, first + 1, count);
        if (x[end - 1] < end_) {
            for (int32_t move = 0; move < moves && end < count; ++move) {
                if (!(x[end] < end_)) {
                    break;
                }
                ++end;
            }
            if (end == count || !(x[end] < end_)) {
                KeepRunLength(first, end, count);
                return end;
            }
        } else {
            // x[first] < end_, so the run ends after first.
            for (int32_t move = 0; move < moves && end - 1 > first; ++move) {
                --end;
                if (x[end - 1] < end_) {
                    KeepRunLength(first, end, count);
                    return end;
                }
            }
        }
        end = SearchRunEnd(x, first, count);
        KeepRunLength(first, end, count);
        return end;
    }

    // The length of a whole run is the guess for the next: not that of the first run of the
    // readings, which may start within its piece, nor of the last, which may end before it.
    void KeepRunLength(int32_t first, int32_t end, int32_t count) {
        if (first > 0 && end < count) {
            runLength_ = end - first;
        }
    }

    int32_t SearchRunEnd(const double* x, int32_t first, int32_t count) const {
        int32_t inside = first; // x[inside] < end_
        int32_t step = 1;
        while (count - inside > step && x[inside + step] < end_) {
            inside += step;
            step *= 2;
        }
        int32_t beyond = std::min(inside + step, count); // x[beyond] >= end_, or count
        while (beyond - inside > 1) {
            const int32_t mid = inside + (beyond - inside) / 2;
            if (x[mid] < end_) {
                inside = mid;
            } else {
                beyond = mid;
            }
        }
        return beyond;
    }

    // PolynomialValue with the usual counts written out, so that each loop is unrolled.
    [[gnu::always_inline]] double Value(double u) const {
        switch (count_) {
        case 4:
            return PolynomialValue(coefficients_, 4, u);
        case 3:
            return PolynomialValue(coefficients_, 3, u);
        case 2:
            return PolynomialValue(coefficients_, 2, u);
        case 1:
            return PolynomialValue(coefficients_, 1, u);
        default:
            return PolynomialValue(coefficients_, count_, u);
        }
    }

    // NotFiniteBit of the sums and powers so far, in lanes and one at a time.
    template <int Lanes> struct TNotFinite {
        typename LaneVector<uint64_t, Lanes>::Type InLanes{};
        uint64_t Single = 0;
        bool Any() const {
            uint64_t any = Single;
            for (int lane = 0; lane < Lanes; ++lane) {
                any |= InLanes[lane];
            }
            return any != 0;
        }
    };

    // PolynomialValue's plain loop for the readings x[from .. to - 1] of the piece at the
    // cursor, whose polynomial has N coefficients; gathers into notFinite whether every sum and
    // power was finite. The
    // test is on the exponent bits, so that the loop runs in vector registers. Lanes abscissae
    // at a time, the rest one at a time.
    template <std::size_t N, int Lanes>
    void EvaluateRun(const double* x, double* out, int32_t from, int32_t to,
                     TNotFinite<Lanes>& notFinite) {
        double c[N];
        for (std::size_t i = 0; i < N; ++i) {
            c[i] = coefficients_[i];
        }
        const double start = start_;
        int32_t k = from;
        if constexpr (Lanes > 1) {
            using Vector = typename LaneVector<double, Lanes>::Type;
            using Bits = typename LaneVector<uint64_t, Lanes>::Type;
            Vector one;
            for (int lane = 0; lane < Lanes; ++lane) {
                one[lane] = 1.0;
            }
            Bits notFiniteLanes = notFinite.InLanes;
            for (; to - k >= Lanes; k += Lanes) {
                Vector u;
                std::memcpy(&u, x + k, sizeof(u));
                u = u - start;
                Vector sum{};
                Vector power = one;
                for (std::size_t i = 0; i < N; ++i) {
                    sum = sum + c[i] * power;
                    power = power * u;
                }
                std::memcpy(out + k, &sum, sizeof(sum));
                // NotFiniteBit in every lane.
                notFiniteLanes |=
                    ((__builtin_bit_cast(Bits, sum) & ExponentBits) + ExponentOne) & HighestBit;
                notFiniteLanes |=
                    ((__builtin_bit_cast(Bits, power) & ExponentBits) + ExponentOne) & HighestBit;
            }
            notFinite.InLanes = notFiniteLanes;
        }
        for (; k < to; ++k) {
            const double u = x[k] - start;
            double sum = 0;
            double power = 1;
            for (std::size_t i = 0; i < N; ++i) {
                sum = sum + c[i] * power;
                power = power * u;
            }
            out[k] = sum;
            notFinite.Single |= NotFiniteBit(sum) | NotFiniteBit(power);
        }
    }

    // The highest bit set exactly where x is an infinity or a NaN (every exponent bit set): one
    // more in the exponent field carries into the highest bit only from there.
    static constexpr uint64_t ExponentBits = 0x7ff0000000000000;
    static constexpr uint64_t ExponentOne = 0x0010000000000000;
    static constexpr uint64_t HighestBit = 0x8000000000000000;
    static uint64_t NotFiniteBit(double x) {
        return ((std::bit_cast<uint64_t>(x) & ExponentBits) + ExponentOne) & HighestBit;
    }

    const PolynomD::TPolySpline* curve_;
    bool inOrder_ = false;
    uint32_t cursor_ = 0;
    double start_ = 0;
    double end_ = 0;
    const double* coefficients_ = nullptr;
    std::size_t count_ = 0;
    int32_t runLength_ = 1; // the length of the last run that ended within its block
};

} // namespace work_integral
