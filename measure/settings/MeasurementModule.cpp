#include "measure/settings/MeasurementModule.h"

#include "measure/settings/LengthUnitTable.h"

// The measurement defaults, the other tables and the tool cursors come with the
// measurement settings; the units are loaded already.
void InitMeasurementModule()
{
    LoadLengthUnits();
}

void SaveMeasurementSettings() {}
