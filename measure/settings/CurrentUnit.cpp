#include "measure/settings/CurrentUnit.h"

#include "app/BrandInfo.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/MeasureChange.h"
#include "measure/panes/MeasurementPanes.h"
#include "measure/units/LengthUnitTable.h"

void SetCurrentUnit(int n)
{
    if (n < 0 || n >= DefinedUnitCount() || n == CurrentLengthUnit)
        return;
    CurrentLengthUnit = n;
    // A measurement file being read raises its own change once it is in; the
    // astronomy edition shows no measured values.
    if (LoadingMsm || g_bAstronomy)
        return;
    RedrawMeasurementList();
    RefreshPropertyPane(kCurrentUnitChanged);
    AnnounceMeasurementChange(kCurrentUnitChanged, nullptr, nullptr);
}
