#pragma once

// The number text of the system: general format (fixed notation where it fits, exponent
// notation with E otherwise), decimal comma, a minus sign only when negative, no thousands
// separator. The shortest text that ParseNumber reads back to the same value of its width.

#include <string>

std::string FormatFloat(float value);
std::string FormatFloat(double value);
