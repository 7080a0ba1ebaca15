#pragma once

// The vehicle energy model: the power the vehicle draws at any moment of an analysed trip.

#include "measurement/MeasurementRecord.h"
#include "numerics/Polynom.h"

struct TVehicleModel {
    float Mass;                                        // kg
    float FrontalArea;                                 // m²
    float (*DragCoefficient)(float speed);             // at a speed in m/s
    float (*RollingResistance)(float speed);           // force in N at a speed in m/s
    float (*InputPower)(float force, float speed, float acceleration); // W
};

extern const TVehicleModel DefaultVehicle;

// The computed power of a trip as a function of time: reads the owner's curves and model at
// every evaluation.
class MeasurementRecord::TEffectivePower : public PolynomD::IFunction {
public:
    explicit TEffectivePower(MeasurementRecord& owner) : Owner(owner) {}
    double Evaluate(double t) override;

    MeasurementRecord& Owner;
};
