#include "measure/settings/MeasurementOptions.h"

// The sheet and its pages come with the measurement options; until then the
// commands that open it show nothing.
void ShowMeasurementOptions(int) {}
