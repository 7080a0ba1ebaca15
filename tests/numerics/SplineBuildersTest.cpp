// The spline builders: SortPoints, CubicSpline and SplineFromDerivatives (the distance fit).
#include "FloatErrorExpectations.h"
#include "TrapezoidRule.h"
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

// The third member is 0 in each sample, which marks Y as a value of the curve. A 1 there marks Y
// as a derivative, which CubicSpline rejects and SplineFromDerivatives needs.
Points ValueSamples(std::initializer_list<std::pair<double, double>> xy) {
    Points points;
    for (const auto& [x, y] : xy) {
        points.push_back({x, y, 0});
    }
    return points;
}

// The classic recursive quicksort as a reference for the order of equal X.
void ReferenceSort(Points& a, int lo, int hi) {
    // The pivot is a copy because the swaps below move elements, so a reference could change its X
    // in the middle of a pass. The range must hold at least one element, as this line reads it
    // unconditionally.
    const Point pivot = a[static_cast<size_t>((lo + hi) / 2)];
    int i = lo;
    int j = hi;
    do {
        // Both scans stop at an X equal to the pivot's, so equal elements are swapped too. That
        // makes the sort unstable and decides the order of ties; with <= here the ties would come
        // out differently and a scan could leave the range.
        while (a[static_cast<size_t>(i)].X < pivot.X) {
            ++i;
        }
        while (pivot.X < a[static_cast<size_t>(j)].X) {
            --j;
        }
        // The swap also runs when i and j meet. It then changes nothing, but both indexes must
        // still step past each other, or the loop would not end.
        if (i <= j) {
            std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) {
        ReferenceSort(a, lo, j);
    }
    if (i < hi) {
        ReferenceSort(a, i, hi);
    }
}

// The sort looks at X alone, so the tests use Y as a label: the list of Y after sorting shows
// which of several samples with equal X went where.
std::vector<double> Ys(const Points& points) {
    std::vector<double> ys;
    for (const Point& p : points) {
        ys.push_back(p.Y);
    }
    return ys;
}

// ---------------------------------------------------------------------------------------------

TEST(SortPoints, EqualXEndInTheOrderOfTheHoarePartition) {
    // Both bounds are inclusive. The first pass swaps the outer two, giving 3, 2, 1, then swaps
    // the middle one with itself, and no part of two or more remains. A stable sort would leave 1,
    // 2, 3.
    Points three = ValueSamples({{1, 1}, {1, 2}, {1, 3}});
    P::SortPoints(three, 0, 2);
    EXPECT_EQ(Ys(three), (std::vector<double>{3, 2, 1}));

    // The pivot is index (0 + 3) / 2 = 1 with X = 1. Swapping the ends gives Y = 4, 2, 3, 1, and
    // sorting the right part, two samples with X = 2, swaps them to 4, 2, 1, 3.
    Points four = ValueSamples({{2, 1}, {1, 2}, {2, 3}, {1, 4}});
    P::SortPoints(four, 0, 3);
    EXPECT_EQ(Ys(four), (std::vector<double>{4, 2, 1, 3}));

    // An empty array has the last index -1, so the bounds cross and no element may be read.
    Points empty;
    P::SortPoints(empty, 0, -1);
    EXPECT_TRUE(empty.empty());
}

TEST(SortPoints, MatchesTheRecursiveQuicksortOnManyEqualX) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Points points;
        // n is at least 1, because ReferenceSort cannot take an empty range.
        const int n = 1 + static_cast<int>(random() % 300);
        for (int i = 0; i < n; ++i) {
            // Up to 300 samples share 12 values of X, so ties are frequent. Y is the original
            // index, which makes the comparison below one of whole permutations. The random third
            // member must not influence the order, since the reference ignores it.
            points.push_back({static_cast<double>(random() % 12), static_cast<double>(i),
                              static_cast<int32_t>(random() % 2)});
        }
        Points expected = points;
        ReferenceSort(expected, 0, n - 1);
        P::SortPoints(points, 0, n - 1);
        ASSERT_EQ(Ys(points), Ys(expected)) << "round " << round;
    }
}

