#pragma once

// The floating-point rule of the system. Every computation follows it through the operators
// below, as explicit checks (never hardware traps):
//
// - The not-a-number marker, and any other NaN operand, passes through arithmetic without an
//   error. The processor hands the NaN operand's bits on, so the marker stays the marker and a
//   caller can test the result with IsNaN afterwards.
// - A comparison in which a NaN takes part raises "Invalid floating point operation".
// - A finite non-zero value divided by zero raises "Floating point division by zero"; 0 / 0 is
//   the invalid operation.
// - An overflow, finite operands giving an infinity, raises "Floating point overflow".
// - An operation on non-NaN operands that gives a NaN (inf - inf, 0 * inf, inf / inf) is the
//   invalid operation. An infinite operand that gives an infinity (inf * 2) is exact: no error.
// - Underflow and inexact results pass silently.
//
// Checked<T> wraps a value so that a formula reads as written and keeps its order of
// operations; every operator is forced inline, so the inner loops of the analysis use these
// same checks at the cost of one test of the result. Plain<T> has the same arithmetic without
// the checks and without comparisons: a formula written once over its number type runs in both
// forms with the same operations in the same order. The work integral (WorkIntegral.cpp) runs
// its blocks in the plain form and reads the processor's status flags afterwards (never traps):
// a division by zero, an overflow or an invalid operation sets one, and the comparisons of the
// rule are tested for a NaN explicitly. A block where either happened runs again in the checked
// form, which raises the error at its operation.

#include "numerics/FloatError.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

[[noreturn]] void RaiseFloatError(FloatError::Kind kind);

namespace checked_float_detail {

// Called only when the result is not finite: decides whether the operation trapped.
template <typename T> [[gnu::cold, gnu::noinline]] void CheckNonFinite(T result, T a, T b) {
    if (std::isnan(result)) {
        if (!std::isnan(a) && !std::isnan(b)) {
            RaiseFloatError(FloatError::Kind::InvalidOperation);
        }
    } else if (std::isfinite(a) && std::isfinite(b)) {
        RaiseFloatError(FloatError::Kind::Overflow);
    }
}

template <typename T> [[gnu::always_inline]] inline T Result(T result, T a, T b) {
    if (!std::isfinite(result)) [[unlikely]] {
        CheckNonFinite(result, a, b);
    }
    return result;
}

template <typename T> [[gnu::always_inline]] inline void CheckOrdered(T a, T b) {
    if (std::isnan(a) || std::isnan(b)) [[unlikely]] {
        RaiseFloatError(FloatError::Kind::InvalidOperation);
    }
}

// The division's own errors, before its result is looked at.
template <typename T> [[gnu::cold, gnu::noinline]] void CheckDivisionByZero(T a) {
    if (a == 0) {
        RaiseFloatError(FloatError::Kind::InvalidOperation);
    }
    if (std::isfinite(a)) {
        RaiseFloatError(FloatError::Kind::DivisionByZero);
    }
}

} // namespace checked_float_detail

template <typename T> class Checked {
public:
    // Implicit on purpose: plain values and literals mix into checked formulas.
    constexpr Checked(T value) : value_(value) {}

    constexpr T Value() const { return value_; }

    [[gnu::always_inline]] friend Checked operator+(Checked a, Checked b) {
        return checked_float_detail::Result(a.value_ + b.value_, a.value_, b.value_);
    }
    [[gnu::always_inline]] friend Checked operator-(Checked a, Checked b) {
        return checked_float_detail::Result(a.value_ - b.value_, a.value_, b.value_);
    }
    [[gnu::always_inline]] friend Checked operator*(Checked a, Checked b) {
        return checked_float_detail::Result(a.value_ * b.value_, a.value_, b.value_);
    }
    [[gnu::always_inline]] friend Checked operator/(Checked a, Checked b) {
        if (b.value_ == 0 && !std::isnan(a.value_)) [[unlikely]] {
            checked_float_detail::CheckDivisionByZero(a.value_);
        }
        return checked_float_detail::Result(a.value_ / b.value_, a.value_, b.value_);
    }
    // Negation only flips the sign bit and never traps.
    [[gnu::always_inline]] friend Checked operator-(Checked a) { return Checked(-a.value_); }

    [[gnu::always_inline]] friend bool operator<(Checked a, Checked b) {
        checked_float_detail::CheckOrdered(a.value_, b.value_);
        return a.value_ < b.value_;
    }
    [[gnu::always_inline]] friend bool operator>(Checked a, Checked b) { return b < a; }
    [[gnu::always_inline]] friend bool operator<=(Checked a, Checked b) {
        checked_float_detail::CheckOrdered(a.value_, b.value_);
        return a.value_ <= b.value_;
    }
    [[gnu::always_inline]] friend bool operator>=(Checked a, Checked b) { return b <= a; }
    [[gnu::always_inline]] friend bool operator==(Checked a, Checked b) {
        checked_float_detail::CheckOrdered(a.value_, b.value_);
        return a.value_ == b.value_;
    }
    // Exact match for a plain value, so that C++20's reversed candidates stay unambiguous.
    [[gnu::always_inline]] friend bool operator==(Checked a, T b) { return a == Checked(b); }

private:
    T value_;
};

