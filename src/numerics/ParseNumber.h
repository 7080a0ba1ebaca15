#pragma once

// The lenient number parser used wherever numbers are read from text (decimal comma).

#include <stdexcept>
#include <string>
#include <string_view>

// A text that looked like a number but is none: '"TEXT" is an invalid float' or
// '"TEXT" is an invalid integer'.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static ConversionError InvalidFloat(std::string_view text);
    static ConversionError InvalidInteger(std::string_view text);
};

// The 64-bit value of a number text, or `defaultValue` for anything that is no number.
// Throws ConversionError for a comma after the exponent mark and for a value beyond the 64-bit
// range; never returns NaN or infinity for a text.
double ParseNumber(std::string_view text, double defaultValue);