TEST(SortPoints, LargeSortedAndReversedInputs) {
    Points points;
    // X falls from 200000 to 1. A quicksort that took its pivot from an end would split off one
    // element at a time here, with quadratic time and very deep recursion; a middle pivot halves
    // the range.
    for (int i = 0; i < 200000; ++i) {
        points.push_back({static_cast<double>(200000 - i), static_cast<double>(i), 0});
    }
    P::SortPoints(points, 0, 199999);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const Point& a, const Point& b) { return a.X < b.X; }));
}

// An ordered comparison with a NaN raises the invalid operation flag even when the NaN is quiet,
// so such a sample must end in an error and not in some arbitrary order.
TEST(SortPoints, NaNXIsAnInvalidOperation) {
    Points points = ValueSamples({{1, 0}, {P::NaN(), 0}, {0, 0}});
    ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { P::SortPoints(points, 0, 2); });
}

// ---------------------------------------------------------------------------------------------

TEST(CubicSpline, FewSamples) {
    // With fewer than two samples there is no interval to span, and the result is a spline without
    // pieces, not an error.
    Points none;
    EXPECT_EQ(P::CubicSpline(none)->PartCount(), 0u);
    Points one = ValueSamples({{1, 2}});
    EXPECT_EQ(P::CubicSpline(one)->PartCount(), 0u);
    Points two = ValueSamples({{3, 6}, {1, 2}});
    const auto line = P::CubicSpline(two);
    // The text shows the local polynomial, whose X counts from the start of the piece: 2 * (x - 1)
    // + 2, so x = 2 gives 4.
    EXPECT_EQ(line->ToString(), "(1 | 3 |  + 2 X^1 + 2 X^0) ");
    EXPECT_EQ(line->Evaluate(2), 4);
    EXPECT_EQ(two[0].X, 1); // the caller's array is sorted
}

TEST(CubicSpline, WorkedExampleSlopes) {
    // The chords have the slopes 1 / 1 = 1 and 0 / 2 = 0, and the curve takes them over as its
    // slopes at the two outer ends. The inner slope mixes both, with the larger weight on the
    // shorter interval.
    Points points = ValueSamples({{0, 0}, {1, 1}, {3, 1}});
    const auto spline = P::CubicSpline(points);
    ASSERT_EQ(spline->PartCount(), 2u);
    const auto slope = spline->DerivativeSpline();
    EXPECT_EQ(slope->Evaluate(0), 1);
    EXPECT_EQ(slope->Evaluate(1), 4.0 / 6.0); // w = 4 / (2 + 4); (2/3) * 1 + (1/3) * 0
    EXPECT_NEAR(slope->Evaluate(3), 0, 1e-15);
    EXPECT_NEAR(slope->GetPart(0).ValueAt(1), 4.0 / 6.0, 1e-15); // continuous slope
    // At the start of a piece the local X is 0 and just the constant remains, so equality can be
    // exact. At the end of a piece all terms are summed, which needs a tolerance.
    EXPECT_EQ(spline->Evaluate(0), 0);
    EXPECT_EQ(spline->Evaluate(1), 1);
    EXPECT_NEAR(spline->GetPart(0).ValueAt(1), 1, 1e-15);
    EXPECT_NEAR(spline->Evaluate(3), 1, 1e-15);
}

TEST(CubicSpline, FallingOrderGivesTheSameSpline) {
    Points rising = ValueSamples({{0, 1}, {0.5, 3}, {2, -1}, {2.25, 0}, {4, 4}});
    Points falling(rising.rbegin(), rising.rend());
    const auto a = P::CubicSpline(rising);
    const auto b = P::CubicSpline(falling);
    // The texts hold the shortest digits that identify each double, so equal texts mean equal
    // coefficients, not merely close ones.
    EXPECT_EQ(a->ToString(), b->ToString());
    EXPECT_EQ(Ys(falling), Ys(rising));
}

