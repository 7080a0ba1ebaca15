/*
 * Checks when double arithmetic wrapped in Checked raises a FloatError and when it lets a special
 * value through. ErrorOf turns each operation into an optional kind, so raising and silent cases
 * can be compared alike. The value from PolynomD::NaN(), called the marker here, must survive
 * arithmetic but raise when compared. The same border is tested where a double leaves the wrapper,
 * in FloorToInt32 and NarrowToSingle.
 */
#include "numerics/CheckedFloat.h"
#include "numerics/FloatError.h"
#include "numerics/Polynom.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace {

using C = Checked<double>;
using Kind = FloatError::Kind;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double maxDouble = std::numeric_limits<double>::max();

// The kind of FloatError that `f` raises, or nothing.
std::optional<Kind> ErrorOf(const std::function<void()>& f) {
    // Only FloatError is turned into a result. Another exception type leaves the function and
    // fails the test that called it.
    try {
        f();
    } catch (const FloatError& error) {
        return error.kind();
    }
    return std::nullopt;
}

TEST(FloatError, CarriesTheMessageOfItsKind) {
    EXPECT_STREQ(FloatError(Kind::InvalidOperation).what(), "Invalid floating point operation");
    EXPECT_STREQ(FloatError(Kind::DivisionByZero).what(), "Floating point division by zero");
    EXPECT_STREQ(FloatError(Kind::Overflow).what(), "Floating point overflow");
}

TEST(CheckedFloat, RaisesWhereTrappingArithmeticTraps) {
    const double nan = PolynomD::NaN();
    struct Case {
        const char* name;
        std::function<void()> operation;
        std::optional<Kind> expected;
    };
    // Overflow is expected only when finite operands give a result too large for a double: 1 /
    // 1e-310 would be 1e310, above the maximum of about 1.8e308. An operand that is already
    // infinite gives an exact infinity and stays silent. A NaN operand is silent in arithmetic but
    // raises InvalidOperation in comparisons, on either side.
    const Case cases[] = {
        {"1 / 0", [] { (void)(C(1) / 0.0); }, Kind::DivisionByZero},
        {"-1 / -0", [] { (void)(C(-1) / -0.0); }, Kind::DivisionByZero},
        {"0 / 0", [] { (void)(C(0) / 0.0); }, Kind::InvalidOperation},
        {"marker / 0", [nan] { (void)(C(nan) / 0.0); }, std::nullopt},
        {"inf / 0 (exact)", [] { (void)(C(inf) / 0.0); }, std::nullopt},
        {"max * 2", [] { (void)(C(maxDouble) * 2.0); }, Kind::Overflow},
        {"max + max", [] { (void)(C(maxDouble) + maxDouble); }, Kind::Overflow},
        {"-max - max", [] { (void)(C(-maxDouble) - maxDouble); }, Kind::Overflow},
        {"1 / tiny", [] { (void)(C(1) / 1e-310); }, Kind::Overflow},
        {"inf - inf", [] { (void)(C(inf) - inf); }, Kind::InvalidOperation},
        {"0 * inf", [] { (void)(C(0) * inf); }, Kind::InvalidOperation},
        {"inf * 2 (exact)", [] { (void)(C(inf) * 2.0); }, std::nullopt},
        {"underflow passes", [] { (void)(C(1e-300) * 1e-300); }, std::nullopt},
        {"marker + 1", [nan] { (void)(C(nan) + 1.0); }, std::nullopt},
        {"other NaN * 0", [] { (void)(C(std::nan("")) * 0.0); }, std::nullopt},
        {"other NaN > 1", [] { (void)(C(std::nan("")) > 1.0); }, Kind::InvalidOperation},
        {"marker < 1", [nan] { (void)(C(nan) < 1.0); }, Kind::InvalidOperation},
        {"1 >= marker", [nan] { (void)(C(1) >= nan); }, Kind::InvalidOperation},
        {"marker == 0", [nan] { (void)(C(nan) == 0.0); }, Kind::InvalidOperation},
        {"inf > max (no NaN)", [] { (void)(C(inf) > maxDouble); }, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.operation), c.expected) << c.name;
    }
}

TEST(CheckedFloat, MarkerPassesThroughArithmeticUnchanged) {
    const C marker = PolynomD::NaN();
    EXPECT_TRUE(PolynomD::IsNaN((marker + 1.0).Value()));
    EXPECT_TRUE(PolynomD::IsNaN((marker * 0.5).Value()));
    EXPECT_TRUE(PolynomD::IsNaN((C(2) * marker).Value()));
    // The marker enters as the right operand and must then last through two further
    // multiplications, one of them by a negative number.
    EXPECT_TRUE(PolynomD::IsNaN(((C(3) + marker) * 0.5 * -4.0).Value()));
}

TEST(CheckedFloat, FloorToInt32) {
    EXPECT_EQ(FloorToInt32(C(2.9)), 2);
    // Rounding goes towards minus infinity, so -0.5 gives -1, where a plain cast would give 0.
    EXPECT_EQ(FloorToInt32(C(-0.5)), -1);
    EXPECT_EQ(FloorToInt32(C(-2147483648.0)), std::numeric_limits<int32_t>::min());
    // The range is not symmetric: -2147483648 is still a valid int32_t, while 2147483648 is one
    // more than the largest.
    EXPECT_EQ(ErrorOf([] { FloorToInt32(C(2147483648.0)); }), Kind::InvalidOperation);
    EXPECT_EQ(ErrorOf([] { FloorToInt32(C(PolynomD::NaN())); }), Kind::InvalidOperation);
}

TEST(NarrowToSingle, KeepsMarkersAndRejectsValuesBeyondTheRange) {
    // The bits are compared because a NaN is unequal even to itself.
    EXPECT_EQ(std::bit_cast<uint32_t>(NarrowToSingle(PolynomD::NaN())), 0xFFFFFFFFu);
    EXPECT_TRUE(PolynomF::IsNaN(NarrowToSingle(PolynomD::NaN())));
    EXPECT_EQ(NarrowToSingle(1.5), 1.5f);
    EXPECT_EQ(NarrowToSingle(0.1), 0.1f);
    EXPECT_EQ(NarrowToSingle(1e-50), 0.0f); // underflow passes silently
    EXPECT_TRUE(std::isinf(NarrowToSingle(-inf)));

    constexpr double largest = std::numeric_limits<float>::max();
    EXPECT_EQ(NarrowToSingle(largest), std::numeric_limits<float>::max());
    // Below half a unit above the largest float the value still rounds down to it.
    EXPECT_EQ(NarrowToSingle(std::nextafter(0x1.ffffffp127, 0.0)),
              std::numeric_limits<float>::max());
    // 0x1.ffffffp127 lies exactly halfway between the largest float and 2^128. Ties round to even,
    // which here means up, so it is the first double that overflows.
    for (double beyond : {0x1.ffffffp127, -0x1.ffffffp127, 1e39, maxDouble}) {
        EXPECT_EQ(ErrorOf([beyond] { NarrowToSingle(beyond); }), Kind::Overflow) << beyond;
    }
}

} // namespace
