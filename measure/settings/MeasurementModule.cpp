#include "measure/settings/MeasurementModule.h"

#include "measure/objects/Shape.h"
#include "measure/settings/LengthUnitTable.h"
#include "measure/settings/MeasureSettings.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "platform/WinTypes.h"

namespace {
// The drawing constants of the objects, given at 96 dpi.
constexpr double kPickTolerance96 = 3.2;
constexpr int kAngleMarkerRadius96 = 13;
} // namespace

// The object defaults, the other tables and the tool cursors come with the
// measurement settings.
void InitMeasurementModule()
{
    EnsureScreenDpi();
    PickTolerance = kPickTolerance96 * ScreenDpiX() / 96.0;
    AngleMarkerRadius = MulDiv(kAngleMarkerRadius96, ScreenDpiX(), 96);
    LoadPropertyTitles();
    // The store is a file: its keys open as long as it can be read, and a missing
    // key reads as empty, which leaves every default.
    const RegistryFile& store = AppUserStore();
    LoadGeneralMeasureSettings(store, MeasureSettingsKey());
    LoadLengthUnits();
}

void SaveMeasurementSettings() {}
