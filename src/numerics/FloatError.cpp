#include "numerics/FloatError.h"

#include "numerics/CheckedFloat.h"
#include "numerics/Polynom.h"

#include <cmath>

const char* FloatErrorMessage(FloatError::Kind kind) {
    switch (kind) {
    case FloatError::Kind::InvalidOperation:
        return "Invalid floating point operation";
    case FloatError::Kind::DivisionByZero:
        return "Floating point division by zero";
    case FloatError::Kind::Overflow:
        return "Floating point overflow";
    }
    return "Invalid floating point operation";
}

FloatError::FloatError(Kind kind) : std::runtime_error(FloatErrorMessage(kind)), kind_(kind) {}

void RaiseFloatError(FloatError::Kind kind) {
    throw FloatError(kind);
}

float NarrowToSingle(double value) {
    if (PolynomD::IsNaN(value)) {
        return PolynomF::NaN();
    }
    // The largest float is 2^128 - 2^104; from half a unit above it on (2^128 - 2^103) the
    // rounding goes to infinity, which the trapping arithmetic reports as an overflow.
    constexpr double overflowThreshold = 0x1.ffffffp127;
    if (std::isfinite(value) && std::fabs(value) >= overflowThreshold) {
        RaiseFloatError(FloatError::Kind::Overflow);
    }
    return static_cast<float>(value);
}
