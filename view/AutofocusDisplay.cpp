/*
 * Draws two overlays on the live view: the outline of the clicked autofocus zone, and a text for
 * the camera's focus state. InstallAutofocusDisplay registers each one as a test paired with a
 * painter, and PaintZone relies on what its test has established. ShowAfZones stores a click time
 * in the live part, which ZoneShown compares with AutofocusClock, so both times must come from
 * that clock. The focus state arrives through the function held by AutofocusStateSource, and
 * without one no status is drawn.
 */
#include "view/AutofocusDisplay.h"

#include "core/LiveGeometry.h"
#include "libs/parlo/parlo.h"
#include "platform/WinTypes.h"
#include "view/CameraRoi.h"
#include "view/InteractionGeometry.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewOverlays.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <chrono>

namespace {

// AutofocusClock adds this value to its reading too, so a change here moves both.
constexpr std::int64_t kZoneShownMs = 3000;
// Capability bits of a network camera that reports its focus state.
constexpr std::uint32_t kNetFocusState = 0x100 | 0x8000;
// A camera-SDK model that reports its focus state.
constexpr std::uint32_t kModelFocusState = 0x800000;
constexpr int kAutofocusDisplayFirstZonedVersion = 40;

// The live part of a camera's live window (not a video played back); the zones
// and the focus state belong to it alone.
LiveViewPart* CameraPart(const CScopeView& view)
{
    LiveViewPart* live = view.Live();
    return live && live->ShowsCamera() ? live : nullptr;
}

// Null unless the live part shows a camera and the frame has an open source, so a caller that gets
// a pointer may also dereference CameraPart for the same view.
const LiveCameraLink* LinkOf(const CScopeView& view)
{
    if (!CameraPart(view) || !view.Frame() || !view.Frame()->HasOpenSource())
        return nullptr;
    return &view.Frame()->CameraLink();
}

// Columns sit in bits 16 to 23 and rows in the low 16 bits: 0x00070005 is 7 columns by 5 rows.
int GridColumns(const LiveCameraLink& link)
{
    return int((link.afZoneGrid >> 16) & 0xFF);
}

int GridRows(const LiveCameraLink& link)
{
    return int(link.afZoneGrid & 0xFFFF);
}

bool ZoneShown(const CScopeView& view)
{
    const LiveCameraLink* link = LinkOf(view);
    if (!link)
        return false;
    const LiveViewPart& live = *CameraPart(view);
    if (live.AutofocusZone() < 0 || live.AutofocusClickTime() < 0)
        return false;
    // The limit is exclusive: the outline shows at 2999 ms after the click and is gone at 3000.
    if (AutofocusClock() - live.AutofocusClickTime() >= kZoneShownMs)
        return false;
    return !AfZoneRect(live.AutofocusZone(), GridColumns(*link), GridRows(*link), live.PictureSize()).isEmpty();
}

// Dereferences the link and the live part untested, so it may run only when ZoneShown holds for
// the same view.
void PaintZone(QPainter& painter, CScopeView& view, const QRect& display)
{
    const LiveCameraLink& link = *LinkOf(view);
    const LiveViewPart& live = *CameraPart(view);
    const QRect zone = AfZoneRect(live.AutofocusZone(), GridColumns(link), GridRows(link), live.PictureSize());
    const LiveGeometry& g = live.Geometry();
    // The 64-bit numerator keeps v * num from overflowing an int, and the lower bound of 1 avoids
    // a division by zero.
    const std::int64_t num = g.zoomNumerator, den = std::max(1, g.zoomDenominator);
    auto scale = [&](int v) { return int(v * num / den); };
    // Scales the edges, not the size. A zone at x 100, 50 wide, at zoom 1/2 gives the points 50
    // and 75. QRect counts both ends, so it is 26 wide; taking 1 off below lets the one-pixel pen
    // cover exactly columns 50 to 75.
    const QRect outline(QPoint(display.left() + scale(zone.left()), display.top() + scale(zone.top())),
                        QPoint(display.left() + scale(zone.left() + zone.width()),
                               display.top() + scale(zone.top() + zone.height())));
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(outline.topLeft(), outline.size() - QSize(1, 1)));
}

bool ReportsFocusState(const LiveCameraLink& link)
{
    switch (link.sourceKind) {
    case kSourceNetworkCamera:
        // Either of the two bits is enough.
        return (link.deviceFlags & kNetFocusState) != 0;
    case kSourceSdkCamera:
        return (link.modelFlags & kModelFocusState) != 0;
    case kSourceCaptureDevice:
        return link.deviceVersion >= kAutofocusDisplayFirstZonedVersion;
    default:
        return false;
    }
}

// Serves as both the overlay's test and its text, so the state source is asked once for each.
// Empty text means nothing to show.
QString StatusText(const CScopeView& view)
{
    const LiveCameraLink* link = LinkOf(view);
    if (!link || !ReportsFocusState(*link) || !AutofocusStateSource())
        return {};
    const char* key = AutofocusStateKey(AutofocusStateSource()());
    return key ? parlo_string(QString::fromLatin1(key)) : QString();
}

void PaintStatus(QPainter& painter, CScopeView& view, const QRect& display)
{
    const QString text = StatusText(view);
    // The visible part of the picture, where the view lets this overlay draw.
    const QRect visible = QRect(view.ScrollPosition(), view.viewport()->size()) & display;
    // Ten pixels at 96 dpi, 15 at 144.
    const int inset = MulDiv(10, view.logicalDpiX(), 96);
    QFont font = view.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::red);
    painter.drawText(visible.adjusted(0, inset, -inset, 0), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace

std::int64_t AutofocusClock()
{
    // The steady clock's own epoch, so that the clock keeps no state; shifted so
    // that it is never 0 or below: a click time below 0 means no click.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + kZoneShownMs + 1;
}

// Callers set the function through the returned reference. StatusText tests it first, because
// calling an empty std::function throws.
std::function<std::uint32_t()>& AutofocusStateSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

const char* AutofocusStateKey(std::uint32_t state)
{
    switch (state) {
    case 1:
        return "ids_affocused";
    case 2:
        return "ids_affocusing";
    case 3:
        return "ids_afdefocus";
    case 4:
        return "ids_up";
    case 5:
        return "ids_down";
    default:
        return nullptr;
    }
}

// Starts the display time only; the zone itself must already be stored in the live part, or
// ZoneShown stays false.
void ShowAfZones(CScopeView* view)
{
    LiveViewPart* live = view ? view->Live() : nullptr;
    if (!live)
        return;
    live->SetAutofocusClickTime(AutofocusClock());
    view->viewport()->update();
}

void InstallAutofocusDisplay()
{
    SetViewOverlay(ViewOverlaySlot::AfZones, {ZoneShown, PaintZone});
    SetViewOverlay(ViewOverlaySlot::AfStatus,
                   {[](const CScopeView& view) { return !StatusText(view).isEmpty(); }, PaintStatus});
}
