#include "measure/layers/MeasurementHooks.h"

QWidget* g_drawingCapture = nullptr;

MeasurementHookTable& MeasurementHooks()
{
    static MeasurementHookTable table;
    return table;
}
