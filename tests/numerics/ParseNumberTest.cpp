/*
 * Checks the three outcomes of ParseNumber: a value, the caller's default for text that is no
 * number, and a ConversionError for certain malformed exponents and for values too large for a
 * double. Most tests pass kDefault, whose bit pattern IsDefault recognises, so a returned default
 * cannot be mistaken for a parsed value.
 */
#include "numerics/ParseNumber.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// A default that no text can give: a NaN with its own bit pattern.
const double kDefault = std::bit_cast<double>(uint64_t{0x7FF0000000000123});

// A NaN never equals itself, so == would be false even for the default.
bool IsDefault(double value) {
    return std::bit_cast<uint64_t>(value) == std::bit_cast<uint64_t>(kDefault);
}

// Digits may be missing before the comma, or between the comma and the exponent: ",5" is 0.5 and
// "5,e1" is 50. With no digits before the exponent the value is 0. Results too small for a double
// round to the nearest value, so "3e-324" becomes the smallest positive double, about 4.94e-324,
// and "1e-999" becomes 0.
TEST(ParseNumber, Numbers) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"3,25", 3.25},
        {"-3,25", -3.25},
        {"1e3", 1000},
        {"1E3", 1000},
        {"2,5e-3", 0.0025},
        {"-1e-3", -0.001},
        {",5", 0.5},
        {"e5", 0},
        {"5,e1", 50},
        {"-,5", -0.5},
        {"0", 0},
        {"007", 7},
        {"12,500", 12.5},
        {"0,1", 0.1},
        {"42183,5868055556", 42183.5868055556},
        {"1,7976931348623157e308", std::numeric_limits<double>::max()},
        {"4,9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
        {"3e-324", std::numeric_limits<double>::denorm_min()},
        {"0e99999999999999999999", 0},
        {"1e-999", 0}, // too small for 64 bits: the nearest value, zero
        {"0,000000000000000000000000000000000000000000000000001e-300", 0},
        {"1e-99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseNumber(c.text, kDefault), c.value) << c.text;
    }
    // The table cannot check this, because -0 == 0 holds.
    EXPECT_TRUE(std::signbit(ParseNumber("-0", kDefault)));
    EXPECT_TRUE(std::signbit(ParseNumber("-1e-999", kDefault)));
    EXPECT_FALSE(std::signbit(ParseNumber("0", kDefault)));
}

TEST(ParseNumber, ManyDigitsAreRoundedOnce) {
    // Long digit strings are one decimal value, rounded once to the nearest double.
    const std::string longOne = "1" + std::string(400, '0');
    // A one with 400 zeros is 1e400, beyond the range of a double.
    EXPECT_THROW(ParseNumber(longOne, kDefault), ConversionError);
    EXPECT_EQ(ParseNumber("0," + std::string(400, '0') + "1", kDefault), 0);
    EXPECT_EQ(ParseNumber(std::string(500, '0') + "15" + "e-1", kDefault), 1.5);
    EXPECT_EQ(ParseNumber("9007199254740993", kDefault), 9007199254740992.0); // tie to even
    // 9007199254740993 is halfway between two doubles and goes to the even one, 9007199254740992.
    // The digit 19 places after the comma lifts the value above the tie, so dropping late digits
    // would give the wrong neighbour.
    EXPECT_EQ(ParseNumber("9007199254740993,0000000000000000001", kDefault), 9007199254740994.0);
}

// A text may not end in a comma, a sign or an E, and spaces, a leading plus and a decimal point
// are not accepted. These give the default without an exception.
TEST(ParseNumber, NoNumberGivesTheDefault) {
    const char* cases[] = {
        "",           " 5",     "5 ",    "3.25", "1e",   "5,",   "-",        "1e-", "--1",
        "1-2",        "1e5e2",  "1,2,3", "+5",   "1E5e", "e",    ",",        "-e",  "5-",
        "a",          "1x",     "NAN",   "INF",  "inf",  "1,5 ", "\xC3\xA4",
        "1\u2009000", // thin space as a thousands separator
        "1e--5",      "1,2e3,",
    };
    for (const char* text : cases) {
        EXPECT_TRUE(IsDefault(ParseNumber(text, kDefault))) << '"' << text << '"';
    }
    EXPECT_EQ(ParseNumber("x", -1), -1);
}

// A comma inside the exponent raises, as in "1e5,3", while a second comma before any exponent, as
// in "1,2,3", only gives the default. 1,7976931348623159e308 is just far enough above the largest
// double to round out of range.
TEST(ParseNumber, ConversionErrors) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"1e5,3", "\"1e5,3\" is an invalid float"},
        {"1e-,5", "\"1e-,5\" is an invalid float"},
        {"e,5", "\"e,5\" is an invalid float"},
        {"1e999", "\"1e999\" is an invalid float"},
        {"-1e999", "\"-1e999\" is an invalid float"},
        {"1,7976931348623159e308", "\"1,7976931348623159e308\" is an invalid float"},
        {"1e99999999999999999999", "\"1e99999999999999999999\" is an invalid float"},
    };
    for (const auto& c : cases) {
        try {
            ParseNumber(c.text, kDefault);
            // Without this line a call that returns normally would pass unnoticed.
            ADD_FAILURE() << c.text << " gave no error";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(ConversionError, IntegerMessage) {
    // The factory functions return the error object, so its message can be checked without a
    // throw.
    EXPECT_STREQ(ConversionError::InvalidInteger("12a").what(), "\"12a\" is an invalid integer");
    EXPECT_STREQ(ConversionError::InvalidFloat("").what(), "\"\" is an invalid float");
}

} // namespace
