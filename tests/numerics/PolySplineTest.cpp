// TPolySpline: the piece search and its rule at joints and gaps, the text, the derivative and
// the antiderivative. The builders are tested in SplineBuildersTest.cpp.
#include "FloatErrorExpectations.h"
#include "numerics/FloatError.h"
#include "numerics/Polynom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using P = PolynomD;
using Point = P::TInterpolatePoint;
using Points = std::vector<Point>;

std::unique_ptr<P::TPolynom> MakePolynom(std::initializer_list<double> lowestFirst) {
    auto p = std::make_unique<P::TPolynom>();
    uint32_t i = static_cast<uint32_t>(lowestFirst.size());
    for (auto it = std::rbegin(lowestFirst); it != std::rend(lowestFirst); ++it) {
        p->SetCoefficient(--i, *it);
    }
    return p;
}

void AddPart(P::TPolySpline& spline, std::initializer_list<double> local, double from, double to) {
    spline.AppendPart(*MakePolynom(local), from, to);
}

TEST(TPolySpline, EmptySpline) {
    P::TPolySpline spline;
    EXPECT_TRUE(P::IsNaN(spline.Evaluate(0)));
    EXPECT_EQ(spline.ToString(), "");
    EXPECT_EQ(spline.PartCount(), 0u);
}

TEST(TPolySpline, SharedEndPointBelongsToTheRightHandPiece) {
    P::TPolySpline spline;
    AddPart(spline, {10}, 0, 1);
    AddPart(spline, {20, 1}, 1, 2); // 20 + (x - 1)
    const struct {
        double x;
        double expected; // NaN: the marker
    } cases[] = {{0, 10}, {0.5, 10},        {1, 20},     {1.5, 20.5},
                 {2, 21}, {2.0000001, NAN}, {-0.1, NAN}, {1e300, NAN}};
    // The search result must not depend on where the previous call ended.
    for (uint32_t start : {0u, 1u, 7u}) {
        for (const auto& c : cases) {
            uint32_t cursor = start;
            const double value = spline.EvaluateFrom(c.x, cursor);
            if (std::isnan(c.expected)) {
                EXPECT_TRUE(P::IsNaN(value)) << c.x;
                EXPECT_TRUE(P::IsNaN(spline.Evaluate(c.x))) << c.x;
            } else {
                EXPECT_EQ(value, c.expected) << c.x;
                EXPECT_EQ(spline.Evaluate(c.x), c.expected) << c.x;
            }
        }
    }
    uint32_t cursor = 0;
    spline.EvaluateFrom(1.5, cursor);
    EXPECT_EQ(cursor, 1u);
    spline.EvaluateFrom(-5, cursor);
    EXPECT_EQ(cursor, 0u);
}

// Wherever the search starts (the piece of the previous x), it ends at the piece that holds x and
// gives that piece's value: a joint belongs to the right-hand piece, the right end of the last
// piece to the last piece. Outside the spline it gives the marker and ends at the nearer end.
TEST(TPolySpline, SearchFindsThePieceThatHoldsX) {
    std::mt19937_64 random(5);
    Points points;
    for (int i = 0; i <= 57; ++i) {
        points.push_back({100 + i * 0.75 + (i % 3) * 0.125, std::cos(i * 0.3), 0});
    }
    auto spline = P::CubicSpline(points);
    const double from = points.front().X;
    const double to = points.back().X;
    std::vector<double> xs;
    std::uniform_real_distribution<double> inside(from, to);
    std::uniform_real_distribution<double> around(from - 5, to + 5);
    for (int i = 0; i < 3000; ++i) {
        xs.push_back(i % 2 ? inside(random) : around(random));
    }
    for (double x = from - 1; x <= to + 1; x += 0.05) {
        xs.push_back(x);
    }
    for (const Point& p : points) {
        xs.push_back(p.X);
        xs.push_back(std::nextafter(p.X, -1e9));
        xs.push_back(std::nextafter(p.X, 1e9));
    }
    const uint32_t last = spline->PartCount() - 1;
    uint32_t cursor = 0;
    for (double x : xs) {
        const double value = spline->EvaluateFrom(x, cursor);
        const uint32_t found = cursor;
        ASSERT_LE(found, last) << x;
        const auto& part = spline->Parts[found];
        if (x < from || x > to) {
            EXPECT_TRUE(P::IsNaN(value)) << x;
            EXPECT_EQ(found, x < from ? 0U : last) << x;
            continue;
        }
        ASSERT_LE(part.StartX, x) << x;
        if (found < last)
            ASSERT_LT(x, part.EndX) << x; // a joint belongs to the piece on its right
        else
            ASSERT_LE(x, part.EndX) << x;
        ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(part.ValueAt(x))) << x;
    }
    // The pieces join without gaps, so every x from the first start to the last end was held.
    for (uint32_t k = 1; k <= last; ++k)
        ASSERT_EQ(spline->Parts[k - 1].EndX, spline->Parts[k].StartX) << k;
}

