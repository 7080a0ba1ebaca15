// Placeholder: the measurement record is being written.
#include "measurement/MeasurementRecord.h"