TEST(CubicSpline, ReproducesALinearFunction) {
    // Samples of 3x - 2 at unit distances, read at multiples of 1/8, are all exact in binary, so
    // no rounding is allowed for. The uneven distances below bring in quotients that do round.
    Points even = ValueSamples({{0, -2}, {1, 1}, {2, 4}, {3, 7}});
    const auto exact = P::CubicSpline(even);
    for (double x = 0; x <= 3; x += 0.125) {
        EXPECT_EQ(exact->Evaluate(x), 3 * x - 2) << x;
    }
    Points uneven = ValueSamples({{0, -2}, {0.5, -0.5}, {2, 4}, {2.25, 4.75}, {5, 13}, {9, 25}});
    const auto close = P::CubicSpline(uneven);
    for (double x = 0; x <= 9; x += 0.0625) {
        EXPECT_NEAR(close->Evaluate(x), 3 * x - 2, 1e-13) << x;
    }
}

// Long trips reach thousands of seconds: the pieces must keep their digits there.
TEST(CubicSpline, MeetsEverySampleFarFromZero) {
    Points points;
    for (int i = 0; i <= 600; ++i) {
        const double x = 7000 + 0.1 * i;
        points.push_back({x, 50 * std::sin(x / 3) + 0.01 * x * x, 0});
    }
    // CubicSpline sorts the caller's array in place, so the expected values are kept in a copy of
    // their own.
    const Points samples = points;
    const auto spline = P::CubicSpline(points);
    ASSERT_EQ(spline->PartCount(), 600u);
    for (size_t j = 0; j < samples.size(); ++j) {
        // The tolerance is relative: at x = 7000, Y is near 490000 and about 0.0005 is allowed.
        // Local coordinates keep the powers small, since each offset is at most about 0.1 instead
        // of 7000.
        const double tolerance = 1e-9 * std::fabs(samples[j].Y);
        EXPECT_NEAR(spline->Evaluate(samples[j].X), samples[j].Y, tolerance) << j;
        if (j > 0) {
            // Evaluate gives an inner joint to the piece on its right, so the end of the left-hand
            // piece has to be asked for directly.
            EXPECT_NEAR(spline->GetPart(static_cast<uint32_t>(j - 1)).ValueAt(samples[j].X),
                        samples[j].Y, tolerance)
                << j;
        }
    }
}

TEST(CubicSpline, DerivativeAndAntiderivativeAgreeWithTheCurve) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(0.2, 2.0);
    std::uniform_real_distribution<double> value(-5, 5);
    Points points;
    double x = 100;
    for (int i = 0; i < 40; ++i) {
        points.push_back({x, value(random), 0});
        x += step(random);
    }
    const auto spline = P::CubicSpline(points);
    const auto slope = spline->DerivativeSpline();
    const auto area = spline->AntiderivativeSpline(-3);
    const auto areaSlope = area->DerivativeSpline();
    const double from = points.front().X;
    const double to = points.back().X;
    EXPECT_EQ(area->Evaluate(from), -3);
    // The margin of 0.01 keeps t - h and t + h inside the spline; beyond its ends Evaluate gives
    // the marker, which would spoil the difference quotient.
    for (double t = from + 0.01; t < to - 0.01; t += 0.037) {
        const double h = 1e-5;
        const double numeric = (spline->Evaluate(t + h) - spline->Evaluate(t - h)) / (2 * h);
        EXPECT_NEAR(slope->Evaluate(t), numeric, 1e-5 * (1 + std::fabs(numeric))) << t;
        EXPECT_NEAR(areaSlope->Evaluate(t), spline->Evaluate(t), 1e-12 * 1000) << t;
    }
    for (uint32_t i = 1; i < area->PartCount(); ++i) {
        const auto& right = area->GetPart(i);
        // The antiderivative of each piece needs its own constant, carried over from the end of
        // the piece before. Without that the area would jump at the joints.
        EXPECT_NEAR(area->GetPart(i - 1).ValueAt(right.StartX), right.ValueAt(right.StartX), 1e-11);
        // The slope is continuous at every joint too.
        EXPECT_NEAR(slope->GetPart(i - 1).ValueAt(right.StartX), slope->Evaluate(right.StartX),
                    1e-9);
    }
    EXPECT_NEAR(area->Evaluate(to) - area->Evaluate(from), Integrate(*spline, from, to, 20000),
                1e-4);
}

