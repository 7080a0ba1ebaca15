#pragma once

// Splines written piece by piece, for tests that give a record curves of their own.

#include "numerics/Polynom.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace test_splines {

using Spline = PolynomD::TPolySpline;

struct Piece {
    double StartX;
    double EndX;
    std::vector<double> Coefficients; // in s = x - StartX, lowest power first
};

inline std::unique_ptr<Spline> MakeSpline(std::initializer_list<Piece> pieces) {
    auto spline = std::make_unique<Spline>();
    for (const Piece& piece : pieces) {
        auto func = std::make_unique<PolynomD::TPolynom>();
        for (uint32_t i = 0; i < piece.Coefficients.size(); ++i)
            func->SetCoefficient(i, piece.Coefficients[i]);
        spline->AppendPart(*func, piece.StartX, piece.EndX);
    }
    return spline;
}

} // namespace test_splines
