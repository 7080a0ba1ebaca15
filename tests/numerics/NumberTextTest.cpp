/*
 * Checks the text that FormatFloat gives for doubles and floats, first against fixed tables and
 * then by reading it back. The texts use a comma as decimal separator and as few digits as still
 * identify the value. In the round trips ParseNumber turns the text into a double, and for floats
 * NarrowToSingle then brings it back to single width.
 */
#include "numerics/NumberText.h"
#include "numerics/FloatError.h"
#include "numerics/ParseNumber.h"
#include "numerics/Polynom.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// Fixed notation covers decimal exponents from -4 to 14, and exponent notation takes over on both
// sides. The sign of a negative zero is kept.
TEST(FormatFloat, DoubleTexts) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0025, "0,0025"},
        {1e20, "1E20"},
        {1.5e20, "1,5E20"},
        {-3.25, "-3,25"},
        {42183.5868055556, "42183,5868055556"},
        {1e-7, "1E-7"},
        {-1.25e-10, "-1,25E-10"},
        {0.0001, "0,0001"}, // decimal exponent -4: still fixed
        {0.00001, "1E-5"},  // exponent -5: exponent notation
        {1e14, "100000000000000"},
        {1e15, "1E15"}, // exponent 15: exponent notation
        {123456789012345.0, "123456789012345"},
        {0.5, "0,5"},
        {9.5, "9,5"},
        {1, "1"},
        {-7, "-7"},
        {1200, "1200"},
        {0.1, "0,1"},
        {0.30000000000000004, "0,30000000000000004"}, // needs 17 digits to read back
        {2.0 / 3.0, "0,6666666666666666"},
        {5e-324, "5E-324"},
        {std::numeric_limits<double>::max(), "1,7976931348623157E308"},
        {0.0, "0"},
        {-0.0, "-0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(c.value), c.text) << c.text;
    }
}

// A float must not be formatted through its double value: 0.1f widened to double is about
// 0.10000000149, which would show digits the float does not need.
TEST(FormatFloat, FloatTextsUseTheShortestDigitsOfTheFloat) {
    EXPECT_EQ(FormatFloat(1200.5f), "1200,5");
    EXPECT_EQ(FormatFloat(0.1f), "0,1");
    EXPECT_EQ(FormatFloat(13.7f), "13,7");
    EXPECT_EQ(FormatFloat(-0.0025f), "-0,0025");
    EXPECT_EQ(FormatFloat(1e20f), "1E20");
    EXPECT_EQ(FormatFloat(std::numeric_limits<float>::max()), "3,4028235E38");
    EXPECT_EQ(FormatFloat(-0.0f), "-0");
}

TEST(FormatFloat, NonFiniteValuesDoNotCrash) {
    EXPECT_EQ(FormatFloat(PolynomD::NaN()), "NAN");
    EXPECT_EQ(FormatFloat(PolynomF::NaN()), "NAN");
    EXPECT_EQ(FormatFloat(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(FormatFloat(-std::numeric_limits<float>::infinity()), "-INF");
    // ParseNumber takes none of them for a number.
    EXPECT_EQ(ParseNumber("NAN", 7), 7);
    EXPECT_EQ(ParseNumber("-INF", 7), 7);
}

// Every finite value reads back to exactly the same bits of its width.
TEST(FormatFloat, RoundTripsRandomBitPatterns) {
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    int doubles = 0;
    while (doubles < 200000) {
        const double value = std::bit_cast<double>(random());
        // Infinities and NaNs have no number text to read back. They are skipped before counting,
        // so the loop still tests 200000 finite values.
        if (!std::isfinite(value)) {
            continue;
        }
        ++doubles;
        const std::string text = FormatFloat(value);
        // The default is a NaN, so a text that ParseNumber does not accept cannot pass for the
        // finite value.
        const double back = ParseNumber(text, PolynomD::NaN());
        // Comparing bits also tells -0 from 0, which == would treat as equal. ASSERT stops at the
        // first mismatch instead of reporting thousands.
        ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(value)) << text;
    }
    int floats = 0;
    while (floats < 200000) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (!std::isfinite(value)) {
            continue;
        }
        ++floats;
        const std::string text = FormatFloat(value);
        // The text is rounded twice, to double and then to float, and must still end at the float
        // it came from.
        const float back = NarrowToSingle(ParseNumber(text, PolynomD::NaN()));
        ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(value)) << text;
    }
}

// Values that people type and the program computes: short decimals, day fractions, speeds.
TEST(FormatFloat, RoundTripsDecimalsAndTheirFloats) {
    // Runs from -100 to 99.997 in steps of 0.007.
    for (int i = -100000; i <= 100000; i += 7) {
        const double value = i / 1000.0;
        EXPECT_EQ(ParseNumber(FormatFloat(value), PolynomD::NaN()), value);
        const float single = static_cast<float>(value);
        EXPECT_EQ(NarrowToSingle(ParseNumber(FormatFloat(single), PolynomD::NaN())), single);
    }
}

} // namespace