// The arithmetic of Checked<T> without its checks, for the plain form of a formula written over
// its number type. It has no comparisons: the formula compares through its caller, which in the
// plain form tests the compared values for a NaN itself.
template <typename T> class Plain {
public:
    constexpr Plain(T value) : value_(value) {}

    constexpr T Value() const { return value_; }

    [[gnu::always_inline]] friend Plain operator+(Plain a, Plain b) { return a.value_ + b.value_; }
    [[gnu::always_inline]] friend Plain operator-(Plain a, Plain b) { return a.value_ - b.value_; }
    [[gnu::always_inline]] friend Plain operator*(Plain a, Plain b) { return a.value_ * b.value_; }
    [[gnu::always_inline]] friend Plain operator/(Plain a, Plain b) { return a.value_ / b.value_; }
    [[gnu::always_inline]] friend Plain operator-(Plain a) { return -a.value_; }

private:
    T value_;
};

// N values of type T in the lanes of one processor vector (GCC's vector extensions).
template <typename T, int N> struct LaneVector {
    typedef T Type __attribute__((vector_size(N * sizeof(T))));
};

// Vectors wider than the processor's default pass in registers only where the function is
// compiled for the wider instructions; every function here is inlined into those.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Plain<T> in N lanes of a processor vector (GCC's vector extensions), for the work integral's
// plain form evaluated at N steps at once: each operator is the one instruction of Plain<T> in
// every lane, with the same rounding and the same status flags, so lane i computes what Plain<T>
// computes with the values of lane i. The lanes of a comparison are a mask, all bits set where
// it holds (PlainLaneMask).
template <typename T, int N> class PlainLanes {
public:
    using Vector = typename LaneVector<T, N>::Type;

    // The same value in every lane.
    PlainLanes(T value) {
        for (int lane = 0; lane < N; ++lane) {
            value_[lane] = value;
        }
    }
    // The lanes as given. (A template, because GCC takes the vector of a dependent element type
    // for the element type itself when it compares the signatures of the constructors.)
    template <typename V>
    requires std::is_same_v<V, Vector> PlainLanes(V value) : value_(value) {}

    Vector Value() const { return value_; }

    [[gnu::always_inline]] friend PlainLanes operator+(PlainLanes a, PlainLanes b) {
        return PlainLanes(a.value_ + b.value_);
    }
    [[gnu::always_inline]] friend PlainLanes operator-(PlainLanes a, PlainLanes b) {
        return PlainLanes(a.value_ - b.value_);
    }
    [[gnu::always_inline]] friend PlainLanes operator*(PlainLanes a, PlainLanes b) {
        return PlainLanes(a.value_ * b.value_);
    }
    [[gnu::always_inline]] friend PlainLanes operator/(PlainLanes a, PlainLanes b) {
        return PlainLanes(a.value_ / b.value_);
    }
    [[gnu::always_inline]] friend PlainLanes operator-(PlainLanes a) {
        return PlainLanes(-a.value_);
    }

private:
    Vector value_;
};

// The lanes of a comparison of PlainLanes whose elements have `Bytes` bytes: all bits set in a
// lane where it holds, none where not. || and && combine lane by lane (both sides are
// evaluated).
template <int Bytes, int N> class PlainLaneMask {
public:
    using Element = std::conditional_t<Bytes == 8, int64_t, int32_t>;
    using Vector = typename LaneVector<Element, N>::Type;

    template <typename V>
    requires std::is_same_v<V, Vector> PlainLaneMask(V bits) : bits_(bits) {}
    // The same truth in every lane.
    explicit PlainLaneMask(bool value) : PlainLaneMask(PlainLanesAll(value ? Element(-1) : 0)) {}

    Vector Bits() const { return bits_; }
    // The same lanes for elements of the other width.
    template <int OtherBytes> PlainLaneMask<OtherBytes, N> As() const {
        return __builtin_convertvector(bits_, typename PlainLaneMask<OtherBytes, N>::Vector);
    }
    bool Any() const {
        Element any = 0;
        for (int lane = 0; lane < N; ++lane) {
            any = any | bits_[lane];
        }
        return any != 0;
    }

    friend PlainLaneMask operator||(PlainLaneMask a, PlainLaneMask b) { return a.bits_ | b.bits_; }
    friend PlainLaneMask operator&&(PlainLaneMask a, PlainLaneMask b) { return a.bits_ & b.bits_; }
    friend PlainLaneMask operator|(PlainLaneMask a, PlainLaneMask b) { return a.bits_ | b.bits_; }

private:
    static Vector PlainLanesAll(Element value) {
        Vector bits;
        for (int lane = 0; lane < N; ++lane) {
            bits[lane] = value;
        }
        return bits;
    }
    Vector bits_;
};

#pragma GCC diagnostic pop

// The largest whole number not above x as a 32-bit integer; a NaN or a value outside the
// 32-bit range is an invalid operation, as the conversion instruction reports it.
template <typename T> int32_t FloorToInt32(Checked<T> x) {
    const T value = x.Value();
    if (std::isnan(value) || !(value >= T(-2147483648.0) && value < T(2147483648.0))) {
        RaiseFloatError(FloatError::Kind::InvalidOperation);
    }
    return static_cast<int32_t>(std::floor(value));
}