TEST(CubicSpline, RejectsDerivativeSamples) {
    Points points = ValueSamples({{0, 0}, {1, 1}, {2, 0}});
    // One derivative sample among value samples is enough for the refusal. The text is compared
    // literally below, so changing the message, spelling included, fails this test.
    points[1].Derivation = 1;
    try {
        P::CubicSpline(points);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Kubic splines cannot be calculated for derivations!");
    }
}

TEST(CubicSpline, EqualOrInvalidSamplesFail) {
    const struct {
        Points points;
        FloatError::Kind kind;
    } cases[] = {
        {ValueSamples({{0, 0}, {1, 1}, {1, 2}}), FloatError::Kind::DivisionByZero},
        {ValueSamples({{0, 0}, {1, 1}, {1, 1}}), FloatError::Kind::InvalidOperation},
        {ValueSamples({{1, 1}, {1, 2}}), FloatError::Kind::DivisionByZero},
        {ValueSamples({{1, 1}, {1, 1}}), FloatError::Kind::InvalidOperation},
        {ValueSamples({{0, 0}, {1, P::NaN()}, {2, 1}}), FloatError::Kind::InvalidOperation},
        {ValueSamples({{0, 0}, {P::NaN(), 1}, {2, 1}}), FloatError::Kind::InvalidOperation},
    };
    for (const auto& c : cases) {
        Points points = c.points;
        ExpectFloatError(c.kind, [&] { P::CubicSpline(points); });
    }
}

// ---------------------------------------------------------------------------------------------

Points Samples(std::initializer_list<Point> points) {
    return Points(points);
}

TEST(SplineFromDerivatives, NeedsAValueSample) {
    // Derivatives fix a curve only up to a constant. Without a value sample to set it, the result
    // has no pieces, and no error is raised.
    Points points = Samples({{0, 1, 1}, {1, 1, 1}, {2, 1, 1}});
    EXPECT_EQ(P::SplineFromDerivatives(points, 0.1, 0.1)->PartCount(), 0u);
    Points empty;
    EXPECT_EQ(P::SplineFromDerivatives(empty, 0.1, 0.1)->PartCount(), 0u);
}

TEST(SplineFromDerivatives, WorkedExampleWithoutTolerance) {
    Points points = Samples({{2, 1, 1}, {0.5, 10, 0}, {1, 1, 1}, {0, 1, 1}});
    const auto spline = P::SplineFromDerivatives(points, 0, 0);
    // The slope is 1 and the curve must pass 10 at x = 0.5, so the constant at x = 0 is 10 - 0.5 =
    // 9.5.
    EXPECT_EQ(spline->ToString(), "(0 | 1 |  + 1 X^1 + 9,5 X^0) ");
    EXPECT_EQ(spline->Evaluate(0.5), 10);
    EXPECT_TRUE(P::IsNaN(spline->Evaluate(1.5))); // the derivative sample at 2 is not used
    EXPECT_EQ(points[0].X, 0);                    // the caller's array is sorted
    EXPECT_EQ(points[3].X, 2);
}

