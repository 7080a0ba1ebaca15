#pragma once

// The error that the floating-point rule of the system raises. Which operation raises which
// of the three kinds is stated once, beside the checks that raise them, in CheckedFloat.h.

#include <stdexcept>
#include <string>

class FloatError : public std::runtime_error {
public:
    enum class Kind { InvalidOperation, DivisionByZero, Overflow };
    explicit FloatError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// "Invalid floating point operation", "Floating point division by zero", "Floating point overflow".
const char* FloatErrorMessage(FloatError::Kind kind);

// Narrows a 64-bit value to 32 bits; the markers pass (the 64-bit marker narrows to the 32-bit
// one), a finite value beyond the 32-bit range raises "Floating point overflow". Every 32-bit
// value the system stores goes through here.
float NarrowToSingle(double value);
