// Number text: every text gives the default, a finite value or a ConversionError; every finite
// float and double made from the input bytes reads back from its text with the same bits.

#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "numerics/ParseNumber.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A NaN with its own bits, which no text can give.
const double kDefault = std::bit_cast<double>(uint64_t{0x7FF0000000000123});

void RoundTrip(double value) {
    const double back = ParseNumber(FormatFloat(value), kDefault);
    if (std::bit_cast<uint64_t>(back) != std::bit_cast<uint64_t>(value)) {
        std::abort();
    }
}

void RoundTrip(float value) {
    const float back = NarrowToSingle(ParseNumber(FormatFloat(value), kDefault));
    if (std::bit_cast<uint32_t>(back) != std::bit_cast<uint32_t>(value)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const double value = ParseNumber(text, kDefault);
        if (std::bit_cast<uint64_t>(value) != std::bit_cast<uint64_t>(kDefault)) {
            if (!std::isfinite(value)) {
                std::abort();
            }
            RoundTrip(value);
        }
    } catch (const ConversionError&) {
    }

    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        if (std::isfinite(value)) {
            RoundTrip(value);
        }
    }
    if (size >= sizeof(float)) {
        float value;
        std::memcpy(&value, data + size - sizeof value, sizeof value);
        if (std::isfinite(value)) {
            RoundTrip(value);
        }
    }
    return 0;
}
