#include "numerics/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

// Layout: fixed notation for decimal exponents from -4 to 14 (as the classic general format
// with 15 digits of precision), exponent notation outside, "1,5E20" and "1E-7": the mantissa
// with a decimal comma, the letter E, a minus sign only for a negative exponent, no leading
// zeros in the exponent. The digits are the shortest ones that read back to the same value,
// which may be up to 17 significant digits for a 64-bit value.
//
// Infinities and NaNs are never formatted by the system (the trapping arithmetic and the marker
// tests keep them out); should one arrive anyway, it reads "INF", "-INF" or "NAN", which
// ParseNumber takes for no number.

namespace {

constexpr int kLowestFixedExponent = -4;
constexpr int kHighestFixedExponent = 14;

// Significant digits without a point and the decimal exponent of the first of them, taken from
// the scientific text of std::to_chars ("d.ddde+XX" or "de-XX").
struct TDecimalDigits {
    std::string digits;
    int exponent = 0;
};

TDecimalDigits SplitScientific(std::string_view text) {
    TDecimalDigits result;
    std::size_t k = 0;
    if (k < text.size() && text[k] == '-') {
        ++k;
    }
    for (; k < text.size() && text[k] != 'e'; ++k) {
        if (text[k] != '.') {
            result.digits.push_back(text[k]);
        }
    }
    if (k < text.size()) {
        ++k; // 'e'
        if (k < text.size() && text[k] == '+') {
            ++k;
        }
        std::from_chars(text.data() + k, text.data() + text.size(), result.exponent);
    }
    return result;
}

std::string Layout(bool negative, const TDecimalDigits& d) {
    std::string text;
    if (negative) {
        text.push_back('-');
    }
    const std::string& digits = d.digits;
    const int count = static_cast<int>(digits.size());
    if (d.exponent < kLowestFixedExponent || d.exponent > kHighestFixedExponent) {
        text.push_back(digits[0]);
        if (count > 1) {
            text.push_back(',');
            text.append(digits, 1);
        }
        text.push_back('E');
        text.append(std::to_string(d.exponent));
    } else if (d.exponent >= 0) {
        const int integerDigits = d.exponent + 1;
        if (count <= integerDigits) {
            text.append(digits);
            text.append(static_cast<std::size_t>(integerDigits - count), '0');
        } else {
            text.append(digits, 0, static_cast<std::size_t>(integerDigits));
            text.push_back(',');
            text.append(digits, static_cast<std::size_t>(integerDigits));
        }
    } else {
        text.append("0,");
        text.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        text.append(digits);
    }
    return text;
}

template <typename F> std::string SpecialText(F value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    return std::signbit(value) ? "-0" : "0";
}

// Scientific text of |value| with the shortest round-trip digits, or with `precision` digits
// after the point when precision >= 0.
template <typename F> TDecimalDigits Digits(F value, int precision) {
    char buffer[160];
    const auto result = precision < 0
                            ? std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                            std::chars_format::scientific)
                            : std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                            std::chars_format::scientific, precision);
    return SplitScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

} // namespace

std::string FormatFloat(double value) {
    if (!std::isfinite(value) || value == 0) {
        return SpecialText(value);
    }
    // The shortest digits that convert back to this double; the parser converts a number text
    // to the nearest double, so the text reads back exactly.
    return Layout(std::signbit(value), Digits(value, -1));
}

std::string FormatFloat(float value) {
    if (!std::isfinite(value) || value == 0) {
        return SpecialText(value);
    }
    // A 32-bit value is read back through the nearest double, then narrowed. The shortest
    // float digits nearly always survive that double rounding; where they would not, more
    // digits are taken until they do (at most the exact decimal expansion, which a double
    // holds exactly).
    TDecimalDigits digits = Digits(value, -1);
    for (int precision = static_cast<int>(digits.digits.size()); precision < 150; ++precision) {
        const std::string plain =
            digits.digits + "e" +
            std::to_string(digits.exponent - static_cast<int>(digits.digits.size()) + 1);
        double readBack = 0;
        std::from_chars(plain.data(), plain.data() + plain.size(), readBack);
        if (static_cast<float>(readBack) == std::fabs(value)) {
            break;
        }
        digits = Digits(value, precision);
    }
    return Layout(std::signbit(value), digits);
}
