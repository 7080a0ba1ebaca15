#include "numerics/Polynom.h"
#include "FloatErrorExpectations.h"
#include "TrapezoidRule.h"
#include "numerics/FloatError.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

using P = PolynomD;
using TPolynom = P::TPolynom;

std::unique_ptr<TPolynom> MakePolynom(std::initializer_list<double> lowestFirst) {
    auto p = std::make_unique<TPolynom>();
    uint32_t i = static_cast<uint32_t>(lowestFirst.size());
    for (auto it = std::rbegin(lowestFirst); it != std::rend(lowestFirst); ++it) {
        p->SetCoefficient(--i, *it);
    }
    return p;
}

const TPolynom& AsPolynom(const std::unique_ptr<P::IDifferentiable>& f) {
    const auto* p = dynamic_cast<const TPolynom*>(f.get());
    EXPECT_NE(p, nullptr);
    return *p;
}

// A function with a derivative that does not belong to it, or the identity.
class Linear : public P::IFunction {
public:
    Linear(double slope, double offset) : slope_(slope), offset_(offset) {}
    double Evaluate(double x) const override { return slope_ * x + offset_; }

private:
    double slope_;
    double offset_;
};

template <typename F> constexpr bool HasDerivative = requires(const F& f) {
    f.Derivative();
    f.Antiderivative(0.0);
};
template <typename F> constexpr bool SolvesAlone = requires(const F& f) {
    f.Solve(1.0, 0.0, 10.0);
};

