#include "measure/settings/MeasurementModule.h"

// The measurement defaults, tables and units come with the measurement settings;
// until then there is nothing to load or keep.
void InitMeasurementModule() {}

void SaveMeasurementSettings() {}
