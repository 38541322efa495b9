#include "measure/settings/MeasurementModule.h"

#include "measure/objects/LabelFonts.h"
#include "measure/objects/Shape.h"
#include "measure/settings/LengthUnitTable.h"
#include "measure/settings/MeasureSettings.h"
#include "measure/settings/MeasureTables.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "platform/WinTypes.h"
#include "ui/SvgResource.h"

#include <QCursor>
#include <QPixmap>

#include <map>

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
    HandleHalfSize = MulDiv(3, ScreenDpiX(), 96);
    LoadPropertyTitles();
    // The store is a file: its keys open as long as it can be read, and a missing
    // key reads as empty, which leaves every default.
    const RegistryFile& store = AppUserStore();
    LoadGeneralMeasureSettings(store, MeasureSettingsKey());
    // The statistic rows follow their flags; the user's row types join them when
    // their file is read.
    RebuildStatisticRows();
    LoadLengthUnits();
    CreateLabelFonts();
    LoadMeasurementCursors();
}

namespace {
std::map<int, QCursor>& CursorTable()
{
    static std::map<int, QCursor> table;
    return table;
}
} // namespace

void LoadMeasurementCursors()
{
    // Drawn at 32 x 32: the drawing cursors' hot spot is the cross's centre, the
    // label cursor's the tip of its arrow.
    struct OwnCursor
    {
        int id;
        int hotX, hotY;
    };
    constexpr OwnCursor own[] = {{536, 1, 1}, {555, 16, 16}, {273, 16, 16}, {272, 16, 16}};
    constexpr int kSize = 32;
    const int size = DpiScaleX(kSize);
    for (const OwnCursor& c : own) {
        const QImage picture = RenderSvgFile(QStringLiteral(":/cursors/%1.svg").arg(c.id), size, size);
        CursorTable()[c.id] = picture.isNull()
                                  ? QCursor(Qt::ArrowCursor)
                                  : QCursor(QPixmap::fromImage(picture), c.hotX * size / kSize, c.hotY * size / kSize);
    }
}

const QCursor& MeasurementCursor(int id)
{
    static const QCursor arrow(Qt::ArrowCursor);
    const auto it = CursorTable().find(id);
    return it != CursorTable().end() ? it->second : arrow;
}

void SaveMeasurementSettings() {}