TEST(Marker, IsTheValueWithEveryBitSet) {
    EXPECT_EQ(std::bit_cast<uint64_t>(P::NaN()), ~uint64_t{0});
    EXPECT_EQ(std::bit_cast<uint32_t>(PolynomF::NaN()), ~uint32_t{0});
    EXPECT_TRUE(P::IsNaN(P::NaN()));
    EXPECT_TRUE(PolynomF::IsNaN(PolynomF::NaN()));
    EXPECT_FALSE(P::IsNaN(std::bit_cast<double>(uint64_t{0x7FF8000000000000})));
    EXPECT_FALSE(P::IsNaN(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(P::IsNaN(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(P::IsNaN(0.0));
    EXPECT_FALSE(PolynomF::IsNaN(std::numeric_limits<float>::quiet_NaN()));
    // The 32-bit marker widened keeps zeros in the low mantissa bits: not the 64-bit marker.
    EXPECT_FALSE(P::IsNaN(static_cast<double>(PolynomF::NaN())));
}

TEST(Marker, ProcessorArithmeticPassesItOn) {
    volatile double marker = P::NaN(); // keep the arithmetic at run time
    EXPECT_TRUE(P::IsNaN(marker + 1));
    EXPECT_TRUE(P::IsNaN(marker * 0.5));
    EXPECT_TRUE(P::IsNaN(2 * marker));
}

// The shortest text of the double it is given; a 32-bit value widened keeps its binary digits
// (32-bit texts: FormatFloat, NumberTextTest.cpp).
TEST(Marker, ValueTextFormatsTheDoubleItIsGiven) {
    EXPECT_EQ(P::ValueText(0.1), "0,1");
    EXPECT_EQ(P::ValueText(static_cast<double>(0.1f)), "0,10000000149011612");
}

TEST(TPolynom, NewIsTheZeroPolynomial) {
    TPolynom zero;
    EXPECT_EQ(zero.Degree(), 0u);
    EXPECT_EQ(zero.Coefficients(), std::vector<double>{0});
    EXPECT_EQ(zero.Evaluate(123.5), 0);
    EXPECT_EQ(zero.ToString(), " + 0 X^0");
    EXPECT_EQ(AsPolynom(zero.Derivative()).Coefficients(), std::vector<double>{0});
    EXPECT_EQ(AsPolynom(zero.Antiderivative(5)).Coefficients(), std::vector<double>{5});
}

TEST(TPolynom, SetCoefficientGrowsAndTrims) {
    TPolynom p;
    p.SetCoefficient(4, 2);
    EXPECT_EQ(p.Degree(), 4u);
    EXPECT_EQ(p.Coefficients(), (std::vector<double>{0, 0, 0, 0, 2}));
    p.SetCoefficient(4, 0);
    EXPECT_EQ(p.Degree(), 0u);
    EXPECT_EQ(p.Coefficients(), std::vector<double>{0});

    auto q = MakePolynom({1, 3, 2});
    q->SetCoefficient(1, 0); // a lower coefficient trims nothing
    EXPECT_EQ(q->Degree(), 2u);
    EXPECT_EQ(q->Coefficients(), (std::vector<double>{1, 0, 2}));
    q->SetCoefficient(2, -0.0); // negative zero is zero
    EXPECT_EQ(q->Degree(), 0u);
}

TEST(TPolynom, SetCoefficientComparesTheTopValue) {
    TPolynom p;
    ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { p.SetCoefficient(0, P::NaN()); });
    auto q = MakePolynom({1, 3, 2});
    q->SetCoefficient(1, P::NaN()); // not the top index: no comparison, no error
    EXPECT_TRUE(P::IsNaN(q->Coefficient(1)));
    // Trimming down to it compares it.
    ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { q->SetCoefficient(2, 0); });
}

TEST(TPolynom, EvaluateSumsWithARunningPower) {
    auto p = MakePolynom({1, 3, 2});
    EXPECT_EQ(p->Evaluate(0), 1);
    EXPECT_EQ(p->Evaluate(2), 15);
    EXPECT_EQ(p->Evaluate(-1.5), 1 - 4.5 + 4.5);
    // Lowest power first, each term with the running power.
    auto q = MakePolynom({0.1, 0.2, 0.3});
    const double x = 0.7;
    EXPECT_EQ(q->Evaluate(x), (0.1 * 1 + 0.2 * x) + 0.3 * (x * x));
}

TEST(TPolynom, EvaluatePropagatesNaNAndReportsOverflow) {
    auto p = MakePolynom({1, 3, 2});
    EXPECT_TRUE(P::IsNaN(p->Evaluate(P::NaN())));
    const TPolynom withNaN({1, P::NaN(), 2});
    EXPECT_TRUE(P::IsNaN(withNaN.Evaluate(2)));
    ExpectFloatError(FloatError::Kind::Overflow, [&] { p->Evaluate(1e200); });
    // The running power goes one step beyond the degree; that step overflows too.
    auto line = MakePolynom({0, 1});
    ExpectFloatError(FloatError::Kind::Overflow, [&] { line->Evaluate(1e160); });
}

TEST(TPolynom, DerivativeAndAntiderivative) {
    auto p = MakePolynom({1, 3, 2});
    EXPECT_EQ(AsPolynom(p->Derivative()).Coefficients(), (std::vector<double>{3, 4}));
    auto q = MakePolynom({3, 4});
    const auto anti = q->Antiderivative(7);
    EXPECT_EQ(AsPolynom(anti).Coefficients(), (std::vector<double>{7, 3, 2}));
    EXPECT_EQ(AsPolynom(anti).Degree(), 2u);
    EXPECT_EQ(AsPolynom(MakePolynom({4})->Derivative()).Coefficients(), std::vector<double>{0});
}

TEST(TPolynom, ToStringWritesEveryCoefficientHighestFirst) {
    EXPECT_EQ(MakePolynom({1, 3, 2})->ToString(), " + 2 X^2 + 3 X^1 + 1 X^0");
    EXPECT_EQ(MakePolynom({-0.5, 1})->ToString(), " + 1 X^1 - 0,5 X^0");
    EXPECT_EQ(MakePolynom({0, 0, -1.25e-7})->ToString(), " - 1,25E-7 X^2 + 0 X^1 + 0 X^0");
    const TPolynom withNaN({P::NaN(), 3, 2});
    ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { withNaN.ToString(); });
}

std::vector<double> AsVector(std::span<const double> c) {
    return {c.begin(), c.end()};
}

// Bits of every coefficient, so that a negative zero differs from a zero.
std::vector<uint64_t> Bits(std::span<const double> c) {
    std::vector<uint64_t> bits;
    for (const double value : c)
        bits.push_back(std::bit_cast<uint64_t>(value));
    return bits;
}

TEST(TPiecePolynom, FollowsTheRulesOfTPolynomBitForBit) {
    // Sequences of (index, value) set on the zero polynomial, up to the capacity.
    struct Step {
        uint32_t Index;
        double Value;
    };
    const std::vector<std::vector<Step>> cases = {
        {},
        {{3, 0.25}, {2, -1.5}, {1, 3}, {0, 7}},       // the builders' cubic
        {{3, 0}, {2, 0}, {1, 2}, {0, 0}},             // zero tops trimmed
        {{4, 2}, {4, 0}},                             // grown and trimmed back
        {{4, 1e-300}, {0, -0.0}, {2, 5}},             // a quartic
        {{1, 3}, {2, -0.0}, {0, 1}},                  // a negative zero on top is zero
        {{2, 1e200}, {1, -1e200}, {0, 0.1}, {4, -3}}, // large figures
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        TPolynom reference;
        P::TPiecePolynom piece;
        for (const Step& step : cases[k]) {
            reference.SetCoefficient(step.Index, step.Value);
            piece.SetCoefficient(step.Index, step.Value);
        }
        EXPECT_EQ(Bits(piece.Coefficients()), Bits(reference.Coefficients())) << k;
        EXPECT_EQ(piece.Degree(), reference.Degree()) << k;
        EXPECT_EQ(piece.ToString(), reference.ToString()) << k;
        for (const double x : {0.0, 0.5, -3.0, 17.25}) {
            EXPECT_EQ(std::bit_cast<uint64_t>(piece.Evaluate(x)),
                      std::bit_cast<uint64_t>(reference.Evaluate(x)))
                << k << " at " << x;
        }
        EXPECT_EQ(Bits(piece.DerivativePolynom().Coefficients()),
                  Bits(reference.DerivativePolynom()->Coefficients()))
            << k;
        if (reference.Degree() < 4) {
            EXPECT_EQ(Bits(piece.AntiderivativePolynom(-2.5).Coefficients()),
                      Bits(reference.AntiderivativePolynom(-2.5)->Coefficients()))
                << k;
        }
        // A copy of a stand-alone polynomial keeps its coefficients as they are.
        EXPECT_EQ(Bits(P::TPiecePolynom(reference).Coefficients()), Bits(reference.Coefficients()))
            << k;
        piece.Reset();
        EXPECT_EQ(AsVector(piece.Coefficients()), std::vector<double>{0}) << k;
    }
    // The raw copy keeps a NaN and an untrimmed zero top.
    const P::TPiecePolynom raw(std::vector<double>{P::NaN(), 0});
    EXPECT_TRUE(P::IsNaN(raw.Coefficient(0)));
    EXPECT_EQ(raw.Degree(), 1u);
}

TEST(TPiecePolynom, RefusesMoreThanFiveCoefficients) {
    // A cubic's antiderivative fits; one degree more does not, whichever way it comes.
    const P::TPiecePolynom cubic(std::vector<double>{1, 2, 3, 4});
    const P::TPiecePolynom quartic = cubic.AntiderivativePolynom(0);
    EXPECT_EQ(quartic.Degree(), 4u);
    EXPECT_THROW(quartic.AntiderivativePolynom(0), std::length_error);
    P::TPiecePolynom piece;
    EXPECT_THROW(piece.SetCoefficient(5, 1), std::length_error);
    EXPECT_THROW(P::TPiecePolynom(std::vector<double>{1, 2, 3, 4, 5, 6}), std::length_error);
    EXPECT_THROW(P::TPiecePolynom(std::vector<double>{}), std::length_error);
    P::TPolySpline spline;
    EXPECT_THROW(spline.AppendPart(TPolynom({1, 2, 3, 4, 5, 6}), 0, 1), std::length_error);
    EXPECT_EQ(spline.PartCount(), 0u);
}

// A function is only what it can do: evaluation alone, and a derivative only for the
// differentiable ones.
TEST(IFunction, HasNoValueOrDerivativeOfItsOwn) {
    static_assert(std::is_abstract_v<P::IFunction>);
    static_assert(!HasDerivative<P::IFunction> && !HasDerivative<Linear>);
    static_assert(HasDerivative<P::IDifferentiable> && HasDerivative<TPolynom>);
    const Linear identity(1, 0);
    TCursor cursor;
    EXPECT_EQ(identity.EvaluateAlong(3, cursor), 3); // the default walk evaluates
}

TEST(Integrate, TrapezoidRule) {
    auto one = MakePolynom({1});
    EXPECT_EQ(Integrate(*one, 0, 10, 4), 10);
    EXPECT_EQ(Integrate(*one, 0, 10, 0), 0);
    EXPECT_EQ(Integrate(*one, 0, 10, -3), 0);
    EXPECT_EQ(Integrate(*one, 10, 0, 4), -10);
    auto square = MakePolynom({0, 0, 1});
    EXPECT_EQ(Integrate(*square, 0, 1, 2), 0.375); // (0 + 0,25) / 4 + (0,25 + 1) / 4
    // Abscissas come afresh from a + i * h, not from a running sum.
    auto identity = MakePolynom({0, 1});
    double expected = 0;
    const double h = (1.0 - 0.1) / 7;
    for (int i = 1; i <= 7; ++i) {
        expected += ((0.1 + (i - 1) * h) + (0.1 + i * h)) * 0.5 * h;
    }
    EXPECT_EQ(Integrate(*identity, 0.1, 1.0, 7), expected);
}

TEST(Integrate, LeavesOutStepsThatMeetTheMarker) {
    // 1 on [0, 1] only: the steps beyond 1 evaluate to the marker and drop out.
    P::TPolySpline spline;
    spline.AppendPart(*MakePolynom({1}), 0, 1);
    EXPECT_EQ(Integrate(spline, 0, 2, 4), 1);
    EXPECT_EQ(Integrate(spline, 2, 0, 4), -1); // a negative h keeps the marker a marker
}

TEST(Solve, FindsARootInsideTheInterval) {
    auto square = MakePolynom({0, 0, 1});
    const double x = square->Solve(4, 0, 10);
    EXPECT_LE((x * x - 4) * (x * x - 4), 1e-8);
    EXPECT_NEAR(x, 2, 1e-4);
    auto derivative = square->Derivative();
    EXPECT_EQ(square->Solve(4, 0, 10, *derivative), x);
}

TEST(Solve, GivesTheMarkerWhenThereIsNoSolution) {
    auto square = MakePolynom({0, 0, 1});
    EXPECT_TRUE(P::IsNaN(square->Solve(4, 3, 10)));  // the root lies outside
    EXPECT_TRUE(P::IsNaN(square->Solve(4, 10, 0)));  // a > b
    EXPECT_TRUE(P::IsNaN(square->Solve(-1, 0, 10))); // no root: ends at the zero derivative
    EXPECT_TRUE(P::IsNaN(MakePolynom({3})->Solve(5, 0, 10))); // constant: zero derivative
    EXPECT_TRUE(P::IsNaN(square->Solve(P::NaN(), 0, 10)));    // the marker as target
    EXPECT_TRUE(P::IsNaN(square->Solve(4, P::NaN(), 10)));
    // A function that overflows on the way.
    EXPECT_TRUE(P::IsNaN(MakePolynom({0, 0, 0, 0, 0, 0, 0, 0, 0, 1})->Solve(4, 1e40, 1e41)));
}

TEST(Solve, EndsWhenTheDerivativeDoesNotMatch) {
    // With the wrong sign every step makes things worse; the step factor shrinks until x stays
    // where it is, which must end the iteration instead of repeating it for ever.
    Linear f(1, 0);
    Linear wrongDerivative(-1, 0);
    EXPECT_TRUE(P::IsNaN(f.Solve(1, 0, 10, wrongDerivative)));
    Linear rightDerivative(0, 1);
    EXPECT_EQ(f.Solve(1, 0, 10, rightDerivative), 1);
}

TEST(Solve, NeedsADerivativeWhereTheFunctionHasNone) {
    static_assert(!SolvesAlone<Linear> && SolvesAlone<TPolynom>);
}

TEST(Newton, ErrorsReachTheCaller) {
    auto constant = MakePolynom({3});
    auto zero = constant->Derivative();
    double x = 1;
    ExpectFloatError(FloatError::Kind::DivisionByZero, [&] { constant->Newton(5, *zero, x); });
    Linear f(1, 0);
    Linear g(0, 1);
    x = P::NaN();
    ExpectFloatError(FloatError::Kind::InvalidOperation, [&] { f.Newton(5, g, x); });
}

} // namespace