TEST(SplineFromDerivatives, FirstPieceIsAnchoredBeyondItsInterval) {
    Points points = Samples({{0, 2, 1}, {1, 2, 1}, {2, 2, 1}, {-1, 5, 0}});
    const auto spline = P::SplineFromDerivatives(points, 0, 0);
    ASSERT_EQ(spline->PartCount(), 1u);
    // The derivative 2 and the value 5 at -1 give 2x + 7, hence 9 at x = 1. ValueAt follows the
    // polynomial outside its interval, whereas Evaluate gives the marker there.
    EXPECT_EQ(spline->GetPart(0).ValueAt(-1), 5);
    EXPECT_TRUE(P::IsNaN(spline->Evaluate(-1)));
    EXPECT_EQ(spline->Evaluate(1), 9);
}

TEST(SplineFromDerivatives, ChainFollowsLinearDerivativesExactly) {
    // With a = b = 0 each piece's derivative is the straight line between its end samples:
    // derivative 2t gives the curve t^2 + c.
    Points points;
    for (int i = 0; i <= 8; ++i) {
        points.push_back({i * 0.5, i * 1.0, 1});
    }
    // Both value samples lie on t^2 + 3, as 4 * 4 + 3 = 19, so they agree with the derivatives and
    // leave nothing to adjust.
    points.push_back({0, 3, 0});
    points.push_back({4, 19, 0});
    const auto spline = P::SplineFromDerivatives(points, 0, 0);
    ASSERT_EQ(spline->PartCount(), 8u);
    for (double t = 0; t <= 4; t += 0.125) {
        EXPECT_NEAR(spline->Evaluate(t), t * t + 3, 1e-13) << t;
    }
    const auto slope = spline->DerivativeSpline();
    for (double t = 0; t <= 4; t += 0.125) {
        EXPECT_NEAR(slope->Evaluate(t), 2 * t, 1e-13) << t;
    }
}

TEST(SplineFromDerivatives, ZeroLeadingCoefficientsLowerThePieceDegree) {
    // Each piece is built as SetCoefficient from the cubic down to the constant would leave
    // it: zero leading coefficients lower its degree, the constant never does.
    struct Case {
        double d0, d1, d2; // derivative samples at 0, 1, 2
        double y;          // value sample at 0
        uint32_t degree;   // of both pieces
        const char* text;  // of the first piece
    };
    // In the last row the derivative rises from 0 to 1 over a width of 1, and integrating it gives
    // 0.5 X^2. Its zero X^1 term stays, because trimming stops at the first nonzero coefficient
    // from the top.
    const Case cases[] = {
        {0, 0, 0, 0, 0, " + 0 X^0"},
        {0, 0, 0, 3, 0, " + 3 X^0"},
        {2, 2, 2, 0, 1, " + 2 X^1 + 0 X^0"},
        {0, 1, 2, 1, 2, " + 0,5 X^2 + 0 X^1 + 1 X^0"},
    };
    for (const Case& c : cases) {
        // The value sample at 2 lets the chain reach the second piece. With both tolerances 0 its
        // Y does not bend the curve: the row with y = 3 still expects the constant 3.
        Points points = Samples({{0, c.d0, 1}, {1, c.d1, 1}, {2, c.d2, 1}, {0, c.y, 0}, {2, 0, 0}});
        const auto spline = P::SplineFromDerivatives(points, 0, 0);
        ASSERT_EQ(spline->PartCount(), 2u) << c.text;
        EXPECT_EQ(spline->GetPart(0).Func.ToString(), c.text);
        EXPECT_EQ(spline->GetPart(0).Func.Degree(), c.degree) << c.text;
        EXPECT_EQ(spline->GetPart(1).Func.Degree(), c.degree) << c.text;
    }
}

