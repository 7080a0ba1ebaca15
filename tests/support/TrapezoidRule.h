#pragma once

// The trapezoid rule written as plainly as it reads: the reference that the work integral in
// blocks (TEffectivePower::IntegrateExactly) must match bit for bit, and the same error where
// one arises.

#include "numerics/CheckedFloat.h"
#include "numerics/Polynom.h"

#include <cstdint>

// The trapezoid rule over f from a to b with n steps; steps that are the marker are left out.
// Both abscissae of a step afresh from a, i and h (no running sum), so every inner point is
// evaluated twice with the same value; f is read along one walk from a to b.
inline double Integrate(const PolynomD::IFunction& f, double a, double b, int32_t n) {
    using C = Checked<double>;
    if (n < 1) {
        return 0;
    }
    const C h = (C(b) - a) / static_cast<double>(n);
    C sum = 0;
    TCursor cursor;
    for (int32_t i = 1; i <= n; ++i) {
        const C left = C(a) + C(static_cast<double>(i - 1)) * h;
        const C right = C(a) + C(static_cast<double>(i)) * h;
        const C fLeft = f.EvaluateAlong(left.Value(), cursor);
        const C fRight = f.EvaluateAlong(right.Value(), cursor);
        // A marker from f passes through these operations unchanged, so such a step is the
        // marker and is left out.
        const C t = (fLeft + fRight) * 0.5 * h;
        if (!PolynomD::IsNaN(t.Value())) {
            sum = sum + t;
        }
    }
    return sum.Value();
}
