#pragma once

// Where the labels of an axis go: the 1-2-5 tick rule and the text of a label.

#include <cstdint>
#include <string>

struct TTickSteps {
    bool Found = false; // false when no step of the sequence was taken (n = 0 labels)
    double Step = 0;
    double First = 0; // the first multiple of Step at or above lo
};

// The smallest step of the sequence 1, 5, 2, 1, 5, 2 ... times falling powers of ten, starting
// at the first power of ten above |hi - lo|, with which n labels cover hi - lo. Raises
// FloatError where the arithmetic traps: a span of 0 (the logarithm), a NaN, and a negative
// span, which no step can stop, once the powers of ten overflow.
TTickSteps TickSteps(double lo, double hi, int32_t n);

// The value text of a label: the number text of the value rounded to 15 significant digits,
// so that 3 * 0.1 reads "0,3"; zero without a sign.
std::string AxisLabelText(double value);
