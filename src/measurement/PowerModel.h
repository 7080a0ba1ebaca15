#pragma once

// The power model: the power a vehicle draws at any moment of an analysed trip, and its split
// by cause.
//
// The model draws the base power at any time and, for a positive traction force F at the speed
// v, the traction power F v / η on top. F is the sum of the inertia (mass times the smoothed
// acceleration), the climbing force (mass times gravity times the slope), the rolling
// resistance RollingBase + RollingScale / (RollingOffset + v) and the air drag (drag
// coefficient times frontal area over 2 times the air density times v²). The efficiency η lies
// between LowEfficiency, where the share c of the low efficiency is 1, and HighEfficiency,
// where it is 0: c = 48 / (v² + 60) + (8,8 / (11 + v) + 0,2) · 0,3 · a / (2 + a), so it rises
// with the acceleration a and falls with the speed.

#include "measurement/VehicleModel.h"
#include "numerics/Polynom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct TAnalysis; // Analysis.h

// The rolling resistance in N at the speed v (m/s): RollingBase + RollingScale / (RollingOffset
// + v) in 32 bits.
float RollingResistance(const TVehicleModel& vehicle, float v);
// The power in W the vehicle draws for the traction force `force` (N) at the speed v (m/s) and
// the smoothed acceleration a (m/s²): the base draw, and for a positive force the traction
// power over the efficiency. The 32-bit marker where the efficiency has no value (a = -2 m/s²
// exactly, where the load share a / (2 + a) divides by zero, or η narrowed to 0): the computed
// power then counts as missing, like a missing altitude, so the work integral leaves the step
// out and the diagram lifts its pen there.
float InputPower(const TVehicleModel& vehicle, float force, float v, float a);

// The computed power of a trip as a function of time: reads the curves of its analysis and the
// analysis's vehicle at every evaluation.
class TEffectivePower : public PolynomD::IFunction {
public:
    explicit TEffectivePower(const TAnalysis& analysis) : Analysis(analysis) {}
    // The power drawn at t (s since the start) in W, or the marker where the altitude is missing
    // (distance known at t ± 0.5 s, altitude not) or the model gives none.
    double Evaluate(double t) const override;
    // The same, each curve read through a piece of `cursor` of its own.
    double EvaluateAlong(double t, TCursor& cursor) const override;

    // The trapezoid integral of Evaluate from a to b with n steps, steps of the marker left out
    // (WorkIntegral.cpp): bit for bit the plain rule (tests/support/TrapezoidRule.h), and the
    // same error where one arises, with each inner point evaluated once.
    double IntegrateExactly(double a, double b, int32_t n) const;

    const TAnalysis& Analysis;
};

// What the model is given at t, as InputPower receives it: the traction force, the speed and
// the smoothed acceleration, each narrowed to 32 bits. None where the power is missing before
// the model is asked (the altitude missing where the distance is known).
struct TModelInputs {
    float Force;
    float Speed;
    float Acceleration;
};
std::optional<TModelInputs> ModelInputsAt(const TAnalysis& analysis, double t);

// The causes of the computed power: the traction force of the model is the sum of the first
// four forces, and the vehicle draws the base power whatever the force.
enum class TCause { Acceleration, Climbing, Rolling, Drag, Base };
constexpr std::size_t CauseCount = 5;

// The German name of a cause, as tables and column titles show it: "Beschleunigung",
// "Steigung", "Rollwiderstand", "Luftwiderstand", "Grundlast".
const char* CauseName(TCause cause);

// The computed power split by cause: W at one moment, or J over a time range. Total is the
// figure the causes add up to: the computed power (TEffectivePower::Evaluate) or the computed
// work before it is narrowed to 32 bits.
struct TCauseShares {
    std::array<double, CauseCount> Cause{};
    double Total = 0;

    double operator[](TCause cause) const { return Cause[static_cast<std::size_t>(cause)]; }
    double& operator[](TCause cause) { return Cause[static_cast<std::size_t>(cause)]; }
};

// The computed power at t split by cause. The model is read exactly as Evaluate reads it (the
// same curve readings, smoothing and slope), and Total is Evaluate(t) bit for bit. Each traction
// share is its force (mass times the smoothed acceleration; mass times gravity times the slope;
// the rolling resistance; the air drag) times the speed divided by the efficiency the model
// applies at t; the model's efficiency is read as the traction force times the speed over the
// traction power, the power drawn above what the model draws at zero force (the base share).
// Where braking makes the traction zero, every traction share is zero. So the shares add up to
// Total within the rounding of their 64-bit sum; a force that works against the motion (downhill,
// slowing down) has a negative share. Where Evaluate gives the marker, every share and Total are
// the marker.
TCauseShares PowerSharesAt(const TAnalysis& analysis, double t);
