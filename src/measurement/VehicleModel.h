#pragma once

// A vehicle: its name and the figures of the power model (PowerModel.h); the texts of the dialog
// "Fahrzeug…" and the judgement of its fields.

#include <array>
#include <cstddef>
#include <string>

// The vehicle a measurement stores. The widths are part of every figure the model gives: the
// 32-bit figures are used in 32-bit steps, the efficiencies in 64 bits.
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
extern const TVehicleModel DefaultVehicle;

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
