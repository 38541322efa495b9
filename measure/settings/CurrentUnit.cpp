#include "measure/settings/CurrentUnit.h"

#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/MeasureChange.h"
#include "measure/panes/MeasurementPanes.h"
#include "measure/units/LengthUnitTable.h"

void SetCurrentUnit(int n)
{
    if (n < 0 || n >= DefinedUnitCount() || n == CurrentLengthUnit)
        return;
    CurrentLengthUnit = n;
    // A measurement file being read raises its own change once it is in.
    if (LoadingMsm)
        return;
    RedrawMeasurementList();
    RefreshPropertyPane(kCurrentUnitChanged);
    AnnounceMeasurementChange(kCurrentUnitChanged, nullptr, nullptr);
}
