#pragma once

// Floating-point arithmetic with the error semantics of FloatError.h, as explicit checks: a
// value wrapper whose operators raise FloatError where trapping arithmetic would trap, so a
// formula reads as written and keeps its order of operations.
//
// - A comparison in which a NaN takes part raises the invalid-operation error.
// - A finite non-zero value divided by zero raises the division-by-zero error, 0 / 0 the
//   invalid-operation error.
// - An operation on non-NaN operands that gives a NaN (inf - inf, 0 * inf, inf / inf) raises
//   the invalid-operation error; finite operands that give an infinity raise the overflow error.
// - A NaN operand passes through without an error; the processor hands the NaN operand's bits
//   on, so the not-a-number marker stays the marker.
// - Underflow and inexact results pass silently.

#include "numerics/FloatError.h"

#include <cmath>
#include <cstdint>

[[noreturn]] void RaiseFloatError(FloatError::Kind kind);

namespace checked_float_detail {

// Called only when the result is not finite: decides whether the operation trapped.
template <typename T> [[gnu::cold]] void CheckNonFinite(T result, T a, T b) {
    if (std::isnan(result)) {
        if (!std::isnan(a) && !std::isnan(b)) {
            RaiseFloatError(FloatError::Kind::InvalidOperation);
        }
    } else if (std::isfinite(a) && std::isfinite(b)) {
        RaiseFloatError(FloatError::Kind::Overflow);
    }
}

template <typename T> inline T Result(T result, T a, T b) {
    if (!std::isfinite(result)) [[unlikely]] {
        CheckNonFinite(result, a, b);
    }
    return result;
}

template <typename T> inline void CheckOrdered(T a, T b) {
    if (std::isnan(a) || std::isnan(b)) [[unlikely]] {
        RaiseFloatError(FloatError::Kind::InvalidOperation);
    }
}

} // namespace checked_float_detail

template <typename T> class Checked {
public:
    // Implicit on purpose: plain values and literals mix into checked formulas.
    constexpr Checked(T value) : value_(value) {}

    constexpr T Value() const { return value_; }

    friend Checked operator+(Checked a, Checked b) {
        return checked_float_detail::Result(a.value_ + b.value_, a.value_, b.value_);
    }
    friend Checked operator-(Checked a, Checked b) {
        return checked_float_detail::Result(a.value_ - b.value_, a.value_, b.value_);
    }
    friend Checked operator*(Checked a, Checked b) {
        return checked_float_detail::Result(a.value_ * b.value_, a.value_, b.value_);
    }
    friend Checked operator/(Checked a, Checked b) {
        if (b.value_ == 0 && !std::isnan(a.value_)) [[unlikely]] {
            if (a.value_ == 0) {
                RaiseFloatError(FloatError::Kind::InvalidOperation);
            }
            if (std::isfinite(a.value_)) {
                RaiseFloatError(FloatError::Kind::DivisionByZero);
            }
        }
        return checked_float_detail::Result(a.value_ / b.value_, a.value_, b.value_);
    }
    // Negation only flips the sign bit and never traps.
    friend Checked operator-(Checked a) { return Checked(-a.value_); }

    friend bool operator<(Checked a, Checked b) {
        checked_float_detail::CheckOrdered(a.value_, b.value_);
        return a.value_ < b.value_;
    }
    friend bool operator>(Checked a, Checked b) { return b < a; }
    friend bool operator<=(Checked a, Checked b) {
        checked_float_detail::CheckOrdered(a.value_, b.value_);
        return a.value_ <= b.value_;
    }
    friend bool operator>=(Checked a, Checked b) { return b <= a; }
    friend bool operator==(Checked a, Checked b) {
        checked_float_detail::CheckOrdered(a.value_, b.value_);
        return a.value_ == b.value_;
    }
    // Exact match for a plain value, so that C++20's reversed candidates stay unambiguous.
    friend bool operator==(Checked a, T b) { return a == Checked(b); }

private:
    T value_;
};

// The largest whole number not above x as a 32-bit integer; a NaN or a value outside the
// 32-bit range is an invalid operation, as the conversion instruction reports it.
template <typename T> int32_t FloorToInt32(Checked<T> x) {
    const T value = x.Value();
    if (std::isnan(value) || !(value >= T(-2147483648.0) && value < T(2147483648.0))) {
        RaiseFloatError(FloatError::Kind::InvalidOperation);
    }
    return static_cast<int32_t>(std::floor(value));
}
