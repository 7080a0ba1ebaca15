#pragma once

// The vehicle energy model: the power the vehicle draws at any moment of an analysed trip.

#include "numerics/Polynom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

struct TAnalysis; // Analysis.h

// A vehicle: its name and the figures of the model, plain data that a measurement stores.
//
// The model draws the base power at any time and, for a positive traction force F at the speed
// v, the traction power F v / η on top. F is the sum of the inertia (mass times the smoothed
// acceleration), the climbing force (mass times gravity times the slope), the rolling
// resistance RollingBase + RollingScale / (RollingOffset + v) and the air drag (drag
// coefficient times frontal area over 2 times the air density times v²). The efficiency η lies
// between LowEfficiency, where the share c of the low efficiency is 1, and HighEfficiency,
// where it is 0: c = 48 / (v² + 60) + (8,8 / (11 + v) + 0,2) · 0,3 · a / (2 + a), so it rises
// with the acceleration a and falls with the speed. The widths are part of every figure: the
// figures of 32 bits are used in 32-bit steps as declared here, the efficiencies in 64 bits.
struct TVehicleModel {
    std::string Name = "Standard";
    float Mass = 1400.0f;          // kg
    float FrontalArea = 2.26f;     // m²
    float DragCoefficient = 0.31f; // cw, at every speed
    float RollingBase = 30.0f;     // c0 in N
    float RollingScale = 100.0f;   // c1 in N·m/s
    float RollingOffset = 20.0f;   // c2 in m/s
    double LowEfficiency = 0.04;   // at c = 1
    double HighEfficiency = 0.35;  // at c = 0
    float BaseDraw = 11000.0f;     // W, drawn at any time

    friend bool operator==(const TVehicleModel&, const TVehicleModel&) = default;
};

// The vehicle of a measurement that has chosen none: "Standard" with the figures above.
//
// InputPower gives the 32-bit marker where the efficiency has no value: a smoothed
// acceleration of exactly -2 m/s² (the load share a / (2 + a) divides by zero) or an efficiency
// of exactly 0. The computed power then counts as missing, like a missing altitude: the
// trapezoid integral of the computed work leaves those steps out and the drawing lifts its pen
// there.
extern const TVehicleModel DefaultVehicle;

// The rolling resistance in N at the speed v (m/s): RollingBase + RollingScale / (RollingOffset
// + v) in 32 bits; 35 N at standstill for the default vehicle, falling towards 30 N.
float RollingResistance(const TVehicleModel& vehicle, float v);
// The power in W the vehicle draws for the traction force `force` (N) at the speed v (m/s) and
// the smoothed acceleration a (m/s²): the base draw, and for a positive force the traction
// power over the efficiency; the 32-bit marker where the efficiency has no value.
float InputPower(const TVehicleModel& vehicle, float force, float v, float a);

// The figures of a vehicle as the dialog "Fahrzeug…" shows them, in its order.
enum class TVehicleFigure {
    Mass,
    FrontalArea,
    DragCoefficient,
    RollingBase,
    RollingScale,
    RollingOffset,
    LowEfficiency,
    HighEfficiency,
    BaseDraw
};
constexpr std::size_t VehicleFigureCount = 9;

// The German label of a figure's field, as the dialog shows it and its messages name it: "Masse
// (kg)", "Stirnfläche (m²)", "Luftwiderstandsbeiwert cw", "Rollwiderstand c0 (N)",
// "Rollwiderstand c1 (N·m/s)", "Rollwiderstand c2 (m/s)", "Kleinster Wirkungsgrad", "Größter
// Wirkungsgrad", "Grundlast (W)". The name's field is "Name".
const char* VehicleFigureLabel(TVehicleFigure figure);
constexpr const char* VehicleNameLabel = "Name";

// A vehicle as the texts of the dialog's fields: the name and each figure as the system's
// number text (decimal comma), the shortest that reads back to the figure.
struct TVehicleTexts {
    std::string Name;
    std::array<std::string, VehicleFigureCount> Figures;

    std::string& operator[](TVehicleFigure figure) {
        return Figures[static_cast<std::size_t>(figure)];
    }
    const std::string& operator[](TVehicleFigure figure) const {
        return Figures[static_cast<std::size_t>(figure)];
    }
};
TVehicleTexts VehicleTexts(const TVehicleModel& vehicle);

// Why a vehicle makes no physical sense, naming its first such field in the dialog's order, or
// empty when it makes sense. Refused are: an empty name (blanks alone count as empty); a mass
// not above 0; a negative frontal area, drag coefficient, c0, c1 or base draw; a c2 not above 0
// (the rolling resistance would divide by zero at a speed of -c2, standstill included); an
// efficiency not above 0 or above 1; and a lowest efficiency above the highest (the model
// blends from the high one towards the low one as the load rises; equal ones give a constant
// efficiency).
std::string VehicleFault(const TVehicleModel& vehicle);

// The vehicle the texts describe into `vehicle`, or the message naming the first field that is
// no number (empty, text, beyond the range of its width) or whose value makes no sense
// (VehicleFault); `vehicle` is then unchanged. Numbers are read as everywhere (ParseNumber:
// decimal comma), the name with its leading and trailing blanks taken off.
std::string VehicleFromTexts(const TVehicleTexts& texts, TVehicleModel& vehicle);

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
