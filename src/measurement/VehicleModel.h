#pragma once

// The vehicle energy model: the power the vehicle draws at any moment of an analysed trip.

#include "numerics/Polynom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

struct TAnalysis; // Analysis.h

// A vehicle: its figures and three model functions. The functions are plain functions held by
// reference, so another vehicle is another record with other functions.
struct TVehicleModel {
    float Mass;                                                        // kg
    float FrontalArea;                                                 // m²
    float (*DragCoefficient)(float speed);                             // at a speed in m/s
    float (*RollingResistance)(float speed);                           // force in N at m/s
    float (*InputPower)(float force, float speed, float acceleration); // W drawn, or the marker
};

// The one vehicle of the system; every measurement is analysed with it.
//
// Its InputPower gives the 32-bit marker where the efficiency has no value: a smoothed
// acceleration of exactly -2 m/s² (the load share a / (2 + a) divides by zero) or an efficiency
// of exactly 0 (reachable only below -2 m/s²). The computed power then counts as missing, like
// a missing altitude: the trapezoid integral of the computed work leaves those steps out and the
// drawing lifts its pen there.
extern const TVehicleModel DefaultVehicle;

// The computed power of a trip as a function of time: reads the curves of its analysis and the
// analysis's vehicle at every evaluation.
class TEffectivePower : public PolynomD::IFunction {
public:
    explicit TEffectivePower(const TAnalysis& analysis) : Analysis(analysis) {}
    // The power drawn at t (s since the start) in W, or the marker where the altitude is missing
    // (distance known at t ± 0.5 s, altitude not) or the model gives none.
    double Evaluate(double t) override;

    // The trapezoid integral of Evaluate from a to b with n steps, bit for bit the value of
    // Integrate(a, b, n), and the same error where one arises: the same abscissae, the same
    // step values (NaN-marker steps left out) added in the same order. Each inner point is
    // evaluated once instead of twice, and every curve is read through cursors of its own that
    // move along with the time, so the curves' LastIndex stays as it was.
    double IntegrateExactly(double a, double b, int32_t n) const;

    const TAnalysis& Analysis;
};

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

// The trapezoid integral of every share from a to b with n steps, taken as
// TEffectivePower::IntegrateExactly takes the computed work: the same abscissae, and a step
// whose computed power is the marker is left out for every cause. Total is IntegrateExactly(a,
// b, n) bit for bit. The analysis's curves are read through cursors of their own. Raises the
// first error of the power or of its split, in the order of the steps.
TCauseShares IntegratePowerShares(const TAnalysis& analysis, double a, double b, int32_t n);

// The computed work and the work by cause in one pass over the same evaluations: Work is
// IntegrateExactly(a, b, n) and Causes IntegratePowerShares(a, b, n), both bit for bit. Raises
// what IntegrateExactly raises. An error that only the split by cause raises does not end the
// work: CausesError then holds the error IntegratePowerShares raises, and Causes is zero.
struct TWorkAndCauses {
    double Work = 0;
    TCauseShares Causes;
    std::exception_ptr CausesError;
};
TWorkAndCauses IntegrateWorkAndCauses(const TAnalysis& analysis, double a, double b, int32_t n);
