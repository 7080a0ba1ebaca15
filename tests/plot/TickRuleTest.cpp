/*
 * Checks how axis ticks are chosen for a span and a number of labels, and how tick values are
 * written. The step must be 1, 2 or 5 times a power of ten, and the first tick is the lowest
 * multiple of it inside the span.
 */
#include "plot/TickRule.h"

#include "FloatErrorExpectations.h"
#include "numerics/Polynom.h"

#include <gtest/gtest.h>

namespace {

// For 12345 .. 98765 with 6 labels the span is 86420: 10000 * 6 falls short, 20000 * 6 covers it,
// and the first multiple from 12345 on is 20000.
TEST(TickRule, SmallestOneTwoFiveStepThatCoversTheSpan) {
    const struct {
        double lo, hi;
        int32_t n;
        double step, first;
    } cases[] = {
        {0, 10, 10, 1, 0},
        // 5 would also fit; 2 is smaller and still covers 7.4 with 4 labels; 1 would need 8.
        {0.3, 7.7, 4, 2, 2},
        {-5, 5, 8, 2, -4},
        {-5, 5, 4, 5, -5},
        {0, 1, 4, 0.5, 0},
        {0, 1, 1, 1, 0},
        {0, 1, 100, 0.01, 0},
        {-0.05, 1.05, 4, 0.5, 0},
        {1000, 1001, 2, 0.5, 1000},
        {-2.5, -2.4, 12, 0.01, -2.5},
        {12345, 98765, 6, 20000, 20000},
    };
    for (const auto& c : cases) {
        const TTickSteps ticks = TickSteps(c.lo, c.hi, c.n);
        EXPECT_TRUE(ticks.Found) << c.lo << " " << c.hi << " " << c.n;
        EXPECT_DOUBLE_EQ(ticks.Step, c.step) << c.lo << " " << c.hi << " " << c.n;
        EXPECT_DOUBLE_EQ(ticks.First, c.first) << c.lo << " " << c.hi << " " << c.n;
    }
}

// Zero labels is an ordinary answer without a step, unlike the spans below, which raise errors.
TEST(TickRule, NoLabelsTakeNoStep) {
    EXPECT_FALSE(TickSteps(0, 10, 0).Found);
}

TEST(TickRule, ImpossibleSpansFail) {
    // ln 0 divides by zero.
    ExpectFloatError(FloatError::Kind::DivisionByZero, [] { TickSteps(3, 3, 4); });
    // A negative span is covered by every step; the powers of ten finally overflow.
    ExpectFloatError(FloatError::Kind::Overflow, [] { TickSteps(5, -5, 4); });
    ExpectFloatError(FloatError::Kind::InvalidOperation, [] { TickSteps(PolynomD::NaN(), 5, 4); });
}

// Texts use a decimal comma and drop the sign of a negative zero. 0.1 * 3 is slightly above 0.3 as
// a double, so the rounding must hide that tail yet keep all 15 digits of 123456789012345.
TEST(TickRule, LabelTexts) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1 * 3, "0,3"},   {-0.0, "0"},
        {0.0, "0"},         {-2.5, "-2,5"},
        {20000, "20000"},   {1e20, "1E20"},
        {1e-7, "1E-7"},     {0.01 * 7, "0,07"},
        {1000.5, "1000,5"}, {123456789012345.0, "123456789012345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AxisLabelText(c.value), c.text) << c.value;
}

} // namespace
