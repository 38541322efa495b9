#include "app/UnitFile.h"

// The file is written from the length-unit table, which comes with the measurement
// units.
void WriteUnitFile() {}
