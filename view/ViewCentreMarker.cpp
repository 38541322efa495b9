// The centre marker of the astronomy live view.

#include "view/ViewCentreMarker.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "core/ProgramSettings.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "view/CentreMarkers.h"
#include "view/ViewPicture.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ViewMetrics.h"
#include "view/ViewMouseMode.h"
#include "view/ViewOverlays.h"
#include "view/ViewZoom.h"

#include <QPainter>

namespace {

// The marker shape takes this as its gap after Draw has scaled it to the screen, separately for
// each axis.
constexpr int kMarkerGap = 3; // pixels at 96 dpi

// Ties a menu command to the style Draw hands to the shape geometry and to the mouse mode that
// places the marker.
struct MarkerCommand
{
    UINT id;
    int style;
    int mode;
};
// IsMarkerMode names the same three modes, so a marker added here has to be added there too, or
// its mode is not recognised as one.
constexpr MarkerCommand kMarkerCommands[] = {
    {ID_VIEW_CROSSHAIRS, 1, MouseModeCrossMarker},
    {ID_VIEW_CIRCLE, 2, MouseModeCircleMarker},
    {ID_VIEW_CIRCLE_HOLE, 3, MouseModeHoleMarker},
};

// The marker belongs to a live camera's picture, not to a video played back.
bool OnCameraPicture(const CScopeView& view)
{
    return view.Picture().ShowsCamera();
}

} // namespace

// The zoom is kept as a reference, so it must live as long as the marker; each mapping then reads
// the ratio of that moment.
ViewCentreMarker::ViewCentreMarker(CScopeView& view, const ViewZoom& zoom)
    : ViewCollaborator(view)
    , m_zoom(zoom)
{
}

void ViewCentreMarker::RegisterCommands()
{
    CScopeView& view = m_view;
    // The handlers capture this and a copy of the table entry, so the marker must exist for as
    // long as the view can call them.
    for (const MarkerCommand& c : kMarkerCommands) {
        view.OnCommand(ViewCommandContext::View, c.id, [this, c] { Choose(c.style, c.mode); });
        // The check mark follows the current mouse mode and not m_style.
        view.OnUpdateCommand(ViewCommandContext::View, c.id, [this, mode = c.mode](CommandUi& ui) {
            ui.Enable(OnCameraPicture(m_view));
            ui.SetCheck(m_view.MouseMode().Current() == mode ? 1 : 0);
        });
    }
    view.OnCommand(ViewCommandContext::View, ID_VIEW_CENTER, [this] {
        if (OnCameraPicture(m_view))
            MoveToWindowCentre();
    });
    view.OnUpdateCommand(ViewCommandContext::View, ID_VIEW_CENTER, [this](CommandUi& ui) { ui.Enable(OnCameraPicture(m_view)); });
}

void ViewCentreMarker::Choose(int style, int mode)
{
    if (!OnCameraPicture(m_view))
        return;
    // The test is on the mode, not the style: with the style set but another mode active, the
    // command re-enters the marker mode and leaves the point where it was.
    if (m_view.MouseMode().Current() == mode) {
        // The same marker again takes it away.
        m_style = 0;
        // Only the style is cleared. m_point stays, so the next choice can show a marker at the
        // old place if that still lies in the picture.
        m_view.MouseMode().OnTrackCommand();
        m_view.viewport()->update();
        return;
    }
    m_view.MouseMode().Switch(mode);
    if (m_style != style) {
        m_style = style;
        const QPoint p = m_point;
        const LiveGeometry& g = GeometryOf(&m_view);
        // The far edges are exclusive: in a picture 1920 wide, x = 1919 is inside and 1920 is not.
        // The initial (-1, -1) fails as well, so a first marker goes to the window's centre.
        const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() < g.ImageWidth() && p.y() < g.ImageHeight();
        if (!inside) {
            MoveToWindowCentre();
            return;
        }
    }
    m_view.viewport()->update();
}

