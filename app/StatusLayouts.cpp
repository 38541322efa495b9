/*
 * Works out the status bar's panes for each layout and maps pane ids to double-click commands and
 * context menus. StatusLayoutOfMessage turns a window message into a layout number, and
 * StatusLayoutPanes turns that number into pane specs. Apart from the thumbnail layout, panes are
 * written as rows that Lay converts to pixels, from a measured text width or a share of the
 * maximized width. The caller supplies the text measurer and the mode flags.
 */
#include "app/StatusLayouts.h"

#include "core/Magnifications.h"
#include "capture/LiveStatusPanes.h"
#include "libs/parlo/parlo.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "ui/StatusBarMoreClick.h"

#include <algorithm>

namespace {

constexpr UINT kZoomIcon = 348;
constexpr UINT kMagnificationIcon = 222;
constexpr UINT kTemperatureIcon = 198;
constexpr UINT kCountIcon = 408;

constexpr int kThumbnailPaneWidth = 256;
// The divisor of the layouts whose relative widths are 1024ths of the screen.
constexpr int kScreenFraction = 1024;

QString Tr(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// A pane width of the measured kind: the sample's width and the margins, and the
// icon when the pane has one.
int Measured(const StatusLayoutMeasures& m, const QString& sample, bool icon = false)
{
    // Without a text measurer only the margins and the icon count. A 100-pixel sample with an icon
    // takes 100 + 24 + 16 = 140 pixels where DpiScaleX changes nothing.
    const int text = m.textWidth ? m.textWidth(sample) : 0;
    return text + DpiScaleX(24) + (icon ? DpiScaleX(16) : 0);
}

QString SizeSample(int value)
{
    return QStringLiteral("%1 %2 %1").arg(value).arg(Tr("ids_mul"));
}

// The widest unit name with the smallest scale the pane writes behind it.
int UnitWidth(const StatusLayoutMeasures& m)
{
    // The pixel name comes from the translated strings, so the loop over the table starts at entry
    // 1.
    int widest = m.textWidth ? m.textWidth(Tr("ids_pixel") + QStringLiteral(" 1/1000000000")) : 0;
    for (int n = 1; n < DefinedUnitCount(); ++n)
        widest = std::max(widest, m.textWidth ? m.textWidth(LengthUnitTable[std::size_t(n)].name +
                                                            QStringLiteral(" 1/1000000000"))
                                              : 0);
    return widest + DpiScaleX(24);
}

int MagnificationWidth(const StatusLayoutMeasures& m)
{
    if (!m.textWidth)
        return DpiScaleX(24);
    int widest = m.textWidth(Tr("ids_pixel") + QStringLiteral(": 0"));
    for (const MagEntry& entry : Magnifications()) {
        const QString name = QString::fromUtf16(entry.name, std::char_traits<char16_t>::length(entry.name));
        widest = std::max(widest, m.textWidth(QStringLiteral("%1: %2").arg(name).arg(entry.resolution, 0, 'f', 2)));
    }
    // The icon is not included; LiveLayout adds its 16 units itself.
    return widest + DpiScaleX(24);
}

int TemperatureWidth(const StatusLayoutMeasures& m)
{
    // This much is reserved even when the camera reports no temperature; the text and its margins
    // come on top.
    int width = DpiScaleX(16) + DpiScaleX(8);
    if (m.cameraReportsTemperature) {
        const QString unit = Tr(m.centigrade ? "ids_ucelsius" : "ids_ufahrenheit");
        width += (m.textWidth ? m.textWidth(QStringLiteral("-999.9") + unit) : 0) + DpiScaleX(24);
    }
    return width;
}

// A row of a layout table: the pane, its relative width (0 when measured) and its
// measured width, icon and start text.
struct Row
{
    UINT id;
    int share;
    int measured;
    UINT icon;
    // Unset and empty differ: a row written with {} carries no text, one written with `empty`
    // carries a text of length zero, and Lay hands the difference on.
    std::optional<QString> startText;
};

// Turns shares into pixels and gives every pane its style.
std::vector<StatusPaneSpec> Lay(const std::vector<Row>& rows, int sum, int maximizedWidth)
{
    std::vector<StatusPaneSpec> panes;
    for (const Row& row : rows) {
        StatusPaneSpec pane;
        pane.id = row.id;
        // `panes` is empty only for the first row, so the first pane alone stretches and row order
        // matters.
        pane.style = SBPS_POPOUT | (panes.empty() ? SBPS_STRETCH : 0);
        // A measured width above 0 wins over the share. Otherwise 200 of 1200 shares at 1920
        // pixels gives 200 * 1920 / 1200 = 320; dividing first would give 0. A sum of 0 gives
        // width 0 instead of a division by zero.
        pane.width = row.measured > 0 ? row.measured : sum > 0 ? row.share * maximizedWidth / sum : 0;
        pane.icon = row.icon;
        pane.startText = row.startText;
        panes.push_back(pane);
    }
    return panes;
}

std::vector<StatusPaneSpec> ImageLayout(const StatusLayoutMeasures& m)
{
    const QString empty;
    const bool a = m.astronomy;
    const QString zoomSample = QStringLiteral("%1: 9999.9%").arg(Tr("ids_zoom"));
    const QString selectionSample =
        QStringLiteral("%1: %2 %3 %2").arg(Tr("ids_selection")).arg(99999).arg(Tr("ids_mul"));
    std::vector<Row> rows = {
        {149, 200, 0, 0, {}},
        {154, 120, Measured(m, SizeSample(99999)), 0, {}},
        {283, 80, 0, 0, {}},
        {kZoomPaneId, 120, Measured(m, zoomSample, true), kZoomIcon, {}},
        {156, a ? 120 : 180, Measured(m, selectionSample), 0, {}},
        {179, a ? 120 : 140, Measured(m, QStringLiteral("RGB: 65535, 65535, 65535")), 0, empty},
    };
    if (a) {
        rows.push_back({159, 120, Measured(m, QStringLiteral("99999/99999")), 0, empty});
    } else {
        rows.push_back({kUnitPaneId, 120, UnitWidth(m), 0, {}});
        rows.push_back({158, 240, 0, kMagnificationIcon, {}});
    }
    // Shares of measured rows count too, so changing one resizes the unmeasured panes. The total
    // is 1200, or 880 in astronomy, where pane 149 grows from 320 to 436 pixels at 1920.
    int sum = 0;
    for (const Row& row : rows)
        sum += row.share;
    // A measured width in the row of pane 283 would make Lay drop its share, so the minimum is
    // applied afterwards. At 1920 pixels the share gives 80 * 1920 / 1200 = 128.
    std::vector<StatusPaneSpec> panes = Lay(rows, sum, m.maximizedWidth);
    // The bits pane keeps its share, but never less than its longest text.
    for (StatusPaneSpec& pane : panes)
        if (pane.id == 283)
            pane.width = std::max(pane.width, Measured(m, QStringLiteral("%1: 48").arg(Tr("ids_bpp"))));
    return panes;
}

std::vector<StatusPaneSpec> LiveLayout(const StatusLayoutMeasures& m)
{
    const QString empty;
    const bool a = m.astronomy;
    const QString counterSample = QStringLiteral("%1: 9999/9999; %2: 999.9; %3: 99999999")
                                      .arg(Tr("ids_frame"), Tr("ids_framerate"), Tr("ids_hw"));
    // The video position of a file, or the marker and water-mark places of a camera.
    QString markerSample = Tr("ids_videomarker");
    // Long negative values stand in for the printf placeholders, so the measured width leaves room
    // for sign and digits.
    markerSample.replace(QStringLiteral("%d"), QStringLiteral("-9999")).replace(QStringLiteral("%.3f"), QStringLiteral("-359.999"));
    const int marker = std::max(Measured(m, QStringLiteral("9:59:59/9:59:59")), Measured(m, markerSample));
    // The marker row has share 0 and depends on its measured width. Only the capture pane and pane
    // 31263 are sized by share, out of 1070, or 1000 in astronomy.
    std::vector<Row> rows = {
        {kCapturePaneId, a ? 300 : 200, 0, 0, empty},
        {31263, a ? 240 : 200, 0, 0, empty},
        {ID_INDICATOR_VIDEO_MARKER, 0, marker, 0, empty},
        {173, a ? 260 : 200, Measured(m, counterSample), 0, empty},
        {147, a ? 100 : 80, Measured(m, SizeSample(9999)), 0, empty},
    };
    if (!a)
        rows.push_back({ID_INDICATOR_MAGNIFICATION, 150, MagnificationWidth(m) + DpiScaleX(16), kMagnificationIcon, empty});
    rows.push_back({kTemperaturePaneId, a ? 100 : 70, TemperatureWidth(m), kTemperatureIcon, empty});
    if (!a)
        rows.push_back({kUnitPaneId, 170, UnitWidth(m), 0, empty});
    int sum = 0;
    for (const Row& row : rows)
        sum += row.share;
    return Lay(rows, sum, m.maximizedWidth);
}

} // namespace

// -1 means the message selects no layout. A destroyed child frame selects kStatusLayoutDefault,
// which has no case in StatusLayoutPanes.
int StatusLayoutOfMessage(UINT message)
{
    switch (message) {
    case wm::StatusLayoutImage:
        return kStatusLayoutImage;
    case wm::StatusLayoutLive:
        return kStatusLayoutLive;
    case wm::StatusLayoutBrowse:
        return kStatusLayoutBrowse;
    case wm::StatusLayoutThumbnails:
        return kStatusLayoutThumbnails;
    case wm::StatusLayoutLiveStitch:
        return kStatusLayoutStitch;
    case wm::StatusLayoutLiveEdf:
        return kStatusLayoutEdf;
    case wm::StatusLayoutCompare:
        return kStatusLayoutCompare;
    case wm::StatusLayoutDatabase:
        return kStatusLayoutDatabase;
    case wm::ChildFrameDestroyed:
        return kStatusLayoutDefault;
    default:
        return -1;
    }
}

std::vector<StatusPaneSpec> StatusLayoutPanes(int layout, const StatusLayoutMeasures& m)
{
    const QString empty;
    const int w = m.maximizedWidth;
    switch (layout) {
    case kStatusLayoutImage:
        return ImageLayout(m);
    case kStatusLayoutLive:
        return LiveLayout(m);
    case kStatusLayoutBrowse:
        // These shares are parts of 1024, not of their own total: at 1920 pixels 120 gives 120 *
        // 1920 / 1024 = 225.
        return Lay({{kBrowseFocusPaneId, 120, 0, 0, {}},
                    {kBrowseSizePaneId, 200, 0, 0, {}},
                    {kBrowseCountPaneId, 180, 0, kCountIcon, {}}},
                   kScreenFraction, w);
    case kStatusLayoutThumbnails:
        // Built without Lay: the width is fixed apart from DPI scaling, and the only pane does not
        // stretch.
        return {{169, SBPS_POPOUT, DpiScaleX(kThumbnailPaneWidth), kCountIcon, {}}};
    case kStatusLayoutStitch:
        return Lay({{kImageSizePaneId, 240, 0, 0, empty},
                    {kStitchQualityPaneId, 40, 0, 0, Tr("ids_quality")},
                    {kZoomPaneId, 120, 0, kZoomIcon, empty}},
                   kScreenFraction, w);
    case kStatusLayoutEdf:
        return Lay({{kImageSizePaneId, 240, 0, 0, empty}, {kZoomPaneId, 120, 0, kZoomIcon, empty}}, kScreenFraction,
                   w);
    case kStatusLayoutCompare:
        return Lay({{kZoomPaneId, 200, 0, kZoomIcon, {}}, {kImageSizePaneId, 200, 0, 0, {}}}, kScreenFraction, w);
    case kStatusLayoutDatabase:
        return Lay({{566, 200, 0, 0, {}}, {563, 200, 0, 0, {}}}, kScreenFraction, w);
    default:
        return {};
    }
}

// Panes are told apart by id alone, so the zoom pane gives the same command in every layout that
// has it. 0 means no command.
UINT PaneDoubleClickCommand(UINT paneId)
{
    switch (paneId) {
    case kImageFilePaneId:
        return ID_IMAGE_FILE_PROPERTIES;
    case kZoomPaneId:
        return ID_VIEW_ACTUAL_SIZE;
    case kImageSizePaneId:
        return ID_IMAGE_SIZE;
    case 158:
        return ID_IMAGE_RESOLUTION;
    case 173:
        return ID_HELP_DIAGNOSE;
    case kUnitPaneId:
        return ID_UINT_CUSTOMIZE;
    case ID_INDICATOR_MAGNIFICATION:
        return ID_OPTIONS_MAGNIFICATION;
    default:
        return 0;
    }
}

// Returns the menu's number, or 0 for a pane that has none.
UINT PaneContextMenu(UINT paneId)
{
    switch (paneId) {
    case kImageFilePaneId:
        return 346;
    case kZoomPaneId:
        return 345;
    case kUnitPaneId:
        return 221;
    default:
        return 0;
    }
}