TEST(SplineFromDerivatives, ScaleIsTunedToMeetTheValueSample) {
    Points points;
    for (int i = 0; i <= 10; ++i) {
        points.push_back({static_cast<double>(i), 1, 1});
    }
    points.push_back({0, 0, 0});
    points.push_back({10, 12, 0});
    // The derivative 1 over a length of 10 adds up to 10, but the last value sample asks for 12,
    // so the derivatives have to be scaled by about 1.2. The first sample is met exactly, the last
    // one within 0.01.
    const auto spline = P::SplineFromDerivatives(points, 0, 0.5);
    ASSERT_EQ(spline->PartCount(), 10u);
    EXPECT_EQ(spline->Evaluate(0), 0);
    EXPECT_NEAR(spline->Evaluate(10), 12, 0.01);
    for (uint32_t i = 1; i < spline->PartCount(); ++i) {
        const auto& right = spline->GetPart(i);
        EXPECT_NEAR(spline->GetPart(i - 1).ValueAt(right.StartX), right.ValueAt(right.StartX),
                    1e-12);
    }
}

TEST(SplineFromDerivatives, LongTripKeepsItsDigits) {
    // A trip of two hours at about 20 m/s: derivative samples every second, value samples
    // every minute taken from the exact distance. Without tolerances the chain integrates the
    // speed piece by piece, so it stays within the trapezoid error of the exact distance.
    const auto speed = [](double t) { return 20 + 5 * std::sin(t / 200); };
    // This is the integral of speed, and the + 1000 makes it 0 at t = 0.
    const auto distance = [](double t) { return 20 * t - 1000 * std::cos(t / 200) + 1000; };
    Points points;
    for (int t = 0; t <= 7200; ++t) {
        points.push_back({static_cast<double>(t), speed(t), 1});
    }
    // Each value sample shares its X with a derivative sample. That is allowed between the two
    // kinds; only two derivative samples at one X make a zero width.
    for (int t = 0; t <= 7200; t += 60) {
        points.push_back({static_cast<double>(t), distance(t), 0});
    }
    const auto spline = P::SplineFromDerivatives(points, 0, 0);
    ASSERT_EQ(spline->PartCount(), 7200u);
    EXPECT_EQ(spline->GetPart(7199).EndX, 7200);
    for (int t = 0; t <= 7200; t += 7) {
        // With steps of 1 s the trapezoid error is about the change of the slope of speed divided
        // by 12. That slope stays within 0.025 either way, so the error is at most about 0.05 / 12
        // = 0.0042.
        EXPECT_NEAR(spline->Evaluate(t), distance(t), 0.01) << t;
    }
}

TEST(SplineFromDerivatives, EqualOrInvalidSamplesFail) {
    const struct {
        Points points;
        FloatError::Kind kind;
    } cases[] = {
        {Samples({{0, 1, 1}, {1, 1, 1}, {1, 2, 1}, {5, 0, 0}}), FloatError::Kind::DivisionByZero},
        {Samples({{0, 1, 1}, {1, 1, 1}, {1, 1, 1}, {5, 0, 0}}), FloatError::Kind::InvalidOperation},
        {Samples({{0, 1, 1}, {1, P::NaN(), 1}, {5, 0, 0}}), FloatError::Kind::InvalidOperation},
        {Samples({{0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {0, 0, 0}, {2, P::NaN(), 0}}),
         FloatError::Kind::InvalidOperation},
        {Samples({{0, 1, 1}, {P::NaN(), 1, 1}, {5, 0, 0}}), FloatError::Kind::InvalidOperation},
        {Samples({{0, 1, 1}, {1, 1, 1}, {5, 0, 0}}), FloatError::Kind::InvalidOperation},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Points points = cases[i].points;
        // The samples of the last row are valid, and it fails only through the NaN passed as a.
        // The row is found by its position, so new cases belong before it.
        const double a = i + 1 == std::size(cases) ? P::NaN() : 0.1;
        ExpectFloatError(cases[i].kind, [&] { P::SplineFromDerivatives(points, a, 0.1); });
    }
}

} // namespace
