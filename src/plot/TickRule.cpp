#include "plot/TickRule.h"

#include "numerics/CheckedFloat.h"
#include "numerics/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

using D = Checked<double>;

// ln 10: the exponent of the span is its natural logarithm divided by this.
constexpr double kLn10 = 2.302585092994046;

// The natural logarithm with the traps of the logarithm instruction: 0 divides by zero, a
// negative value is an invalid operation; a NaN passes.
D CheckedLn(D x) {
    if (!std::isnan(x.Value())) {
        if (x == 0.0)
            RaiseFloatError(FloatError::Kind::DivisionByZero);
        if (x < 0.0)
            RaiseFloatError(FloatError::Kind::InvalidOperation);
    }
    return std::log(x.Value());
}

// 10^exponent by repeated multiplication; a negative exponent gives 1 divided by the positive
// power. Overflows (and raises) beyond 10^308.
D PowerOfTen(int32_t exponent) {
    const int32_t count = exponent < 0 ? -exponent : exponent;
    D power = 1.0;
    for (int32_t i = 0; i < count; ++i)
        power = power * 10.0;
    if (exponent < 0)
        return D(1.0) / power;
    return power;
}

} // namespace

TTickSteps TickSteps(double lo, double hi, int32_t n) {
    const D span = D(hi) - lo;
    const D magnitude = std::fabs(span.Value());
    int32_t exponent = FloorToInt32(CheckedLn(magnitude) / kLn10) + 1;
    int32_t digit = 1;
    TTickSteps result;
    for (;;) {
        const D step = D(static_cast<double>(digit)) * PowerOfTen(exponent);
        if (span > D(static_cast<double>(n)) * step)
            break;
        result.Found = true;
        result.Step = step.Value();
        result.First = (D(std::ceil((D(lo) / step).Value())) * step).Value();
        // 1 -> 5 of the next lower power, 5 -> 2, 2 -> 1.
        if (digit == 1) {
            digit = 5;
            --exponent;
        } else if (digit == 5) {
            digit = 2;
        } else {
            digit = 1;
        }
    }
    return result;
}

std::string AxisLabelText(double value) {
    if (value == 0)
        return "0";
    if (!std::isfinite(value))
        return FormatFloat(value);
    // Fifteen significant digits take away the last bits of a sum like 3 * 0.1; the number
    // text then gives the shortest digits of the rounded value.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded);
    return FormatFloat(rounded);
}