// Evaluation changes nothing: a walk keeps its place in a cursor. A walk through a cursor of its
// own (EvaluateFrom, as the work integral reads the curves) and one through a TCursor
// (EvaluateAlong, as the diagrams draw them) end at the same piece with the same value, also at
// joints, at the ends of a gap and outside; and they give the value of a fresh search
// (Evaluate) but at the right end of a piece before a gap, which a search from the right ends in.
TEST(TPolySpline, WalksThroughCursorsGiveTheValuesOfAFreshSearch) {
    P::TPolySpline curve;
    AddPart(curve, {1, 2}, 0, 1);
    AddPart(curve, {3, -1}, 1, 2.5);
    AddPart(curve, {-4, 0.5, 0.25}, 2.5, 3);
    AddPart(curve, {7}, 4, 6); // a gap from 3 to 4
    AddPart(curve, {8, 1}, 6, 7);
    const P::TPolySpline& spline = curve;
    std::vector<double> xs = {0, 0.5, 1, 2.5, 3, 3.5, 4, 6, 7, 7.5, -1, 3, 2.9, 3, 4, 1, 6.5, 3};
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> pick(-1, 8);
    for (int i = 0; i < 500; ++i) {
        xs.push_back(i % 3 == 0 ? std::round(pick(random) * 2) / 2 : pick(random));
    }
    uint32_t cursor = 0;
    TCursor walk;
    for (double x : xs) {
        const double own = spline.EvaluateFrom(x, cursor);
        const double along = spline.EvaluateAlong(x, walk);
        const double value = spline.Evaluate(x);
        ASSERT_EQ(std::bit_cast<uint64_t>(own), std::bit_cast<uint64_t>(along)) << x;
        ASSERT_EQ(cursor, walk.Pieces[0]) << x;
        if (x != 3) {
            ASSERT_EQ(std::bit_cast<uint64_t>(own), std::bit_cast<uint64_t>(value)) << x;
        }
    }
}

TEST(TPolySpline, GapBetweenPiecesGivesTheMarker) {
    P::TPolySpline spline;
    AddPart(spline, {1}, 0, 1);
    AddPart(spline, {2}, 2, 3);
    AddPart(spline, {3}, 3, 4);
    EXPECT_TRUE(P::IsNaN(spline.Evaluate(1.5)));
    EXPECT_EQ(spline.Evaluate(3.5), 3);
}

TEST(TPolySpline, EvaluateComparesItsArgument) {
    P::TPolySpline spline;
    AddPart(spline, {1}, 0, 1);
    ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { spline.Evaluate(P::NaN()); });
    ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { spline.Evaluate(NAN); });
}

TEST(TPolySpline, ToStringShowsEachPieceWithItsRange) {
    P::TPolySpline spline;
    AddPart(spline, {1, 1}, 0, 1);
    EXPECT_EQ(spline.ToString(), "(0 | 1 |  + 1 X^1 + 1 X^0) ");
    AddPart(spline, {-0.5, 2}, 1, 2.5);
    EXPECT_EQ(spline.ToString(), "(0 | 1 |  + 1 X^1 + 1 X^0) (1 | 2,5 |  + 2 X^1 - 0,5 X^0) ");
}

TEST(TPolySpline, AntiderivativeKeepsItsConstantAtTheStartAndIsContinuous) {
    P::TPolySpline spline;
    AddPart(spline, {2}, 0, 1);
    AddPart(spline, {3}, 1, 2);
    const auto anti = spline.AntiderivativeSpline(5);
    ASSERT_EQ(anti->PartCount(), 2u);
    EXPECT_EQ(anti->Evaluate(0), 5);
    EXPECT_EQ(anti->GetPart(0).ValueAt(1), 7);
    EXPECT_EQ(anti->Evaluate(1), 7);
    EXPECT_EQ(anti->Evaluate(2), 10);
    EXPECT_EQ(anti->GetPart(1).StartX, 1);
    EXPECT_EQ(anti->GetPart(1).EndX, 2);

    const auto derivative = spline.DerivativeSpline();
    EXPECT_EQ(derivative->ToString(), "(0 | 1 |  + 0 X^0) (1 | 2 |  + 0 X^0) ");
}

} // namespace
