#pragma once

// Checks that an operation raises the floating-point error of a given kind.

#include "numerics/FloatError.h"

#include <functional>

#include <gtest/gtest.h>

inline void ExpectFloatError(FloatError::Kind kind, const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no FloatError";
    } catch (const FloatError& error) {
        EXPECT_EQ(error.kind(), kind) << error.what();
    }
}
