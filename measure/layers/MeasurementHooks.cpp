#include "measure/layers/MeasurementHooks.h"

QWidget* g_drawingCapture = nullptr;
bool LoadingMsm = false;

MeasurementHookTable& MeasurementHooks()
{
    static MeasurementHookTable table;
    return table;
}
