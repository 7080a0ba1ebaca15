#include "numerics/ParseNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

ConversionError ConversionError::InvalidFloat(std::string_view text) {
    return ConversionError("\"" + std::string(text) + "\" is an invalid float");
}

ConversionError ConversionError::InvalidInteger(std::string_view text) {
    return ConversionError("\"" + std::string(text) + "\" is an invalid integer");
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decides whether a number text that std::from_chars found out of range is too large or too
// small: the decimal exponent of its first non-zero digit is positive for an overflow (beyond
// about 1.8e308) and negative for an underflow (below about 2.5e-324).
bool IsBeyondRange(std::string_view integerDigits, std::string_view fractionDigits,
                   std::string_view exponentText) {
    int64_t exponent = 0;
    bool negative = false;
    for (char c : exponentText) {
        if (c == '-') {
            negative = true;
        } else if (exponent < 1'000'000'000) { // saturates; far beyond either limit
            exponent = exponent * 10 + (c - '0');
        }
    }
    if (negative) {
        exponent = -exponent;
    }
    int64_t position = static_cast<int64_t>(integerDigits.size());
    for (char c : integerDigits) {
        if (c != '0') {
            return position - 1 + exponent > 0;
        }
        --position;
    }
    int64_t place = -1;
    for (char c : fractionDigits) {
        if (c != '0') {
            return place + exponent > 0;
        }
        --place;
    }
    return false;
}

} // namespace

double ParseNumber(std::string_view text, double defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    // The character walk: only digits, one comma, one exponent mark and a minus sign at the very
    // start or right after the exponent mark; none of the marks may end the text.
    const std::size_t n = text.size();
    std::size_t commaAt = std::string_view::npos;
    std::size_t exponentAt = std::string_view::npos;
    for (std::size_t k = 0; k < n; ++k) {
        const char c = text[k];
        const bool last = k + 1 == n;
        if (c == '-') {
            const bool afterMark = k > 0 && (text[k - 1] == 'e' || text[k - 1] == 'E');
            if ((k != 0 && !afterMark) || last) {
                return defaultValue;
            }
        } else if (c == 'e' || c == 'E') {
            if (exponentAt != std::string_view::npos || last) {
                return defaultValue;
            }
            exponentAt = k;
        } else if (c == ',') {
            if (commaAt != std::string_view::npos || last) {
                return defaultValue;
            }
            commaAt = k;
        } else if (!IsDigit(c)) {
            return defaultValue;
        }
    }
    if (commaAt != std::string_view::npos && exponentAt != std::string_view::npos &&
        commaAt > exponentAt) {
        throw ConversionError::InvalidFloat(text);
    }

    // Rewrite as the plain ASCII form that std::from_chars reads ("C" conventions, never the
    // user's locale): an empty digit string before or after the comma counts as zero.
    const std::string_view mantissa = text.substr(0, exponentAt);
    const bool negative = !mantissa.empty() && mantissa[0] == '-';
    const std::string_view unsignedPart = mantissa.substr(negative ? 1 : 0);
    const std::size_t comma = unsignedPart.find(',');
    const std::string_view integerDigits = unsignedPart.substr(0, comma);
    const std::string_view fractionDigits =
        comma == std::string_view::npos ? std::string_view() : unsignedPart.substr(comma + 1);
    const std::string_view exponentText =
        exponentAt == std::string_view::npos ? std::string_view() : text.substr(exponentAt + 1);

    std::string plain;
    plain.reserve(text.size() + 3);
    if (negative) {
        plain.push_back('-');
    }
    if (integerDigits.empty()) {
        plain.push_back('0');
    } else {
        plain.append(integerDigits);
    }
    if (!fractionDigits.empty()) {
        plain.push_back('.');
        plain.append(fractionDigits);
    }
    if (!exponentText.empty()) {
        plain.push_back('e');
        plain.append(exponentText);
    }

    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // A value beyond the 64-bit range is no number; a value too small for it reads as a
        // zero of its sign, the nearest 64-bit value.
        if (IsBeyondRange(integerDigits, fractionDigits, exponentText)) {
            throw ConversionError::InvalidFloat(text);
        }
        return negative ? -0.0 : 0.0;
    }
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size() ||
        !std::isfinite(value)) {
        throw ConversionError::InvalidFloat(text);
    }
    return value;
}