void ViewCentreMarker::MoveToWindowCentre()
{
    const QSize client = m_view.ClientSize();
    // Adding the scroll position and taking off the display origin turns the client point into an
    // offset within the zoomed picture. A client width of 801 gives (801 - 1) / 2 = 400.
    const QPoint centre = QPoint((client.width() - 1) / 2, (client.height() - 1) / 2) + m_view.ScrollPosition() -
                          m_view.GetImageDisplayRect().topLeft();
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    // Multiplying by den / num undoes the zoom: at 1:2 an offset of 400 becomes picture pixel 800.
    // Draw applies the inverse. The result is not clamped to the picture.
    m_point = QPoint(MulDiv(centre.x(), zoom.den, zoom.num), MulDiv(centre.y(), zoom.den, zoom.num));
    m_view.viewport()->update();
}

void ViewCentreMarker::StorePoint() const
{
    // A return here leaves the profile's earlier values in place. Zero is a valid coordinate; only
    // negative ones mean no point.
    if (!m_view.MarksCentre() || !OnCameraPicture(m_view) || m_point.x() < 0 || m_point.y() < 0)
        return;
    AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("ptxDrawCrossCircle"), m_point.x());
    AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("ptyDrawCrossCircle"), m_point.y());
}

// --- The mouse -----------------------------------------------------------------------

bool ViewCentreMarker::IsMarkerMode(int mode)
{
    return mode == MouseModeCrossMarker || mode == MouseModeCircleMarker || mode == MouseModeHoleMarker;
}

void ViewCentreMarker::Press(const QPoint& point)
{
    QPoint p;
    m_view.ClientToImagePoint(point, p); // no range check: the marker may sit anywhere
    m_point = p;
    // The capture is the whole drag state: Move tests it instead of a flag, so without it the
    // marker would not follow the mouse.
    m_view.CaptureMouse();
    m_view.viewport()->update();
}

void ViewCentreMarker::Move(const QPoint& point)
{
    // Set before the capture test, so that plain hovering shows the cross as well.
    m_view.SetViewCursor(CursorCross);
    if (!m_view.HasMouseCapture())
        return;
    QPoint p;
    m_view.ClientToImagePoint(point, p);
    m_point = p;
    m_view.viewport()->update();
}

// --- Drawing -------------------------------------------------------------------------

void ViewCentreMarker::Draw(QPainter& painter, const QRect& display) const
{
    if (!IsShown())
        return;
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    // With the display's left edge at 10 and a zoom of 2:1, picture x = 100 lands on 10 + 200 =
    // 210.
    const QPoint screen(display.left() + MulDiv(m_point.x(), zoom.num, zoom.den),
                        display.top() + MulDiv(m_point.y(), zoom.num, zoom.den));
    // A dpi that is not positive counts as 96, which leaves the gap at 3; 192 dpi makes it 6.
    const int gapX = MulDiv(kMarkerGap, ScreenDpiX() > 0 ? ScreenDpiX() : 96, 96);
    const int gapY = MulDiv(kMarkerGap, ScreenDpiY() > 0 ? ScreenDpiY() : 96, 96);
    const CentreMarkerShape shape = CentreMarkerGeometry(m_style, display, screen, gapX, gapY);
    // Red is in the lowest byte, so 0x000000FF gives pure red.
    const std::uint32_t c = m_view.Settings().view.reticuleColor; // COLORREF: 0x00BBGGRR
    QPen pen(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    pen.setWidth(1);
    // A cosmetic pen keeps its width of one pixel whatever transform the painter carries.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QLine& line : shape.lines)
        painter.drawLine(line);
    for (const CentreMarkerShape::Circle& circle : shape.circles)
        painter.drawEllipse(circle.centre, circle.radius, circle.radius);
}

void InstallCentreMarkerOverlay()
{
    // The callbacks capture nothing and ask the view they are given for its marker, so one
    // registration serves different views. The camera test is made here because Draw does not make
    // it.
    SetViewOverlay(ViewOverlaySlot::CentreMarker,
                   {[](const CScopeView& view) {
                        return OnCameraPicture(view) && view.CentreMarker().IsShown();
                    },
                    [](QPainter& painter, CScopeView& view, const QRect& display) {
                        view.CentreMarker().Draw(painter, display);
                    }});
}
