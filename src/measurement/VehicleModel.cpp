// Placeholder until the vehicle model lands.
#include "measurement/VehicleModel.h"

namespace {
float Drag(float) { return 0.31f; }
float Rolling(float v) { return 100.0f / (20.0f + v) + 30.0f; }
float Input(float, float, float) { return 11000.0f; }
} // namespace

const TVehicleModel DefaultVehicle = {1400.0f, 2.26f, Drag, Rolling, Input};

double MeasurementRecord::TEffectivePower::Evaluate(double) { return PolynomD::NaN(); }
