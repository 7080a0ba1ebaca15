// Placeholder until the analysis lands: the curves stay none.
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"

void MeasurementRecord::Analyse() { ClearAnalysis(); }

void MeasurementRecord::ClearAnalysis() {
    EffectivePower.reset();
    PowerCurve.reset();
    AltitudeCurve.reset();
    AccelerationCurve.reset();
    SpeedCurve.reset();
    DistanceCurve.reset();
    Wmess = 0;
}
